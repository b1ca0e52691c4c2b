// The directory's changes as the window asks for them, through the shown-folder model and the
// editor, against a real database: no window needed.
#include "BinFixture.h"
#include "uDBDirectoryExchange.h"
#include "uDBDirectoryMove.h"
#include "uDirectoryEditor.h"
#include "uDirectoryFolder.h"

#include <functional>
#include <thread>

namespace {

// Public, so that the tables of cases can work on it.
class Editor : public BinFixture {
public:
    fb::Transaction read{&db.DB()};
    TDirectoryFolder folder{db.DB(), &read};
    TDirectoryEditor editor;
    int changes = 0;
    std::vector<int> told;

    void SetUp() override {
        read.Params() = ReadTransactionParams();
        editor.OnChanged = [this](const TDirectoryChange& change) {
            ++changes;
            told = change.Ids;
        };
    }

    void Show(int folderId) {
        TCommandFailure failure;
        ASSERT_TRUE(folder.Load(folderId, failure)) << failure.Text;
    }
    // The shown folder's rows by title, as the window lists them.
    std::vector<std::string> Shown() {
        std::vector<std::string> titles;
        for (int i = 0; i < folder.Items().Count(); ++i)
            titles.push_back(folder.Items().Items(i)->Title);
        return titles;
    }
    int Row(const std::string& title) {
        for (int i = 0; i < folder.Items().Count(); ++i)
            if (folder.Items().Items(i)->Title == title) return i;
        ADD_FAILURE() << "no row " << title;
        return -1;
    }
    // A folder's titles as stored, in the window's order.
    std::vector<std::string> Stored(int folderId) {
        std::vector<std::string> titles;
        for (const std::string& row : Folder(folderId))
            titles.push_back(row.substr(0, row.find('|')));
        return titles;
    }
};

using Titles = std::vector<std::string>;

} // namespace

// The bin's row and the entry back up are no records: they never move and are never the
// neighbour a record changes places with. Nothing is stored, and no undo step is left behind.
TEST_F(Editor, ReorderNeverMovesTheBinRowOrTheParentEntry) {
    const Tree t = Build();
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.G));
    db.AddRecord(0, "H", true, 200);
    struct TCase {
        const char* name;
        int folderId;
        const char* row;
        int direction;
    };
    const TCase cases[] = {
        {"the bin's row up", 0, nullptr, -1},
        {"the last folder down onto the bin's row", 0, "H", 1},
        {"the entry back up down", t.F, "...", 1},
        {"the first record up onto the entry back up", t.F, "A", -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.folderId);
        const std::vector<std::string> before = Snapshot();
        const Titles shown = Shown();
        const int index = c.row ? Row(c.row) : folder.Items().Count() - 1;
        const auto outcome = editor.Reorder(folder, index, c.direction);
        EXPECT_FALSE(outcome.Done);
        EXPECT_EQ(outcome.Failure.Kind, TFailureKind::None);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Shown(), shown);
        EXPECT_FALSE(editor.CanUndo());
    }
}

