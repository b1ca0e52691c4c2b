// Folders of the user's own on a shared computer: what another user may have put under the name
// the program uses is refused, never followed; the engine's lock folder and where it goes with
// and without XDG_RUNTIME_DIR; the password of ISC_PASSWORD kept from the programs started.
#include "core/PrivateFolder.h"
#include "firebird/Firebird.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// RunShell passes this on at each call, so a child gets the variables as setenv and unsetenv have
// left them by then.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using privatefolder::TProblem;

// The uid of a user other than the one running the tests (nobody on Debian).
constexpr uid_t OtherUser = 65534;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Permission bits with the sticky and set-id ones, of the link itself if the path is a link. A
// missing path gives 0, the same as a folder without rights.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A variable of the environment set (or unset) for one test, put back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : FName(name) {
        // The old value is copied before the change, since setenv and unsetenv may invalidate what
        // getenv returned.
        if (const char* old = std::getenv(name)) FOld = old;
        // No value means the variable is absent, which differs from one set to an empty string.
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    ~ScopedEnv() { FOld ? setenv(FName, FOld->c_str(), 1) : unsetenv(FName); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* FName;
    std::optional<std::string> FOld;
};

// A temporary folder shared by everyone, as /tmp is (sticky), and a file of the user's that no
// check may touch.
class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char name[] = "/tmp/kavrel-private-XXXXXX";
        root = mkdtemp(name);
        shared = root + "/tmp";
        fs::create_directory(shared);
        // The mode is set separately because create_directory gives no sticky bit and the umask
        // cuts its rights. With 01777 everyone may create entries, but not rename or delete those
        // of others.
        chmod(shared.c_str(), 01777);
        precious = root + "/precious.txt";
        std::ofstream(precious) << "the teacher's own file";
        chmod(precious.c_str(), 0640);
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of the clean-up.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void ExpectPreciousUntouched() {
        EXPECT_EQ(ReadAll(precious), "the teacher's own file");
        EXPECT_EQ(ModeOf(precious), 0640u);
    }

    std::string root;
    std::string shared;
    std::string precious;
};

// One state of the folder's path and the verdict Make must give on it. The preparing step is a
// plain function pointer, so its lambdas can capture nothing and get both paths as arguments.
struct FolderCase {
    const char* name;
    // Prepares what is found at the folder's path before the program comes.
    void (*prepare)(const std::string& folder, const std::string& precious);
    TProblem problem;
    // Set where the case gives the folder to another user, which takes root.
    bool needsRoot;
};

const FolderCase FolderCases[] = {
    {"nothing there: made", [](const std::string&, const std::string&) {}, TProblem::None, false},
    {"the user's own folder",
     [](const std::string& f, const std::string&) { mkdir(f.c_str(), 0700); }, TProblem::None,
     false},
    {"another user's folder",
     [](const std::string& f, const std::string&) {
         mkdir(f.c_str(), 0700);
         chown(f.c_str(), OtherUser, OtherUser);
     },
     TProblem::OtherOwner, true},
    {"another user's open folder with a link to the user's file inside",
     [](const std::string& f, const std::string& precious) {
         mkdir(f.c_str(), 0777);
         // mkdir's mode is cut by the umask (0777 with 022 becomes 0755), so chmod sets the open
         // mode exactly.
         chmod(f.c_str(), 0777);
         symlink(precious.c_str(), (f + "/fb12_db_0_0").c_str());
         chown(f.c_str(), OtherUser, OtherUser);
     },
     TProblem::OtherOwner, true},
    {"a world-writable folder",
     [](const std::string& f, const std::string& precious) {
         mkdir(f.c_str(), 0777);
         chmod(f.c_str(), 0777);
         symlink(precious.c_str(), (f + "/fb12_db_0_0").c_str());
     },
     TProblem::OpenToOthers, false},
    {"a folder the group may read",
     [](const std::string& f, const std::string&) {
         mkdir(f.c_str(), 0700);
         chmod(f.c_str(), 0750);
     },
     TProblem::OpenToOthers, false},
    {"a link to a folder of the user's own",
     [](const std::string& f, const std::string& precious) {
         const std::string real = fs::path(precious).parent_path().string() + "/real";
         mkdir(real.c_str(), 0700);
         symlink(real.c_str(), f.c_str());
     },
     TProblem::Link, false},
    {"a link to the user's file",
     [](const std::string& f, const std::string& precious) {
         symlink(precious.c_str(), f.c_str());
     },
     TProblem::Link, false},
    {"a link to nothing",
     [](const std::string& f, const std::string& precious) {
         symlink((precious + ".absent").c_str(), f.c_str());
     },
     TProblem::Link, false},
    {"a file", [](const std::string& f, const std::string&) { std::ofstream(f) << "x"; },
     TProblem::NotFolder, false},
    {"the user's own folder without rights",
     [](const std::string& f, const std::string&) {
         // This case runs for root too, whom mode 0 does not keep out, so the refusal cannot rest
         // on a failed attempt to open the folder.
         mkdir(f.c_str(), 0700);
         chmod(f.c_str(), 0);
     },
     TProblem::NoAccess, false},
};

