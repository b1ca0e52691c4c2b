// What kind of failure a command met, told by the engine's error codes and never by its words:
// a refusal of the command, a connection that is gone, missing rights, anything else.
#include "TestDatabase.h"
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
bool ReadRecord(int id) {
    TDirectory record;
    record.Id = id;
    return TDBDirectoryReadCmd::Run(record);
}

// Runs the command as the server's user without the program's role.
bool WithoutRole(TestDatabase& db, const std::function<bool()>& command) {
    fb::Attachment withoutRole;
    withoutRole.Open(db.Address(), std::getenv("KAVREL_TEST_USER"),
                     std::getenv("KAVREL_TEST_PASSWORD"), "UTF8");
    AssignDatabase(&withoutRole);
    const bool result = command();
    AssignDatabase(&db.DB());
    return result;
}

// The settings a server script wrote (server.env: "export NAME=value" lines).
std::map<std::string, std::string> ReadEnv(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (line.rfind("export ", 0) != 0 || eq == std::string::npos) continue;
        values[line.substr(7, eq - 7)] = line.substr(eq + 1);
    }
    return values;
}

} // namespace

TEST(Failures, EachFailureHasTheKindItsCodesTell) {
    const struct {
        const char* name;
        // Makes a command fail; true when it did.
        std::function<bool(TestDatabase&)> fail;
        TFailureKind kind;
        bool serverOnly = false;
    } cases[] = {
        {"a record that is not there",
         [](TestDatabase&) {
             return !TDBDirectoryDescriptionReadCmd::Run(*std::make_unique<TDirectory>());
         },
         TFailureKind::Refused},
        {"a statement the engine cannot prepare",
         [](TestDatabase&) { return !HasRows("SELECT no_such_column FROM directory"); },
         TFailureKind::Engine},
        {"a row another connection is changing",
         [](TestDatabase& db) {
             const std::unique_ptr<fb::Attachment> other = db.Connect();
             fb::Transaction open(other.get());
             open.Params() = WriteTransactionParams();
             fb::Query q(other.get(), &open);
             q.SetSQL("UPDATE directory SET title = 'b' WHERE idd = 1");
             open.StartTransaction();
             q.ExecSQL();
             TDirectory stored;
             stored.Id = 1;
             TDirectory record;
             if (!TDBDirectoryReadCmd::Run(stored)) return false;
             record = stored;
             record.Title = "c";
             return !TDBDirectoryCheckedUpdateCmd::Run(stored, record);
         },
         TFailureKind::Engine},
        {"the program dropped its connection",
         [](TestDatabase& db) {
             db.DB().Drop();
             return !ReadRecord(1);
         },
         TFailureKind::ConnectionLost},
        {"the connection was shut down from elsewhere",
         [](TestDatabase& db) {
             // Whoever watches the database may end another's connection.
             fb::Attachment other;
             db.OpenAsOwner(other);
             TestDatabase::Run(other, "DELETE FROM mon$attachments WHERE mon$attachment_id <> "
                                      "CURRENT_CONNECTION");
             return !ReadRecord(1);
         },
         TFailureKind::ConnectionLost},
        {"a user without the role's rights, drawing an Id",
         [](TestDatabase& db) { return WithoutRole(db, [] { return NewDirectoryId() == -1; }); },
         TFailureKind::NoPermission, true},
        {"a user without the role's rights, reading",
         [](TestDatabase& db) { return WithoutRole(db, [] { return !ReadRecord(1); }); },
         TFailureKind::NoPermission, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.serverOnly && !TestDatabase::OnServer()) continue;
        TestDatabase db;
        db.AddRecord(0, "a", true, 0);
        ASSERT_TRUE(ReadRecord(1));
        EXPECT_EQ(LastCommandFailure().Kind, TFailureKind::None);
        ASSERT_TRUE(c.fail(db));
        EXPECT_STREQ(KindName(LastCommandFailure().Kind), KindName(c.kind))
            << LastCommandFailure().Text;
        EXPECT_FALSE(LastCommandError().empty());
        EXPECT_EQ(LastCommandError(), LastCommandFailure().Text);
    }
}

// A server that goes away while the program works: the next command fails as a lost connection.
// The test starts a server of its own, since it stops it.
TEST(Failures, AServerThatGoesAwayIsALostConnection) {
    if (!TestDatabase::OnServer()) GTEST_SKIP() << "a lost server needs a server";
    char pattern[] = "/tmp/kavrel-lost-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string serverDir = folder + "/server";
    ASSERT_TRUE(
        TestDatabase::RunProgram({"/bin/bash", KAVREL_FIREBIRD_SERVER, "start", serverDir}));
    std::map<std::string, std::string> env = ReadEnv(serverDir + "/server.env");
    const std::string address =
        env["KAVREL_TEST_SERVER"] + ":" + env["KAVREL_TEST_SERVER_DIR"] + "/lost.fdb";
    const bool made = TestDatabase::RunProgram(
        {"/bin/bash", KAVREL_SERVER_DB, "create", address, env["KAVREL_TEST_USER"]},
        {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + env["KAVREL_TEST_SYSDBA_PASSWORD"]});
    fb::Attachment db;
    if (made) {
        db.Open(address, env["KAVREL_TEST_USER"], env["KAVREL_TEST_PASSWORD"], "UTF8",
                "KAVREL_USER");
        AssignDatabase(&db);
        EXPECT_TRUE(ReadRecord(1)) << LastCommandError();
        // Gone at once, as a server that crashes or loses its network.
        std::ifstream pidFile(serverDir + "/firebird.pid");
        int pid = 0;
        pidFile >> pid;
        ASSERT_GT(pid, 0);
        kill(pid, SIGKILL);
        for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(ReadRecord(1));
        EXPECT_STREQ(KindName(LastCommandFailure().Kind), KindName(TFailureKind::ConnectionLost))
            << LastCommandFailure().Text;
        EXPECT_FALSE(NewDirectoryId() > 0);
        EXPECT_EQ(LastCommandFailure().Kind, TFailureKind::ConnectionLost)
            << LastCommandFailure().Text;
        db.Drop();
        AssignDatabase(nullptr);
    }
    TestDatabase::RunProgram({"/bin/bash", KAVREL_FIREBIRD_SERVER, "stop", serverDir});
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    ASSERT_TRUE(made) << "the database on the test's own server could not be made";
}