// After a new record or a reorder in its former folder, a restore still puts the record back
// right after the neighbour it followed.
TEST_F(Editor, RestoreFindsItsNeighbourAfterNewRecordsAndReorders) {
    struct TCase {
        const char* name;
        std::function<void(Editor&, int two, int four)> between;
        Titles expected;
    };
    const TCase cases[] = {
        {"a new record first",
         [](Editor& e, int, int) {
             TCommandFailure failure;
             auto created = e.editor.NewRecord(e.folder.FolderId(), false, failure);
             created->Title = W("Новая");
             ASSERT_TRUE(e.editor.Create(*created, DirectoryPlaceFirst).Done);
         },
         {W("Новая"), "2", "3", "4"}},
        {"a new record last",
         [](Editor& e, int, int four) {
             TCommandFailure failure;
             auto created = e.editor.NewRecord(e.folder.FolderId(), false, failure);
             created->Title = W("Новая");
             ASSERT_TRUE(e.editor.Create(*created, four).Done);
         },
         {"2", "3", "4", W("Новая")}},
        {"4 moved above 2",
         [](Editor& e, int, int) {
             ASSERT_TRUE(e.editor.Reorder(e.folder, e.Row("4"), -1).Done);
         },
         {"4", "2", "3"}},
        {"2 moved below 4",
         [](Editor& e, int, int) {
             ASSERT_TRUE(e.editor.Reorder(e.folder, e.Row("2"), 1).Done);
         },
         {"4", "2", "3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int parent = db.AddRecord(0, "P", true, 0);
        const int two = db.AddRecord(parent, "2", false, 100);
        const int three = db.AddRecord(parent, "3", false, 200);
        const int four = db.AddRecord(parent, "4", false, 300);
        Show(parent);
        ASSERT_TRUE(editor.Delete(three, "3", parent, four).Done);
        Show(parent);
        c.between(*this, two, four);
        ASSERT_TRUE(editor.Restore(three, "3", 0).Done);
        EXPECT_EQ(Stored(parent), c.expected);
        ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(parent));
        ASSERT_TRUE(TDBDirectoryBinEmptyCmd::Run());
    }
}

// An import's undo takes back what the import made and nothing that someone else added meanwhile,
// beside it or inside it.
TEST_F(Editor, UndoOfAnImportLeavesOtherUsersRecords) {
    const Tree t = Build();
    const std::vector<std::string> lines = {DirectoryExchangeHeader, "Imported\t0\t0\t1\t\"\"",
                                            "\tInside\t0\t0\t0\t\"\""};
    const auto imported =
        editor.FinishImport(TDirectoryEditor::StoreImport(lines, t.G), lines, t.G);
    ASSERT_TRUE(imported.Done) << imported.ImportError;
    const int top = db.QueryInt("SELECT idd FROM directory WHERE title = 'Imported'");
    auto other = db.Connect();
    TestDatabase::Run(*other, "INSERT INTO directory (idd, id_parent, order_position, title, kind, "
                              "flags) VALUES (GEN_ID(gen_directory_id, 1), " +
                                  std::to_string(t.G) + ", 500, 'Beside', 0, 0)");
    const auto undone = editor.Undo();
    EXPECT_TRUE(undone.Done) << undone.Failure.Text;
    EXPECT_EQ(Stored(t.G), Titles{"Beside"});
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory WHERE title = 'Inside'"), 0);

    // Made again, then someone adds a record inside what it made: the undo is refused whole.
    ASSERT_TRUE(editor.Redo().Done);
    const int again = db.QueryInt("SELECT idd FROM directory WHERE title = 'Imported'");
    ASSERT_NE(again, top);
    TestDatabase::Run(*other, "INSERT INTO directory (idd, id_parent, order_position, title, kind, "
                              "flags) VALUES (GEN_ID(gen_directory_id, 1), " +
                                  std::to_string(again) + ", 500, 'Theirs', 0, 0)");
    const auto refused = editor.Undo();
    EXPECT_FALSE(refused.Done);
    EXPECT_EQ(refused.Failure.Kind, TFailureKind::Refused);
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory WHERE title IN ('Imported', 'Inside', "
                          "'Theirs', 'Beside')"),
              4);
}

// A refused undo says the directory changed; a failed one says what the storage met.
TEST_F(Editor, AFailedUndoTellsARefusalFromTheStoragesFailure) {
    const Tree t = Build();
    // Made before any statement is prepared, so that every connection's statements meet it: the
    // engine refuses only the way back from G to F.
    FailWrites("directory", "UPDATE",
               "OLD.id_parent = " + std::to_string(t.G) + " AND NEW.id_parent = " +
                   std::to_string(t.F));
    Show(t.F);
    ASSERT_TRUE(editor.Move(t.Y, t.G, DirectoryPlaceLast, "Y", t.F, 0).Done);
    ASSERT_TRUE(editor.Move(t.X, t.G, DirectoryPlaceLast, "X", t.F, 0).Done);
    // The folder it came back to is gone into the bin: refused.
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.F));
    auto outcome = editor.Undo();
    EXPECT_FALSE(outcome.Done);
    EXPECT_EQ(outcome.Failure.Kind, TFailureKind::Refused);
    EXPECT_TRUE(editor.CanUndo());
    // The engine refuses the write: a failure of the storage, with its message.
    TDirectoryRestore restored;
    ASSERT_TRUE(TDBDirectoryRestoreCmd::Run(t.F, restored));
    outcome = editor.Undo();
    EXPECT_FALSE(outcome.Done);
    EXPECT_EQ(outcome.Failure.Kind, TFailureKind::Engine);
    EXPECT_NE(outcome.Failure.Text.find("refused by the test"), std::string::npos)
        << outcome.Failure.Text;
}

// Undo steps and the mark of a record to be moved belong to the database they were made in.
TEST_F(Editor, AnotherDatabaseEndsTheUndoStepsAndTheCutMark) {
    const Tree t = Build();
    Show(t.F);
    ASSERT_TRUE(editor.Move(t.Y, t.G, DirectoryPlaceLast, "Y", t.F, 0).Done);
    editor.Cut(t.X, "X");
    ASSERT_TRUE(editor.CanUndo());
    editor.DatabaseChanged();
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_FALSE(editor.CanRedo());
    EXPECT_EQ(editor.CutId(), 0);
    EXPECT_TRUE(editor.CutTitle().empty());
}

