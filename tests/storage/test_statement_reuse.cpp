// Statements that the attachment keeps for the next query of the same text, against a real
// embedded database file: nesting, transactions, failures, the connection going and coming back.
#include "TestDatabase.h"
#include "TestResult.h"
#include "uDBDirectory.h"
#include "uDBDirectoryMove.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class StatementReuse : public ::testing::Test {
protected:
    TestDatabase db;

    // The first field of every row, as text.
    static std::vector<std::string> Column(fb::Query& query) {
        std::vector<std::string> values;
        for (; !query.Eof(); query.Next())
            values.push_back(query.Field(query.FieldName(0)).AsString());
        return values;
    }

    // Runs the SELECT in a read transaction of its own; the rows' first fields.
    std::vector<std::string> Select(const std::string& sql) {
        fb::Transaction tr(&db.DB());
        tr.Params() = ReadTransactionParams();
        fb::Query q(&db.DB(), &tr);
        q.SetSQL(sql);
        tr.StartTransaction();
        q.Open();
        std::vector<std::string> values = Column(q);
        tr.Commit();
        return values;
    }
};

} // namespace

// One statement has one cursor: a query of the same text run while another one's cursor is open
// gets a statement of its own and leaves the outer cursor where it was.
TEST_F(StatementReuse, NestedQueriesOfOneTextKeepTheirOwnCursors) {
    const std::vector<std::string> titles = {"r0", "r1", "r2"};
    for (int i = 0; i < 3; ++i)
        db.AddRecord(0, titles[size_t(i)], false, i * 100);
    const std::string sql =
        "SELECT title FROM directory WHERE id_parent = :p ORDER BY order_position";
    ASSERT_EQ(Select("SELECT title FROM directory ORDER BY order_position"), titles);

    fb::Transaction tr(&db.DB());
    tr.Params() = ReadTransactionParams();
    tr.StartTransaction();
    {
        // Leaves the text's statement kept, so the outer query below takes that one.
        fb::Query first(&db.DB(), &tr);
        first.SetSQL(sql);
        first.Param("p").AsInteger(0);
        first.Open();
    }
    fb::Query outer(&db.DB(), &tr);
    outer.SetSQL(sql);
    outer.Param("p").AsInteger(0);
    outer.Open();
    std::vector<std::string> seen;
    for (; !outer.Eof(); outer.Next()) {
        seen.push_back(outer.Field("TITLE").AsString());
        fb::Query inner(&db.DB(), &tr);
        inner.SetSQL(sql);
        inner.Param("p").AsInteger(0);
        inner.Open();
        EXPECT_EQ(Column(inner), titles);
    }
    EXPECT_EQ(seen, titles);
    tr.Commit();

    // Commands nest the same way: the chain of a record that is its own parent runs the same
    // statement text inside itself.
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (50, 50, 'self', 1)");
    for (int round = 0; round < 2; ++round) {
        TDirectoryList chain;
        ASSERT_TRUE(TDBDirectoryReadChainCmd::Run(chain, 50));
        ASSERT_EQ(chain.Count(), 1);
        EXPECT_EQ(chain.Items(0)->Title, "self");
    }
}

// A statement prepared in one transaction runs in later ones, and each run sees what that
// transaction sees.
TEST_F(StatementReuse, AStatementServesLaterTransactions) {
    const std::string sql = "SELECT COUNT(*) AS n FROM directory WHERE id_parent = :p";
    auto count = [&](fb::Transaction& tr, size_t& keptWhileOpen) {
        fb::Query q(&db.DB(), &tr);
        q.SetSQL(sql);
        q.Param("p").AsInteger(0);
        if (!tr.InTransaction())
            tr.StartTransaction();
        q.Open();
        keptWhileOpen = db.DB().KeptStatementCount();
        return q.Field("N").AsInteger();
    };
    size_t kept = 0;
    fb::Transaction first(&db.DB());
    first.Params() = ReadTransactionParams();
    EXPECT_EQ(count(first, kept), 0);
    first.Commit();

    db.AddRecord(0, "a", false, 0);
    const size_t keptBefore = db.DB().KeptStatementCount();
    fb::Transaction second(&db.DB());
    second.Params() = WriteTransactionParams();
    EXPECT_EQ(count(second, kept), 1) << "sees what was committed since it was prepared";
    EXPECT_EQ(kept, keptBefore - 1) << "the kept statement was taken, none prepared";
    second.Rollback();

    // A transaction that stays open (as the window's shared one does) runs it again and again.
    fb::Transaction shared(&db.DB());
    shared.Params() = {"read_committed", "rec_version", "nowait"};
    EXPECT_EQ(count(shared, kept), 1);
    db.AddRecord(0, "b", false, 100);
    EXPECT_EQ(count(shared, kept), 2);
    EXPECT_TRUE(shared.InTransaction());
}

