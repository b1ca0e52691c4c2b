// A teacher's own directory file brought onto the team's server (scripts/server-db.sh adopt):
// every record with its Id, what the team needs added, the file's rights for everyone taken back.
#include "TestDatabase.h"
#include "TestResult.h"
#include "uDBDirectory.h"
#include "uDBDirectoryBin.h"
#include "uDBDirectoryChanges.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const AllRecords = "SELECT idd, id_parent, order_position, title, description, kind, "
                               "flags FROM directory ORDER BY idd";
const char* const BinNotes =
    "SELECT idd, former_parent, former_position, CAST(deleted_at AS VARCHAR(30)) FROM "
    "directory_bin ORDER BY idd";

// Records a teacher gathered over the years (Windows-1251 text): Ids with gaps, line breaks and
// a long text in descriptions, flags, a record under a folder and one at the top level.
std::string TeacherRecords() {
    std::string longText(5000, 'x');
    return "INSERT INTO directory (idd, id_parent, order_position, title, description, kind, "
           "flags) "
           "VALUES (7, 0, 100, 'Ёмкость и ЗАЧЁТ', 'Первая строка' || ASCII_CHAR(13) || "
           "ASCII_CHAR(10) || 'вторая', 1, 0);\n"
           "INSERT INTO directory (idd, id_parent, order_position, title, description, kind, "
           "flags) "
           "VALUES (42, 7, 300, 'Запись с кавычкой ''и'' флагами', NULL, 0, 5);\n"
           "INSERT INTO directory (idd, id_parent, order_position, title, description, kind, "
           "flags) "
           "VALUES (100000, 0, 0, 'Длинное описание', '" +
           longText + "', 0, 0);\nCOMMIT;\n";
}

class Adopt : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TestDatabase::OnServer()) GTEST_SKIP() << "adopting needs the server";
        db = std::make_unique<TestDatabase>();
        file = db->Folder() + "/teacher.fdb";
        const std::string& address = db->Address();
        target =
            address.substr(0, address.size() - db->Path().size()) + db->Folder() + "/adopted.fdb";
    }

    // A file made by the DDL script before the folder index, the change trigger and the grants.
    void MakeOldestFile() {
        const std::string script = db->Folder() + "/old.sql";
        {
            std::ofstream out(script, std::ios::binary);
            out << "SET NAMES UTF8;\nCREATE DATABASE '" << file
                << "' DEFAULT CHARACTER SET WIN1251;\n"
                << ReadFile(KAVREL_STORAGE_FIXTURES "/directory-before-folder-index.sql")
                << TeacherRecords();
        }
        const std::string command =
            std::string("'") + KAVREL_ISQL + "' -q -b < '" + script + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // A file of today's local deployment: the table granted to everyone, and a record the
    // program deleted into the bin, which made the bin's table, granted to everyone too.
    void MakeLocalFile() {
        ASSERT_TRUE(TestDatabase::Create(file));
        fb::Attachment local;
        local.Open(file, "", "", "UTF8");
        fb::Attachment* before = CommandDatabase;
        AssignDatabase(&local);
        std::istringstream statements(TeacherRecords());
        for (std::string line; std::getline(statements, line);)
            if (line.rfind("INSERT", 0) == 0) TestDatabase::Run(local, line);
        const TDBResult deleted = TDBDirectoryDeleteCmd::Run(42);
        AssignDatabase(before);
        ASSERT_TRUE(Ok(deleted));
    }

    bool RunAdopt() { return TestDatabase::RunServerScript({"adopt", file, target, User()}); }

    static std::string User() { return std::getenv("KAVREL_TEST_USER"); }
    static std::string Password() { return std::getenv("KAVREL_TEST_PASSWORD"); }

    std::unique_ptr<TestDatabase> db;
    std::string file;
    std::string target;
};

} // namespace

