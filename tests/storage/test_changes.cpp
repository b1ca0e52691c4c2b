// The record of changes: what another connection commits is read from it, record by record,
// without looking at the rest of the directory; a copy's own changes are left out, a transaction
// still open at a read is read once it commits, and a point that pruning passed is told.
#include "TestDatabase.h"
#include "TestResult.h"
#include "uDB.h"
#include "uDBDirectory.h"
#include "uDBDirectoryBin.h"
#include "uDBDirectoryChanges.h"
#include "uDBDirectorySearch.h"
#include "uDBEvents.h"
#include "uDirectoryFolder.h"
#include "uDirectorySearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The rows of `table` this connection has read so far, by sequence and by index.
struct TReads {
    int64_t Sequential = 0;
    int64_t Indexed = 0;
};

TReads ReadsOf(fb::Attachment& db, const std::string& table) {
    TReads reads;
    fb::Transaction tr(&db);
    tr.Params() = ReadTransactionParams();
    fb::Query q(&db, &tr);
    q.SetSQL("SELECT CAST(r.mon$record_seq_reads AS VARCHAR(20)) AS seq, "
             "CAST(r.mon$record_idx_reads AS VARCHAR(20)) AS idx FROM mon$table_stats t "
             "JOIN mon$record_stats r ON r.mon$stat_id = t.mon$record_stat_id "
             "JOIN mon$attachments a ON a.mon$stat_id = t.mon$stat_id "
             "WHERE a.mon$attachment_id = CURRENT_CONNECTION AND t.mon$table_name = :name");
    tr.StartTransaction();
    q.Param("name").AsString(table);
    q.Open();
    if (!q.Eof()) {
        reads.Sequential = std::stoll(q.Field("SEQ").AsString());
        reads.Indexed = std::stoll(q.Field("IDX").AsString());
    }
    q.Close();
    tr.Commit();
    return reads;
}

int64_t ConnectionOf(fb::Attachment& db) {
    const std::vector<std::string> rows =
        TestDatabase::Rows(db, "SELECT CAST(CURRENT_CONNECTION AS VARCHAR(20)) FROM rdb$database");
    return std::stoll(rows.at(0));
}

std::vector<int> Sorted(std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<int> IdsOf(const TDirectoryChanges& changes) {
    std::vector<int> ids;
    for (const TDirectoryChangeRow& row : changes.Rows)
        ids.push_back(row.Id);
    return Sorted(ids);
}

std::map<int, std::string> TitlesOf(const TDirectoryChanges& changes) {
    std::map<int, std::string> titles;
    for (const TDirectory& record : changes.Change.Rows)
        titles[record.Id] = record.Title;
    return titles;
}

class Changes : public ::testing::Test {
protected:
    TestDatabase db;
    // Another copy of the program: its reader's connection, kept open.
    std::unique_ptr<fb::Attachment> copy = db.Connect();
    // A third user's connection.
    std::unique_ptr<fb::Attachment> other = db.Connect();
};

} // namespace

TEST_F(Changes, AnotherUsersChangeReachesTheIndexByReadingOnlyTheChangedRows) {
    ASSERT_TRUE(HasDirectoryChangeLog(db.DB()));
    // A directory of some size, read whole into the other copy's index.
    const int folder = db.AddRecord(0, "Folder", true, 0);
    fb::Transaction tr(&db.DB());
    tr.Params() = WriteTransactionParams();
    fb::Query insert(&db.DB(), &tr);
    insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, kind) "
                  "VALUES (GEN_ID(gen_directory_id, 1), :p, :o, :t, 0)");
    tr.StartTransaction();
    constexpr int Records = 3000;
    for (int i = 0; i < Records; ++i) {
        insert.Param("p").AsInteger(i % 2 == 0 ? 0 : folder);
        insert.Param("o").AsInteger(i);
        insert.Param("t").AsString("Record " + std::to_string(i));
        insert.ExecSQL();
    }
    tr.Commit();
    const int renamed = db.AddRecord(folder, "Old wording", false, 5000);
    const int removed = db.AddRecord(0, "Removed wording", false, 5001);

    TDirectorySearch index;
    fb::Attachment* const before = CommandDatabase;
    AssignDatabase(copy.get());
    ASSERT_TRUE(TDBDirectorySearchLoadCmd::Run(index));
    AssignDatabase(before);
    TDirectoryChangeReader reader(*copy, ConnectionOf(*copy));
    reader.Start();
    const TReads readBefore = ReadsOf(*copy, "DIRECTORY");

    TestDatabase::Run(*other, "UPDATE directory SET title = 'New wording' WHERE idd = " +
                                  std::to_string(renamed));
    TestDatabase::Run(*other, "DELETE FROM directory WHERE idd = " + std::to_string(removed));
    TestDatabase::Run(*other, "INSERT INTO directory (idd, id_parent, order_position, title) "
                              "VALUES (GEN_ID(gen_directory_id, 1), 0, 6000, 'Added wording')");
    const TDirectoryChanges changes = reader.Read();
    const TReads readAfter = ReadsOf(*copy, "DIRECTORY");

    ASSERT_FALSE(changes.Lost);
    EXPECT_EQ(changes.Rows.size(), 3u);
    EXPECT_EQ(changes.Change.Gone, std::vector<int>{removed});
    ASSERT_EQ(changes.Change.Rows.size(), 2u);
    EXPECT_EQ(TitlesOf(changes)[renamed], "New wording");
    // The directory's rows read for the change: the changed ones, through the key, and no other.
    EXPECT_EQ(readAfter.Sequential, readBefore.Sequential);
    EXPECT_LE(readAfter.Indexed - readBefore.Indexed, 3);

    index.Apply(changes.Change);
    EXPECT_EQ(index.Search("new wording").Count(), 1);
    EXPECT_EQ(index.Search("added wording").Count(), 1);
    EXPECT_EQ(index.Search("removed wording").Count(), 0);
    EXPECT_EQ(index.Search("old wording").Count(), 0);
    EXPECT_EQ(index.StoredCount(), Records + 3);

    // The way without the record looks at every row for the same news.
    TDirectorySearchChange scanned;
    int64_t since = -1;
    int count = 0;
    AssignDatabase(copy.get());
    ASSERT_TRUE(TDBDirectorySearchChangesCmd::Run(changes.From, scanned, since, count));
    AssignDatabase(before);
    EXPECT_GE(ReadsOf(*copy, "DIRECTORY").Sequential - readAfter.Sequential, Records);
}

