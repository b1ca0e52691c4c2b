// A list from a document stored as records of a folder, after the row the user stands on, against
// a real database file.
#include "TestDatabase.h"
#include "codec/Codec.h"
#include "uDBDirectoryBin.h"
#include "uDBDirectoryExchange.h"
#include "uDBDirectoryList.h"
#include "uKvList.h"

#include <gtest/gtest.h>

namespace {

using Titles = std::vector<std::string>;

class ListImport : public ::testing::Test {
protected:
    TestDatabase db;

    // The folder's rows as the window shows them (folders first, each kind by position), each
    // title with a "/" after a folder's.
    Titles Shown(int folderId) {
        TDirectoryList list;
        EXPECT_TRUE(TDBDirectoryFolderReadCmd::Run(list, folderId));
        Titles titles;
        for (int i = 0; i < list.Count(); ++i)
            titles.push_back(codec::ToQt(list.Items(i)->Title).toStdString() +
                             (list.Items(i)->IsFolder ? "/" : ""));
        return titles;
    }

    int IdOf(int parentId, const char* titleUtf8) {
        TDirectoryList list;
        EXPECT_TRUE(TDBDirectoryFolderReadCmd::Run(list, parentId));
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i)->Title == std::string(titleUtf8)) return list.Items(i)->Id;
        ADD_FAILURE() << titleUtf8 << " is not in " << parentId;
        return -1;
    }

    TKvList List(const char* textUtf8) {
        TKvList list;
        std::string error;
        EXPECT_TRUE(ReadKvList(std::string(textUtf8), list, error));
        return list;
    }

    // A folder holding folders A, B and entries 1, 2, 3, stored with positions apart and out of
    // Id order, as a folder that has been edited for a while holds them.
    int Folder() {
        const int folder = db.AddRecord(0, "F", true, 0);
        db.AddRecord(folder, "B", true, 50);
        db.AddRecord(folder, "A", true, 10);
        db.AddRecord(folder, "3", false, 900);
        db.AddRecord(folder, "1", false, 5);
        db.AddRecord(folder, "2", false, 300);
        return folder;
    }
};

} // namespace

TEST_F(ListImport, TopLinesGoAfterTheFocusedRowFoldersStayFirst) {
    // Two new entries and a new folder (with one entry inside), in the list's order.
    const char* text = "новая 1\nновая папка\n\tвнутри\nновая 2\n";
    const struct {
        const char* name;
        // The title of the row to place after, or a place.
        const char* after;
        int place;
        Titles shown;
    } cases[] = {
        {"after an entry",
         "1",
         0,
         {"A/", "B/", "новая папка/", "1", "новая 1", "новая 2", "2", "3"}},
        {"after the last entry",
         "3",
         0,
         {"A/", "B/", "новая папка/", "1", "2", "3", "новая 1", "новая 2"}},
        {"after a folder",
         "A",
         0,
         {"A/", "новая папка/", "B/", "новая 1", "новая 2", "1", "2", "3"}},
        {"first",
         nullptr,
         DirectoryPlaceFirst,
         {"новая папка/", "A/", "B/", "новая 1", "новая 2", "1", "2", "3"}},
        {"the parent row",
         nullptr,
         1,
         {"новая папка/", "A/", "B/", "новая 1", "новая 2", "1", "2", "3"}},
        {"last",
         nullptr,
         DirectoryPlaceLast,
         {"A/", "B/", "новая папка/", "1", "2", "3", "новая 1", "новая 2"}},
        {"a row no longer there",
         nullptr,
         999999,
         {"A/", "B/", "новая папка/", "1", "2", "3", "новая 1", "новая 2"}},
    };
    for (const auto& c : cases) {
        const int folder = Folder();
        // The parent row carries the shown folder's own Id.
        const int after = c.after ? IdOf(folder, c.after) : c.place == 1 ? folder : c.place;
        std::string error;
        std::vector<std::string> lines;
        int count = 0;
        ASSERT_TRUE(TDBDirectoryListImportCmd::Run(List(text), folder, after, nullptr, &error,
                                                   &lines, &count))
            << c.name << ": " << codec::ToQt(error).toStdString();
        EXPECT_EQ(Shown(folder), c.shown) << c.name;
        EXPECT_EQ(count, 4) << c.name;
        EXPECT_EQ(lines.size(), 5u) << c.name;
        EXPECT_EQ(Shown(IdOf(folder, "новая папка")), Titles{"внутри"}) << c.name;
    }
}

