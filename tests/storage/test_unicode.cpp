// Directories made before Unicode: they keep working as they were, refuse what they cannot hold,
// and a conversion gives them every character with every record, Id, position, flag, bin note
// and description kept, or changes nothing at all.
#include "TestDatabase.h"
#include "codec/Codec.h"
#include "uDBBackup.h"
#include "uDBDirectory.h"
#include "uDBDirectoryBin.h"
#include "uDBDirectoryMove.h"
#include "uDBDirectoryUnicode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A description longer than the part read within the row, over several lines.
std::string LongDescription() {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "Строка «" + std::to_string(i) + "» — № " + std::to_string(i * 7) + "\r\n";
    return text;
}

// Every stored row with every column, Ids included, the bin's notes and the columns' order.
std::vector<std::string> Snapshot(fb::Attachment& on) {
    std::vector<std::string> rows = TestDatabase::Rows(
        on, "SELECT idd, id_parent, order_position, title, description, kind, flags FROM "
            "directory ORDER BY idd");
    for (const std::string& note :
         TestDatabase::Rows(on, "SELECT idd, former_parent, former_position, "
                                "CAST(deleted_at AS VARCHAR(30)) "
                                "FROM directory_bin ORDER BY idd"))
        rows.push_back("bin:" + note);
    for (const std::string& column :
         TestDatabase::Rows(on, "SELECT TRIM(rdb$field_name) FROM rdb$relation_fields "
                                "WHERE rdb$relation_name = 'DIRECTORY' ORDER BY "
                                "rdb$field_position"))
        rows.push_back("column:" + column);
    return rows;
}

const char* const Unicode = "Übung — «квадрат» x² ≤ √2·π, № 5, café; Әлифба; H₂O → H⁺";

class Older : public ::testing::TestWithParam<TestDdl> {
protected:
    void SetUp() override {
        if (TestDatabase::OnServer())
            GTEST_SKIP() << "the program converts only the local file; the server's "
                            "administrator runs server-db.sh unicode (its own test)";
        db = std::make_unique<TestDatabase>(GetParam());
        folder = db->AddRecord(0, "Математика", true, 100, "Разделы «алгебры»", 3);
        entry = db->AddRecord(folder, "Ёлка № 5 — §1 ±", false, 200, LongDescription(), 9);
        db->AddRecord(folder, "Пустая", false, 300);
        binned = db->AddRecord(0, "В корзину", false, 400, "удаляется");
        EXPECT_TRUE(TDBDirectoryDeleteCmd::Run(binned));
    }

    // The file converted as the program converts it: on a copy that takes its place.
    void Convert() {
        const std::string before = db->Path();
        db->DB().Close();
        const std::string copy = PrepareCopy(before, TBackupReason::BeforeUnicode);
        {
            fb::Attachment converting;
            converting.Open(copy, "", "");
            ConvertDirectoryToUnicode(converting);
            converting.Close();
        }
        ReplaceDatabase(copy, before);
        db->Open(db->DB());
        ASSERT_TRUE(PrepareDirectoryDatabase(db->DB()));
    }

    std::unique_ptr<TestDatabase> db;
    int folder = 0;
    int entry = 0;
    int binned = 0;
};

} // namespace

// An older file works as before and refuses, through the engine, a character it cannot hold:
// nothing of the record is stored.
TEST_P(Older, KeepsWorkingAndRefusesWhatItCannotHold) {
    EXPECT_TRUE(StoresOnlyWin1251(&db->DB()));
    TDirectory record;
    record.Id = entry;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(record));
    EXPECT_EQ(record.Title, "Ёлка № 5 — §1 ±");
    EXPECT_EQ(record.Description, LongDescription());
    const std::vector<std::string> before = Snapshot(db->DB());
    TDirectory refused = record;
    refused.Title = Unicode;
    EXPECT_FALSE(TDBDirectoryCheckedUpdateCmd::Run(record, refused));
    EXPECT_EQ(Snapshot(db->DB()), before);
    EXPECT_EQ(codec::NotInWin1251(Unicode), "Ü²≤√πéӘ₂→⁺");
}