TEST_F(Changes, OwnChangesAreLeftOutAndAnotherUsersCommitBetweenThemIsRead) {
    const int own = db.AddRecord(0, "own", false, 0);
    const int others = db.AddRecord(0, "other's", false, 100);
    // The copy writes through its own connection; its reader reads through another.
    std::unique_ptr<fb::Attachment> reading = db.Connect();
    TDirectoryChangeReader reader(*reading, ConnectionOf(*copy));
    reader.Start();
    TestDatabase::Run(*copy,
                      "UPDATE directory SET title = 'own 1' WHERE idd = " + std::to_string(own));
    TestDatabase::Run(*other, "UPDATE directory SET title = 'other 1' WHERE idd = " +
                                  std::to_string(others));
    TestDatabase::Run(*copy,
                      "UPDATE directory SET title = 'own 2' WHERE idd = " + std::to_string(own));
    const TDirectoryChanges changes = reader.Read();
    EXPECT_EQ(IdsOf(changes), std::vector<int>{others});
    EXPECT_EQ(TitlesOf(changes)[others], "other 1");

    TestDatabase::Run(*copy,
                      "UPDATE directory SET title = 'own 3' WHERE idd = " + std::to_string(own));
    EXPECT_TRUE(reader.Read().Empty()) << "the copy's own commit brings nothing to read";
}

TEST_F(Changes, ATransactionOpenAtAReadIsReadOnceItCommitsAndNothingTwice) {
    const int late = db.AddRecord(0, "late", false, 0);
    const int early = db.AddRecord(0, "early", false, 100);
    TDirectoryChangeReader reader(*copy, ConnectionOf(*copy));
    reader.Start();

    fb::Transaction open(other.get());
    open.Params() = WriteTransactionParams();
    fb::Query update(other.get(), &open);
    update.SetSQL("UPDATE directory SET title = 'late, committed' WHERE idd = :idd");
    open.StartTransaction();
    update.Param("idd").AsInteger(late);
    update.ExecSQL();
    fb::Query number(other.get(), &open);
    number.SetSQL("SELECT CAST(CURRENT_TRANSACTION AS VARCHAR(20)) AS tx FROM rdb$database");
    number.Open();
    const int64_t openTransaction = std::stoll(number.Field("TX").AsString());
    number.Close();

    db.ExecSQL("UPDATE directory SET title = 'early, committed' WHERE idd = " +
               std::to_string(early));
    const TDirectoryChanges first = reader.Read();
    EXPECT_EQ(IdsOf(first), std::vector<int>{early});
    // The open transaction holds the point back: the next read looks at its rows.
    EXPECT_LE(first.To, openTransaction);

    open.Commit();
    const TDirectoryChanges second = reader.Read();
    EXPECT_EQ(IdsOf(second), std::vector<int>{late}) << "the early change is not handed on again";
    EXPECT_EQ(TitlesOf(second)[late], "late, committed");
    EXPECT_TRUE(reader.Read().Empty());
}

