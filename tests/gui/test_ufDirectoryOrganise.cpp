// Organising the directory in its window, on a real database: delete into the bin and back,
// moves between folders by cut and paste and by drag and drop, text dropped from elsewhere, and
// undo and redo of every kind of change.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "RecordDialogControls.h"
#include "uDBDirectory.h"
#include "uDBDirectoryBin.h"

#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <functional>

// Presses keys, triggers actions and hands drops to the list's model in a live directory window,
// then checks the rows shown against the records in the database. Most tests call Fill before
// opening the window and use the Ids it stores to follow records from folder to folder. Message
// boxes are answered through a hook that also collects their texts in the fixture, so a test
// clears that list before it counts again. Whole-table snapshots taken before and after a step
// show whether a refused or undone change left a trace.
class TestDirectoryOrganise : public QObject {
    Q_OBJECT

    DirectoryWindowFixture f;
    // Ids given by the database in Fill. QtTest runs all test functions on one object, so these
    // keep the values of an earlier test until Fill runs again; a test that does not call Fill
    // must not use them.
    int folderA = 0;
    int folderB = 0;
    int entry1 = 0;
    int entry2 = 0;
    int entry3 = 0;

    // Top level: folders A and B, the entry "Итоги"; A holds "Первая", "Вторая", "Третья".
    void Fill() {
        // Six records in all, three at the top level and three in folder A; the expected values of
        // Count() in the tests start from this six. Folder A has the lowest position, so it is the
        // first row and has the focus when the window opens.
        folderA = f.db->AddRecord(0, W("Папка А"), true, 100);
        folderB = f.db->AddRecord(0, W("Папка Б"), true, 200);
        f.db->AddRecord(0, W("Итоги"), false, 300);
        entry1 = f.db->AddRecord(folderA, W("Первая"), false, 100);
        entry2 = f.db->AddRecord(folderA, W("Вторая"), false, 200);
        entry3 = f.db->AddRecord(folderA, W("Третья"), false, 300);
    }

