// What the program puts right in a database file when it connects: the folder index that older
// files lack, and a generator left behind the stored Ids.
#include "TestDatabase.h"
#include "TestResult.h"
#include "uDBDirectoryExchange.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The segments of the folder index, in order ("" when there is no such index).
std::string FolderIndexSegments(TestDatabase& db) {
    fb::Transaction tr(&db.DB());
    tr.Params() = ReadTransactionParams();
    fb::Query q(&db.DB(), &tr);
    q.SetSQL("SELECT TRIM(s.rdb$field_name) AS name FROM rdb$index_segments s WHERE "
             "s.rdb$index_name = 'IX_DIRECTORY_PARENT_ORDER' ORDER BY s.rdb$field_position");
    tr.StartTransaction();
    std::string segments;
    for (q.Open(); !q.Eof(); q.Next())
        segments += (segments.empty() ? "" : ",") + q.Field("NAME").AsString();
    tr.Commit();
    return segments;
}

int Generator(TestDatabase& db) {
    return db.QueryInt("SELECT GEN_ID(gen_directory_id, 0) FROM rdb$database");
}

class Schema : public ::testing::Test {
protected:
    TestDatabase db;
};

} // namespace

TEST_F(Schema, NewFilesHaveTheFolderIndex) {
    EXPECT_EQ(FolderIndexSegments(db), "ID_PARENT,ORDER_POSITION");
    ASSERT_TRUE(Ok(PrepareDirectoryDatabase(db.DB())));
    EXPECT_EQ(FolderIndexSegments(db), "ID_PARENT,ORDER_POSITION");
}

// A file made by the previous DDL script, with records in it: it gains the index once, and the
// commands work on it as on a new one.
TEST_F(Schema, AFileMadeBeforeTheFolderIndexGainsIt) {
    const std::string old = db.Folder() + "/old.fdb";
    const std::string script = db.Folder() + "/old.sql";
    {
        std::ofstream out(script, std::ios::binary);
        out << "SET NAMES UTF8;\nCREATE DATABASE '" << old << "' DEFAULT CHARACTER SET WIN1251;\n"
            << ReadFile(KAVREL_STORAGE_FIXTURES "/directory-before-folder-index.sql");
    }
    const std::string command =
        std::string("'") + KAVREL_ISQL + "' -q -b < '" + script + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    db.DB().Close();
    db.DB().Open(old, "", "", "UTF8");
    EXPECT_EQ(FolderIndexSegments(db), "");
    const int folder = db.AddRecord(0, "Folder", true, 0);
    db.AddRecord(folder, "second", false, 200);
    db.AddRecord(folder, "first", false, 100);

    ASSERT_TRUE(Ok(PrepareDirectoryDatabase(db.DB())));
    EXPECT_EQ(FolderIndexSegments(db), "ID_PARENT,ORDER_POSITION");
    ASSERT_TRUE(Ok(PrepareDirectoryDatabase(db.DB())));
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM rdb$indices WHERE rdb$relation_name = "
                          "'DIRECTORY' AND rdb$index_name STARTING WITH 'IX_'"),
              2);

    TDirectoryList list;
    ASSERT_TRUE(TDBDirectoryFolderReadCmd::Run(list, folder));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Title, "first");
    TDirectory record;
    record.Id = folder;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(record));
    EXPECT_EQ(record.ChildCount, 2);
    std::vector<std::string> lines;
    ASSERT_TRUE(TDBDirectoryExportCmd::Run(record, 0, lines));
    ASSERT_TRUE(TDBDirectoryImportCmd::Run({DirectoryExchangeHeader, lines[0], lines[1], lines[2]},
                                           folder));
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory"), 6);
}

// The generator is raised to the highest stored Id when it lags, and left alone otherwise.
TEST_F(Schema, GeneratorIsBroughtPastTheStoredIds) {
    struct Case {
        const char* name;
        int generator;
        int highestId;
        int after;
    };
    const Case cases[] = {
        {"lags", 3, 40, 40},
        {"ahead", 90, 40, 90},
        {"level", 40, 40, 40},
        {"empty table", 7, 0, 7},
    };
    for (const Case& c : cases) {
        db.ExecSQL("DELETE FROM directory");
        if (c.highestId > 0) {
            db.ExecSQL("INSERT INTO directory (idd, id_parent, title) VALUES (1, 0, 'low')");
            db.ExecSQL("INSERT INTO directory (idd, id_parent, title) VALUES (" +
                       std::to_string(c.highestId) + ", 0, 'high')");
        }
        db.ExecAsOwner("SET GENERATOR gen_directory_id TO " + std::to_string(c.generator));
        ASSERT_TRUE(Ok(PrepareDirectoryDatabase(db.DB()))) << c.name;
        EXPECT_EQ(Generator(db), c.after) << c.name;
    }
}

TEST_F(Schema, PreparationThatFailsSaysWhy) {
    db.ExecAsOwner("DROP SEQUENCE gen_directory_id");
    const TDBResult prepared = PrepareDirectoryDatabase(db.DB());
    EXPECT_FALSE(prepared);
    EXPECT_NE(prepared.Failure.Text.find("GEN_DIRECTORY_ID"), std::string::npos)
        << prepared.Failure.Text;
}

// The engine lets only the table's owner add an index; anyone else still works with the
// directory (without the index until the owner connects), and the generator is still checked.
TEST_F(Schema, AUserWhoMayNotChangeTheTableStillConnects) {
    db.ExecAsOwner("DROP INDEX ix_directory_parent_order");
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title) VALUES (50, 0, 'stored')");
    // On the server the test's user owns nothing already.
    if (!TestDatabase::OnServer()) {
        db.DB().Close();
        db.DB().Open(db.Path(), "SOMEONE_ELSE", "", "UTF8");
    }
    ASSERT_TRUE(Ok(PrepareDirectoryDatabase(db.DB())));
    EXPECT_EQ(FolderIndexSegments(db), "");
    EXPECT_EQ(Generator(db), 50);
    TDirectoryList top;
    ASSERT_TRUE(Ok(TDBDirectoryFolderReadCmd::Run(top, 0)));
    EXPECT_EQ(top.Count(), 1);
}