TEST_F(ListImport, NestingOrderAndParentsAreStored) {
    const TKvList list = List("1. Цели\n\t1.1. Обучающие\n\t\tа) Знать\n\t\tб) Уметь\n\t1.2. "
                              "Развивающие\n2. Задачи\n3. Итог\n");
    ASSERT_TRUE(TDBDirectoryListImportCmd::Run(list, 0, DirectoryPlaceLast));
    EXPECT_EQ(Shown(0), (Titles{"Цели/", "Задачи", "Итог"}));
    const int goals = IdOf(0, "Цели");
    EXPECT_EQ(Shown(goals), (Titles{"Обучающие/", "Развивающие"}));
    const int teaching = IdOf(goals, "Обучающие");
    EXPECT_EQ(Shown(teaching), (Titles{"Знать", "Уметь"}));
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory"), 7);
    // New records are plain: no flags, no description.
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory WHERE flags <> 0 OR description <> ''"),
              0);
}

TEST_F(ListImport, AFailureLeavesTheFolderAsItWas) {
    const int folder = Folder();
    const std::vector<std::string> before =
        db.Rows("SELECT idd, order_position FROM directory ORDER BY idd");
    // A title the column cannot hold, past the reader's own check: the storage refuses it after
    // the folder was renumbered in the same transaction.
    TKvList list = List("первая\nвторая\n");
    list.Items[1].Title = std::string(DirectoryTitleLength + 1, 'x');
    std::string error;
    std::vector<std::string> lines{"old"};
    const TDBResult imported =
        TDBDirectoryListImportCmd::Run(list, folder, IdOf(folder, "1"), nullptr, &error, &lines);
    EXPECT_FALSE(imported);
    EXPECT_EQ(codec::ToQt(error).toStdString(), "Не удалось сохранить список в базе данных.");
    EXPECT_FALSE(imported.Failure.Text.empty());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(db.Rows("SELECT idd, order_position FROM directory ORDER BY idd"), before);
}

TEST_F(ListImport, StoredLinesPutTheRecordsBackInTheSamePlace) {
    // The redo of an undone paste imports the stored text again.
    const int folder = Folder();
    std::vector<std::string> lines;
    ASSERT_TRUE(TDBDirectoryListImportCmd::Run(List("x\ny\n"), folder, IdOf(folder, "2"), nullptr,
                                               nullptr, &lines));
    const Titles shown = Shown(folder);
    ASSERT_TRUE(TDBDirectoryPurgeSetCmd::Run({IdOf(folder, "x"), IdOf(folder, "y")}));
    ASSERT_TRUE(TDBDirectoryImportCmd::Run(lines, folder, nullptr, nullptr, nullptr, {}, nullptr,
                                           {}, TImportPlacement::AsWritten));
    EXPECT_EQ(Shown(folder), shown);
}

TEST_F(ListImport, TenThousandLines) {
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += (i % 100 == 0 ? "" : "\t") + std::to_string(i) + "\r\n";
    TKvList list;
    std::string error;
    ASSERT_TRUE(ReadKvList(text, list, error));
    int count = 0;
    ASSERT_TRUE(TDBDirectoryListImportCmd::Run(list, 0, DirectoryPlaceLast, nullptr, &error,
                                               nullptr, &count));
    EXPECT_EQ(count, 10000);
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory"), 10000);
    const Titles top = Shown(0);
    ASSERT_EQ(top.size(), 100u);
    EXPECT_EQ(top[42], "4200/");
    Titles expected;
    for (int i = 4201; i < 4300; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(Shown(IdOf(0, "4200")), expected);
}