// Every write tells that the directory changed, done or not, naming the records it wrote; reads
// tell nothing.
TEST_F(Editor, EveryWriteTellsTheRecordsItChanged) {
    const Tree t = Build();
    Show(t.F);
    ASSERT_TRUE(editor.Delete(t.Y, "Y", t.F, 0).Done);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(told, std::vector<int>{t.Y});
    EXPECT_FALSE(editor.Delete(t.Y, "Y", t.F, 0).Done);
    EXPECT_EQ(changes, 2);
    Show(0);
    EXPECT_EQ(changes, 2);
    // An import names every record it made; its undo the same ones, gone.
    const std::vector<std::string> lines = {DirectoryExchangeHeader, "I\t0\t0\t1\t\"\"",
                                            "\tJ\t0\t0\t0\t\"\""};
    const auto imported =
        editor.FinishImport(TDirectoryEditor::StoreImport(lines, t.G), lines, t.G);
    ASSERT_TRUE(imported.Done);
    const std::vector<int> made = told;
    EXPECT_EQ(made.size(), 2u);
    ASSERT_TRUE(editor.Undo().Done);
    EXPECT_EQ(told, made);
    // The undo of the delete names the record it brought back.
    ASSERT_TRUE(editor.Undo().Done);
    EXPECT_EQ(told, std::vector<int>{t.Y});
}

// The stamp of a folder, read where changes are not announced, changes with every record of the
// folder written by anyone, and with the counts its folders' rows show.
TEST_F(Editor, TheFolderStampChangesWithEveryChangeTheRowsShow) {
    const Tree t = Build();
    auto other = db.Connect();
    struct TCase {
        const char* name;
        std::string sql;
    };
    const TCase cases[] = {
        {"a title", "UPDATE directory SET title = 'Y2' WHERE idd = " + std::to_string(t.Y)},
        {"a flag", "UPDATE directory SET flags = 7 WHERE idd = " + std::to_string(t.Y)},
        {"a record inside a folder of it",
         "INSERT INTO directory (idd, id_parent, order_position, title, kind, flags) VALUES "
         "(GEN_ID(gen_directory_id, 1), " + std::to_string(t.X) + ", 0, 'In X', 0, 0)"},
        {"a record moved out",
         "UPDATE directory SET id_parent = " + std::to_string(t.G) + " WHERE idd = " +
             std::to_string(t.Y)},
    };
    Show(t.F);
    std::string before;
    ASSERT_TRUE(folder.ShownStamp(before));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase::Run(*other, c.sql);
        std::string after;
        ASSERT_TRUE(folder.ShownStamp(after));
        EXPECT_NE(after, before);
        before = after;
    }
    // A change elsewhere leaves it as it was.
    TestDatabase::Run(*other, "UPDATE directory SET title = 'G2' WHERE idd = " + std::to_string(t.G));
    std::string after;
    ASSERT_TRUE(folder.ShownStamp(after));
    EXPECT_EQ(after, before);
}

// An import stored on a thread of its own, over a connection of its own, and finished on the
// editor's: the undo step takes back exactly what it drew and the news names those records. One
// stopped there leaves the directory as it was, with no step and no news.
TEST_F(Editor, AnImportStoredBesideIsFinishedHere) {
    const Tree t = Build();
    const std::vector<std::string> lines = {DirectoryExchangeHeader, "Imported\t0\t0\t1\t\"\"",
                                            "\tInside\t0\t0\t0\t\"\""};
    const auto storeBeside = [&](bool stopped) {
        TImportResult stored;
        std::thread beside([&] {
            std::stop_source stop;
            if (stopped) stop.request_stop();
            (void)OnOwnConnection(&db.DB(), [&] {
                // The commands of that thread go to a connection other than the test's.
                EXPECT_NE(CommandDatabase, &db.DB());
                stored = TDirectoryEditor::StoreImport(lines, t.G, {}, stop.get_token());
                return stored.Stored;
            });
        });
        beside.join();
        return stored;
    };
    const std::vector<std::string> before =
        db.Rows("SELECT id_parent, title, kind FROM directory ORDER BY idd");
    const auto stopped = editor.FinishImport(storeBeside(true), lines, t.G);
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_FALSE(stopped.Done);
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(db.Rows("SELECT id_parent, title, kind FROM directory ORDER BY idd"), before);

    TImportResult stored = storeBeside(false);
    ASSERT_TRUE(stored.Stored) << stored.Error;
    const std::vector<int> made = stored.Made;
    ASSERT_EQ(made.size(), 2u);
    const auto imported = editor.FinishImport(std::move(stored), lines, t.G);
    EXPECT_TRUE(imported.Done);
    EXPECT_EQ(imported.RecordCount, 2);
    EXPECT_EQ(told, made);
    EXPECT_EQ(Stored(t.G), Titles{"Imported"});
    ASSERT_TRUE(editor.Undo().Done);
    EXPECT_EQ(db.Rows("SELECT id_parent, title, kind FROM directory ORDER BY idd"), before);
}

