// Commands on several threads, each with its own connection (many clients in one process):
// the connection and the reason of a failure belong to the thread that set them.
#include "TestDatabase.h"
#include "uDBDirectory.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Threads, EachThreadHasItsOwnConnectionAndFailureReason) {
    TestDatabase db;
    ASSERT_EQ(CommandDatabase, &db.DB());
    TDirectory missing;
    missing.Id = 99999;
    const TDBResult mainFailed = TDBDirectoryDescriptionReadCmd::Run(missing);
    ASSERT_FALSE(mainFailed);
    const std::string mainReason = mainFailed.Failure.Text;
    ASSERT_FALSE(mainReason.empty());

    std::unique_ptr<fb::Attachment> other = db.Connect();
    fb::Attachment* seenByThread = &db.DB();
    std::string threadReason;
    TDirectory record;
    bool saved = false;
    std::thread client([&] {
        seenByThread = CommandDatabase;
        AssignDatabase(other.get());
        record.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
        record.Title = "from a thread";
        saved = TDBDirectoryInsertCmd::Run(record);
        TDirectory noId;
        threadReason = TDBDirectoryInsertCmd::Run(noId).Failure.Text;
    });
    client.join();

    EXPECT_EQ(seenByThread, nullptr) << "a new thread starts without a connection";
    EXPECT_TRUE(saved);
    EXPECT_NE(threadReason, mainReason);
    EXPECT_EQ(mainFailed.Failure.Text, mainReason);
    EXPECT_EQ(CommandDatabase, &db.DB());
    TDirectory read;
    read.Id = record.Id;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(read));
    EXPECT_EQ(read.Title, "from a thread");
}
