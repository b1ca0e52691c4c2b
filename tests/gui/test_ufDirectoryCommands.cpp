// The record commands of the directory window on a real database: create and edit through the
// record dialog, move up and down, copy the title, the enabling rules, and the failures the user
// must hear of.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "RecordDialogControls.h"
#include "uDBDirectory.h"
#include "uDBDirectoryBin.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QTimer>
#include <functional>

// Runs the record commands through their keys and checks each result twice: in the rows the window
// shows and in the directory table, read by plain SQL. The record dialog is modal and blocks the
// key press that opens it, so a test must arm its answer with AnswerDialog before pressing the
// key, then check dialogSeen. Failures are provoked in the database itself, by a dropped
// generator, a constraint or a trigger, so that the engine's own reason travels the whole way to
// the message box. Each test begins with an empty table and adds its own records before opening
// the window.
class TestDirectoryCommands : public QObject {
    Q_OBJECT

    DirectoryWindowFixture f;
    // Cleared whenever an answer is armed, so false after the key press means that no record
    // dialog came up. The caption is not cleared with it and has a meaning only when this is true.
    bool dialogSeen = false;
    QString dialogCaption;

    // Answers the next record dialog: `fill` edits it, then OK or Cancel is pressed.
    void AnswerDialog(std::function<void(TRecordDialog&)> fill, bool ok) {
        dialogSeen = false;
        // The timer fires inside the dialog's own event loop, while the key press that opened it
        // is still waiting. The lambda holds copies of fill and ok, because AnswerDialog has
        // returned by then.
        QTimer::singleShot(0, [this, fill, ok] {
            auto* dialog = qobject_cast<TfDirectoryParams*>(QApplication::activeModalWidget());
            // No modal window, or one of another type, gives null here; dialogSeen then stays
            // false for the test to judge.
            if (!dialog) return;
            dialogSeen = true;
            dialogCaption = dialog->windowTitle();
            TRecordDialog controls(*dialog);
            fill(controls);
            QTest::mouseClick(ok ? controls.btnOk : controls.btnCancel, Qt::LeftButton);
            // A dialog that refused OK would stay open and the test would hang in it, so it is
            // closed by force.
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
        });
    }
    static std::function<void(TRecordDialog&)> Title(const QString& title) {
        return [title](TRecordDialog& d) { d.eTitle->setText(title); };
    }

