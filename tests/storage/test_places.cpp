// Where records land and what travels with them: a new record placed in its folder, a restored
// record back behind the record it followed after inserts and moves, the export writing records
// as stored, the import naming exactly the records it made, the read telling a missing record.
#include "BinFixture.h"
#include "TestResult.h"
#include "uDBDirectoryExchange.h"
#include "uDBDirectoryMove.h"

#include <functional>
#include <map>

namespace {

using Places = BinFixture;
using Lines = std::vector<std::string>;

// A folder's titles as the folder read gives them (the window's order).
Lines Titles(int folderId) {
    TDirectoryList list;
    EXPECT_TRUE(Ok(TDBDirectoryFolderReadCmd::Run(list, folderId)));
    Lines titles;
    for (int i = 0; i < list.Count(); ++i)
        titles.push_back(list.Items(i)->Title);
    return titles;
}

TDirectory NewRecord(int parentId, const std::string& title, bool isFolder) {
    TDirectory record;
    record.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
    record.ParentId = parentId;
    record.Title = title;
    record.IsFolder = isFolder;
    return record;
}

// A new record stored and given its place after `afterId`, as the window's new record is.
TDBResult InsertPlaced(TDirectory& record, int afterId) {
    if (TDBResult inserted = TDBDirectoryInsertCmd::Run(record); !inserted) return inserted;
    return TDBDirectoryPlaceCmd::Run(record.Id, afterId, record.OrderPosition);
}

} // namespace