// A folder made an entry would hide what it holds from every window: the write itself looks, so
// a record another user adds after the dialog looked still keeps it a folder. The bin's records
// deleted from it count too (a restore puts them back into it).
TEST_F(Editor, AFolderThatHoldsRecordsIsNotMadeAnEntry) {
    struct Case {
        const char* name;
        std::function<void(BinFixture&, int folder)> fill;
        bool staysFolder;
    };
    const Case cases[] = {
        {"empty", [](BinFixture&, int) {}, false},
        {"a record added by someone else after the look",
         [](BinFixture& t, int folder) {
             TestDatabase::Run(*t.db.Connect(),
                               "INSERT INTO directory (idd, id_parent, order_position, title, "
                               "kind, flags) VALUES (GEN_ID(gen_directory_id, 1), " +
                                   std::to_string(folder) + ", 0, 'Theirs', 0, 0)");
         },
         true},
        {"a record of it in the bin",
         [](BinFixture& t, int folder) {
             ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.db.AddRecord(folder, "Deleted", false, 0)));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = db.AddRecord(0, c.name, true, 0);
        Show(0);
        TDirectory opened = *folder.Items().Items(Row(c.name));
        int held = -1;
        TCommandFailure failure;
        ASSERT_TRUE(folder.CountHeld(id, held, failure)) << failure.Text;
        EXPECT_EQ(held, 0);
        c.fill(*this, id);
        TDirectory edited = opened;
        edited.IsFolder = false;
        edited.Title += " edited";
        const auto outcome = editor.Edit(opened, edited, [](const TDirectory&) {
            ADD_FAILURE() << "nobody changed the record itself";
            return true;
        });
        const std::string stored = Rows("SELECT kind, title FROM directory WHERE idd = :p", id)[0];
        if (c.staysFolder) {
            EXPECT_FALSE(outcome.Done);
            EXPECT_EQ(outcome.Save, TSaveResult::HoldsRecords);
            EXPECT_EQ(outcome.Failure.Text, FolderHoldsRecordsMessage(1));
            EXPECT_EQ(stored, std::string("1|") + c.name + "|") << "nothing of the edit is written";
            ASSERT_TRUE(folder.CountHeld(id, held, failure));
            EXPECT_EQ(held, 1);
        } else {
            EXPECT_TRUE(outcome.Done) << outcome.Failure.Text;
            EXPECT_EQ(stored, std::string("0|") + c.name + " edited|");
        }
    }
}

// Undone, an entry made a folder becomes an entry again only while nothing was put into it.
TEST_F(Editor, TheUndoOfAFolderMadeOfAnEntryKeepsWhatWasPutIntoIt) {
    const int id = db.AddRecord(0, "Entry", false, 0);
    Show(0);
    const TDirectory opened = *folder.Items().Items(Row("Entry"));
    TDirectory edited = opened;
    edited.IsFolder = true;
    ASSERT_TRUE(editor.Edit(opened, edited, [](const TDirectory&) { return true; }).Done);
    db.AddRecord(id, "Inside", false, 0);
    const auto undone = editor.Undo();
    EXPECT_FALSE(undone.Done);
    EXPECT_EQ(undone.Failure.Text, FolderHoldsRecordsMessage(1));
    EXPECT_EQ(db.QueryInt("SELECT kind FROM directory WHERE idd = " + std::to_string(id)), 1);
}

// Another user's import into the folder is still being written when the folder is made an entry:
// the write waits for nothing and hides nothing: it is refused, and the folder stays one.
TEST_F(Editor, AFolderReceivingRecordsNotCommittedYetIsNotMadeAnEntry) {
    const int id = db.AddRecord(0, "Receiving", true, 0);
    Show(0);
    const TDirectory opened = *folder.Items().Items(Row("Receiving"));
    const std::unique_ptr<fb::Attachment> other = db.Connect();
    fb::Transaction importing(other.get());
    importing.Params() = WriteTransactionParams();
    fb::Query insert(other.get(), &importing);
    insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, kind, flags) "
                  "VALUES (GEN_ID(gen_directory_id, 1), " +
                  std::to_string(id) + ", 0, 'Theirs', 0, 0)");
    importing.StartTransaction();
    insert.ExecSQL();
    TDirectory edited = opened;
    edited.IsFolder = false;
    const auto outcome = editor.Edit(opened, edited, [](const TDirectory&) { return true; });
    importing.Commit();
    EXPECT_FALSE(outcome.Done);
    EXPECT_EQ(outcome.Save, TSaveResult::HoldsRecords);
    EXPECT_NE(outcome.Failure.Text.find(W("папку с записями нельзя сделать записью")),
              std::string::npos)
        << outcome.Failure.Text;
    EXPECT_EQ(db.QueryInt("SELECT kind FROM directory WHERE idd = " + std::to_string(id)), 1);
}