    // Neighbouring records are usually stored 100 apart here, and the window sorts by this number
    // within folders and within entries.
    int Position(int id) {
        return f.db->QueryInt("SELECT order_position FROM directory WHERE idd = " +
                              std::to_string(id));
    }
    // Tests read 0 as "no such record". The title goes straight between the quotes of the
    // statement, so it must not hold an apostrophe.
    int IdOf(const char* title) {
        return f.db->QueryInt("SELECT idd FROM directory WHERE title = '" + W(title) + "'");
    }
    // Counts the whole table at all levels, including records that lie in the bin.
    int Count() { return f.db->QueryInt("SELECT COUNT(*) FROM directory"); }
    QString Clipboard() { return QGuiApplication::clipboard()->text(); }

private slots:
    void init() {
        f.SetUp();
        // The clipboard outlives a test; text left by an earlier one could make a copy check pass.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { f.TearDown(); }

    // With the parent entry focused, a new entry goes before the first one. It takes that entry's
    // position 100, and the following ones move on from 100, 200, 300 to 200, 300, 400.
    void newRecordAfterTheParentEntry() {
        const int folder = f.db->AddRecord(0, W("Папка"), true, 0);
        const int e1 = f.db->AddRecord(folder, W("Первая"), false, 100);
        const int e2 = f.db->AddRecord(folder, W("Вторая"), false, 200);
        const int e3 = f.db->AddRecord(folder, W("Третья"), false, 300);
        f.Open();
        f.Key(Qt::Key_Return);
        QCOMPARE(f.Focused(), QString("..."));
        // Armed before the key, since f.Key returns only after the dialog has been closed.
        AnswerDialog(Title("Новая запись"), true);
        f.Key(Qt::Key_Insert);
        QVERIFY(dialogSeen);
        QCOMPARE(dialogCaption, QString("Реквизиты: "));
        QCOMPARE(f.Rows(), (QStringList{"...", "Новая запись", "Первая", "Вторая", "Третья"}));
        QCOMPARE(f.Focused(), QString("Новая запись"));
        const int created = IdOf("Новая запись");
        // The new id is greater than those handed out before, so the record is a new row and not
        // an old one overwritten.
        QVERIFY(created > e3);
        QCOMPARE(Position(created), 100);
        QCOMPARE(Position(e1), 200);
        QCOMPARE(Position(e2), 300);
        QCOMPARE(Position(e3), 400);
        QCOMPARE(f.db->QueryInt("SELECT id_parent FROM directory WHERE idd = " +
                                std::to_string(created)),
                 folder);
        // Kind 0 is an entry, 1 a folder.
        QCOMPARE(
            f.db->QueryInt("SELECT kind FROM directory WHERE idd = " + std::to_string(created)), 0);
        QCOMPARE(f.w->Bars.lblCount->text(), QString("Кол-во: 4"));
    }

    // A stored folder titled "..." is a folder like any other to go into and to put a new
    // record after; only the way back up, which carries the shown folder's Id, leads up.
    void storedDotsFolderIsEnteredAndFollowed() {
        f.db->AddRecord(0, W("А"), true, 0);
        const int dots = f.db->AddRecord(0, "...", true, 100);
        f.db->AddRecord(dots, W("внутри"), false, 0);
        f.db->AddRecord(0, W("Б"), true, 200);
        f.Open();
        f.FocusRow("...");
        // Shown like the way back up: no count, for a screen reader either.
        QCOMPARE(f.List()->OnGetAccessibleText(f.List()->FocusedNode(), 0), QString("Папка, ..."));
        f.Key(Qt::Key_Return);
        QCOMPARE(f.w->Folder().FolderId(), dots);
        QCOMPARE(f.Rows(), (QStringList{"...", "внутри"}));
        // This "..." is the real parent entry, so the same key that led in now leads out.
        f.Key(Qt::Key_Return);
        QCOMPARE(f.w->Folder().FolderId(), 0);
        // The top level has a single row with this title, the stored folder, so the focus is back
        // on the folder just left.
        QCOMPARE(f.Focused(), QString("..."));
        // А is row 0, the stored "..." row 1.
        const QRect row = f.List()->visualRect(f.List()->model()->index(1, 0));
        QTest::mouseDClick(f.List()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(f.w->Folder().FolderId(), dots);
        f.Key(Qt::Key_Backspace);
        QCOMPARE(f.w->Folder().FolderId(), 0);
        f.FocusRow("...");
        AnswerDialog(Title("Новая папка"), true);
        f.Key(Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(dialogSeen);
        QCOMPARE(f.Rows(), (QStringList{"А (0)", "...", "Новая папка (0)", "Б (0)"}));
        // The focused folder stands at 100, so the new one gets 200, the place Б had, and Б is
        // shown after it.
        QCOMPARE(Position(IdOf("Новая папка")), 200);
    }

    // Unticking "Папка" of a folder that holds records would hide them: the dialog says why and
    // stays open; an empty folder becomes an entry.
    void folderHoldingRecordsStaysAFolder_data() {
        QTest::addColumn<QString>("held");
        QTest::newRow("a record") << "record";
        QTest::newRow("a record in the bin") << "bin";
        // No child is made for this row, so the folder may change its kind.
        QTest::newRow("nothing") << "";
    }
    void folderHoldingRecordsStaysAFolder() {
        QFETCH(QString, held);
        const int folder = f.db->AddRecord(0, W("Папка"), true, 0);
        const int child = held.isEmpty() ? 0 : f.db->AddRecord(folder, W("Внутри"), false, 0);
        f.Open();
        if (held == "bin") {
            QVERIFY(TDBDirectoryDeleteCmd::Run(child));
            // The record was put into the bin behind the window's back; the window has to read the
            // folder again before its caption can say (0).
            f.w->ReloadFolder(0, folder);
        }
        // A record in the bin is not counted in the caption, yet it still belongs to the folder.
        // The caption shows (0) both for that case and for the empty folder, and the dialog must
        // tell them apart.
        f.FocusRow(held == "record" ? "Папка (1)" : "Папка (0)");
        bool seen = false;
        bool stillOpen = false;
        // AnswerDialog would close a dialog that refuses OK without telling the test. This answer
        // notes whether it stayed open and then cancels it. Capturing locals by reference works
        // because the key press below lasts as long as the dialog.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfDirectoryParams*>(QApplication::activeModalWidget());
            if (!dialog) return;
            seen = true;
            TRecordDialog d(*dialog);
            d.cbIsFolder->setChecked(false);
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
            // Noted before Cancel is pressed, which closes the dialog in either case.
            stillOpen = d.isVisible();
            if (stillOpen) QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        });
        f.Key(Qt::Key_F2);
        QVERIFY(seen);
        const int kind =
            f.db->QueryInt("SELECT kind FROM directory WHERE idd = " + std::to_string(folder));
        if (held.isEmpty()) {
            QVERIFY(!stillOpen);
            QCOMPARE(kind, 0);
            QCOMPARE(f.boxes.size(), 0);
            return;
        }
        QVERIFY(stillOpen);
        // The refusal must also hold in the table: the folder is still of kind 1.
        QCOMPARE(kind, 1);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes.first().startsWith("Error|") &&
                     f.boxes.first().contains("папку с записями нельзя сделать записью"),
                 qPrintable(f.boxes.first()));
    }