// 2, 3, 4 in a folder, 3 deleted into the bin, then the folder changes: the restore puts 3 back
// behind 2, the record it followed, wherever 2 has gone in the folder.
TEST_F(Places, ARestoredRecordReturnsBehindTheRecordItFollowed) {
    const struct {
        const char* name;
        std::function<TDBResult(const std::map<std::string, int>&)> change;
        Lines after;
    } cases[] = {
        {"a new record first",
         [](const auto& ids) {
             TDirectory record = NewRecord(ids.at("P"), W("Новая"), false);
             return InsertPlaced(record, DirectoryPlaceFirst);
         },
         {W("Новая"), "2", "3", "4"}},
        {"a new record last",
         [](const auto& ids) {
             TDirectory record = NewRecord(ids.at("P"), W("Новая"), false);
             return InsertPlaced(record, DirectoryPlaceLast);
         },
         {"2", "3", "4", W("Новая")}},
        {"a new record after 2",
         [](const auto& ids) {
             TDirectory record = NewRecord(ids.at("P"), W("Новая"), false);
             return InsertPlaced(record, ids.at("2"));
         },
         {"2", "3", W("Новая"), "4"}},
        {"4 moved above 2",
         [](const auto& ids) {
             return TDBDirectoryMoveCmd::Run(ids.at("4"), ids.at("P"), DirectoryPlaceFirst);
         },
         {"4", "2", "3"}},
        {"2 moved below 4",
         [](const auto& ids) {
             return TDBDirectoryMoveCmd::Run(ids.at("2"), ids.at("P"), ids.at("4"));
         },
         {"4", "2", "3"}},
        {"2 moved to another folder",
         [](const auto& ids) {
             return TDBDirectoryMoveCmd::Run(ids.at("2"), ids.at("Q"), DirectoryPlaceLast);
         },
         {"3", "4"}},
        {"a record moved in first from another folder",
         [](const auto& ids) {
             return TDBDirectoryMoveCmd::Run(ids.at("5"), ids.at("P"), DirectoryPlaceFirst);
         },
         {"5", "2", "3", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.ExecSQL("DELETE FROM directory");
        std::map<std::string, int> ids;
        ids["P"] = db.AddRecord(0, "P", true, 0);
        ids["Q"] = db.AddRecord(0, "Q", true, 100);
        for (const char* title : {"2", "3", "4"})
            ids[title] = db.AddRecord(ids["P"], title, false, 100 * std::stoi(title) - 100);
        ids["5"] = db.AddRecord(ids["Q"], "5", false, 50);
        ASSERT_TRUE(Ok(TDBDirectoryDeleteCmd::Run(ids["3"])));
        ASSERT_TRUE(Ok(c.change(ids)));
        TDirectoryRestore result;
        ASSERT_TRUE(Ok(TDBDirectoryRestoreCmd::Run(ids["3"], result)));
        EXPECT_EQ(result.ParentId, ids["P"]);
        EXPECT_EQ(Titles(ids["P"]), c.after);
        ASSERT_TRUE(TDBDirectoryBinEmptyCmd::Run());
    }
}

// However the record was read (with its folder, without its description, or changed in memory
// and not saved), the exported line is the record as stored.
TEST_F(Places, TheExportWritesEveryRecordAsStored) {
    const Tree t = Build();
    const Lines stored = {"A\t100\t3\t1\t" + W("папка А"), "\tB\t100\t0\t1\t\"\"",
                          "\t\tC\t100\t5\t0\t\"line 1\r\nline 2\"", "\t\tD\t200\t0\t0\t\"\"",
                          "\tE\t200\t0\t0\t\"\""};
    TDirectoryList folder;
    ASSERT_TRUE(TDBDirectoryFolderReadCmd::Run(folder, t.F));
    ASSERT_EQ(folder.Items(0)->Id, t.A);
    ASSERT_TRUE(folder.Items(0)->DescriptionPending);
    TDirectory full;
    full.Id = t.A;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(full));
    TDirectory edited = full;
    edited.Title = "A edited";
    edited.Description = "not saved";
    edited.Flags = 9;
    const struct {
        const char* name;
        const TDirectory& given;
    } cases[] = {
        {"read with its folder", *folder.Items(0)},
        {"read whole", full},
        {"changed and not saved", edited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines;
        ASSERT_TRUE(Ok(TDBDirectoryExportCmd::Run(c.given, 0, lines)));
        EXPECT_EQ(lines, stored);
    }
    TDirectory gone;
    gone.Id = 99999;
    gone.Title = "gone";
    Lines lines = {"kept"};
    EXPECT_FALSE(TDBDirectoryExportCmd::Run(gone, 0, lines));
    EXPECT_EQ(lines, Lines{"kept"});
}

// What another user adds to the receiving folder, before the import ends or after it, is never
// among the records the import names as made: an undo over them leaves it alone.
TEST_F(Places, TheImportNamesExactlyTheRecordsItMade) {
    const Lines text = {DirectoryExchangeHeader, "S\t0\t0\t1\t\"\"",       "\tS1\t100\t0\t0\t\"\"",
                        "\tS2\t200\t0\t1\t\"\"", "\t\tS21\t0\t0\t0\t\"\"", "T\t0\t0\t0\t\"\""};
    const struct {
        const char* name;
        bool beforeTheImportEnds;
    } cases[] = {{"added while the import runs", true}, {"added after the import", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.ExecSQL("DELETE FROM directory");
        const int target = db.AddRecord(0, "Target", true, 0);
        const std::unique_ptr<fb::Attachment> other = db.Connect();
        const auto addByOther = [&] {
            TestDatabase::Run(*other, "INSERT INTO directory (idd, id_parent, title, kind) "
                                      "VALUES (GEN_ID(gen_directory_id, 1), " +
                                          std::to_string(target) + ", 'other', 0)");
        };
        std::vector<int> made;
        fb::Transaction tr(&db.DB());
        tr.Params() = WriteTransactionParams();
        ASSERT_TRUE(Ok(TDBDirectoryImportCmd::Run(text, target, &tr, nullptr, nullptr, {}, &made)));
        if (c.beforeTheImportEnds) addByOther();
        tr.Commit();
        if (!c.beforeTheImportEnds) addByOther();

        Lines titles;
        for (const int id : made) {
            TDirectory record;
            record.Id = id;
            ASSERT_TRUE(TDBDirectoryReadCmd::Run(record));
            titles.push_back(record.Title);
        }
        EXPECT_EQ(titles, (Lines{"S", "S1", "S2", "S21", "T"})) << "in the order of the lines";
        ASSERT_TRUE(Ok(TDBDirectoryPurgeSetCmd::Run(made)));
        EXPECT_EQ(Folder(target), Lines{"other|0|"});
        other->Close();
    }
}

TEST_F(Places, TheReadTellsARecordThatIsNotThere) {
    const Tree t = Build();
    const struct {
        int id;
        bool found;
        const char* title;
    } cases[] = {{t.C, true, "C"},
                 {99999, false, "as it was"},
                 {0, false, "as it was"},
                 {DirectoryBinId, false, "as it was"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        TDirectory record;
        record.Id = c.id;
        record.Title = "as it was";
        bool found = !c.found;
        ASSERT_TRUE(Ok(TDBDirectoryReadCmd::Run(record, found)));
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(record.Title, c.title);
    }
    db.DB().Drop();
    TDirectory record;
    record.Id = t.C;
    bool found = true;
    EXPECT_FALSE(TDBDirectoryReadCmd::Run(record, found)) << "a failure is no missing record";
    EXPECT_FALSE(found);
}