// The window reads a folder record by record on its one read transaction: every record gets its
// own row, and an Id without a row leaves its record alone after records that had one.
TEST_F(StatementReuse, ReadCommandFillsEachRecordOfAFolder) {
    const int folder = db.AddRecord(0, "Folder", true, 0);
    const int sub = db.AddRecord(folder, "Sub", true, 100, "sub text", 3);
    db.AddRecord(sub, "leaf", false, 0);
    const int entry = db.AddRecord(folder, "Entry", false, 200, "entry text", 5);

    fb::Transaction read(&db.DB());
    read.Params() = {"read_committed", "rec_version", "nowait"};
    for (int round = 0; round < 2; ++round) {
        TDirectory s;
        s.Id = sub;
        ASSERT_TRUE(TDBDirectoryReadCmd::Run(s, &read));
        TDirectory e;
        e.Id = entry;
        ASSERT_TRUE(TDBDirectoryReadCmd::Run(e, &read));
        TDirectory missing;
        missing.Id = 9999;
        missing.Title = "keep";
        missing.ChildCount = 4;
        ASSERT_TRUE(TDBDirectoryReadCmd::Run(missing, &read));

        EXPECT_EQ(s.Title, "Sub");
        EXPECT_EQ(s.Description, "sub text");
        EXPECT_EQ(s.ParentId, folder);
        EXPECT_EQ(s.OrderPosition, 100);
        EXPECT_EQ(s.Flags, 3);
        EXPECT_TRUE(s.IsFolder);
        EXPECT_EQ(s.ChildCount, 1);
        EXPECT_EQ(e.Title, "Entry");
        EXPECT_EQ(e.Description, "entry text");
        EXPECT_EQ(e.OrderPosition, 200);
        EXPECT_EQ(e.Flags, 5);
        EXPECT_FALSE(e.IsFolder);
        EXPECT_EQ(e.ChildCount, 0);
        EXPECT_EQ(missing.Title, "keep");
        EXPECT_EQ(missing.ChildCount, 4);
    }
    EXPECT_TRUE(read.InTransaction()) << "a caller's transaction is left to the caller";
}

// A statement that failed (preparing, running or fetching) is not handed to the next query of
// its text, and nothing of the failure reaches the queries after it.
TEST_F(StatementReuse, AFailedStatementIsFollowedByGoodOnes) {
    const int a = db.AddRecord(0, "a", false, 0);
    const int b = db.AddRecord(0, "b", false, 100);
    fb::Transaction tr(&db.DB());
    tr.Params() = WriteTransactionParams();
    tr.StartTransaction();

    // Prepare fails: nothing is kept for the text, and the next statement runs.
    const size_t kept = db.DB().KeptStatementCount();
    {
        fb::Query q(&db.DB(), &tr);
        q.SetSQL("SELECT nothing FROM nowhere");
        EXPECT_THROW(q.Open(), fb::Error);
        EXPECT_THROW(q.Open(), fb::Error);
    }
    EXPECT_EQ(db.DB().KeptStatementCount(), kept);

    // Execution fails (a key that exists), then the same text with a new key succeeds.
    const std::string insert =
        "INSERT INTO directory (idd, id_parent, title) VALUES (:idd, 0, 'n')";
    {
        fb::Query q(&db.DB(), &tr);
        q.SetSQL(insert);
        q.Param("idd").AsInteger(a);
        EXPECT_THROW(q.ExecSQL(), fb::Error);
    }
    EXPECT_EQ(db.DB().KeptStatementCount(), kept) << "a statement whose run failed is freed";
    {
        fb::Query q(&db.DB(), &tr);
        q.SetSQL(insert);
        q.Param("idd").AsInteger(777);
        EXPECT_NO_THROW(q.ExecSQL());
    }
    EXPECT_EQ(db.DB().KeptStatementCount(), kept + 1);

    // A fetch fails part-way (division by zero on the second row); the next query of the text
    // reads every row.
    const std::string divide =
        "SELECT 1000 / (idd - CAST(:x AS INTEGER)) AS v FROM directory WHERE idd IN (:a, :b) "
        "ORDER BY idd";
    auto open = [&](fb::Query& q, int x) {
        q.SetSQL(divide);
        q.Param("x").AsInteger(x);
        q.Param("a").AsInteger(a);
        q.Param("b").AsInteger(b);
        q.Open();
    };
    {
        fb::Query q(&db.DB(), &tr);
        open(q, b);
        EXPECT_FALSE(q.Eof());
        EXPECT_THROW(q.Next(), fb::Error);
    }
    {
        fb::Query q(&db.DB(), &tr);
        open(q, 0);
        EXPECT_EQ(Column(q), (std::vector<std::string>{std::to_string(1000 / a),
                                                        std::to_string(1000 / b)}));
    }
    tr.Commit();
    EXPECT_EQ(Select("SELECT title FROM directory WHERE idd = 777"),
              std::vector<std::string>{"n"});
}

