// Database commands against a real embedded database file, a fresh one per test.
#include "TestDatabase.h"
#include "TestResult.h"
#include "codec/Codec.h"
#include "uDBDirectory.h"
#include "uDBDirectoryMove.h"

#include <gtest/gtest.h>

namespace {

class Storage : public ::testing::Test {
protected:
    TestDatabase db;
};

// Commands built only for the tests, to look at the framework's own behaviour.
class ProbeCmd : public TDBWriteCmd {
public:
    static bool Run(const std::string& sql, fb::Transaction* transaction, bool& selectResult) {
        ProbeCmd cmd(transaction);
        cmd.FSQL = sql;
        const bool ok = cmd.Execute();
        selectResult = cmd.FSelectResult;
        return ok;
    }

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override {
        return Guard([&] {
            SetSQL(FSQL);
            FSelectResult = Exec();
            return Commit();
        });
    }
    std::string FSQL;
    bool FSelectResult = false;
};

// `length` characters: every character of Windows-1251 but NUL, then characters of two, three
// and four bytes in UTF-8, over and over.
std::string EveryCharacter(size_t length) {
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes.push_back(char(b));
    const std::string cycle = codec::FromWin1251(bytes) + "ü≤😀Ә₂";
    std::string text;
    size_t at = 0;
    for (size_t n = 0; n < length; ++n) {
        if (at == cycle.size()) at = 0;
        const size_t from = at;
        codec::NextChar(cycle, at);
        text.append(cycle, from, at - from);
    }
    return text;
}

} // namespace

TEST_F(Storage, ReadFillsRecordAndCountsChildren) {
    const int folder = db.AddRecord(0, std::string("Алгебра"), true, 100, "d\r\ne", 7);
    db.AddRecord(folder, "x", false, 0);
    db.AddRecord(folder, "y", false, 100);
    const int entry = db.AddRecord(0, "e", false, 200);

    TDirectory r;
    r.Id = folder;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(r));
    EXPECT_EQ(r.Title, std::string("Алгебра"));
    EXPECT_EQ(r.Description, "d\r\ne");
    EXPECT_EQ(r.OrderPosition, 100);
    EXPECT_EQ(r.Flags, 7);
    EXPECT_TRUE(r.IsFolder);
    EXPECT_EQ(r.ParentId, 0);
    EXPECT_EQ(r.ChildCount, 2);

    TDirectory e;
    e.Id = entry;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(e));
    EXPECT_FALSE(e.IsFolder);
    EXPECT_EQ(e.ChildCount, 0);
}

TEST_F(Storage, ReadingAMissingIdLeavesTheRecordAlone) {
    TDirectory r;
    r.Id = 999;
    r.Title = "keep";
    r.ChildCount = 5;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(r));
    EXPECT_EQ(r.Title, "keep");
    EXPECT_EQ(r.ChildCount, 5);
}

TEST_F(Storage, NullColumnsReadAsZeroAndEmpty) {
    db.ExecSQL("INSERT INTO directory (idd, id_parent) VALUES (5, 0)");
    TDirectory r;
    r.Id = 5;
    r.Title = "x";
    r.Flags = 3;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(r));
    EXPECT_EQ(r.Title, "");
    EXPECT_EQ(r.Description, "");
    EXPECT_EQ(r.Flags, 0);
    EXPECT_EQ(r.OrderPosition, 0);
}

TEST_F(Storage, InsertStoresTheWholeRecord) {
    TDirectory r;
    r.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
    r.ParentId = 0;
    r.Title = std::string("Новая запись");
    // A description longer than one BLOB segment, with every character of Windows-1251 but NUL
    // and others.
    r.Description = EveryCharacter(70000);
    r.Flags = 9;
    r.IsFolder = true;
    r.OrderPosition = 300;
    ASSERT_TRUE(TDBDirectoryInsertCmd::Run(r));
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory"), 1);

    TDirectory back;
    back.Id = r.Id;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(back));
    EXPECT_EQ(back.Title, r.Title);
    EXPECT_EQ(back.Description, r.Description);
    EXPECT_TRUE(back.IsFolder);
    EXPECT_EQ(back.OrderPosition, 300);
    EXPECT_EQ(back.Flags, 9);
}