TEST_P(Older, ConversionKeepsEverythingAndTakesEveryCharacter) {
    const std::vector<std::string> before = Snapshot(db->DB());
    const size_t backups = ListBackups(db->Path()).size();
    Convert();
    EXPECT_FALSE(StoresOnlyWin1251(&db->DB()));
    EXPECT_EQ(db->DB().StoredCharset(), "UTF8");
    EXPECT_EQ(Snapshot(db->DB()), before);
    // The backup made first is kept among the others, saying why it was made.
    const std::vector<TDBBackupInfo> after = ListBackups(db->Path());
    ASSERT_EQ(after.size(), backups + 1);
    EXPECT_EQ(after.front().Reason, TBackupReason::BeforeUnicode);
    TDirectory stored;
    stored.Id = entry;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(stored));
    TDirectory record = stored;
    record.Title = Unicode;
    record.Description = std::string(Unicode) + "\r\n" + LongDescription();
    ASSERT_TRUE(TDBDirectoryCheckedUpdateCmd::Run(stored, record));
    TDirectory back;
    back.Id = entry;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(back));
    EXPECT_EQ(back.Title, record.Title);
    EXPECT_EQ(back.Description, record.Description);
    // The bin still gives its record back to where it was.
    TDirectoryRestore restored;
    ASSERT_TRUE(TDBDirectoryRestoreCmd::Run(binned, restored));
    EXPECT_EQ(db->QueryInt("SELECT id_parent FROM directory WHERE idd = " + std::to_string(binned)),
              0);
}

// A conversion stopped after its first step leaves the directory working as it was; the next
// one finishes.
TEST_P(Older, ConversionStoppedMidwayLeavesTheDirectory) {
    const std::vector<std::string> before = Snapshot(db->DB());
    {
        fb::Attachment other;
        db->Open(other);
        const auto steps = UnicodeConversionSteps(other);
        ASSERT_EQ(steps.size(), 2u);
        fb::Transaction first(&other);
        first.StartTransaction();
        for (const std::string& sql : steps[0]) {
            fb::Query query(&other, &first);
            query.SetSQL(sql);
            query.ExecSQL();
        }
        first.Commit();
        other.Close();
    }
    db->DB().Close();
    db->Open(db->DB());
    ASSERT_TRUE(PrepareDirectoryDatabase(db->DB()));
    EXPECT_TRUE(StoresOnlyWin1251(&db->DB()));
    TDirectory record;
    record.Id = entry;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(record));
    EXPECT_EQ(record.Description, LongDescription());
    TDirectory renamed = record;
    renamed.Title = "Ёлка № 6";
    ASSERT_TRUE(TDBDirectoryCheckedUpdateCmd::Run(record, renamed));

    Convert();
    EXPECT_EQ(db->DB().StoredCharset(), "UTF8");
    std::vector<std::string> after = Snapshot(db->DB());
    std::vector<std::string> expected = before;
    for (std::string& row : expected)
        if (row.starts_with(std::to_string(entry) + "|"))
            row.replace(row.find("Ёлка № 5 — §1 ±"), std::string("Ёлка № 5 — §1 ±").size(),
                        "Ёлка № 6");
    EXPECT_EQ(after, expected);
}

// A step that fails (here: a view someone made on the text columns) changes nothing.
TEST_P(Older, FailedConversionChangesNothing) {
    db->ExecAsOwner("CREATE VIEW titles AS SELECT title FROM directory");
    const std::vector<std::string> before = Snapshot(db->DB());
    db->DB().Close();
    const std::string copy = PrepareCopy(db->Path(), TBackupReason::BeforeUnicode);
    {
        fb::Attachment converting;
        converting.Open(copy, "", "");
        EXPECT_THROW(ConvertDirectoryToUnicode(converting), fb::Error);
        converting.Close();
    }
    std::filesystem::remove(copy);
    db->Open(db->DB());
    ASSERT_TRUE(PrepareDirectoryDatabase(db->DB()));
    EXPECT_TRUE(StoresOnlyWin1251(&db->DB()));
    EXPECT_EQ(Snapshot(db->DB()), before);
}

