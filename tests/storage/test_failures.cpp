// What kind of failure a command met, told by the engine's error codes and never by its words:
// a refusal of the command, a connection that is gone, missing rights, anything else.
#include "TestDatabase.h"
#include "TestResult.h"
#include "uDBDirectory.h"
#include "uDBDirectoryMove.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

// Gives a kind as text, so that a failed comparison prints "Engine" against "Refused" instead of
// two bare numbers. The switch has no default, which lets a compiler warn when a new kind is not
// listed; a value outside the enumeration comes out as "?".
const char* KindName(TFailureKind kind) {
    switch (kind) {
    case TFailureKind::None:
        return "None";
    case TFailureKind::Refused:
        return "Refused";
    case TFailureKind::ConnectionLost:
        return "ConnectionLost";
    case TFailureKind::NoPermission:
        return "NoPermission";
    case TFailureKind::Engine:
        return "Engine";
    }
    return "?";
}

// A record read by the command that the window reads records with.
TDBResult ReadRecord(int id) {
    TDirectory record;
    record.Id = id;
    return TDBDirectoryReadCmd::Run(record);
}

// Runs the command as the server's user without the program's role.
TDBResult WithoutRole(TestDatabase& db, const std::function<TDBResult()>& command) {
    // The attachment is opened with no role argument, unlike the one in the lost server test,
    // which passes KAVREL_USER. Commands take their connection from AssignDatabase, so the swap
    // around the call is what makes the command run with fewer rights.
    fb::Attachment withoutRole;
    withoutRole.Open(db.Address(), std::getenv("KAVREL_TEST_USER"),
                     std::getenv("KAVREL_TEST_PASSWORD"), "UTF8");
    AssignDatabase(&withoutRole);
    TDBResult result = command();
    // Put back before returning: withoutRole ends with this function, and the commands after it
    // must not be left pointing at it.
    AssignDatabase(&db.DB());
    return result;
}

// The settings a server script wrote (server.env: "export NAME=value" lines).
std::map<std::string, std::string> ReadEnv(const std::string& path) {
    // A file that cannot be opened gives an empty map, since the loop then reads no line.
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // The split is at the first '=', so a value may hold more of them. For "export A=b=c" eq
        // is 8: the name is the one character from position 7, just past "export ", and the value
        // is "b=c". Other lines are skipped.
        const size_t eq = line.find('=');
        if (line.rfind("export ", 0) != 0 || eq == std::string::npos) continue;
        values[line.substr(7, eq - 7)] = line.substr(eq + 1);
    }
    return values;
}

} // namespace

// A failure is the value its command handed back: commands that run after it, on this thread or
// another, leave it as it was.
TEST(Failures, AFailureStaysWithTheCommandThatMetIt) {
    TestDatabase db;
    db.AddRecord(0, "a", true, 0);
    TDirectory missing;
    missing.Id = 99999;
    const TDBResult failed = TDBDirectoryDescriptionReadCmd::Run(missing);
    ASSERT_FALSE(failed);
    // A copy taken before the later commands run, to compare the result with once they are done.
    const TCommandFailure reason = failed.Failure;
    ASSERT_EQ(reason.Kind, TFailureKind::Refused);
    // One command that succeeds and then one that fails: a failure kept in a shared place would be
    // cleared by the first or replaced by the second.
    ASSERT_TRUE(ReadRecord(1));
    TDirectory noId;
    EXPECT_FALSE(TDBDirectoryInsertCmd::Run(noId));
    EXPECT_EQ(failed.Failure.Kind, reason.Kind);
    EXPECT_EQ(failed.Failure.Text, reason.Text);
    EXPECT_FALSE(failed.Failure.Text.empty());
}