// Descriptions come within the row and go within the statement up to a length, as BLOBs of
// their own beyond it: at each side of those lengths, with every character of Windows-1251 but
// NUL and characters of every UTF-8 length, what is
// written reads back whole through every read that brings descriptions, and the checked update
// compares and writes it whole.
TEST_F(Storage, DescriptionsOfEveryLengthTravelWhole) {
    for (const size_t length : {0, 1, 999, 1000, 1001, 8191, 8192, 8193, 40000}) {
        const std::string text = EveryCharacter(length);
        TDirectory r;
        r.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
        r.Title = "t";
        r.Description = text;
        ASSERT_TRUE(Ok(TDBDirectoryInsertCmd::Run(r))) << length;

        TDirectory back;
        back.Id = r.Id;
        ASSERT_TRUE(TDBDirectoryReadCmd::Run(back)) << length;
        EXPECT_TRUE(back.Description == text) << length << " read " << back.Description.size();
        TDirectory pending;
        pending.Id = r.Id;
        pending.DescriptionPending = true;
        ASSERT_TRUE(TDBDirectoryDescriptionReadCmd::Run(pending)) << length;
        EXPECT_TRUE(pending.Description == text) << length;

        // Compared with what is stored, and written over it, the text reversed.
        TDirectory wanted = back;
        const std::u32string reversed(codec::ToQt(text).toStdU32String());
        wanted.Description =
            codec::FromQt(QString::fromStdU32String({reversed.rbegin(), reversed.rend()}));
        ASSERT_TRUE(Ok(TDBDirectoryCheckedUpdateCmd::Run(back, wanted))) << length;
        TDirectory changed;
        changed.Id = r.Id;
        ASSERT_TRUE(TDBDirectoryReadCmd::Run(changed));
        EXPECT_TRUE(changed.Description == wanted.Description) << length;
        // What was expected before is no longer there: nothing is written.
        if (length > 1) {
            const TDBResult again = TDBDirectoryCheckedUpdateCmd::Run(back, wanted);
            EXPECT_FALSE(again) << length;
            EXPECT_EQ(again.Failure.Kind, TFailureKind::Refused) << length;
        }
    }
}

TEST_F(Storage, InsertRefusesAFailedGeneratorDraw) {
    TDirectory r;
    r.Id = -1;
    r.Title = "lost";
    EXPECT_FALSE(TDBDirectoryInsertCmd::Run(r));
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory"), 0);
}

// A window may still show a folder that someone else made an entry: nothing is stored under it.
TEST_F(Storage, InsertRefusesAnEntryAsParent) {
    const int entry = db.AddRecord(0, "entry", false, 0);
    const int folder = db.AddRecord(0, "folder", true, 100);
    TDirectory r;
    r.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
    r.ParentId = entry;
    r.Title = "under an entry";
    const TDBResult inserted = TDBDirectoryInsertCmd::Run(r);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(inserted.Failure.Kind, TFailureKind::Refused);
    EXPECT_EQ(
        db.QueryInt("SELECT COUNT(*) FROM directory WHERE id_parent = " + std::to_string(entry)),
        0);
    r.ParentId = folder;
    ASSERT_TRUE(Ok(TDBDirectoryInsertCmd::Run(r)));
    EXPECT_EQ(
        db.QueryInt("SELECT COUNT(*) FROM directory WHERE id_parent = " + std::to_string(folder)),
        1);
}

