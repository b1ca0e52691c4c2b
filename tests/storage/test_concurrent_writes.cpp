// Two users writing into the same folder at once: each new record is stored with its place, or
// not at all, whatever the other one does meanwhile.
#include "TestDatabase.h"
#include "TestResult.h"
#include "codec/Codec.h"
#include "uDBDirectoryMove.h"
#include "uDirectoryEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

// Another user's change of a record's title, written and not committed yet: the row is held.
struct OtherUsersChange {
    OtherUsersChange(TestDatabase& db, int id, const std::string& title)
        : connection(db.Connect()), holding(connection.get()) {
        holding.Params() = WriteTransactionParams();
        fb::Query change(connection.get(), &holding);
        change.SetSQL("UPDATE directory SET title = '" + title +
                      "' WHERE idd = " + std::to_string(id));
        holding.StartTransaction();
        change.ExecSQL();
    }
    std::unique_ptr<fb::Attachment> connection;
    fb::Transaction holding;
};

} // namespace

// In a folder, and at the top level, which has no row of its own.
class ConcurrentCreates : public testing::TestWithParam<bool> {};

TEST_P(ConcurrentCreates, NewRecordsTakeTheirPlacesWhileAnotherUserReordersTheFolder) {
    TestDatabase db;
    const int folder = GetParam() ? 0 : db.AddRecord(0, "Folder", true, 0);
    std::vector<int> others;
    for (int i = 0; i < 6; ++i)
        others.push_back(db.AddRecord(folder, "Other " + std::to_string(i), false, (i + 1) * 100));

    // The other user moves the folder's records about, each move renumbering the whole folder.
    std::atomic<bool> finished{false};
    std::atomic<int> moves{0};
    std::unique_ptr<fb::Attachment> otherUser = db.Connect();
    std::thread mover([&] {
        AssignDatabase(otherUser.get());
        for (size_t i = 0; !finished; ++i)
            if (TDBDirectoryMoveCmd::Run(others[i % others.size()], folder, DirectoryPlaceLast))
                ++moves;
        AssignDatabase(nullptr);
    });

    TDirectoryEditor editor;
    // Where the new records belong among themselves (the other user moves only the others):
    // those put first in the reverse order of their making, then those put last.
    std::vector<std::string> firsts, lasts;
    std::vector<std::string> failures;
    const int places[] = {DirectoryPlaceFirst, DirectoryPlaceLast};
    for (int i = 0; i < 40; ++i) {
        TCommandFailure failure;
        const std::unique_ptr<TDirectory> record = editor.NewRecord(folder, false, failure);
        ASSERT_TRUE(record) << failure.Text;
        record->Title = "New " + std::to_string(i);
        const auto outcome = editor.Create(*record, places[i % 2]);
        if (!outcome.Done || outcome.Failure.Kind != TFailureKind::None)
            failures.push_back(outcome.Failure.Text);
        if (!outcome.Done) continue;
        if (i % 2 == 0)
            firsts.insert(firsts.begin(), record->Title + "|");
        else
            lasts.push_back(record->Title + "|");
    }
    finished = true;
    mover.join();

    EXPECT_GT(moves.load(), 0) << "the other user's moves ran beside the creates";
    EXPECT_TRUE(failures.empty()) << failures.size() << " creates failed, the first: "
                                  << (failures.empty() ? std::string() : failures.front());
    // Every new record has the place it was given: none was left where it was stored.
    std::vector<std::string> expected = firsts;
    expected.insert(expected.end(), lasts.begin(), lasts.end());
    EXPECT_EQ(db.Rows("SELECT title FROM directory WHERE id_parent = :p AND title STARTING WITH "
                      "'New' ORDER BY order_position",
                      folder),
              expected);
    const std::vector<std::string> positions =
        db.Rows("SELECT order_position FROM directory WHERE id_parent = :p ORDER BY 1", folder);
    EXPECT_EQ(std::set<std::string>(positions.begin(), positions.end()).size(), positions.size())
        << "two records share a position";
}

INSTANTIATE_TEST_SUITE_P(ConcurrentWrites, ConcurrentCreates, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "TopLevel" : "Folder";
                         });

TEST(ConcurrentWrites, ANewRecordWaitsForAnotherUsersChangeOfItsFolder) {
    TestDatabase db;
    const int folder = db.AddRecord(0, "Folder", true, 0);
    const int first = db.AddRecord(folder, "First", false, 100);
    const int second = db.AddRecord(folder, "Second", false, 200);
    // Another user has changed a record the new one moves along, and commits a moment later.
    OtherUsersChange change(db, second, "Changed");
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        change.holding.Commit();
    });

    TDirectoryEditor editor;
    TCommandFailure failure;
    const std::unique_ptr<TDirectory> record = editor.NewRecord(folder, false, failure);
    ASSERT_TRUE(record) << failure.Text;
    record->Title = "New";
    const auto outcome = editor.Create(*record, first);
    commit.join();

    EXPECT_TRUE(outcome.Done) << outcome.Failure.Text;
    EXPECT_EQ(db.Rows("SELECT title, order_position FROM directory WHERE id_parent = :p ORDER BY "
                      "order_position",
                      folder),
              (std::vector<std::string>{"First|100|", "New|200|", "Changed|300|"}));
}

TEST(ConcurrentWrites, AConflictIsToldInRussianAndCanBeTriedAgain) {
    TestDatabase db;
    const int folder = db.AddRecord(0, "Folder", true, 0);
    const int first = db.AddRecord(folder, "First", false, 100);
    db.AddRecord(folder, "Second", false, 200);
    OtherUsersChange change(db, first, "Held");

    // A move does not wait: it meets the other user's change at once.
    const TDBResult moved = TDBDirectoryMoveCmd::Run(first, folder, DirectoryPlaceLast);
    EXPECT_FALSE(moved);
    change.holding.Rollback();
    const TCommandFailure failure = moved.Failure;
    EXPECT_TRUE(failure.Conflict);
    EXPECT_EQ(failure.Kind, TFailureKind::Engine);
    EXPECT_EQ(failure.Text, std::string("Те же записи в это же время изменял другой пользователь. "
                                        "Повторите действие."));
    EXPECT_TRUE(Ok(TDBDirectoryMoveCmd::Run(first, folder, DirectoryPlaceLast)));
}