TEST_F(Adopt, EveryRecordAndIdComesOverWithWhatTheTeamNeeds) {
    struct Case {
        const char* name;
        // Today's local deployment, with a record in the bin; else the oldest DDL.
        bool hasBin;
    };
    const Case cases[] = {{"oldest DDL", false}, {"local deployment", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.hasBin)
            MakeLocalFile();
        else
            MakeOldestFile();
        std::vector<std::string> records, notes;
        {
            fb::Attachment local;
            local.Open(file, "", "", "UTF8");
            records = TestDatabase::Rows(local, AllRecords);
            if (c.hasBin) notes = TestDatabase::Rows(local, BinNotes);
        }
        ASSERT_EQ(records.size(), 3u);
        ASSERT_TRUE(RunAdopt());

        // The team's users work on it through the role, as the program connects.
        fb::Attachment server;
        server.Open(target, User(), Password(), "UTF8", "KAVREL_USER");
        EXPECT_EQ(TestDatabase::Rows(server, AllRecords), records);
        if (c.hasBin) {
            EXPECT_EQ(TestDatabase::Rows(server, BinNotes), notes);
        }
        EXPECT_EQ(TestDatabase::Rows(server, "SELECT COUNT(*) FROM rdb$triggers WHERE "
                                             "rdb$trigger_name = 'DIRECTORY_CHANGED' AND "
                                             "rdb$trigger_inactive = 0"),
                  std::vector<std::string>{"1|"});
        EXPECT_EQ(TestDatabase::Rows(server, "SELECT COUNT(*) FROM rdb$indices WHERE "
                                             "rdb$index_name = 'IX_DIRECTORY_PARENT_ORDER'"),
                  std::vector<std::string>{"1|"});
        EXPECT_EQ(TestDatabase::Rows(server, "SELECT COUNT(*) FROM rdb$roles WHERE "
                                             "rdb$role_name = 'KAVREL_USER'"),
                  std::vector<std::string>{"1|"});
        EXPECT_EQ(TestDatabase::Rows(server, "SELECT COUNT(*) FROM rdb$user_privileges WHERE "
                                             "rdb$user = 'PUBLIC' AND rdb$relation_name IN "
                                             "('DIRECTORY', 'DIRECTORY_BIN', 'GEN_DIRECTORY_ID', "
                                             "'DIRECTORY_CHANGES', 'DIRECTORY_CHANGES_PRUNED')"),
                  std::vector<std::string>{"0|"});
        // Every copy reads the others' changes from the record of changes.
        EXPECT_TRUE(HasDirectoryChangeLog(server));
        // The generator never hands out an Id the teacher's records already have.
        EXPECT_EQ(TestDatabase::Rows(server, "SELECT IIF(GEN_ID(gen_directory_id, 0) >= 100000, "
                                             "1, 0) FROM rdb$database"),
                  std::vector<std::string>{"1|"});

        // The program prepares it and writes to it, bin included.
        fb::Attachment* before = CommandDatabase;
        AssignDatabase(&server);
        EXPECT_TRUE(Ok(PrepareDirectoryDatabase(server)));
        TDirectory added;
        added.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
        added.ParentId = 7;
        added.Title = "new";
        EXPECT_GT(added.Id, 100000);
        EXPECT_TRUE(Ok(TDBDirectoryInsertCmd::Run(added)));
        EXPECT_TRUE(Ok(TDBDirectoryDeleteCmd::Run(added.Id)));
        AssignDatabase(before);
        EXPECT_EQ(
            TestDatabase::Rows(server, "SELECT idd, COALESCE(old_parent, -2), new_parent FROM "
                                       "directory_changes WHERE idd = " +
                                           std::to_string(added.Id) + " ORDER BY 2, 3"),
            (std::vector<std::string>{std::to_string(added.Id) + "|-2|7|",
                                      std::to_string(added.Id) + "|-1|-1|",
                                      std::to_string(added.Id) + "|7|-1|"}))
            << "the record and its bin's note, written through the role";

        // Without the role the user gets nothing of it.
        fb::Attachment withoutRole;
        withoutRole.Open(target, User(), Password(), "UTF8");
        EXPECT_THROW(TestDatabase::Rows(withoutRole, AllRecords), fb::Error);

        // A second adopt never overwrites what the team has since.
        EXPECT_FALSE(RunAdopt());
        EXPECT_EQ(TestDatabase::Rows(server, "SELECT COUNT(*) FROM directory"),
                  std::vector<std::string>{"4|"});
    }
}

TEST_F(Adopt, AMissingFileIsRefused) {
    EXPECT_FALSE(RunAdopt());
}