TEST_F(Storage, TitleColumnHoldsExactlyTheDialogLimit) {
    TDirectory r;
    r.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
    // The column counts characters, whatever their length in bytes.
    int stored = 0;
    for (const char* character : {"А", "≤", "😀"}) {
        if (stored > 0) r.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
        r.Title.clear();
        for (int i = 0; i < DirectoryTitleLength; ++i)
            r.Title += character;
        ASSERT_TRUE(TDBDirectoryInsertCmd::Run(r)) << character;
        ++stored;
        TDirectory longer = r;
        longer.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
        longer.Title.push_back('x');
        EXPECT_FALSE(TDBDirectoryInsertCmd::Run(longer)) << character;
        EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory"), stored);
        TDirectory back;
        back.Id = r.Id;
        ASSERT_TRUE(TDBDirectoryReadCmd::Run(back));
        EXPECT_EQ(back.Title, r.Title) << character;
        EXPECT_EQ(codec::CharCount(back.Title), size_t(DirectoryTitleLength));
    }
}

TEST_F(Storage, ChainListsRecordThenItsFoldersUpward) {
    const int top = db.AddRecord(0, "Top", true, 0);
    const int mid = db.AddRecord(top, "Mid", true, 0);
    const int leaf = db.AddRecord(mid, "Leaf", false, 0);

    TDirectoryList chain;
    ASSERT_TRUE(TDBDirectoryReadChainCmd::Run(chain, leaf));
    ASSERT_EQ(chain.Count(), 3);
    EXPECT_EQ(chain.Items(0)->Title, "Leaf");
    EXPECT_EQ(chain.Items(1)->Title, "Mid");
    EXPECT_EQ(chain.Items(2)->Title, "Top");
    EXPECT_EQ(chain.ChainText(true), "\\Top\\Mid\\Leaf");

    TDirectoryList single;
    ASSERT_TRUE(TDBDirectoryReadChainCmd::Run(single, top));
    EXPECT_EQ(single.Count(), 1);

    TDirectoryList none;
    ASSERT_TRUE(TDBDirectoryReadChainCmd::Run(none, 0));
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(Storage, ChainStopsAtACycle) {
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (1, 2, 'a', 1)");
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (2, 3, 'b', 1)");
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (3, 1, 'c', 1)");
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (4, 4, 'self', 1)");
    TDirectoryList chain;
    ASSERT_TRUE(TDBDirectoryReadChainCmd::Run(chain, 1));
    EXPECT_EQ(chain.ChainText(false), "\\a\\b\\c");
    TDirectoryList self;
    ASSERT_TRUE(TDBDirectoryReadChainCmd::Run(self, 4));
    EXPECT_EQ(self.Count(), 1);
}

TEST_F(Storage, CommandInCallersTransactionLeavesItActive) {
    fb::Transaction outer(&db.DB());
    outer.Params() = WriteTransactionParams();
    bool selected = false;
    ASSERT_TRUE(
        ProbeCmd::Run("INSERT INTO directory (idd, id_parent) VALUES (1, 0)", &outer, selected));
    EXPECT_TRUE(outer.InTransaction());
    // A failing command leaves the caller's transaction active, with what was written in it.
    EXPECT_FALSE(
        ProbeCmd::Run("INSERT INTO directory (idd, id_parent) VALUES (1, 0)", &outer, selected));
    EXPECT_TRUE(outer.InTransaction());
    EXPECT_TRUE(HasRows("SELECT idd FROM directory WHERE idd = 1", &outer));
    EXPECT_FALSE(HasRows("SELECT idd FROM directory WHERE idd = 1"));
    outer.Commit();
    EXPECT_TRUE(HasRows("SELECT idd FROM directory WHERE idd = 1"));
}

// The engine tells what kind of statement a text is, whatever its spelling: a select in any
// letter case opens a result, and a word "SELECT" inside another statement opens none.
TEST_F(Storage, ExecTellsSelectsByTheStatementsKind) {
    db.AddRecord(0, "a", false, 0);
    struct Case {
        const char* sql;
        bool ok;
        bool result;
    };
    const Case cases[] = {
        {"select idd from directory where idd = -5", true, false},
        {"select idd from directory", true, true},
        {"SELECT idd FROM directory WHERE idd = -5", true, false},
        {"  WITH t AS (SELECT idd FROM directory) SELECT idd FROM t WHERE idd = -5", true, false},
        {"UPDATE directory SET title = 'SELECT' WHERE idd = -5", true, true},
        {"SELECT nothing FROM nowhere", false, false},
    };
    for (const Case& c : cases) {
        bool result = !c.result;
        EXPECT_EQ(ProbeCmd::Run(c.sql, nullptr, result), c.ok) << c.sql;
        if (!c.ok) continue;
        EXPECT_EQ(result, c.result) << c.sql;
    }
}

TEST_F(Storage, GeneratorDrawsDiffer) {
    const int a = NextGeneratorValue("GEN_DIRECTORY_ID");
    const int b = NextGeneratorValue("GEN_DIRECTORY_ID");
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(NextGeneratorValue("NO_SUCH_GENERATOR"), -1);
}

TEST_F(Storage, FailuresAfterTheConnectionIsGoneStayInsideCommands) {
    db.DB().Close();
    TDirectory r;
    r.Id = 1;
    EXPECT_FALSE(TDBDirectoryReadCmd::Run(r));
    EXPECT_FALSE(TDBDirectoryInsertCmd::Run(r));
    EXPECT_FALSE(HasRows("SELECT 1 FROM rdb$database"));
    EXPECT_EQ(NextGeneratorValue("GEN_DIRECTORY_ID"), -1);
}

TEST_F(Storage, UnknownParameterAndFieldNamesFailTheCommand) {
    fb::Transaction tr(&db.DB());
    tr.Params() = ReadTransactionParams();
    fb::Query q(&db.DB(), &tr);
    q.SetSQL("SELECT idd FROM directory WHERE idd = :idd");
    EXPECT_THROW(q.Param("other"), fb::Error);
    q.Param("IDD").AsInteger(1);
    tr.StartTransaction();
    q.Open();
    EXPECT_TRUE(q.Eof());
    tr.Commit();
}

// Text of 64 KiB and more once reached the engine cut to its length modulo 65,536 while the
// command said it had stored it. Descriptions are stored whole; a title longer than its column
// is refused with the reason, and nothing is written.
TEST_F(Storage, LongTextIsStoredWholeOrRefused) {
    const size_t sizes[] = {65536 + 10, 1024 * 1024};
    for (const size_t size : sizes) {
        std::string text;
        for (size_t i = 0; i < size; ++i)
            text.push_back(char('a' + i % 26));
        TDirectory r;
        r.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
        r.Title = "fits";
        r.Description = text;
        ASSERT_TRUE(Ok(TDBDirectoryInsertCmd::Run(r))) << size;
        TDirectory back;
        back.Id = r.Id;
        ASSERT_TRUE(TDBDirectoryReadCmd::Run(back));
        EXPECT_EQ(back.Description.size(), size);
        EXPECT_TRUE(back.Description == text) << size;

        TDirectory fresh;
        fresh.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
        fresh.Title = text;
        const TDBResult refused = TDBDirectoryInsertCmd::Run(fresh);
        EXPECT_FALSE(refused) << size;
        EXPECT_EQ(refused.Failure.Text, DirectoryTitleTooLongMessage()) << size;
        EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory WHERE title <> 'fits'"), 0);
    }
}

// The access layer itself never cuts a text parameter: what a VARCHAR parameter cannot carry
// is refused before the statement runs.
TEST_F(Storage, TextParameterLongerThanAVarcharIsRefused) {
    const int id = db.AddRecord(0, "kept", false, 0);
    fb::Transaction tr(&db.DB());
    tr.Params() = WriteTransactionParams();
    fb::Query q(&db.DB(), &tr);
    q.SetSQL("UPDATE directory SET title = :title WHERE idd = :idd");
    q.Param("idd").AsInteger(id);
    tr.StartTransaction();
    q.Param("title").AsString(std::string(65536 + 10, 'x'));
    EXPECT_THROW(q.ExecSQL(), fb::Error);
    // The longest a VARCHAR carries goes through to the engine, which knows the column's limit.
    q.Param("title").AsString(std::string(32765, 'x'));
    EXPECT_THROW(q.ExecSQL(), fb::Error);
    q.Param("title").AsString("short");
    q.ExecSQL();
    tr.Commit();
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory WHERE title = 'short'"), 1);
}

// A record made just now never takes the place of one already stored under its Id (a generator
// that lags behind the stored Ids would hand out such an Id).
TEST_F(Storage, InsertNeverOverwrites) {
    const int id = db.AddRecord(0, "first", false, 100, "d");
    TDirectory r;
    r.Id = id;
    r.Title = "second";
    const TDBResult inserted = TDBDirectoryInsertCmd::Run(r);
    EXPECT_FALSE(inserted);
    EXPECT_NE(inserted.Failure.Text.find("PK_DIRECTORY"), std::string::npos)
        << inserted.Failure.Text;
    TDirectory back;
    back.Id = id;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(back));
    EXPECT_EQ(back.Title, "first");
    EXPECT_EQ(back.Description, "d");

    TDirectory fresh;
    fresh.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
    fresh.Title = "new";
    ASSERT_TRUE(TDBDirectoryInsertCmd::Run(fresh));
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory"), 2);
}