// The description of the parameters is kept with the statement only for values alike: a run
// with values of another kind or length, or with a NULL, is described anew.
TEST_F(StatementReuse, ParametersOfChangingKindsAndLengths) {
    fb::Transaction tr(&db.DB());
    tr.Params() = ReadTransactionParams();
    tr.StartTransaction();
    const std::string sql = "SELECT CAST(:v AS VARCHAR(20)) AS v, CAST(:w AS INTEGER) AS w "
                            "FROM rdb$database";
    struct Run {
        std::optional<std::string> text; // none: the integer below
        int number;
        bool nullW;
        std::string v;
        std::string w;
    };
    const Run runs[] = {
        {std::nullopt, 5, false, "5", "1"},
        {"abc", 0, false, "abc", "1"},
        {"a longer text", 0, false, "a longer text", "1"},
        {"xy", 0, true, "xy", ""},
        {std::nullopt, 123456, false, "123456", "1"},
        {"", 0, false, "", "1"},
    };
    // One query setting values run after run, and a query per run taking the kept statement.
    fb::Query same(&db.DB(), &tr);
    same.SetSQL(sql);
    for (const Run& run : runs) {
        fb::Query fresh(&db.DB(), &tr);
        fresh.SetSQL(sql);
        for (fb::Query* q : {&same, &fresh}) {
            if (run.text)
                q->Param("v").AsString(*run.text);
            else
                q->Param("v").AsInteger(run.number);
            if (run.nullW)
                q->Param("w").Clear();
            else
                q->Param("w").AsInteger(1);
            q->Open();
            EXPECT_EQ(q->Field("V").AsString(), run.v);
            EXPECT_EQ(q->Field("W").AsString(), run.w);
            EXPECT_EQ(q->Field("W").IsNull(), run.nullW);
            q->Close();
        }
    }
    tr.Commit();
}

// A write that failed on a lock held elsewhere runs once the lock is gone.
TEST_F(StatementReuse, ACommandRunsAgainAfterALockConflict) {
    TDirectory stored;
    stored.Id = db.AddRecord(0, "a", false, 0);
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(stored));
    TDirectory renamed = stored;
    renamed.Title = "b";

    fb::Transaction holder(&db.DB());
    holder.Params() = WriteTransactionParams();
    fb::Query hold(&db.DB(), &holder);
    hold.SetSQL("UPDATE directory SET title = 'held' WHERE title = 'a'");
    holder.StartTransaction();
    hold.ExecSQL();
    const TDBResult held = TDBDirectoryCheckedUpdateCmd::Run(stored, renamed);
    EXPECT_FALSE(held);
    EXPECT_EQ(held.Failure.Kind, TFailureKind::Engine);
    holder.Rollback();

    ASSERT_TRUE(Ok(TDBDirectoryCheckedUpdateCmd::Run(stored, renamed)));
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory WHERE title = 'b'"), 1);
}

// Statements go with their connection; after a reopen, commands and a query that outlived the
// old connection prepare on the new one.
TEST_F(StatementReuse, CloseAndReopenTheAttachment) {
    const int id = db.AddRecord(0, "a", false, 0);
    TDirectory r;
    r.Id = id;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(r));
    EXPECT_GT(db.DB().KeptStatementCount(), 0u);

    fb::Transaction tr(&db.DB());
    tr.Params() = ReadTransactionParams();
    fb::Query live(&db.DB(), &tr);
    live.SetSQL("SELECT title FROM directory WHERE idd = :idd");
    live.Param("idd").AsInteger(id);
    tr.StartTransaction();
    live.Open();
    EXPECT_EQ(live.Field("TITLE").AsString(), "a");
    tr.Commit();

    db.DB().Close();
    EXPECT_EQ(db.DB().KeptStatementCount(), 0u);
    EXPECT_FALSE(TDBDirectoryReadCmd::Run(r));
    EXPECT_EQ(db.DB().KeptStatementCount(), 0u);

    db.Open(db.DB());
    db.ExecSQL("UPDATE directory SET title = 'b'");
    for (int round = 0; round < 2; ++round) {
        r.Title.clear();
        ASSERT_TRUE(TDBDirectoryReadCmd::Run(r));
        EXPECT_EQ(r.Title, "b");
        tr.StartTransaction();
        live.Open();
        EXPECT_EQ(live.Field("TITLE").AsString(), "b");
        tr.Commit();
    }
}