    // The place is counted from the focused record, but the display groups by kind. After Запись Х
    // at 200 the folder gets 300 and Запись У moves from 300 to 400; among the folders at 0 and
    // 100 it comes last. Records before the place keep their positions.
    void newFolderAmongEntriesShowsAmongFolders() {
        const int a = f.db->AddRecord(0, W("Папка А"), true, 0);
        f.db->AddRecord(0, W("Папка Б"), true, 100);
        const int x = f.db->AddRecord(0, W("Запись Х"), false, 200);
        const int y = f.db->AddRecord(0, W("Запись У"), false, 300);
        f.Open();
        f.FocusRow("Запись Х");
        AnswerDialog(Title("Новая папка"), true);
        f.Key(Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(dialogSeen);
        QCOMPARE(f.Rows(), (QStringList{"Папка А (0)", "Папка Б (0)", "Новая папка (0)", "Запись Х",
                                        "Запись У"}));
        QCOMPARE(f.Focused(), QString("Новая папка (0)"));
        QCOMPARE(Position(IdOf("Новая папка")), 300);
        QCOMPARE(Position(a), 0);
        QCOMPARE(Position(x), 200);
        QCOMPARE(Position(y), 400);
    }

    // With nothing focused and nothing to follow, the new record starts the numbering at 0.
    void firstRecordOfAnEmptyTopLevel() {
        f.Open();
        QCOMPARE(f.Rows(), QStringList());
        AnswerDialog(Title("Самая первая"), true);
        f.Key(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(dialogSeen);
        QCOMPARE(f.Rows(), QStringList{"Самая первая"});
        QCOMPARE(Position(IdOf("Самая первая")), 0);
        QCOMPARE(f.w->Bars.lblCount->text(), QString("Кол-во: 1"));
    }

    // Checked in the table as well as in the rows, since a record stored ahead of the dialog would
    // have to be taken back on Cancel.
    void cancelledNewRecordIsNotStored() {
        f.db->AddRecord(0, W("Была"), false, 0);
        f.Open();
        AnswerDialog(Title("Не нужна"), false);
        f.Key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(dialogSeen);
        QCOMPARE(Count(), 1);
        QCOMPARE(f.Rows(), QStringList{"Была"});
    }

    void editAndCancel() {
        f.db->AddRecord(0, W("Первая"), false, 0);
        const int second = f.db->AddRecord(0, W("Вторая"), false, 100, W("Строка 1\r\nСтрока 2"));
        f.Open();
        f.FocusRow("Вторая");
        AnswerDialog(
            [](TRecordDialog& d) {
                // The stored text breaks lines with CR LF, the editor with LF alone. A failing
                // comparison returns from this lambda only; the test is marked as failed, and the
                // dialog is still closed.
                QCOMPARE(d.eDesc->toPlainText(), QString("Строка 1\nСтрока 2"));
                d.eTitle->setText("Вторая, исправленная");
                d.eDesc->appendPlainText("Строка 3");
            },
            true);
        f.Key(Qt::Key_F2);
        QVERIFY(dialogSeen);
        QCOMPARE(dialogCaption, QString("Реквизиты: Вторая"));
        QCOMPARE(f.Rows(), (QStringList{"Первая", "Вторая, исправленная"}));
        QCOMPARE(f.Focused(), QString("Вторая, исправленная"));
        QCOMPARE(Count(), 2);
        QCOMPARE(IdOf("Вторая, исправленная"), second);
        TDirectory stored;
        // The id is the input of the read; the command fills in the rest of the record.
        stored.Id = second;
        QVERIFY(TDBDirectoryReadCmd::Run(stored));
        // The line breaks are turned back to CR LF on saving, also the one before the line added
        // in the editor.
        QCOMPARE(stored.Description, W("Строка 1\r\nСтрока 2\r\nСтрока 3"));
        // Cancel changes nothing and reloads nothing: the very same record stays focused.
        const TDirectory* before = f.w->FocusedDirectory();
        // The keyboard is back with the window once the dialog has gone.
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        AnswerDialog(Title("Брошено"), false);
        f.Key(Qt::Key_F4);
        QVERIFY(dialogSeen);
        QCOMPARE(f.w->FocusedDirectory(), before);
        QCOMPARE(IdOf("Брошено"), 0);
        QCOMPARE(before->Title, W("Вторая, исправленная"));
    }

    void editOffersNothingOnTheParentEntry() {
        const int folder = f.db->AddRecord(0, W("Папка"), true, 0);
        f.db->AddRecord(folder, W("Внутри"), false, 0);
        f.Open();
        f.Key(Qt::Key_Return);
        AnswerDialog(Title("..."), true);
        f.Key(Qt::Key_F2);
        // The answer armed above has met no dialog. Waiting lets its timer run out inside this
        // test.
        QTest::qWait(20);
        QVERIFY(!dialogSeen);
        QCOMPARE(IdOf("Папка"), folder);
    }

    // Each row names a record at the edge of its group. Ф2 is the last folder although entries
    // follow it: a move does not cross from folders to entries or back.
    void movesThatDoNothing_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("key");
        QTest::newRow("first folder up") << "Ф1 (0)" << int(Qt::Key_Up);
        QTest::newRow("last folder down") << "Ф2 (0)" << int(Qt::Key_Down);
        QTest::newRow("first entry up") << "З1" << int(Qt::Key_Up);
        QTest::newRow("last entry down") << "З3" << int(Qt::Key_Down);
        QTest::newRow("parent entry down") << "..." << int(Qt::Key_Down);
    }
    void movesThatDoNothing() {
        QFETCH(QString, row);
        QFETCH(int, key);
        const int folder = f.db->AddRecord(0, W("Корень"), true, 0);
        f.db->AddRecord(folder, W("Ф1"), true, 0);
        f.db->AddRecord(folder, W("Ф2"), true, 100);
        f.db->AddRecord(folder, W("З1"), false, 0);
        f.db->AddRecord(folder, W("З2"), false, 100);
        f.db->AddRecord(folder, W("З3"), false, 200);
        f.Open();
        f.Key(Qt::Key_Return);
        const QStringList before = f.Rows();
        f.FocusRow(row);
        f.Key(key, Qt::ControlModifier);
        QCOMPARE(f.Rows(), before);
        QCOMPARE(f.Focused(), row);
        // The positions add up to 0 + 100 for the folders and 0 + 100 + 200 for the entries.
        // Unchanged rows rule out a swap, which would keep the sum; the sum shows a renumbering
        // that would keep the rows.
        QCOMPARE(f.db->QueryInt("SELECT SUM(order_position) FROM directory WHERE id_parent = " +
                                std::to_string(folder)),
                 400);
    }

    // A move exchanges the positions of two neighbours: А goes from 0 to 100 and Б from 100 to 0,
    // while the focus and the selection travel with А.
    void movesAmongTheirKind() {
        const int a = f.db->AddRecord(0, W("А"), false, 0);
        const int b = f.db->AddRecord(0, W("Б"), false, 100);
        const int c = f.db->AddRecord(0, W("В"), false, 200);
        f.Open();
        QAbstractItemModelTester tester(f.List()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.FocusRow("А");
        f.Key(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(f.Rows(), (QStringList{"Б", "А", "В"}));
        QCOMPARE(f.Focused(), QString("А"));
        QVERIFY(f.List()->Selected(f.List()->FocusedNode()));
        QCOMPARE(Position(a), 100);
        QCOMPARE(Position(b), 0);
        // A neighbour hidden by the filter still counts.
        f.Type("в");
        QCOMPARE(f.Rows(true), QStringList{"В"});
        // The order is Б, А, В with А hidden. One step takes В past the hidden А, so it ends at
        // 100 and А at 200, and not at the top as a step over visible rows would have it.
        f.Key(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(f.Rows(), (QStringList{"Б", "В", "А"}));
        QCOMPARE(Position(c), 100);
        QCOMPARE(Position(a), 200);
        // The list in memory has to follow the new order too, not just the table and the captions.
        QCOMPARE(f.w->Folder().Items().Items(1)->Title, W("В"));
    }

    // The copied text is the title alone; the description of the first record is there to show
    // that it is left out.
    void copyPlacesTheTitleAndShowsItForTwoSeconds() {
        f.db->AddRecord(0, W("Формулировка «для» документа"), false, 0,
                        W("Описание не копируется"));
        f.db->AddRecord(0, W("Вторая"), false, 100);
        f.Open();
        f.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QString("Формулировка «для» документа"));
        QCOMPARE(f.w->Bars.lblFilter->text(), QString("Скопировано: Формулировка «для» документа"));
        QVERIFY(f.w->tmrCopy->isActive());
        // A second copy shows its title but does not prolong the message.
        QTest::qWait(500);
        f.FocusRow("Вторая");
        f.Key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QString("Вторая"));
        QCOMPARE(f.w->Bars.lblFilter->text(), QString("Скопировано: Вторая"));
        // Half a second has passed since the first copy, so about 1500 ms should remain. A timer
        // restarted by the second copy would still show nearly 2000.
        QVERIFY(f.w->tmrCopy->remainingTime() < 1900);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->Bars.lblFilter->text(), QString(), 2500);
        QVERIFY(!f.w->tmrCopy->isActive());
    }

    // One label serves both texts. Typing replaces the message at once; a copy covers the filter
    // text, which has to return when the message expires.
    void copyMessageGivesWayToTheFilter() {
        f.db->AddRecord(0, W("Алгебра"), false, 0);
        f.db->AddRecord(0, W("Геометрия"), false, 100);
        f.Open();
        f.Key(Qt::Key_C, Qt::ControlModifier);
        f.Type("гео");
        QCOMPARE(f.w->Bars.lblFilter->text(), QString("Фильтр: гео"));
        f.FocusRow("Геометрия");
        f.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(f.w->Bars.lblFilter->text(), QString("Скопировано: Геометрия"));
        // Setting the interval of a running QTimer starts it again with the new value, so the test
        // need not wait the full time.
        f.w->tmrCopy->setInterval(10);
        QTRY_COMPARE(f.w->Bars.lblFilter->text(), QString("Фильтр: гео"));
    }

    // Ctrl+C on the parent entry copies its caption like any title. A double click, which enters a
    // folder, copies the title when the row is an entry, and the window stays where it is.
    void copyTheParentEntryAndByDoubleClick() {
        const int folder = f.db->AddRecord(0, W("Папка"), true, 0);
        f.db->AddRecord(folder, W("Внутри"), false, 0);
        f.Open();
        f.Key(Qt::Key_Return);
        f.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QString("..."));
        QCOMPARE(f.w->Bars.lblFilter->text(), QString("Скопировано: ..."));
        const QRect entry = f.List()->visualRect(f.List()->model()->index(1, 0));
        QTest::mouseDClick(f.List()->viewport(), Qt::LeftButton, {}, entry.center());
        QCOMPARE(Clipboard(), QString("Внутри"));
        QCOMPARE(f.w->Folder().FolderId(), folder);
    }