// The file is held by another process (another copy of the program): no copy is made, the
// file stays as it was.
TEST_P(Older, AFileHeldByAnotherCopyIsRefused) {
    const std::vector<std::string> before = Snapshot(db->DB());
    db->DB().Close();
    const std::string script = db->Folder() + "/hold.sql";
    std::ofstream(script) << "CONNECT '" << db->Path() << "';\nSELECT COUNT(*) FROM directory;\n"
                          << "SHELL sleep 5;\n";
    const std::string command =
        std::string("'") + KAVREL_ISQL + "' -q -i '" + script + "' >/dev/null 2>&1 & sleep 1.5";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_THROW(PrepareCopy(db->Path(), TBackupReason::BeforeUnicode), fb::Error);
    EXPECT_FALSE(std::filesystem::exists(db->Path() + ".restoring"));
    // Once the other copy is gone the file opens as before.
    for (int i = 0; i < 100 && !db->DB().Connected(); ++i) {
        try {
            db->Open(db->DB());
        } catch (const fb::Error&) {
            ASSERT_EQ(std::system("sleep 0.1"), 0);
        }
    }
    ASSERT_TRUE(db->DB().Connected());
    ASSERT_TRUE(PrepareDirectoryDatabase(db->DB()));
    EXPECT_TRUE(StoresOnlyWin1251(&db->DB()));
    EXPECT_EQ(Snapshot(db->DB()), before);
}

// A team's directory: converted by its administrator's script, after a backup; a copy of the
// program older than the conversion (its connections are WIN1251) reads and writes the
// Windows-1251 records as before, and cannot read the others.
TEST(OlderOnServer, ConvertedByTheScriptAndUsedByAnOlderCopy) {
    if (!TestDatabase::OnServer()) GTEST_SKIP() << "the server's own test (storage_server)";
    TestDatabase db(TestDdl::BeforeUnicode);
    const int folder = db.AddRecord(0, "Математика", true, 100, "Разделы «алгебры»", 3);
    const int entry = db.AddRecord(folder, "Ёлка № 5 — §1 ±", false, 200, LongDescription(), 9);
    const int binned = db.AddRecord(0, "В корзину", false, 400, "удаляется");
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(binned));
    const std::vector<std::string> before = Snapshot(db.DB());
    db.DB().Close();
    const std::string backup = db.Folder() + "/before-unicode.fbk";
    ASSERT_TRUE(TestDatabase::RunServerScript({"unicode", db.Address(), backup}));
    EXPECT_TRUE(std::filesystem::exists(backup));
    // Once converted, the script changes nothing more.
    ASSERT_TRUE(TestDatabase::RunServerScript({"unicode", db.Address()}));

    db.Open(db.DB());
    ASSERT_TRUE(PrepareDirectoryDatabase(db.DB()));
    EXPECT_EQ(db.DB().StoredCharset(), "UTF8");
    EXPECT_EQ(Snapshot(db.DB()), before);
    const int unicode = db.AddRecord(folder, Unicode, false, 300, Unicode);

    fb::Attachment older;
    db.Open(older, "WIN1251");
    std::string title1251;
    ASSERT_TRUE(codec::ToWin1251("Ёлка № 5 — §1 ±", title1251));
    EXPECT_EQ(TestDatabase::Rows(older, "SELECT title FROM directory WHERE idd = :p", entry),
              std::vector<std::string>{title1251 + "|"});
    EXPECT_THROW(TestDatabase::Rows(older, "SELECT title FROM directory WHERE idd = :p", unicode),
                 fb::Error);
    std::string written;
    ASSERT_TRUE(codec::ToWin1251("Записано старой копией «№ 7»", written));
    TestDatabase::Run(older, "UPDATE directory SET title = '" + written +
                                 "' WHERE idd = " + std::to_string(folder));
    older.Close();
    EXPECT_EQ(db.Rows("SELECT title FROM directory WHERE idd = :p", folder),
              std::vector<std::string>{"Записано старой копией «№ 7»|"});
}

INSTANTIATE_TEST_SUITE_P(Ddl, Older, ::testing::Values(TestDdl::Oldest, TestDdl::BeforeUnicode),
                         [](const ::testing::TestParamInfo<TestDdl>& info) {
                             return info.param == TestDdl::Oldest ? "Oldest" : "BeforeUnicode";
                         });
