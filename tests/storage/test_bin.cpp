// The recycle bin against a real embedded database file: delete, restore, delete for good, the
// counts and the bin's list, all or nothing, and databases made before the bin.
#include "BinFixture.h"
#include "TestResult.h"
#include "uDBDirectoryExchange.h"

#include <functional>
#include <regex>

namespace {

using Bin = BinFixture;
using Lines = std::vector<std::string>;

int BinCount() {
    // Starting at -1 lets a command that reports success without writing the count fail the
    // comparison, where 0 would pass for an empty bin.
    int count = -1;
    EXPECT_TRUE(TDBDirectoryBinCountCmd::Run(count));
    return count;
}

std::vector<TDirectoryBinItem> BinItems() {
    std::vector<TDirectoryBinItem> items;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so need
    // a void function.
    EXPECT_TRUE(TDBDirectoryBinReadCmd::Run(items));
    return items;
}

} // namespace

TEST_F(Bin, DeleteAndRestoreOfAThreeLevelSubtreeGiveBackTheSameRows) {
    const Tree t = Build();
    const Lines before = Snapshot();
    int below = -1;
    std::vector<int> ids;
    // The count leaves out the record asked about, but the ids include it and put it first: 4
    // below A, 5 ids.
    ASSERT_TRUE(TDBDirectorySubtreeCountCmd::Run(t.A, below, nullptr, &ids));
    EXPECT_EQ(below, 4);
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids.front(), t.A);

    ASSERT_TRUE(Ok(TDBDirectoryDeleteCmd::Run(t.A)));
    // Only the deleted record itself gets a new parent. The records under it are found through
    // their unchanged links, which is what lets a restore bring back the whole subtree.
    EXPECT_EQ(Parent(t.A), DirectoryBinId);
    EXPECT_EQ(Parent(t.C), t.B) << "the subtree keeps its links below the deleted record";
    EXPECT_EQ(Folder(t.F), (Lines{"X|200|", "Y|300|"}));
    TDirectory f;
    f.Id = t.F;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(f));
    EXPECT_EQ(f.ChildCount, 2);
    Lines exported;
    ASSERT_TRUE(TDBDirectoryExportCmd::Run(f, 0, exported));
    // The three rows are F and its two remaining children, X and Y.
    EXPECT_EQ(exported.size(), 3u) << "nothing of the bin is exported";
    // The count takes in the whole subtree, A and the 4 below it, while the list read next has one
    // item for the same delete.
    EXPECT_EQ(BinCount(), 5);

    const std::vector<TDirectoryBinItem> items = BinItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Record.Id, t.A);
    EXPECT_EQ(items[0].Record.Title, "A");
    // Direct children only, so 2 here although 4 records lie below A.
    EXPECT_EQ(items[0].Record.ChildCount, 2);
    EXPECT_EQ(items[0].FormerParentId, t.F);
    EXPECT_EQ(items[0].FormerPosition, 100);
    EXPECT_EQ(items[0].FormerPath, "\\F");
    EXPECT_FALSE(items[0].FormerFolderLost);
    // Only the shape of the time is checked, since its value depends on when the test runs.
    EXPECT_TRUE(
        std::regex_match(items[0].DeletedAt, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)")))
        << items[0].DeletedAt;

    TDirectoryRestore result;
    ASSERT_TRUE(Ok(TDBDirectoryRestoreCmd::Run(t.A, result)));
    EXPECT_EQ(result.ParentId, t.F);
    EXPECT_FALSE(result.FormerFolderLost);
    // Equal snapshots show more than the right parent: A must also have its old position back
    // among its neighbours.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(BinCount(), 0);
    EXPECT_TRUE(BinItems().empty());
}

TEST_F(Bin, TheBinListsTheLatestFirstWithTheChainOfTheFormerFolder) {
    const Tree t = Build();
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.C));
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.G));
    const std::vector<TDirectoryBinItem> items = BinItems();
    ASSERT_EQ(items.size(), 2u);
    // G was deleted after C, so it comes first. The order follows the deletes, not the places the
    // records had.
    EXPECT_EQ(items[0].Record.Id, t.G);
    EXPECT_EQ(items[0].FormerPath, "") << "the top level has no chain";
    EXPECT_EQ(items[1].Record.Id, t.C);
    EXPECT_EQ(items[1].Record.Description, "line 1\r\nline 2");
    EXPECT_EQ(items[1].FormerPath, "\\F\\A\\B");
    EXPECT_EQ(BinCount(), 2);
}