TEST_F(PrivateFolderTest, WhatIsFoundUnderTheNameIsCheckedAsItIsNeverThroughALink) {
    for (const FolderCase& c : FolderCases) {
        SCOPED_TRACE(c.name);
        // Without root these cases are passed over silently, and the test still succeeds.
        if (c.needsRoot && geteuid() != 0) continue;
        const std::string folder = shared + "/kavrel-firebird-0";
        c.prepare(folder, precious);
        // lstat describes a link itself rather than its target. Where nothing exists the structure
        // stays zeroed, which does no harm: it is compared only for refused cases, and those all
        // have something at the path.
        const struct stat before = [&] {
            struct stat info {};
            lstat(folder.c_str(), &info);
            return info;
        }();
        const privatefolder::TCheck check = privatefolder::Make(folder);
        EXPECT_EQ(check.Problem, c.problem);
        EXPECT_EQ(check.Path, folder);
        if (c.problem == TProblem::None) {
            EXPECT_EQ(ModeOf(folder), 0700u);
        } else {
            // A refused folder is left exactly as it was found.
            struct stat after {};
            EXPECT_EQ(lstat(folder.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
        }
        // Creating something through the dangling link would make this file appear.
        EXPECT_FALSE(fs::exists(precious + ".absent"));
        ExpectPreciousUntouched();
        std::error_code ec;
        // The owner's rights come back first, or an ordinary user could not clear the folder left
        // with mode 0. Links are skipped because permissions follows them and would change the
        // target, such as the precious file.
        if (!fs::is_symlink(folder)) fs::permissions(folder, fs::perms::owner_all, ec);
        fs::remove_all(folder, ec);
        // Removing a link leaves its target, so the folder made for the link case is removed by
        // itself.
        fs::remove_all(root + "/real", ec);
    }
}

TEST_F(PrivateFolderTest, AFolderWhereOthersCouldSwapItIsRefused) {
    const std::string open = root + "/open";
    fs::create_directory(open);
    // Unlike the shared folder, this one has no sticky bit, so any user could rename or replace
    // what is made in it. The path reported is then the parent's, not that of the folder asked
    // for.
    chmod(open.c_str(), 0777);
    const privatefolder::TCheck check = privatefolder::Make(open + "/kavrel-firebird-0");
    EXPECT_EQ(check.Problem, TProblem::OpenParent);
    EXPECT_EQ(check.Path, open);
}

// Where the engine's lock folder goes, by the environment.
TEST_F(PrivateFolderTest, TheLockFolderIsInTheRuntimeFolderWhereThereIsOneElseInTheTemporaryOne) {
    const std::string runtime = root + "/runtime";
    fs::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    // The user's id in the name keeps users of one temporary folder apart; a runtime folder
    // belongs to one user and needs no such suffix.
    const std::string inTemp = shared + "/kavrel-firebird-" + std::to_string(getuid());
    const ScopedEnv temp("TMPDIR", shared);
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        std::string expected;
    } cases[] = {
        {"a runtime folder of the user's", runtime, runtime + "/kavrel-firebird"},
        {"no runtime folder", std::nullopt, inTemp},
        {"a runtime folder others may enter", shared, inTemp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // PrepareEmbeddedEngine sets this variable itself. Clearing it for each case, and putting
        // it back when the case ends, keeps one case's folder from being taken as the next one's
        // setting.
        const ScopedEnv lock("FIREBIRD_LOCK", std::nullopt);
        const ScopedEnv xdg("XDG_RUNTIME_DIR", c.xdg);
        const privatefolder::TCheck check = fb::PrepareEmbeddedEngine();
        EXPECT_TRUE(check.Ok()) << check.Path;
        // Must stop the test on null, as the next line builds a string from the pointer.
        ASSERT_NE(std::getenv("FIREBIRD_LOCK"), nullptr);
        EXPECT_EQ(std::string(std::getenv("FIREBIRD_LOCK")), c.expected);
        EXPECT_EQ(ModeOf(c.expected), 0700u);
    }
}

TEST_F(PrivateFolderTest, ARefusedLockFolderIsNeverHandedToTheEngine) {
    const ScopedEnv temp("TMPDIR", shared);
    const std::string folder = shared + "/kavrel-firebird-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0777);
    chmod(folder.c_str(), 0777);
    {
        // The block ends the life of both variables' settings before FIREBIRD_LOCK is set again
        // below.
        const ScopedEnv lock("FIREBIRD_LOCK", std::nullopt);
        const ScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
        const privatefolder::TCheck check = fb::PrepareEmbeddedEngine();
        EXPECT_EQ(check.Problem, TProblem::OpenToOthers);
        EXPECT_EQ(check.Path, folder);
        EXPECT_EQ(std::getenv("FIREBIRD_LOCK"), nullptr);
    }
    // One named by FIREBIRD_LOCK is held to the same rule.
    const ScopedEnv lock("FIREBIRD_LOCK", folder);
    EXPECT_EQ(fb::PrepareEmbeddedEngine().Problem, TProblem::OpenToOthers);
    // The refused folder keeps its open mode: it is not repaired and then used.
    EXPECT_EQ(ModeOf(folder), 0777u);
}

// Exit code of a shell started as the program starts others, with the environment it has now.
int RunShell(const char* script) {
    // The result is -1 when the shell cannot be started or is ended by a signal, so neither passes
    // for the expected 0.
    const char* argv[] = {"/bin/sh", "-c", script, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EnvironmentPassword, IsKeptForTheConnectionsAndNoProgramStartedAfterwardsInheritsIt) {
    const ScopedEnv password("ISC_PASSWORD", std::string("s3cret"));
    // Shows first that a child does inherit the variable; otherwise the check after the call would
    // prove nothing.
    ASSERT_EQ(RunShell("test \"${ISC_PASSWORD-}\" = s3cret"), 0);
    EXPECT_EQ(fb::EnvironmentPassword(), "s3cret");
    EXPECT_EQ(std::getenv("ISC_PASSWORD"), nullptr);
    // The plus form expands to "given" even for a variable set to an empty text, so only a truly
    // unset one passes.
    EXPECT_EQ(RunShell("test -z \"${ISC_PASSWORD+given}\""), 0);
    // Asked again, the connections still get it.
    EXPECT_EQ(fb::EnvironmentPassword(), "s3cret");
}

} // namespace