TEST(Failures, EachFailureHasTheKindItsCodesTell) {
    // Each case gets a new database holding one record, with Id 1 and title "a". Cases that leave
    // serverOnly out run on any database.
    const struct {
        const char* name;
        // Makes a command fail; what it gave.
        std::function<TDBResult(TestDatabase&)> fail;
        TFailureKind kind;
        bool serverOnly = false;
    } cases[] = {
        {"a record that is not there",
         [](TestDatabase&) {
             return TDBDirectoryDescriptionReadCmd::Run(*std::make_unique<TDirectory>());
         },
         TFailureKind::Refused},
        {"a statement the engine cannot prepare",
         [](TestDatabase&) {
             // The lambda returns nothing, so the engine's error can reach the test only through
             // the result InOwnTransaction gives.
             return InOwnTransaction(CommandDatabase, ReadTransactionParams(),
                                     [](fb::Transaction& transaction) {
                                         fb::Query query(CommandDatabase, &transaction);
                                         query.SetSQL("SELECT no_such_column FROM directory");
                                         query.Open();
                                     });
         },
         TFailureKind::Engine},
        {"a row another connection is changing",
         [](TestDatabase& db) {
             const std::unique_ptr<fb::Attachment> other = db.Connect();
             fb::Transaction open(other.get());
             open.Params() = WriteTransactionParams();
             fb::Query q(other.get(), &open);
             q.SetSQL("UPDATE directory SET title = 'b' WHERE idd = 1");
             // The update is neither committed nor rolled back here, so the transaction still
             // holds row 1 when the checked update below tries to change it.
             open.StartTransaction();
             q.ExecSQL();
             TDirectory stored;
             stored.Id = 1;
             TDirectory record;
             // A failed read here is a broken setup, not the failure looked for. Returning Ok
             // makes the loop's ASSERT_FALSE report it.
             if (TDBResult read = TDBDirectoryReadCmd::Run(stored); !read) return TDBResult::Ok();
             record = stored;
             record.Title = "c";
             return TDBDirectoryCheckedUpdateCmd::Run(stored, record);
         },
         TFailureKind::Engine},
        {"the program dropped its connection",
         [](TestDatabase& db) {
             db.DB().Drop();
             return ReadRecord(1);
         },
         TFailureKind::ConnectionLost},
        {"the connection was shut down from elsewhere",
         [](TestDatabase& db) {
             // Whoever watches the database may end another's connection.
             fb::Attachment other;
             db.OpenAsOwner(other);
             // CURRENT_CONNECTION spares the connection that runs the statement; the others, the
             // one ReadRecord uses among them, are ended by the server.
             TestDatabase::Run(other, "DELETE FROM mon$attachments WHERE mon$attachment_id <> "
                                      "CURRENT_CONNECTION");
             return ReadRecord(1);
         },
         TFailureKind::ConnectionLost},
        {"a user without the role's rights, drawing an Id",
         [](TestDatabase& db) {
             return WithoutRole(db, [] {
                 int id = 0;
                 return NewDirectoryId(id);
             });
         },
         TFailureKind::NoPermission, true},
        {"a user without the role's rights, reading",
         [](TestDatabase& db) { return WithoutRole(db, [] { return ReadRecord(1); }); },
         TFailureKind::NoPermission, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.serverOnly && !TestDatabase::OnServer()) continue;
        TestDatabase db;
        db.AddRecord(0, "a", true, 0);
        // Shows that the connection and the record are good before the case runs, so the failure
        // that follows comes from the case itself. It also pins that a success carries the kind
        // None.
        const TDBResult read = ReadRecord(1);
        ASSERT_TRUE(read);
        EXPECT_EQ(read.Failure.Kind, TFailureKind::None);
        const TDBResult failed = c.fail(db);
        ASSERT_FALSE(failed);
        EXPECT_STREQ(KindName(failed.Failure.Kind), KindName(c.kind)) << failed.Failure.Text;
        EXPECT_FALSE(failed.Failure.Text.empty());
    }
}

// A server that goes away while the program works: the next command fails as a lost connection.
// The test starts a server of its own, since it stops it.
TEST(Failures, AServerThatGoesAwayIsALostConnection) {
    if (!TestDatabase::OnServer()) GTEST_SKIP() << "a lost server needs a server";
    // A writable array, because mkdtemp puts the folder's real name over the X characters in
    // place.
    char pattern[] = "/tmp/kavrel-lost-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string serverDir = folder + "/server";
    ASSERT_TRUE(
        TestDatabase::RunProgram({"/bin/bash", KAVREL_FIREBIRD_SERVER, "start", serverDir}));
    std::map<std::string, std::string> env = ReadEnv(serverDir + "/server.env");
    const std::string address =
        env["KAVREL_TEST_SERVER"] + ":" + env["KAVREL_TEST_SERVER_DIR"] + "/lost.fdb";
    // The outcome is kept and asserted only at the end, so that a database that could not be made
    // still lets the server be stopped and the folder removed.
    const bool made = TestDatabase::RunProgram(
        {"/bin/bash", KAVREL_SERVER_DB, "create", address, env["KAVREL_TEST_USER"]},
        {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + env["KAVREL_TEST_SYSDBA_PASSWORD"]});
    fb::Attachment db;
    if (made) {
        db.Open(address, env["KAVREL_TEST_USER"], env["KAVREL_TEST_PASSWORD"], "UTF8",
                "KAVREL_USER");
        AssignDatabase(&db);
        EXPECT_TRUE(Ok(ReadRecord(1)));
        // Gone at once, as a server that crashes or loses its network.
        std::ifstream pidFile(serverDir + "/firebird.pid");
        int pid = 0;
        pidFile >> pid;
        // A pid file that is absent or unreadable leaves pid at 0, and kill with 0 would signal
        // the test's own process group.
        ASSERT_GT(pid, 0);
        kill(pid, SIGKILL);
        // Signal 0 sends nothing and only asks whether the process still exists. The wait ends as
        // soon as it is gone, or after 100 rounds of 50 ms, about 5 seconds.
        for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const TDBResult read = ReadRecord(1);
        EXPECT_FALSE(read);
        EXPECT_STREQ(KindName(read.Failure.Kind), KindName(TFailureKind::ConnectionLost))
            << read.Failure.Text;
        // A second command, by another path than reading a record, has to meet the same kind on
        // the dead connection.
        int id = 0;
        const TDBResult drawn = NewDirectoryId(id);
        EXPECT_FALSE(drawn && id > 0);
        EXPECT_EQ(drawn.Failure.Kind, TFailureKind::ConnectionLost) << drawn.Failure.Text;
        db.Drop();
        // db is local to this test, so commands run by later tests must not find it still
        // assigned.
        AssignDatabase(nullptr);
    }
    TestDatabase::RunProgram({"/bin/bash", KAVREL_FIREBIRD_SERVER, "stop", serverDir});
    std::error_code ec;
    // With an error code given, a folder that cannot be removed does not throw and so does not
    // fail the test.
    std::filesystem::remove_all(folder, ec);
    ASSERT_TRUE(made) << "the database on the test's own server could not be made";
}
