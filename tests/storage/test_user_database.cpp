// A user's first start of the installed program: their own directory is made from the shipped
// database scripts with the demo content, by the shipped maker, with the user's own rights; it is
// never made again over one that exists, nor in the portable layout, nor for a server.
#include "TestDatabase.h"
#include "uGlobals.h"
#include "uUserDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

int Count(const std::string& path, const std::string& where = "") {
    fb::Attachment db;
    db.Open(path, "", "", "UTF8");
    fb::Transaction tr(&db);
    tr.Params() = {"read_committed", "rec_version", "nowait", "read"};
    fb::Query q(&db, &tr);
    q.SetSQL("SELECT COUNT(*) AS n FROM directory" + where);
    tr.StartTransaction();
    q.Open();
    const int n = q.Field("N").AsInteger();
    q.Close();
    tr.Commit();
    return n;
}

// A prefix laid out as the package installs it: bin/ and share/kavrel/DB/ with the maker, the
// part it reads in and the database scripts; the user's XDG data folder lies in the same
// temporary folder.
class UserDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        if (TestDatabase::OnServer()) GTEST_SKIP() << "a local file of the user's own";
        char name[] = "/tmp/kavrel-userdb-XXXXXX";
        root = mkdtemp(name);
        const fs::path db = root / "usr/share/kavrel/DB";
        fs::create_directories(db);
        fs::create_directories(root / "usr/bin");
        fs::copy_file(KAVREL_SOURCE "/scripts/create-db.sh", db / "create-db");
        fs::copy_file(KAVREL_SOURCE "/scripts/lock-folder.sh", db / "lock-folder.sh");
        for (const char* script : {"directory.sql", "changes.sql", "events.sql",
                                   "changes_grants.sql", "bin.sql", "demo.sql"})
            fs::copy_file(fs::path(KAVREL_SOURCE "/deploy/DB") / script, db / script);
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data) savedData = data;
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        globals::ResetSettings();
        globals::StartUp((root / "usr/bin/kavrel").string());
        ASSERT_TRUE(globals::Installed);
    }
    void TearDown() override {
        if (root.empty()) return;
        savedData ? setenv("XDG_DATA_HOME", savedData->c_str(), 1) : unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        globals::ResetSettings();
        fs::remove_all(root);
    }
    fs::path root;
    std::optional<std::string> savedData;
};

TEST_F(UserDatabase, TheFirstStartMakesTheUsersDirectoryWithTheDemoContent) {
    ASSERT_EQ(globals::DBPath, (root / "data/kavrel/DB/DB.fdb").string());
    ASSERT_TRUE(PrepareUserDatabase());
    ASSERT_TRUE(fs::exists(globals::DBPath));
    EXPECT_GT(Count(globals::DBPath), 10);
}

TEST_F(UserDatabase, AnExistingDirectoryIsNeverMadeAgain) {
    ASSERT_TRUE(PrepareUserDatabase());
    {
        fb::Attachment db;
        db.Open(globals::DBPath, "", "", "UTF8");
        TestDatabase::Run(db, "DELETE FROM directory WHERE kind = 0");
    }
    const int kept = Count(globals::DBPath);
    ASSERT_TRUE(PrepareUserDatabase());
    EXPECT_EQ(Count(globals::DBPath), kept);
    EXPECT_EQ(Count(globals::DBPath, " WHERE kind = 0"), 0);
}

TEST_F(UserDatabase, NothingIsMadeForAServerNorInThePortableLayout) {
    globals::Database = "school:/var/lib/firebird/kavrel.fdb";
    EXPECT_TRUE(PrepareUserDatabase());
    globals::Database.clear();
    globals::Installed = false;
    EXPECT_TRUE(PrepareUserDatabase());
    EXPECT_FALSE(fs::exists(root / "data/kavrel/DB"));
}

TEST_F(UserDatabase, PathsReachTheMakerWholeAndAFailureIsTold) {
    // A path with a quote and a blank reaches the maker as one argument, unharmed.
    const std::string odd = (root / "data/it's mine/DB.fdb").string();
    EXPECT_TRUE(CreateDatabase(DatabaseMakerPath(), odd, ""));
    EXPECT_EQ(Count(odd), 0);
    // A folder that cannot be made (a file stands in its way) fails, leaving nothing.
    std::ofstream((root / "data/kavrel").string()) << "not a folder";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PrepareUserDatabase());
    EXPECT_NE(testing::internal::GetCapturedStderr().find(globals::DBPath), std::string::npos);
    EXPECT_FALSE(CreateDatabase((root / "no-maker").string(), globals::DBPath, ""));
}

} // namespace
