// Change events between two connections to the same database: a commit on one reaches a
// listener on the other within two seconds.
#include "TestDatabase.h"
#include "TestResult.h"
#include "firebird/Events.h"
#include "uDB.h"
#include "uDBDirectory.h"
#include "uDBDirectoryMove.h"
#include "uDBEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Notifications as the listener's thread hands them over.
class Inbox {
public:
    void Put(const std::vector<std::string>& posted) {
        {
            std::lock_guard lock(FMutex);
            ++FCount;
            FLast = posted;
        }
        FArrived.notify_all();
    }
    // Waits until `count` notifications came in all; false when two seconds passed first.
    bool WaitFor(int count) {
        std::unique_lock lock(FMutex);
        return FArrived.wait_for(lock, 2s, [&] { return FCount >= count; });
    }
    int Count() {
        std::lock_guard lock(FMutex);
        return FCount;
    }
    std::vector<std::string> Last() {
        std::lock_guard lock(FMutex);
        return FLast;
    }

private:
    std::mutex FMutex;
    std::condition_variable FArrived;
    int FCount = 0;
    std::vector<std::string> FLast;
};

class Events : public ::testing::Test {
protected:
    std::unique_ptr<fb::EventListener> Listen(Inbox& inbox) {
        return std::make_unique<fb::EventListener>(
            *other, std::vector<std::string>{"UNRELATED", DirectoryChangedEvent},
            [&inbox](const std::vector<std::string>& posted) { inbox.Put(posted); });
    }

    TestDatabase db;
    // Another copy of the program on the same database.
    std::unique_ptr<fb::Attachment> other = db.Connect();
};

} // namespace

TEST_F(Events, EveryCommittedChangeReachesTheOtherConnection) {
    Inbox inbox;
    auto listener = Listen(inbox);
    TDirectory record;
    record.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
    record.Title = "new";

    struct Case {
        const char* change;
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"insert", [&] { return TDBDirectoryInsertCmd::Run(record); }},
        {"update",
         [&] {
             const TDirectory before = record;
             record.Title = "changed";
             return TDBDirectoryCheckedUpdateCmd::Run(before, record);
         }},
        {"delete",
         [&] {
             db.ExecSQL("DELETE FROM directory WHERE idd = " + std::to_string(record.Id));
             return true;
         }},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_TRUE(c.run());
        EXPECT_TRUE(inbox.WaitFor(++expected));
        EXPECT_EQ(inbox.Last(), std::vector<std::string>{DirectoryChangedEvent});
    }
    EXPECT_TRUE(listener->Listening());
}

TEST_F(Events, ARolledBackChangeTellsNobody) {
    Inbox inbox;
    auto listener = Listen(inbox);
    {
        fb::Transaction tr(&db.DB());
        tr.Params() = WriteTransactionParams();
        fb::Query q(&db.DB(), &tr);
        q.SetSQL("INSERT INTO directory (idd, id_parent, title) VALUES (1000, 0, 'gone')");
        tr.StartTransaction();
        q.ExecSQL();
        tr.Rollback();
    }
    db.AddRecord(0, "kept", false, 0);
    ASSERT_TRUE(inbox.WaitFor(1));
    // Events arrive in the order of the commits: one from the rollback would be here by now.
    EXPECT_EQ(inbox.Count(), 1);
}

TEST_F(Events, NothingComesAfterTheListenerIsGone) {
    Inbox gone;
    Listen(gone).reset();
    Inbox inbox;
    auto listener = Listen(inbox);
    db.AddRecord(0, "a", false, 0);
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_EQ(gone.Count(), 0);
}

// A file made before the trigger existed gets it when its owner connects; the program's users
// on a server lack the rights to make it, and still work with the directory.
TEST_F(Events, UpgradeAddsTheTriggerToAnOlderFile) {
    db.ExecAsOwner("DROP TRIGGER directory_changed");
    ASSERT_FALSE(HasDirectoryEvents(db.DB()));

    if (TestDatabase::OnServer()) {
        EXPECT_TRUE(Ok(PrepareDirectoryDatabase(db.DB())));
        EXPECT_FALSE(HasDirectoryEvents(db.DB()));
    }
    fb::Attachment owner;
    db.OpenAsOwner(owner);
    ASSERT_TRUE(Ok(PrepareDirectoryDatabase(owner)));
    ASSERT_TRUE(HasDirectoryEvents(owner));
    EXPECT_TRUE(PrepareDirectoryDatabase(owner)) << "an upgraded file is left as it is";
    EXPECT_TRUE(HasDirectoryEvents(db.DB()));
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM rdb$triggers WHERE rdb$relation_name = "
                          "'DIRECTORY' AND rdb$system_flag = 0"),
              1);

    Inbox inbox;
    auto listener = Listen(inbox);
    db.AddRecord(0, "a", false, 0);
    EXPECT_TRUE(inbox.WaitFor(1));
}