TEST_F(Bin, RestoreFindsTheFormerPlaceAmongTheRecordsThatStayed) {
    // Positions off the steps of 100, so that every restore renumbers the folder; the move in
    // between renumbers it too, while two of its records are in the bin.
    for (const bool deleteLaterFirst : {false, true})
        for (const bool restoreLaterFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(deleteLaterFirst) + std::to_string(restoreLaterFirst));
            db.ExecSQL("DELETE FROM directory");
            // P starts with e1 at 10, e2 at 20, e3 at 30 and the folder f1 at 50. The four rounds
            // pair both orders of deleting e2 and e3 with both orders of restoring them.
            const int p = db.AddRecord(0, "P", true, 0);
            db.AddRecord(p, "e1", false, 10);
            const int e2 = db.AddRecord(p, "e2", false, 20);
            const int e3 = db.AddRecord(p, "e3", false, 30);
            db.AddRecord(p, "f1", true, 50);
            const int n = db.AddRecord(0, "n", false, 100);
            const int first = deleteLaterFirst ? e3 : e2;
            const int second = deleteLaterFirst ? e2 : e3;
            ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(first));
            ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(second));
            // First means first among the entries: n lands behind the folder f1. The folder is now
            // numbered 100, 200, 300, so the old positions 20 and 30 of e2 and e3 no longer say
            // where they belong; compared as plain numbers, both would come before f1.
            ASSERT_TRUE(TDBDirectoryMoveCmd::Run(n, p, DirectoryPlaceFirst));
            EXPECT_EQ(Folder(p), (Lines{"f1|100|", "n|200|", "e1|300|"}));
            TDirectoryRestore result;
            ASSERT_TRUE(TDBDirectoryRestoreCmd::Run(restoreLaterFirst ? e3 : e2, result));
            ASSERT_TRUE(TDBDirectoryRestoreCmd::Run(restoreLaterFirst ? e2 : e3, result));
            // All four rounds must end alike: e2 and e3 follow e1, their old neighbour, and keep
            // their own order even when e3 came back first.
            EXPECT_EQ(Folder(p), (Lines{"f1|100|", "n|200|", "e1|300|", "e2|400|", "e3|500|"}));
        }
}

TEST_F(Bin, RestoreGoesToTheTopWhenTheFormerFolderIsLost) {
    // Each case makes C's former folder B unusable in another way, after C has gone into the bin
    // by itself. An ASSERT that fails inside one of these lambdas leaves only the lambda; the test
    // body goes on.
    const struct {
        const char* name;
        std::function<void(const Tree&)> lose;
    } cases[] = {
        {"folder in the bin", [](const Tree& t) { ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.A)); }},
        {"folder deleted for good",
         [](const Tree& t) {
             ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.B));
             // C survives this purge because its own delete had already taken it out from under B.
             ASSERT_TRUE(TDBDirectoryPurgeCmd::Run(t.B));
         }},
        {"folder became an entry",
         [this](const Tree& t) {
             // B is still there with the same id, so finding the record is not enough: it must
             // also still be a folder.
             db.ExecSQL("UPDATE directory SET kind = 0 WHERE idd = " + std::to_string(t.B));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.ExecSQL("DELETE FROM directory");
        const Tree t = Build();
        ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.C));
        c.lose(t);
        const std::vector<TDirectoryBinItem> items = BinItems();
        // Searched by id because the first case leaves two items in the bin, with A, deleted
        // later, ahead of C.
        const auto item = std::find_if(items.begin(), items.end(), [&](const TDirectoryBinItem& i) {
            return i.Record.Id == t.C;
        });
        ASSERT_NE(item, items.end());
        // The list must already tell what the restore will do, so the same flag is expected here
        // and in the restore's result below.
        EXPECT_TRUE(item->FormerFolderLost);
        EXPECT_EQ(item->FormerPath, "");
        TDirectoryRestore result;
        ASSERT_TRUE(Ok(TDBDirectoryRestoreCmd::Run(t.C, result)));
        EXPECT_TRUE(result.FormerFolderLost);
        EXPECT_EQ(result.ParentId, 0);
        EXPECT_EQ(Parent(t.C), 0);
        EXPECT_EQ(Folder(0).back(), "C|200|") << "last of its kind at the top level";
        EXPECT_NE(DirectoryRestoredToTopMessage("C").find("\"C\""), std::string::npos);
        // The next round clears only the directory table by SQL. In the first case A and its note
        // are still in the bin at this point.
        ASSERT_TRUE(TDBDirectoryBinEmptyCmd::Run());
    }
}