// A folder as the window shows it: folders first, then entries, each by order position, every
// record filled with its child count; the records are appended after what the list holds.
TEST_F(Storage, FolderReadListsFoldersThenEntriesByPosition) {
    const int folder = db.AddRecord(0, "Folder", true, 0);
    db.AddRecord(0, "Elsewhere", false, 50);
    db.AddRecord(folder, "e300", false, 300, "text", 2);
    const int f200 = db.AddRecord(folder, "f200", true, 200);
    db.AddRecord(folder, "e100", false, 100);
    db.AddRecord(folder, "f400", true, 400);
    db.AddRecord(f200, "inner1", false, 0);
    db.AddRecord(f200, "inner2", true, 100);

    fb::Transaction read(&db.DB());
    read.Params() = ReadTransactionParams();
    TDirectoryList list;
    list.Add(TDirectory::CreateFolder(folder))->Title = ParentEntryTitle;
    ASSERT_TRUE(TDBDirectoryFolderReadCmd::Run(list, folder, &read));
    EXPECT_TRUE(read.InTransaction()) << "the caller's transaction stays with the caller";
    std::vector<std::string> titles;
    for (int i = 0; i < list.Count(); ++i)
        titles.push_back(list.Items(i)->Title + ":" + std::to_string(list.Items(i)->ChildCount));
    EXPECT_EQ(titles, (std::vector<std::string>{"...:0", "f200:2", "f400:0", "e100:0", "e300:0"}));
    TDirectory* e300 = list.Items(4);
    EXPECT_EQ(e300->Description, "") << "a description is read when it is asked for";
    EXPECT_TRUE(e300->DescriptionPending);
    EXPECT_EQ(e300->Flags, 2);
    EXPECT_EQ(e300->ParentId, folder);
    EXPECT_EQ(e300->OrderPosition, 300);
    EXPECT_FALSE(e300->IsFolder);
    EXPECT_GT(e300->Id, 0);

    ASSERT_TRUE(Ok(TDBDirectoryDescriptionReadCmd::Run(*e300, &read)));
    EXPECT_EQ(e300->Description, "text");
    EXPECT_FALSE(e300->DescriptionPending);

    TDirectoryList top;
    ASSERT_TRUE(TDBDirectoryFolderReadCmd::Run(top, 0));
    ASSERT_EQ(top.Count(), 2);
    EXPECT_EQ(top.Items(0)->Title, "Folder");

    TDirectoryList empty;
    ASSERT_TRUE(TDBDirectoryFolderReadCmd::Run(empty, 12345));
    EXPECT_EQ(empty.Count(), 0);
}