    void enablingRules() {
        const int folder = f.db->AddRecord(0, W("Папка"), true, 0);
        f.db->AddRecord(folder, W("Внутри"), false, 0);
        f.Open();
        // The arrangements build on one another in this order: inside the folder, onto its entry,
        // a filter on top, and at last an empty list.
        struct Case {
            const char* name;
            std::function<void()> arrange;
            bool escape, enter, edit, del;
        };
        const Case cases[] = {
            {"top level, folder", [] {}, false, true, true, true},
            {"inside, parent entry", [this] { f.Key(Qt::Key_Return); }, true, true, false, false},
            {"inside, entry", [this] { f.FocusRow("Внутри"); }, true, false, true, true},
            {"inside, filter", [this] { f.Type("в"); }, false, false, true, true},
            {"nothing focused", [this] { f.w->ClearList(); }, false, false, false, false},
        };
        // These stay enabled in each state, even with nothing focused, so their commands have to
        // cope with having no record to work on.
        QAction* alwaysEnabled[] = {f.Action("actNew"),
                                    f.Action("actNewFolder"),
                                    f.Action("actMoveUp"),
                                    f.Action("actMoveDown"),
                                    f.Action("actCopyToClipboard"),
                                    f.Action("actExportClipboard"),
                                    f.Action("actImportClipboard")};
        for (const Case& c : cases) {
            c.arrange();
            f.w->ActionListUpdate();
            QVERIFY2(f.Action("actEscapeToParent")->isEnabled() == c.escape, c.name);
            QVERIFY2(f.Action("actEnterToChilds")->isEnabled() == c.enter, c.name);
            QVERIFY2(f.Action("actEdit")->isEnabled() == c.edit, c.name);
            QVERIFY2(f.Action("actDelete")->isEnabled() == c.del, c.name);
            for (QAction* action : alwaysEnabled)
                QVERIFY2(action->isEnabled(), c.name);
        }
        // Delete asks first, then the folder goes into the bin with what it holds: the rows stay
        // in the table.
        f.w->InitView();
        f.Key(Qt::Key_Delete);
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(Count(), 2);
        // The bin's count covers the folder and the record inside it.
        QCOMPARE(f.Rows(), QStringList{"Корзина (2)"});
    }