TEST_F(Changes, ACopyWhosePointWasPrunedIsToldToReadAnew) {
    const int id = db.AddRecord(0, "a", false, 0);
    TDirectoryChangeReader behind(*copy, -1);
    behind.Start();
    TestDatabase::Run(*other, "UPDATE directory SET title = 'b' WHERE idd = " + std::to_string(id));

    // The first pruning only starts the count; one whose start is an hour old deletes what
    // came before that start.
    TDirectoryChangeReader pruner(*other, -1);
    pruner.Start();
    pruner.PruneIfDue();
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory_changes"), 2) << "nothing pruned yet";
    db.ExecSQL("UPDATE directory_changes_pruned SET next_at = DATEADD(-2 HOUR TO next_at)");
    std::unique_ptr<fb::Attachment> later = db.Connect();
    TestDatabase::Run(*later, "UPDATE directory SET title = 'c' WHERE idd = " + std::to_string(id));
    pruner.Start();
    pruner.PruneIfDue();
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory_changes"), 1)
        << "the change after the pruning's start stays";

    EXPECT_TRUE(behind.Read().Lost);
    TDirectoryChangeReader current(*copy, -1);
    current.Start();
    TestDatabase::Run(*other, "UPDATE directory SET title = 'd' WHERE idd = " + std::to_string(id));
    const TDirectoryChanges changes = current.Read();
    EXPECT_FALSE(changes.Lost);
    EXPECT_EQ(IdsOf(changes), std::vector<int>{id});
}

// The bin's notes are named as the bin's changes; a purge deep in the bin names it too.
TEST_F(Changes, TheBinsChangesNameTheBin) {
    const int folder = db.AddRecord(0, "F", true, 0);
    const int inner = db.AddRecord(folder, "inner", false, 0);
    TDirectoryChangeReader reader(*copy, -1);
    reader.Start();
    ASSERT_TRUE(Ok(TDBDirectoryDeleteCmd::Run(folder)));
    const TDirectoryChanges deleted = reader.Read();
    EXPECT_EQ(IdsOf(deleted), (std::vector<int>{folder, folder}))
        << "the record and its note in the bin";
    for (const TDirectoryChangeRow& row : deleted.Rows)
        EXPECT_EQ(row.NewParent, DirectoryBinId);
    ASSERT_TRUE(Ok(TDBDirectoryPurgeCmd::Run(folder)));
    const TDirectoryChanges purged = reader.Read();
    EXPECT_EQ(Sorted(purged.Change.Gone), Sorted({folder, inner}));
    EXPECT_TRUE(purged.Change.Rows.empty());
}

TEST_F(Changes, TheShownFolderIsTouchedOnlyByChangesThatShowInIt) {
    // Top: folders A and C; A holds folder B and entry E; B holds entry X.
    const int a = db.AddRecord(0, "A", true, 0);
    const int c = db.AddRecord(0, "C", true, 100);
    const int b = db.AddRecord(a, "B", true, 0);
    const int e = db.AddRecord(a, "E", false, 100);
    const int x = db.AddRecord(b, "X", false, 0);
    fb::Transaction read(&db.DB());
    read.Params() = ReadTransactionParams();
    TDirectoryFolder shownA(db.DB(), &read);
    TDirectoryFolder shownTop(db.DB(), &read);
    TDirectoryFolder shownB(db.DB(), &read);
    TCommandFailure failure;
    ASSERT_TRUE(shownA.Load(a, failure));
    ASSERT_TRUE(shownTop.Load(0, failure));
    ASSERT_TRUE(shownB.Load(b, failure));

    constexpr int None = TDirectoryChangeRow::NoFolder;
    struct Case {
        const char* change;
        TDirectoryChangeRow row;
        bool a, top, b;
    };
    const Case cases[] = {
        {"an entry of A edited", {e, a, a}, true, false, false},
        {"an entry of B edited", {x, b, b}, false, false, true},
        {"a record added to B (its count in A)", {900, None, b}, true, false, true},
        {"an entry of C edited", {901, c, c}, false, false, false},
        {"A itself renamed", {a, 0, 0}, true, true, true},
        {"B renamed", {b, a, a}, true, false, true},
        {"a record of C deleted for good", {902, c, None}, false, true, false},
        {"a record of C into the bin", {903, c, DirectoryBinId}, false, true, false},
        {"a bin's note", {903, DirectoryBinId, DirectoryBinId}, false, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.change);
        TDirectoryChanges changes;
        changes.Rows.push_back(test.row);
        EXPECT_EQ(shownA.TouchedBy(changes), test.a);
        EXPECT_EQ(shownTop.TouchedBy(changes), test.top);
        EXPECT_EQ(shownB.TouchedBy(changes), test.b);
    }
    TDirectoryChanges lost;
    lost.Lost = true;
    EXPECT_TRUE(shownA.TouchedBy(lost));
    read.Commit();
}