    // Asks the database, not the window: 0 is the top level and DirectoryBinId the bin, since
    // deleting a record only gives it another parent.
    int ParentOf(int id) {
        return f.db->QueryInt("SELECT id_parent FROM directory WHERE idd = " + std::to_string(id));
    }
    // Records in the bin are counted too, so this number falls only when something is deleted for
    // good.
    int Count() { return f.db->QueryInt("SELECT COUNT(*) FROM directory"); }
    // The whole table as the user would see it: every folder's records in their order, with
    // Ids, texts, kinds and flags (positions only as the order they give).
    std::string Snapshot() {
        std::string all;
        fb::Transaction t(&f.db->DB());
        t.StartTransaction();
        fb::Query q(&f.db->DB(), &t);
        // The order position sorts the rows but is not written out, so an undo that restores the
        // order with other position numbers still compares equal. The Id comes last in the sorting
        // so that records with equal positions give the same text each time.
        q.SetSQL("SELECT idd, id_parent, title, description, kind, flags FROM directory ORDER BY "
                 "id_parent, kind DESC, order_position, idd");
        for (q.Open(); !q.Eof(); q.Next())
            all += std::to_string(q.Field("IDD").AsInteger()) + ":" +
                   std::to_string(q.Field("ID_PARENT").AsInteger()) + ":" +
                   q.Field("TITLE").AsString() + ":" + q.Field("DESCRIPTION").AsString() + ":" +
                   std::to_string(q.Field("KIND").AsInteger()) + ":" +
                   std::to_string(q.Field("FLAGS").AsInteger()) + "\n";
        q.Close();
        t.Commit();
        return all;
    }
    // Compares the whole text shown, including the count of a folder, so "Папка А (3)" is no
    // longer found once a record has left the folder. A missing row ends the test program through
    // qFatal, as there is no index to return.
    QModelIndex IndexOfRow(const QString& text) {
        QAbstractItemModel* model = f.List()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == text) return model->index(row, 0);
        qFatal("no row %s", qPrintable(text));
    }
    // Drags the row onto another row (`onto`) or into the gap above the row `row` of the list
    // (-1: below the last), as the view hands a drop to its model.
    bool Drag(const QString& dragged, const QString& onto, int row = -1) {
        QAbstractItemModel* model = f.List()->model();
        std::unique_ptr<QMimeData> data(model->mimeData({IndexOfRow(dragged)}));
        // An invalid parent stands for the list itself and `row` then names the gap; with a valid
        // parent and -1 the drop is on that row. Inside folder A, row 0 is "...", so
        // Drag("Третья", "", 1) aims at the gap right above the first record.
        const QModelIndex parent = onto.isEmpty() ? QModelIndex() : IndexOfRow(onto);
        // A refusal here ends the drag without calling dropMimeData, so false can mean either that
        // the target was not allowed or that the drop itself failed.
        if (!model->canDropMimeData(data.get(), Qt::MoveAction, row, 0, parent)) return false;
        const bool dropped = model->dropMimeData(data.get(), Qt::MoveAction, row, 0, parent);
        QCoreApplication::processEvents();
        return dropped;
    }
    // Drops on the empty part of the list, which means the folder shown. It goes straight to
    // dropMimeData without asking canDropMimeData, and the tests of refused texts look at the
    // boxes instead of the result.
    bool DropText(const QString& text) {
        QMimeData data;
        data.setText(text);
        QAbstractItemModel* model = f.List()->model();
        const bool dropped = model->dropMimeData(&data, Qt::CopyAction, -1, 0, QModelIndex());
        QCoreApplication::processEvents();
        return dropped;
    }
    // Replaces the previous hook, and the answer holds for every later box until the next call.
    // The boxes are added to the list as "caption|text", which is why the tests look for "Error|"
    // at the start; the list is not cleared here.
    void AnswerBoxes(msg::Result answer) {
        msg::SetAnswerHook([this, answer](const msg::Box& box) {
            f.boxes << box.caption + "|" + box.text;
            return answer;
        });
    }
    // Edits the focused record's title through the record dialog.
    void EditTitle(const QString& title) {
        // Must be set up before F2 is pressed: the key call does not return while the modal dialog
        // is open, so the timer fires inside the dialog's own event loop and fills it in from
        // there.
        QTimer::singleShot(0, [title] {
            auto* dialog = qobject_cast<TfDirectoryParams*>(QApplication::activeModalWidget());
            if (!dialog) return;
            TRecordDialog controls(*dialog);
            controls.eTitle->setText(title);
            QTest::mouseClick(controls.btnOk, Qt::LeftButton);
        });
        f.Key(Qt::Key_F2);
        // The window has the keyboard again once the dialog is gone.
        QApplication::setActiveWindow(f.w.get());
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    }
    QString Status() { return f.w->Bars.lblFilter->text(); }