// A query that outlives its attachment fails cleanly instead of reaching for it.
TEST_F(StatementReuse, QueryOutlivingItsAttachment) {
    db.AddRecord(0, "a", false, 0);
    std::unique_ptr<fb::Attachment> other = db.Connect();
    fb::Transaction tr(other.get());
    tr.Params() = ReadTransactionParams();
    fb::Query q(other.get(), &tr);
    q.SetSQL("SELECT title FROM directory");
    tr.StartTransaction();
    q.Open();
    EXPECT_EQ(Column(q), std::vector<std::string>{"a"});
    tr.Commit();

    other.reset();
    EXPECT_THROW(q.Open(), fb::Error);
    EXPECT_EQ(q.FieldCount(), 0);
}

// Kept statements hold on to the objects they use and know their old shape: a change of the
// structure goes through and the statements after it see the new shape. (The change is made on
// the connection whose statements are kept, which must be the owner's to be allowed to.)
TEST_F(StatementReuse, StructureChangesGoThroughAndAreSeen) {
    db.DB().Close();
    db.OpenAsOwner(db.DB());
    db.AddRecord(0, "a", false, 0);
    auto columns = [&] {
        fb::Transaction tr(&db.DB());
        tr.Params() = ReadTransactionParams();
        fb::Query q(&db.DB(), &tr);
        q.SetSQL("SELECT * FROM directory");
        tr.StartTransaction();
        q.Open();
        const int count = q.FieldCount();
        tr.Commit();
        return count;
    };
    ASSERT_EQ(columns(), 7);
    ASSERT_GT(NextGeneratorValue("GEN_DIRECTORY_ID"), 0);
    EXPECT_GT(db.DB().KeptStatementCount(), 0u);

    EXPECT_NO_THROW(db.ExecSQL("ALTER TABLE directory ADD note VARCHAR(10)"));
    EXPECT_EQ(columns(), 8);
    EXPECT_NO_THROW(db.ExecSQL("ALTER TABLE directory DROP note"));
    EXPECT_EQ(columns(), 7);
    EXPECT_NO_THROW(db.ExecSQL("DROP SEQUENCE gen_directory_id"));
    EXPECT_EQ(NextGeneratorValue("GEN_DIRECTORY_ID"), -1);
}

// Statements of texts that never come back (Ids written into the text) do not pile up.
TEST_F(StatementReuse, KeptStatementsAreBounded) {
    for (size_t i = 0; i < fb::Attachment::KeptStatements + 10; ++i)
        Select("SELECT " + std::to_string(i) + " FROM rdb$database");
    EXPECT_EQ(db.DB().KeptStatementCount(), fb::Attachment::KeptStatements);
    // The most recent ones are still there to be taken.
    const size_t kept = db.DB().KeptStatementCount();
    fb::Transaction tr(&db.DB());
    tr.Params() = ReadTransactionParams();
    fb::Query q(&db.DB(), &tr);
    q.SetSQL("SELECT " + std::to_string(fb::Attachment::KeptStatements + 9) + " FROM rdb$database");
    tr.StartTransaction();
    q.Open();
    EXPECT_EQ(db.DB().KeptStatementCount(), kept - 1);
    tr.Commit();
}

// The connection knows the transactions running on it: it will not go while one is active
// (the work in it would be lost unseen), and when it is destroyed anyway they are rolled back
// and their owners find them ended.
TEST_F(StatementReuse, AttachmentKnowsItsTransactions) {
    fb::Transaction tr(&db.DB());
    tr.Params() = WriteTransactionParams();
    fb::Query insert(&db.DB(), &tr);
    insert.SetSQL("INSERT INTO directory (idd, id_parent, title) VALUES (:idd, 0, 'kept')");
    insert.Param("idd").AsInteger(1);
    tr.StartTransaction();
    insert.ExecSQL();
    EXPECT_THROW(db.DB().Close(), fb::Error);
    EXPECT_TRUE(db.DB().Connected());
    tr.Commit();
    db.DB().Close();
    EXPECT_FALSE(db.DB().Connected());
    db.DB().Open(db.Path(), "", "", "UTF8");
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory WHERE title = 'kept'"), 1);

    auto other = std::make_unique<fb::Attachment>();
    other->Open(db.Path(), "", "", "UTF8");
    fb::Transaction lost(other.get());
    lost.Params() = WriteTransactionParams();
    fb::Query write(other.get(), &lost);
    write.SetSQL("INSERT INTO directory (idd, id_parent, title) VALUES (2, 0, 'lost')");
    lost.StartTransaction();
    write.ExecSQL();
    other.reset();
    EXPECT_FALSE(lost.InTransaction());
    EXPECT_THROW(lost.Commit(), fb::Error);
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory"), 1);
}