TEST_F(Bin, AProgramThatReadsFoldersByParentSeesEveryRecordOutsideTheBin) {
    const Tree t = Build();
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.A));
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.Y));
    // The way a version made before the bin walks the directory: folder by folder from the top.
    Lines seen;
    // The walk reads a record only after its parent, starting from 0. Whatever hangs below
    // DirectoryBinId is therefore never reached, with no condition about the bin in the query.
    std::vector<int> folders{0};
    while (!folders.empty()) {
        const int folder = folders.back();
        folders.pop_back();
        for (const std::string& row :
             Rows("SELECT d.idd, d.title FROM directory d WHERE d.id_parent = :p "
                  "ORDER BY d.kind desc, d.order_position",
                  folder)) {
            // A row looks like "12|F|": the text after the first bar is kept as "F|", and stoi
            // below stops at the bar and gives 12.
            seen.push_back(row.substr(row.find('|') + 1));
            // Entries are pushed as well as folders; for a record without children the query gives
            // no rows.
            folders.push_back(std::stoi(row));
        }
    }
    // The stack visits folders in an order that does not matter here, so the titles are sorted
    // before they are compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Lines{"F|", "G|", "X|"}));
    TDirectoryList chain;
    ASSERT_TRUE(TDBDirectoryReadChainCmd::Run(chain, t.C));
    // F is missing from the chain because A's parent is now the bin, and the walk upwards stops
    // there.
    EXPECT_EQ(chain.ChainText(true), "\\A\\B\\C") << "the chain of a record in the bin ends there";
}

TEST_F(Bin, ADatabaseWithoutTheBinOpensAndGainsItAtTheFirstDelete) {
    if (TestDatabase::OnServer())
        GTEST_SKIP() << "a server's database is made with its bin: its users may not make tables";
    const Tree t = Build();
    // The rest of the test means nothing unless the database really starts without the table.
    ASSERT_FALSE(BinTableExists());
    const Lines before = Snapshot();
    EXPECT_TRUE(BinItems().empty());
    EXPECT_EQ(BinCount(), 0);
    TDirectoryRestore result;
    // With no bin there is nothing to restore, and the command must say so in its failure text.
    // Emptying, further down, succeeds instead, as there is simply nothing to do.
    const TDBResult restored = TDBDirectoryRestoreCmd::Run(t.A, result);
    EXPECT_FALSE(restored);
    EXPECT_FALSE(restored.Failure.Text.empty());
    EXPECT_FALSE(TDBDirectoryPurgeCmd::Run(t.A));
    EXPECT_TRUE(TDBDirectoryBinEmptyCmd::Run());
    EXPECT_FALSE(BinTableExists()) << "reading and refusing make nothing";
    EXPECT_EQ(Snapshot(), before);

    ASSERT_TRUE(Ok(TDBDirectoryDeleteCmd::Run(t.Y)));
    EXPECT_TRUE(BinTableExists());
    // Firebird keeps one row for each right granted, here select, insert, update and delete, hence
    // 4. It stores unquoted names in capitals, so the table's name is written that way.
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM rdb$user_privileges WHERE rdb$user = 'PUBLIC' "
                          "AND rdb$relation_name = 'DIRECTORY_BIN' AND rdb$privilege IN "
                          "('S', 'I', 'U', 'D')"),
              4)
        << "every user of the directory may use the bin, whoever made it";
    EXPECT_EQ(BinCount(), 1);
    ASSERT_TRUE(TDBDirectoryRestoreCmd::Run(t.Y, result));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Bin, PurgeTakesOneRecordWithItsSubtreeAndEmptyTakesTheRest) {
    const Tree t = Build();
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.A));
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.Y));
    // B came into the bin inside A's subtree, so its parent is A and it has no note of its own.
    EXPECT_FALSE(TDBDirectoryPurgeCmd::Run(t.B)) << "only a record at the top of the bin";
    EXPECT_FALSE(TDBDirectoryPurgeCmd::Run(t.X)) << "never a record outside the bin";
    ASSERT_TRUE(Ok(TDBDirectoryPurgeCmd::Run(t.A)));
    // Y is still listed because a record in the bin stays a row of the directory table until it is
    // purged.
    EXPECT_EQ(Rows("SELECT title FROM directory ORDER BY title"), (Lines{"F|", "G|", "X|", "Y|"}));
    EXPECT_EQ(Rows("SELECT idd FROM directory_bin"), Lines{std::to_string(t.Y) + "|"});
    EXPECT_EQ(BinCount(), 1);
    ASSERT_TRUE(TDBDirectoryBinEmptyCmd::Run());
    EXPECT_EQ(Rows("SELECT title FROM directory ORDER BY title"), (Lines{"F|", "G|", "X|"}));
    EXPECT_TRUE(Rows("SELECT idd FROM directory_bin").empty());
    EXPECT_EQ(BinCount(), 0);
}