// A record read without its description is never saved with an empty one in its place, and
// one without any description needs no second read.
TEST_F(Storage, ARecordWhoseDescriptionIsPendingIsNotSaved) {
    const auto Read = [](int id) {
        TDirectory stored;
        stored.Id = id;
        EXPECT_TRUE(TDBDirectoryReadCmd::Run(stored));
        return stored;
    };
    const int described = db.AddRecord(0, "described", false, 0, "kept text");
    const int bare = db.AddRecord(0, "bare", false, 100);
    db.ExecSQL("UPDATE directory SET description = NULL WHERE idd = " + std::to_string(bare));
    TDirectoryList top;
    ASSERT_TRUE(TDBDirectoryFolderReadCmd::Run(top, 0));
    ASSERT_EQ(top.Count(), 2);
    TDirectory* record = top.Items(0);
    ASSERT_EQ(record->Id, described);
    EXPECT_FALSE(top.Items(1)->DescriptionPending);

    TDirectory renamed = *record;
    renamed.Title = "renamed";
    const TDBResult refused = TDBDirectoryCheckedUpdateCmd::Run(*record, renamed);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.Failure.Text.empty());
    EXPECT_EQ(Read(described).Description, "kept text");
    EXPECT_EQ(Read(described).Title, "described");

    ASSERT_TRUE(TDBDirectoryDescriptionReadCmd::Run(*record));
    renamed.Description = record->Description;
    ASSERT_TRUE(Ok(TDBDirectoryCheckedUpdateCmd::Run(*record, renamed)));
    EXPECT_EQ(Read(described).Description, "kept text");
    EXPECT_EQ(Read(described).Title, "renamed");

    db.ExecSQL("DELETE FROM directory WHERE idd = " + std::to_string(described));
    TDirectory gone;
    gone.Id = described;
    gone.DescriptionPending = true;
    EXPECT_FALSE(TDBDirectoryDescriptionReadCmd::Run(gone));
    EXPECT_TRUE(gone.DescriptionPending);
}