private slots:
    // QtTest calls init and cleanup around each test function and each data row, so every row of
    // deleteAsksFirst starts anew. Fill is left to the tests, because some need a directory
    // without its records.
    void init() { f.SetUp(); }
    void cleanup() { f.TearDown(); }

    void deleteAsksFirst_data() {
        // The counts cover the Russian plural forms: 1 and 21 take the singular, 2 takes "записи",
        // 5 takes "записей", and 12 takes "записей" too although it ends in 2.
        QTest::addColumn<int>("below");
        QTest::addColumn<QString>("counted");
        QTest::newRow("one") << 1 << "(1 запись)";
        QTest::newRow("two") << 2 << "(2 записи)";
        QTest::newRow("five") << 5 << "(5 записей)";
        QTest::newRow("twelve") << 12 << "(12 записей)";
        QTest::newRow("twenty-one") << 21 << "(21 запись)";
    }
    void deleteAsksFirst() {
        QFETCH(int, below);
        QFETCH(QString, counted);
        const int folder = f.db->AddRecord(0, W("Архив"), true, 100);
        // Half of them a level deeper: the whole subtree is counted.
        const int inner = f.db->AddRecord(folder, W("Вложенная"), true, 100);
        // The inner folder is itself one of the records below, so the loop adds only below - 1
        // more. With 5, i runs from 1 to 4: entries 1 and 3 go into the inner folder, 2 and 4
        // beside it, which makes 1 + 4 = 5. With 1 nothing is added.
        for (int i = 1; i < below; ++i)
            f.db->AddRecord(i % 2 ? inner : folder, W("Запись"), false, 100 * i);
        f.Open();
        const QStringList shown = f.Rows();
        AnswerBoxes(msg::Result::Cancel);
        f.Key(Qt::Key_Delete);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes[0].contains("\"Архив\"") && f.boxes[0].contains(counted),
                 qPrintable(f.boxes[0]));
        QCOMPARE(ParentOf(folder), 0);
        QCOMPARE(f.Rows(), shown);
        AnswerBoxes(msg::Result::Ok);
        f.Key(Qt::Key_F8);
        QCOMPARE(ParentOf(folder), DirectoryBinId);
        // Only the deleted folder gets the bin as its parent; what it holds stays attached to it,
        // so the subtree moves as a whole.
        QCOMPARE(ParentOf(inner), folder);
        // The bin's count includes the deleted folder itself as well as everything below it, hence
        // one more than the question named: 21 below give "Корзина (22)".
        QCOMPARE(f.Rows(), QStringList{QString("Корзина (%1)").arg(below + 1)});
    }

    void deleteEnabling() {
        Fill();
        f.Open();
        struct Case {
            const char* name;
            std::function<void()> arrange;
            bool del;
        };
        // The cases run in this order in one window and each builds on the one before: Return
        // enters folder A, where "Вторая" can then be focused; "яя" hides that row, and Escape
        // followed by "тор" shows it again. Reordering them breaks the arrangement.
        const Case cases[] = {
            {"top level folder", [] {}, true},
            {"parent entry", [this] { f.Key(Qt::Key_Return); }, false},
            {"entry", [this] { f.FocusRow("Вторая"); }, true},
            {"focused row hidden by the filter", [this] { f.Type("яя"); }, false},
            {"filter that shows it", [this] { f.Key(Qt::Key_Escape), f.Type("тор"); }, true},
        };
        for (const Case& c : cases) {
            c.arrange();
            // Brings the enabled states up to date by hand, so the check does not depend on when
            // the window would do it.
            f.w->ActionListUpdate();
            QVERIFY2(f.Action("actDelete")->isEnabled() == c.del, c.name);
        }
        // The bin's row and the bin's parent entry are no records to delete.
        f.Key(Qt::Key_Escape);
        // A record has to be deleted first, because the top level shows a row for the bin only
        // while there is something in it.
        f.FocusRow("Вторая");
        f.Key(Qt::Key_Delete);
        f.Key(Qt::Key_Backspace);
        f.FocusRow("Корзина (1)");
        f.w->ActionListUpdate();
        QVERIFY(!f.Action("actDelete")->isEnabled());
        QVERIFY(!f.Action("actEdit")->isEnabled());
        QVERIFY(!f.Action("actCut")->isEnabled());
        QVERIFY(f.Action("actEmptyBin")->isEnabled());
    }

    void binRowAndBinView() {
        Fill();
        f.Open();
        f.Key(Qt::Key_Return);
        f.FocusRow("Вторая");
        f.Key(Qt::Key_Delete);
        QCOMPARE(f.Rows(), (QStringList{"...", "Первая", "Третья"}));
        QCOMPARE(f.Focused(), QString("Третья"));
        f.Key(Qt::Key_Backspace);
        // Not counted in its former folder; the bin is the top level's last row, apart from
        // the records.
        QCOMPARE(f.Rows(), (QStringList{"Папка А (2)", "Папка Б (0)", "Итоги", "Корзина (1)"}));
        QCOMPARE(f.w->Bars.lblCount->text(), QString("Кол-во: 3"));
        TVirtualNode* binRow = f.Row(3);
        QImage image(200, 20, QImage::Format_RGB32);
        QPainter painter(&image);
        f.List()->OnBeforeCellPaint(painter, binRow, 0, QRect(0, 0, 200, 20));
        QImage folderImage(200, 20, QImage::Format_RGB32);
        QPainter folderPainter(&folderImage);
        f.List()->OnBeforeCellPaint(folderPainter, f.Row(1), 0, QRect(0, 0, 200, 20));
        // The paint handler is called directly for the bin's row and for folder B, and one pixel
        // at the same place is compared. The test asks only that the backgrounds differ, so the
        // colours themselves can change freely.
        QVERIFY(image.pixelColor(50, 10) != folderImage.pixelColor(50, 10));
        // Not found by the filter in its former folder either.
        f.Key(Qt::Key_Return);
        // This filter would match "Вторая" if the record still belonged to the folder; the parent
        // entry stays visible whatever is typed.
        f.Type("втор");
        QCOMPARE(f.Rows(true), QStringList{"..."});
        f.Key(Qt::Key_Escape);
        f.Key(Qt::Key_Backspace);
        f.FocusRow("Корзина (1)");
        f.Key(Qt::Key_Return);
        QCOMPARE(f.w->Folder().FolderId(), DirectoryBinId);
        QCOMPARE(f.Rows().size(), 2);
        // A row in the bin shows the title, the path of the former folder and the time of
        // deletion. The comparison stops before the time, which differs with each run.
        QVERIFY2(f.Rows()[1].startsWith("Вторая   [из \\Папка А, удалено "),
                 qPrintable(f.Rows()[1]));
        QCOMPARE(f.w->Bars.lblDirChain->text(), QString("\\Корзина"));
        QCOMPARE(f.w->Bars.lblCount->text(), QString("Кол-во: 1"));
        f.FocusRow(f.Rows()[1]);
        f.w->ActionListUpdate();
        for (const char* disabled : {"actEdit", "actNew", "actNewFolder", "actMoveUp", "actCut",
                                     "actPaste", "actExportClipboard", "actImportClipboard"})
            QVERIFY2(!f.Action(disabled)->isEnabled(), disabled);
        for (const char* enabled : {"actRestore", "actDelete", "actEmptyBin"})
            QVERIFY2(f.Action(enabled)->isEnabled() && f.Action(enabled)->isVisible(), enabled);
        f.Key(Qt::Key_Backspace);
        QCOMPARE(f.w->Folder().FolderId(), 0);
        QCOMPARE(f.Focused(), QString("Корзина (1)"));
        f.w->ActionListUpdate();
        QVERIFY(!f.Action("actRestore")->isVisible());
    }

    void restoreDeleteForGoodAndEmpty() {
        Fill();
        f.Open();
        f.Key(Qt::Key_Return);
        // "Вторая" is deleted before "Первая", so the bin lists "...", "Первая", "Вторая", and
        // index 2 below is the older deletion.
        f.FocusRow("Вторая");
        f.Key(Qt::Key_Delete);
        f.FocusRow("Первая");
        f.Key(Qt::Key_Delete);
        f.Key(Qt::Key_Backspace);
        f.FocusRow("Корзина (2)");
        f.Key(Qt::Key_Return);
        // The latest deleted first.
        f.FocusRow(f.Rows()[2]);
        QVERIFY(f.Focused().startsWith("Вторая"));
        f.Key(Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(ParentOf(entry2), folderA);
        QCOMPARE(Status(), QString("Восстановлено: Вторая"));
        // Back in its former place, between the records that stayed.
        f.Key(Qt::Key_Backspace);
        f.FocusRow("Папка А (2)");
        f.Key(Qt::Key_Return);
        QCOMPARE(f.Rows(), (QStringList{"...", "Вторая", "Третья"}));
        f.Key(Qt::Key_Backspace);
        f.FocusRow("Корзина (1)");
        f.Key(Qt::Key_Return);
        f.FocusRow(f.Rows()[1]);
        f.boxes.clear();
        AnswerBoxes(msg::Result::Cancel);
        f.Key(Qt::Key_Delete);
        // The count stays at six after Cancel although one record is in the bin, because that
        // record is still in the table; only the confirmed deletion brings it to five.
        QCOMPARE(Count(), 6);
        AnswerBoxes(msg::Result::Ok);
        f.Key(Qt::Key_Delete);
        QCOMPARE(f.boxes.size(), 2);
        QVERIFY(f.boxes[1].contains("навсегда"));
        QCOMPARE(Count(), 5);
        QCOMPARE(f.Rows(), QStringList{"..."});
        // Emptying asks, and is final.
        f.Key(Qt::Key_Backspace);
        f.FocusRow("Итоги");
        f.Key(Qt::Key_Delete);
        f.FocusRow("Корзина (1)");
        f.w->ActionListUpdate();
        AnswerBoxes(msg::Result::Cancel);
        f.Action("actEmptyBin")->trigger();
        QCOMPARE(Count(), 5);
        AnswerBoxes(msg::Result::Ok);
        f.Action("actEmptyBin")->trigger();
        // "Итоги" was the only record in the bin, so four remain: both folders, "Вторая" and
        // "Третья". The bin's row disappears together with its last record.
        QCOMPARE(Count(), 4);
        QCOMPARE(f.Rows(), (QStringList{"Папка А (2)", "Папка Б (0)"}));
    }

    void cutAndPasteAcrossFolders() {
        Fill();
        f.Open();
        f.Key(Qt::Key_Return);
        f.FocusRow("Вторая");
        f.Key(Qt::Key_X, Qt::ControlModifier);
        QFont font;
        // Calls the paint handler directly with a plain font; a cut row is recognised by the
        // italics set on it.
        f.List()->OnPaintText(f.List()->FocusedNode(), 0, font);
        QVERIFY(font.italic());
        const std::string before = Snapshot();
        f.Key(Qt::Key_Backspace);
        f.FocusRow("Папка Б (0)");
        f.Key(Qt::Key_Return);
        f.Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(ParentOf(entry2), folderB);
        QCOMPARE(f.Rows(), (QStringList{"...", "Вторая"}));
        QCOMPARE(f.Focused(), QString("Вторая"));
        // Same Id, texts and flags: only the folder changed.
        const std::string row = ":" + W("Вторая") + "::0:0\n";
        // The parts of a snapshot line are Id, parent, title, description, kind and flags, so
        // "::0:0" means an empty description, kind 0 and no flags. The first snapshot was taken
        // after Ctrl+X and still has the record in folder A: cutting changes nothing in the table
        // until the paste.
        QVERIFY(before.find(std::to_string(entry2) + ":" + std::to_string(folderA) + row) !=
                std::string::npos);
        QVERIFY(Snapshot().find(std::to_string(entry2) + ":" + std::to_string(folderB) + row) !=
                std::string::npos);
        // The mark is gone with the move.
        f.w->ActionListUpdate();
        QVERIFY(!f.Action("actPaste")->isEnabled());
        font = QFont();
        f.List()->OnPaintText(f.List()->FocusedNode(), 0, font);
        QVERIFY(!font.italic());
    }

    void folderIntoItselfIsRefused() {
        Fill();
        f.db->AddRecord(folderA, W("Внутренняя"), true, 50);
        f.Open();
        f.Key(Qt::Key_X, Qt::ControlModifier);
        const std::string before = Snapshot();
        // The empty string pastes into folder A itself, the other name into its subfolder; either
        // would make the folder its own ancestor and cut it off from the top level.
        for (const char* into : {"", "Внутренняя (0)"}) {
            f.FocusRow("Папка А (4)");
            f.Key(Qt::Key_Return);
            if (*into) {
                f.FocusRow(into);
                f.Key(Qt::Key_Return);
            }
            f.boxes.clear();
            f.Key(Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(f.boxes.size(), 1);
            // The caption and the first sentence with its line break take 29 characters, so a size
            // above 40 means that a reason follows them.
            QVERIFY2(f.boxes[0].startsWith("Error|Запись не перенесена.\r\n") &&
                         f.boxes[0].size() > 40,
                     qPrintable(f.boxes[0]));
            QCOMPARE(Snapshot(), before);
            // Returns to the top level with folder A focused, where the next round begins. The cut
            // is not repeated, so the second paste relies on the mark having survived the refusal.
            f.w->ReloadFolder(0, folderA);
        }
        // Escape clears the mark; with a filter, the filter first.
        f.Type("ит");
        f.Key(Qt::Key_Escape);
        QCOMPARE(f.w->Editor().CutId(), folderA);
        f.Key(Qt::Key_Escape);
        QCOMPARE(f.w->Editor().CutId(), 0);
    }

    void dragAndDrop() {
        Fill();
        f.Open();
        // Out of the window: the title as plain text, as Ctrl+C copies it.
        QAbstractItemModel* model = f.List()->model();
        std::unique_ptr<QMimeData> data(model->mimeData({IndexOfRow("Итоги")}));
        QCOMPARE(data->text(), QString("Итоги"));
        QVERIFY(model->mimeTypes().contains("text/plain"));
        // Onto a folder: into it, at the end.
        QVERIFY(Drag("Итоги", "Папка А (3)"));
        QCOMPARE(f.Rows(), (QStringList{"Папка А (4)", "Папка Б (0)"}));
        QCOMPARE(f.Focused(), QString("Папка А (4)"));
        f.Key(Qt::Key_Return);
        QCOMPARE(f.Rows(), (QStringList{"...", "Первая", "Вторая", "Третья", "Итоги"}));
        // Between rows of its kind: a reorder (above "Первая", then below the last).
        QVERIFY(Drag("Третья", "", 1));
        QCOMPARE(f.Rows(), (QStringList{"...", "Третья", "Первая", "Вторая", "Итоги"}));
        QVERIFY(Drag("Третья", "", -1));
        QCOMPARE(f.Rows(), (QStringList{"...", "Первая", "Вторая", "Итоги", "Третья"}));
        // Onto the parent entry: into the parent folder.
        QVERIFY(Drag("Первая", "..."));
        QCOMPARE(ParentOf(entry1), 0);
        QCOMPARE(f.Rows(), (QStringList{"...", "Вторая", "Итоги", "Третья"}));
        // Nothing lands onto itself or a row of the other kind's gap.
        QVERIFY(!Drag("Вторая", "Вторая"));
        f.Key(Qt::Key_Backspace);
        // Row 2 is the gap above "Первая", the first entry after the two folders, so a folder is
        // being dropped next to a record of the other kind.
        QVERIFY(!Drag("Папка Б (0)", "", 2));
        QCOMPARE(f.Rows(), (QStringList{"Папка А (3)", "Папка Б (0)", "Первая"}));
    }

    // A directory made before Unicode refuses, naming them, characters it cannot hold, and
    // stores nothing; a new one stores them exactly.
    void droppedTextBeyondWindows1251() {
        for (const bool beforeUnicode : {true, false}) {
            // init has already prepared a directory, so it is taken down and set up again for each
            // of the two table definitions; cleanup then takes down the last one.
            f.TearDown();
            f.SetUp(beforeUnicode ? TestDdl::BeforeUnicode : TestDdl::Today);
            f.Open();
            AnswerBoxes(msg::Result::Ok);
            DropText("Запись 漢字 Übung\nx² ≤ √2");
            if (beforeUnicode) {
                QCOMPARE(f.boxes.size(), 1);
                // The refused characters are listed in the order they appear, those of the title
                // first and then those of the description. The Cyrillic letters and plain Latin
                // ones are not named, as Windows-1251 has them.
                QVERIFY2(f.boxes[0].startsWith("Error|") && f.boxes[0].contains("символы") &&
                             f.boxes[0].contains("漢字Ü²≤√") &&
                             f.boxes[0].contains(codec::ToQt(ConvertibleToUnicodeNote())),
                         qPrintable(f.boxes[0]));
                QCOMPARE(Count(), 0);
            } else {
                QCOMPARE(f.db->Rows("SELECT title, description FROM directory"),
                         (std::vector<std::string>{"Запись 漢字 Übung|x² ≤ √2|"}));
            }
        }
    }

    void textDroppedFromElsewhere() {
        Fill();
        f.Open();
        f.Key(Qt::Key_Return);
        AnswerBoxes(msg::Result::Cancel);
        // The first line becomes the title and the rest the description, with its own line break
        // kept. The drop counts as accepted even if the question is answered with Cancel, so only
        // Count() tells whether a record was stored.
        QVERIFY(DropText("Заметка\nпервая строка\r\nвторая"));
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(Count(), 6);
        AnswerBoxes(msg::Result::Ok);
        QVERIFY(DropText("Заметка\nпервая строка\r\nвторая"));
        QCOMPARE(Count(), 7);
        const int id = f.db->QueryInt("SELECT idd FROM directory WHERE title = '" + W("Заметка") +
                                      "' AND description = '" + W("первая строка\r\nвторая") +
                                      "' AND id_parent = " + std::to_string(folderA));
        QVERIFY(id > 0);
        QCOMPARE(f.Focused(), QString("Заметка"));
        // Refused with the reason, nothing stored.
        struct Case {
            const char* name;
            QString text;
            const char* reason;
        };
        // The first text is one character over the limit, and the message must name that limit; in
        // the second the first line holds only spaces, which does not count as a title. Both give
        // a single error box and no question before it.
        const Case refused[] = {
            {"title longer than the column", QString(DirectoryTitleLength + 1, 'a'), "1000"},
            {"no title", "  \n", "нет названия"},
        };
        for (const Case& c : refused) {
            f.boxes.clear();
            DropText(c.text);
            QCOMPARE(f.boxes.size(), 1);
            QVERIFY2(f.boxes[0].startsWith("Error|") && f.boxes[0].contains(c.reason), c.name);
            QCOMPARE(Count(), 7);
        }
        // A title exactly as long as the column fits.
        DropText(QString(DirectoryTitleLength, 'b'));
        QCOMPARE(Count(), 8);
        // Nothing is dropped into the bin.
        f.Key(Qt::Key_Backspace);
        f.FocusRow("Итоги");
        f.Key(Qt::Key_Delete);
        f.FocusRow("Корзина (1)");
        f.Key(Qt::Key_Return);
        QMimeData text;
        text.setText("x");
        QVERIFY(!f.List()->model()->canDropMimeData(&text, Qt::CopyAction, -1, 0, {}));
    }

    void undoAndRedoEachKind() {
        Fill();
        // Used by the import case, which runs last, so no earlier case may replace the clipboard's
        // content. The leading tab puts the second record inside the first, and both are counted
        // in "записей: 2".
        QGuiApplication::clipboard()->setText(
            "#TALVER-DIRECTORY-EXCHANGE#\nРаздел\t0\t0\t1\t\n\tВнутри\t0\t0\t0\t\n");
        f.Open();
        struct Case {
            const char* name;
            std::function<void()> change;
            QString title;
            // Made again with the same Ids (an import makes new ones).
            bool sameIds;
        };
        // The title is what the status line must name after undo and redo. An edit is named by its
        // new title, while the cases after it expect "Первая" again because each round ends with
        // its change undone.
        const Case cases[] = {
            {"create", [this] { DropText("Новая"); }, "Новая", true},
            {"edit", [this] { EditTitle("Изменённая"); }, "Изменённая", true},
            {"move by keys", [this] { f.Key(Qt::Key_Down, Qt::ControlModifier); }, "Первая", true},
            {"cut and paste",
             [this] {
                 f.Key(Qt::Key_X, Qt::ControlModifier);
                 f.Key(Qt::Key_Backspace);
                 f.Key(Qt::Key_V, Qt::ControlModifier);
             },
             "Первая", true},
            {"drag", [this] { Drag("Первая", "..."); }, "Первая", true},
            {"delete", [this] { f.Key(Qt::Key_Delete); }, "Первая", true},
            {"import", [this] { f.Action("actImportClipboard")->trigger(); }, "импорт (записей: 2)",
             false},
        };
        for (const Case& c : cases) {
            // Each round starts from folder A with "Первая" focused, since a change or its undo
            // can leave the window in another folder.
            f.w->ReloadFolder(folderA, entry1);
            const std::string before = Snapshot();
            c.change();
            const std::string after = Snapshot();
            const int afterCount = Count();
            QVERIFY2(after != before, c.name);
            f.boxes.clear();
            f.Key(Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(Snapshot() == before, qPrintable(c.name + (": " + f.boxes.join(";"))));
            QCOMPARE(Status(), "Отменено: " + c.title);
            f.Key(Qt::Key_Y, Qt::ControlModifier);
            // An import that is redone creates its records with new Ids, so its snapshots would
            // differ; there only the number of records is compared.
            QVERIFY2(c.sameIds ? Snapshot() == after : Count() == afterCount, c.name);
            QCOMPARE(Status(), "Повторено: " + c.title);
            // Ctrl+Y has left nothing to redo when Ctrl+Shift+Z is pressed, and a single Ctrl+Z
            // after it must still lead back to the starting state, from which the next case takes
            // its own snapshot.
            f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            f.Key(Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(Snapshot() == before, c.name);
        }
        // A restore from the bin, undone into the bin again.
        f.w->ReloadFolder(folderA, entry2);
        f.Key(Qt::Key_Delete);
        f.w->ReloadFolder(DirectoryBinId, entry2);
        const std::string inBin = Snapshot();
        f.Key(Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(ParentOf(entry2), folderA);
        f.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Snapshot(), inBin);
        // Undoing the restore puts the record back into the bin, yet the window ends up in the
        // folder the record was taken from again, not in the bin.
        QCOMPARE(f.w->Folder().FolderId(), folderA);
    }

    void undoRefusedAfterAChangeBehindTheWindow() {
        Fill();
        f.Open();
        f.Key(Qt::Key_Return);
        f.FocusRow("Первая");
        EditTitle("Изменённая");
        // Another user changes the record meanwhile.
        f.db->ExecSQL("UPDATE directory SET title = '" + W("Чужая правка") +
                      "' WHERE idd = " + std::to_string(entry1));
        // Taken after the other user's change, so the comparison below shows that the refused undo
        // has not overwritten that change with the old title.
        const std::string changed = Snapshot();
        f.boxes.clear();
        f.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes[0].startsWith("Error|Отменить это изменение нельзя"),
                 qPrintable(f.boxes[0]));
        QCOMPARE(Snapshot(), changed);
        // A record created here that has since received a record of someone else's.
        DropText("Свежая");
        const int fresh =
            f.db->QueryInt("SELECT idd FROM directory WHERE title = '" + W("Свежая") + "'");
        // The new entry is turned into a folder directly in the table so that it can hold another
        // record. Undoing its creation would then affect a record this window did not make, so the
        // undo has to be refused and the table left alone.
        f.db->ExecSQL("UPDATE directory SET kind = 1 WHERE idd = " + std::to_string(fresh));
        f.db->AddRecord(fresh, W("Чужая"), false, 100);
        f.boxes.clear();
        const std::string grown = Snapshot();
        f.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(Snapshot(), grown);
    }
};

// The class with Q_OBJECT is defined in this source file, so the code moc generates for it is
// included at the end, after the definition it needs.
KV_QTEST(TestDirectoryOrganise)
#include "test_ufDirectoryOrganise.moc"