TEST_F(Bin, RefusedDeletesChangeNothingAndSayWhy) {
    const Tree t = Build();
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.A));
    const Lines before = Snapshot();
    // In turn: the top level, a negative id, an id no record has, a record at the top of the bin,
    // and one deeper in the bin under A.
    for (int id : {0, -1, 99999, t.A, t.C}) {
        SCOPED_TRACE(id);
        const TDBResult deleted = TDBDirectoryDeleteCmd::Run(id);
        EXPECT_FALSE(deleted);
        EXPECT_FALSE(deleted.Failure.Text.empty());
        EXPECT_EQ(Snapshot(), before);
    }
}

// Each write fails for real in the engine, late in the command; the database stays as it was.
struct FailedWrite {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Runs before the picture of the database is taken.
    std::function<void(BinFixture&, const Tree&)> prepare;
    // Must return the result of the command under test, since the test looks for the planted
    // error's text in it.
    std::function<TDBResult(const Tree&)> run;
};

class BinFailure : public BinFixture, public ::testing::WithParamInterface<FailedWrite> {};

TEST_P(BinFailure, ChangesNothing) {
    const Tree t = Build();
    // The fixture is handed over so that the case can reach its database and plant the failing
    // write.
    GetParam().prepare(*this, t);
    const Lines before = Snapshot();
    const TDBResult result = GetParam().run(t);
    EXPECT_FALSE(result);
    // The text proves that the planted write stopped the command. An earlier refusal, such as for
    // an unknown record, would also leave the database unchanged and prove nothing.
    EXPECT_NE(result.Failure.Text.find("refused by the test"), std::string::npos)
        << result.Failure.Text;
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Bin, BinFailure,
    ::testing::Values(
        FailedWrite{"Delete",
                    [](BinFixture& f, const Tree&) {
                        // The condition holds only for a row that gets the bin as its parent, so
                        // other updates of the directory pass.
                        f.FailWrites("directory", "UPDATE", "NEW.id_parent = -1");
                    },
                    [](const Tree& t) { return TDBDirectoryDeleteCmd::Run(t.A); }},
        FailedWrite{"Restore",
                    [](BinFixture& f, const Tree& t) {
                        ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.A));
                        // Positions off the steps of 100, so that the restore renumbers.
                        f.db.ExecSQL("UPDATE directory SET order_position = order_position + 1 "
                                     "WHERE id_parent = " +
                                     std::to_string(t.F));
                        // The condition is true for every row, so removing A's note fails. Any
                        // renumbering or move the restore has made by then must be undone with it.
                        f.FailWrites("directory_bin", "DELETE", "1 = 1");
                    },
                    [](const Tree& t) {
                        TDirectoryRestore result;
                        return TDBDirectoryRestoreCmd::Run(t.A, result);
                    }},
        FailedWrite{"Purge",
                    [](BinFixture& f, const Tree& t) {
                        ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.A));
                        // The record itself goes last, after its subtree.
                        f.FailWrites("directory", "DELETE", "OLD.title = 'A'");
                    },
                    [](const Tree& t) { return TDBDirectoryPurgeCmd::Run(t.A); }},
        FailedWrite{"Empty",
                    [](BinFixture& f, const Tree& t) {
                        ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.A));
                        // A second item gives the emptying more than one record to remove, and all
                        // of them must survive the failure.
                        ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.Y));
                        f.FailWrites("directory_bin", "DELETE", "1 = 1");
                    },
                    [](const Tree&) { return TDBDirectoryBinEmptyCmd::Run(); }}),
    [](const ::testing::TestParamInfo<FailedWrite>& info) { return info.param.name; });