namespace {

// Takes the record of changes out of the test's database, as a file made before it has none:
// the change trigger posts the event alone.
void MakeOlder(TestDatabase& db) {
    db.ExecAsOwner("CREATE OR ALTER TRIGGER directory_changed FOR directory ACTIVE AFTER INSERT "
                   "OR UPDATE OR DELETE POSITION 0 AS BEGIN POST_EVENT 'DIRECTORY_CHANGED'; END");
    // A server's database is made with the bin's table and its trigger.
    db.ExecAsOwner("EXECUTE BLOCK AS BEGIN IF (EXISTS (SELECT 1 FROM rdb$triggers WHERE "
                   "rdb$trigger_name = 'DIRECTORY_BIN_CHANGED')) THEN EXECUTE STATEMENT "
                   "'DROP TRIGGER directory_bin_changed'; END");
    db.ExecAsOwner("DROP TABLE directory_changes");
    db.ExecAsOwner("DROP TABLE directory_changes_pruned");
    db.ExecAsOwner("DROP SEQUENCE gen_directory_changes");
    ASSERT_FALSE(HasDirectoryChangeLog(db.DB()));
}

// What a restore of a record from the bin writes, as another copy reads it.
std::vector<int> RestoreAsRead(fb::Attachment& copy, int id) {
    TDirectoryChangeReader reader(copy, -1);
    reader.Start();
    TDirectoryRestore restored;
    EXPECT_TRUE(Ok(TDBDirectoryRestoreCmd::Run(id, restored)));
    return IdsOf(reader.Read());
}

} // namespace

// A file made before the record of changes gets it when its owner connects; the program's users
// on a server lack the rights, and keep the way without it.
TEST_F(Changes, PreparingAnOlderFileAddsTheRecord) {
    MakeOlder(db);
    const int id = db.AddRecord(0, "a", false, 0);
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(id)) << "the bin's table is there before the record";

    if (TestDatabase::OnServer()) {
        EXPECT_TRUE(Ok(PrepareDirectoryDatabase(db.DB())));
        EXPECT_FALSE(HasDirectoryChangeLog(db.DB()));
        EXPECT_TRUE(HasDirectoryEvents(db.DB()));
    }
    fb::Attachment owner;
    db.OpenAsOwner(owner);
    ASSERT_TRUE(Ok(PrepareDirectoryDatabase(owner)));
    ASSERT_TRUE(HasDirectoryChangeLog(db.DB()));
    EXPECT_TRUE(PrepareDirectoryDatabase(owner)) << "an upgraded file is left as it is";
    EXPECT_EQ(RestoreAsRead(*copy, id), (std::vector<int>{id, id}))
        << "the record and its bin's note";
}

// The server's administrator upgrades a team's older directory; an upgrade of one that has
// everything changes nothing.
TEST_F(Changes, TheServersUpgradeAddsTheRecord) {
    if (!TestDatabase::OnServer()) GTEST_SKIP() << "the server's database script";
    MakeOlder(db);
    const int id = db.AddRecord(0, "a", false, 0);
    ASSERT_TRUE(Ok(TDBDirectoryDeleteCmd::Run(id)));
    for (int upgrade = 0; upgrade < 2; ++upgrade) {
        SCOPED_TRACE(upgrade);
        ASSERT_TRUE(TestDatabase::RunServerScript({"upgrade", db.Address()}));
        EXPECT_TRUE(HasDirectoryChangeLog(db.DB()));
    }
    EXPECT_EQ(RestoreAsRead(*copy, id), (std::vector<int>{id, id}))
        << "through the role: the record and its bin's note";
}

// A file of one teacher's own, opened by the embedded engine, keeps no record of her edits: the
// program's preparation empties it, and a reader elsewhere, if one there were, reads anew. On a
// server the record stays for the other copies.
TEST_F(Changes, TheEmbeddedEnginesFileKeepsNoRecordOfItsEdits) {
    const int id = db.AddRecord(0, "a", false, 0);
    TDirectoryChangeReader reader(*copy, -1);
    reader.Start();
    TestDatabase::Run(*other, "UPDATE directory SET title = 'b' WHERE idd = " + std::to_string(id));
    ASSERT_TRUE(Ok(PrepareDirectoryDatabase(db.DB())));
    const TDirectoryChanges changes = reader.Read();
    if (TestDatabase::OnServer()) {
        EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory_changes"), 2);
        EXPECT_FALSE(changes.Lost);
        EXPECT_EQ(IdsOf(changes), std::vector<int>{id});
    } else {
        EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory_changes"), 0);
        EXPECT_TRUE(changes.Lost);
    }
}