TEST_F(Storage, ParentIdOfARecord) {
    const int folder = db.AddRecord(0, "Folder", true, 0);
    const int entry = db.AddRecord(folder, "Entry", false, 0);
    const int cases[][2] = {{entry, folder}, {folder, 0}, {12345, 0}, {0, 0}};
    for (const auto& c : cases) {
        int parentId = -7;
        ASSERT_TRUE(TDBDirectoryParentIdCmd::Run(c[0], parentId)) << c[0];
        EXPECT_EQ(parentId, c[1]) << c[0];
    }
    db.DB().Close();
    int parentId = -7;
    const TDBResult read = TDBDirectoryParentIdCmd::Run(entry, parentId);
    EXPECT_FALSE(read);
    EXPECT_FALSE(read.Failure.Text.empty());
}

// The chain walks up by the primary key in one transaction, without nesting calls per level.
TEST_F(Storage, ChainOfAVeryDeepRecord) {
    constexpr int Depth = 20000;
    db.AddChain(Depth);
    TDirectoryList chain;
    ASSERT_TRUE(TDBDirectoryReadChainCmd::Run(chain, Depth));
    ASSERT_EQ(chain.Count(), Depth);
    EXPECT_EQ(chain.Items(0)->Title, "L20000");
    EXPECT_EQ(chain.Items(Depth - 1)->Title, "L1");
    EXPECT_EQ(chain.Items(0)->ChildCount, 0);
    EXPECT_EQ(chain.Items(1)->ChildCount, 1);
}