TEST_F(Bin, WalksAreSafeFromParentCyclesAndGoPastTheEnginesDepthLimit) {
    // Two records that name each other as parent, with a child below one of them.
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (901, 902, 'a', 1)");
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (902, 901, 'b', 1)");
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (903, 901, 'c', 0)");
    int below = -1;
    // From 901 the walk finds 902 and 903; the child of 902 is 901 again, which must not be
    // counted or followed twice. That gives 2.
    ASSERT_TRUE(TDBDirectorySubtreeCountCmd::Run(901, below));
    EXPECT_EQ(below, 2);
    ASSERT_TRUE(Ok(TDBDirectoryDeleteCmd::Run(903)));
    // The folder 901 exists, but its parents lead round to itself and never to the top, so it
    // counts as lost and the record goes to the top level.
    EXPECT_EQ(BinItems().at(0).FormerFolderLost, true);
    TDirectoryRestore result;
    ASSERT_TRUE(TDBDirectoryRestoreCmd::Run(903, result));
    EXPECT_TRUE(result.FormerFolderLost);
    EXPECT_EQ(Parent(903), 0);

    // A chain of 2,500 levels, deeper than one recursive query of the engine reaches.
    constexpr int Depth = 2500;
    // The rows are inserted directly, with one prepared statement in one transaction, as only the
    // depth of the chain matters here.
    fb::Transaction tr(&db.DB());
    tr.Params() = WriteTransactionParams();
    fb::Query insert(&db.DB(), &tr);
    insert.SetSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (:i, :p, 't', 1)");
    tr.StartTransaction();
    for (int i = 1; i <= Depth; ++i) {
        insert.Param("i").AsInteger(10000 + i);
        // Record 10001 hangs from the top, 10002 from 10001, and so on down to 12500.
        insert.Param("p").AsInteger(i == 1 ? 0 : 10000 + i - 1);
        insert.ExecSQL();
    }
    tr.Commit();
    ASSERT_TRUE(TDBDirectorySubtreeCountCmd::Run(10001, below));
    EXPECT_EQ(below, Depth - 1);
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(10001));
    // The count is exact only because 903 was restored above and the bin was empty before this
    // delete.
    EXPECT_EQ(BinCount(), Depth);
    ASSERT_TRUE(TDBDirectoryPurgeCmd::Run(10001));
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory WHERE idd > 10000"), 0);
}

TEST_F(Bin, InACallersTransactionTheCallerKeepsOrDropsEverything) {
    const Tree t = Build();
    const Lines before = Snapshot();
    // The rollback comes first, so the second round needs the tree it gives back. Had A stayed in
    // the bin, its second delete would be refused.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        fb::Transaction tr(&db.DB());
        tr.Params() = WriteTransactionParams();
        ASSERT_TRUE(Ok(TDBDirectoryDeleteCmd::Run(t.A, &tr)));
        ASSERT_TRUE(TDBDirectoryMoveCmd::Run(t.Y, t.G, DirectoryPlaceLast, &tr));
        int count = 0;
        ASSERT_TRUE(TDBDirectoryBinCountCmd::Run(count, &tr));
        EXPECT_EQ(count, 5) << "the caller's transaction sees its own work";
        // The commands must leave the transaction open, because ending it is the caller's part.
        ASSERT_TRUE(tr.InTransaction());
        if (keep)
            tr.Commit();
        else
            tr.Rollback();
    }
    // Only the committed round can have left this state, as the first one was rolled back.
    EXPECT_EQ(Parent(t.A), DirectoryBinId);
    EXPECT_EQ(Folder(t.G), Lines{"Y|100|"});
    TDirectoryRestore result;
    // A returns before Y is moved, so that F is complete again but for Y, and the last place is
    // Y's old one.
    ASSERT_TRUE(TDBDirectoryRestoreCmd::Run(t.A, result));
    ASSERT_TRUE(TDBDirectoryMoveCmd::Run(t.Y, t.F, DirectoryPlaceLast));
    EXPECT_EQ(Snapshot(), before);
}