    void failedGeneratorDrawStoresNothing() {
        f.db->AddRecord(0, W("Была"), false, 0);
        // New ids come from this generator; with it gone the command has to fail before the dialog
        // opens, so that the user does not fill in a record that cannot be stored.
        f.db->ExecSQL("DROP GENERATOR gen_directory_id");
        f.Open();
        AnswerDialog(Title("Не будет"), true);
        f.Key(Qt::Key_Insert);
        // Gives the armed answer time to run out, so that dialogSeen is final when checked.
        QTest::qWait(20);
        QVERIFY(!dialogSeen);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.first().contains("Не удалось получить номер для новой записи"));
        QCOMPARE(Count(), 1);
        // A failed draw must not be taken for an id such as 0, which the window uses for the top
        // level.
        QCOMPARE(f.db->QueryInt("SELECT COUNT(*) FROM directory WHERE idd <= 0"), 0);
        QCOMPARE(f.Rows(), QStringList{"Была"});
    }

    // The box's last line is the engine's reason, below the window's own sentence.
    static QString Reason(const QString& box) { return box.split("\r\n").last(); }

    // Both ways of saving meet the same constraint but report it in different sentences.
    void failedSaveIsReported_data() {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("edit") << false << "Изменения не сохранены";
        QTest::newRow("new") << true << "Запись не создана";
    }
    void failedSaveIsReported() {
        QFETCH(bool, create);
        QFETCH(QString, sentence);
        const int a = f.db->AddRecord(0, W("А"), false, 0);
        const int b = f.db->AddRecord(0, W("Б"), false, 100);
        // Added after the two records, which satisfy it, so that just the title typed in the
        // dialog breaks it. The engine keeps unquoted names in upper case, hence CK_TEST in the
        // reason.
        f.db->ExecSQL("ALTER TABLE directory ADD CONSTRAINT ck_test CHECK (title <> 'forbidden')");
        f.Open();
        AnswerDialog(Title("forbidden"), true);
        // А is focused after opening: F2 edits it, Insert puts a new record after it.
        f.Key(create ? Qt::Key_Insert : Qt::Key_F2);
        QVERIFY(dialogSeen);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.first().startsWith("Error|"));
        QVERIFY(f.boxes.first().contains(sentence));
        QVERIFY2(Reason(f.boxes.first()).contains("CK_TEST"), qPrintable(f.boxes.first()));
        // The reload shows what the database holds; nothing was renumbered.
        QCOMPARE(f.Rows(), (QStringList{"А", "Б"}));
        QCOMPARE(Count(), 2);
        QCOMPARE(Position(a), 0);
        QCOMPARE(Position(b), 100);
    }

    // Moving Г above В would give Г the 200 and В the 300. The trigger refuses the 300, and the
    // half it would allow must not remain either.
    void failedMoveShowsTheStoredOrder() {
        f.db->AddRecord(0, W("А"), false, 0);
        f.db->AddRecord(0, W("Б"), false, 100);
        const int c = f.db->AddRecord(0, W("В"), false, 200);
        const int d = f.db->AddRecord(0, W("Г"), false, 300);
        // The trigger comes after the records are in. It watches updates alone, so Г could be
        // stored at 300 and is refused only when a move writes such a position.
        RefuseUpdates("NEW.order_position > 200");
        f.Open();
        f.FocusRow("Г");
        f.Key(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.first().contains("Не удалось сохранить новый порядок записей"));
        QVERIFY2(Reason(f.boxes.first()).contains("order refused"), qPrintable(f.boxes.first()));
        // Nothing of the move was stored, and the window says so by showing the stored order.
        QCOMPARE(Position(c), 200);
        QCOMPARE(Position(d), 300);
        QCOMPARE(f.Rows(), (QStringList{"А", "Б", "В", "Г"}));
        // The reload after the failure must find the same record again and not fall back to the
        // first row.
        QCOMPARE(f.Focused(), QString("Г"));
    }

    // A record and its place are written together: a place the storage refuses leaves nothing
    // stored, and the box says the record was not made, with the reason.
    void newRecordWhosePlaceFailsIsNotStored() {
        f.db->AddRecord(0, W("А"), false, 0);
        f.db->AddRecord(0, W("Б"), false, 100);
        const int c = f.db->AddRecord(0, W("В"), false, 200);
        RefuseUpdates("NEW.order_position > 200");
        f.Open();
        // The new record would take 100 behind А at 0, pushing Б to 200 and В to 300. That last
        // update is the one refused, well after the first steps of the work.
        f.FocusRow("А");
        AnswerDialog(Title("Новая"), true);
        f.Key(Qt::Key_Insert);
        QVERIFY(dialogSeen);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes.first().contains("Запись не создана"), qPrintable(f.boxes.first()));
        // The sentence must not claim a half success, since the record is undone together with its
        // place.
        QVERIFY(!f.boxes.first().contains("Запись сохранена"));
        QVERIFY2(Reason(f.boxes.first()).contains("order refused"), qPrintable(f.boxes.first()));
        QCOMPARE(Count(), 3);
        QCOMPARE(IdOf("Новая"), 0);
        QCOMPARE(Position(c), 200);
        QCOMPARE(f.Rows(), (QStringList{"А", "Б", "В"}));
    }

    // A trigger that refuses updates whose new values meet the condition.
    void RefuseUpdates(const std::string& condition) {
        // The exception has to exist before the trigger that names it. The condition is put into
        // the trigger's text as it is, so it must be an SQL expression over the NEW values of the
        // row.
        f.db->ExecSQL("CREATE EXCEPTION ex_order 'order refused'");
        f.db->ExecSQL("CREATE TRIGGER tr_order FOR directory BEFORE UPDATE AS BEGIN IF (" +
                      condition + ") THEN EXCEPTION ex_order; END");
    }
};

KV_QTEST(TestDirectoryCommands)
#include "test_ufDirectoryCommands.moc"
