// Sections imported and exported beside the window: the window's event loop goes on while one
// runs, its progress window is modal and offers "Отмена", and a stop (by the user, or by SIGTERM)
// leaves the directory exactly as it was, with no undo step, and hands nothing on.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "gui/EndSignals.h"
#include "gui/FileDialog.h"
#include "uSectionWork.h"
#include "udmDB.h"

#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <semaphore>
#include <thread>

namespace {

// A section of a folder and `entries` entries below it, as the clipboard carries it.
QString SectionText(int entries) {
    QString text = "#TALVER-DIRECTORY-EXCHANGE#\r\nРаздел\t0\t0\t1\t\r\n";
    for (int i = 1; i <= entries; ++i)
        text += QStringLiteral("\tзапись %1\t%2\t0\t0\t\"строка\r\nещё\"\r\n").arg(i).arg(i * 100);
    return text;
}

// Everything stored but the Ids the generator gave: what a stopped import must leave as it was.
const char* const ContentSQL = "SELECT id_parent, order_position, title, description, kind, flags "
                               "FROM directory ORDER BY idd";

// Holds the job at its first report of progress until its stop is requested (by what the test
// does meanwhile on the window's thread), at most long enough for a slow machine.
void HoldUntilStopped(const std::stop_token& stop) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

QDialog* ProgressWindow() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Once the progress window shows, `act` runs on it (from the window's event loop).
void OnProgressWindow(QObject* context, std::function<void(QDialog*)> act) {
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (QDialog* dialog = ProgressWindow()) {
            poll->deleteLater();
            poll->stop();
            act(dialog);
        }
    });
    poll->start(10);
}

} // namespace

class TestDirectorySectionWork : public QObject {
    Q_OBJECT
    DirectoryWindowFixture f;
    QTemporaryDir files;

    std::vector<std::string> Content() { return f.db->Rows(ContentSQL); }

private slots:
    void init() {
        f.SetUp();
        f.db->AddRecord(0, W("Алгебра"), true, 0);
        f.db->AddRecord(0, "kept", false, 100, "text");
        f.Open();
        f.FocusRow("kept");
    }
    void cleanup() {
        sectionwork::SetProgressHook({});
        filedialog::SetChooseHook(nullptr);
        f.TearDown();
    }

    // While an import runs, the window's timers fire and it repaints; the progress window is
    // modal and tells how far the import has come. Let go, the import ends as before: stored,
    // reported, one undo step.
    void anImportInProgressKeepsTheWindowAnswering() {
        std::binary_semaphore letGo(0);
        sectionwork::SetProgressHook([&](int records, const std::stop_token&) {
            if (records == 500) letGo.acquire();
        });
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        QString shown;
        bool modal = false;
        int paints = 0;
        struct TPaints : QObject {
            int* count;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++*count;
                return false;
            }
        } painted;
        painted.count = &paints;
        f.List()->viewport()->installEventFilter(&painted);
        OnProgressWindow(this, [&](QDialog* dialog) {
            // Whatever is found here, the job goes on afterwards.
            const struct TLetGo {
                std::binary_semaphore& held;
                ~TLetGo() { held.release(); }
            } release{letGo};
            modal = dialog->isModal();
            // The job is held at its first report: what shows is that report.
            QTRY_VERIFY(!dialog->findChildren<QLabel*>().isEmpty());
            QTRY_COMPARE(dialog->findChildren<QLabel*>().first()->text(),
                         QStringLiteral("Импорт записей... 500"));
            const int ticksHeld = ticks;
            const int paintsHeld = paints;
            f.List()->viewport()->update();
            QTRY_VERIFY(ticks > ticksHeld + 2 && paints > paintsHeld);
            shown = dialog->findChildren<QLabel*>().first()->text();
        });
        QGuiApplication::clipboard()->setText(SectionText(1200));
        f.w->actImportClipboardExecute();
        f.List()->viewport()->removeEventFilter(&painted);
        QCOMPARE(shown, QStringLiteral("Импорт записей... 500"));
        QVERIFY(modal);
        QCOMPARE(f.db->QueryInt("SELECT COUNT(*) FROM directory"), 1203);
        QCOMPARE(f.boxes.size(), 2);
        QCOMPARE(f.boxes[1],
                 QString("Information|Импорт завершен. \r\nИмпортировано записей: 1200"));
        QVERIFY(f.w->Editor().CanUndo());
        QCOMPARE(f.w->FocusedDirectory()->Title, std::string("kept"));
        QVERIFY(!ProgressWindow());
    }

    // "Отмена", Escape and closing the progress window take the import back whole: the
    // directory is as it was, nothing is reported but the stop, and there is nothing to undo.
    void aStoppedImportLeavesTheDirectoryAsItWas_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Отмена") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("closing the window") << "close";
    }
    void aStoppedImportLeavesTheDirectoryAsItWas() {
        QFETCH(QString, how);
        const std::vector<std::string> before = Content();
        sectionwork::SetProgressHook([](int records, const std::stop_token& stop) {
            if (records == 500) HoldUntilStopped(stop);
        });
        OnProgressWindow(this, [how](QDialog* dialog) {
            if (how == "button") {
                QPushButton* cancel = nullptr;
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Отмена")) cancel = button;
                QVERIFY(cancel);
                QTest::mouseClick(cancel, Qt::LeftButton);
            } else if (how == "escape") {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                dialog->close();
            }
        });
        QGuiApplication::clipboard()->setText(SectionText(1200));
        f.w->actImportClipboardExecute();
        QCOMPARE(Content(), before);
        // The confirmation, and no other box.
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(!f.w->Editor().CanUndo());
        QCOMPARE(f.w->Bars.lblFilter->text(),
                 QStringLiteral("Импорт отменен, справочник не изменен."));
        QVERIFY(!ProgressWindow());
        // The window goes on as before: the next import is stored whole.
        sectionwork::SetProgressHook({});
        QGuiApplication::clipboard()->setText(SectionText(3));
        f.w->actImportClipboardExecute();
        QCOMPARE(f.db->QueryInt("SELECT COUNT(*) FROM directory"), int(before.size()) + 4);
    }

    // The undo and the redo of an import run beside the window as the import does: its progress
    // window, and "Отмена" takes the step back whole: the directory is as it was and the step
    // can still be taken.
    void aStoppedUndoOrRedoOfAnImportChangesNothing_data() {
        QTest::addColumn<bool>("redo");
        QTest::newRow("undo") << false;
        QTest::newRow("redo") << true;
    }
    void aStoppedUndoOrRedoOfAnImportChangesNothing() {
        QFETCH(bool, redo);
        QGuiApplication::clipboard()->setText(SectionText(1200));
        f.w->actImportClipboardExecute();
        QVERIFY(f.w->Editor().CanUndo());
        if (redo) {
            f.w->actUndoExecute();
            QTRY_VERIFY(f.w->Editor().CanRedo());
        }
        const std::vector<std::string> before = Content();
        sectionwork::SetProgressHook([](int records, const std::stop_token& stop) {
            if (records == 500) HoldUntilStopped(stop);
        });
        bool shown = false;
        OnProgressWindow(this, [&shown](QDialog* dialog) {
            shown = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        const QString stopped = redo ? QStringLiteral("Повтор прерван, справочник не изменен.")
                                     : QStringLiteral("Отмена прервана, справочник не изменен.");
        if (redo)
            f.w->actRedoExecute();
        else
            f.w->actUndoExecute();
        // An undo that deletes for good waits for the backup first.
        QTRY_COMPARE(f.w->Bars.lblFilter->text(), stopped);
        QVERIFY(shown);
        QCOMPARE(Content(), before);
        QVERIFY(redo ? f.w->Editor().CanRedo() : f.w->Editor().CanUndo());
        QVERIFY(!ProgressWindow());
        // Let go, the same step is taken whole.
        sectionwork::SetProgressHook({});
        if (redo)
            f.w->actRedoExecute();
        else
            f.w->actUndoExecute();
        QTRY_COMPARE(f.db->QueryInt("SELECT COUNT(*) FROM directory"), redo ? 1203 : 2);
    }

    // A stopped export puts nothing on the clipboard, writes no file and reports nothing.
    void aStoppedExportHandsNothingOn_data() {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("clipboard") << false;
        QTest::newRow("file") << true;
    }
    void aStoppedExportHandsNothingOn() {
        QFETCH(bool, toFile);
        QGuiApplication::clipboard()->setText(SectionText(1200));
        f.w->actImportClipboardExecute();
        f.boxes.clear();
        f.FocusRow("Раздел (1200)");
        QGuiApplication::clipboard()->setText("before");
        const QString path = files.filePath("section.txt");
        filedialog::SetChooseHook([path](bool, const QString&) { return path; });
        sectionwork::SetProgressHook([](int records, const std::stop_token& stop) {
            if (records == 500) HoldUntilStopped(stop);
        });
        QString shown;
        OnProgressWindow(this, [&shown](QDialog* dialog) {
            QTRY_COMPARE(dialog->findChild<QLabel*>()->text(),
                         QStringLiteral("Экспорт раздела... 500"));
            shown = dialog->findChild<QLabel*>()->text();
            dialog->reject();
        });
        if (toFile)
            f.w->actExportFileExecute();
        else
            f.w->actExportClipboardExecute();
        QCOMPARE(shown, QStringLiteral("Экспорт раздела... 500"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(f.boxes, QStringList());
        QCOMPARE(f.w->Bars.lblFilter->text(), QStringLiteral("Экспорт отменен."));
    }

    // While a backup runs (a change may wait for it), no import starts: not from the menu, not
    // from a dropped file; once it is made, they run again.
    void noImportStartsWhileABackupRuns() {
        globals::DBPath = f.db->Path();
        globals::Database.clear();
        TdmDB module;
        QVERIFY(module.Connect());
        QVERIFY(files.isValid());
        const QString path = files.filePath("dropped.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#TALVER-DIRECTORY-EXCHANGE#\r\nDropped\t0\t0\t0\t\r\n");
        file.close();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // The backup of the day is due in a directory that has none.
        f.w->KeepBackups();
        f.w->ActionListUpdate();
        QVERIFY(!f.Action("actImportClipboard")->isEnabled());
        QVERIFY(!f.Action("actImportFile")->isEnabled());
        f.List()->OnDragDrop(data, nullptr, f.Row(0), TVTDropPosition::On);
        QCOMPARE(f.boxes, QStringList());
        QTRY_VERIFY_WITH_TIMEOUT((f.w->ActionListUpdate(), f.Action("actImportFile")->isEnabled()),
                                 30000);
        QVERIFY(f.Action("actImportClipboard")->isEnabled());
        f.List()->OnDragDrop(data, nullptr, f.Row(0), TVTDropPosition::On);
        QCOMPARE(f.boxes.size(), 2);
        QVERIFY(f.Rows().contains(QStringLiteral("Dropped")));
    }

    // SIGTERM during an import stops it, ends the event loops with every window closed, and the
    // directory is as before the import. Last: the loops stay ended until the next exec.
    void sigtermDuringAnImportEndsWithTheDirectoryAsBefore() {
        EndOnSignals();
        const std::vector<std::string> before = Content();
        sectionwork::SetProgressHook([](int records, const std::stop_token& stop) {
            if (records != 500) return;
            raise(SIGTERM);
            HoldUntilStopped(stop);
        });
        QGuiApplication::clipboard()->setText(SectionText(1200));
        f.w->actImportClipboardExecute();
        QCOMPARE(Content(), before);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(!f.w->Editor().CanUndo());
        QVERIFY(!f.w->isVisible());
        // The request to end holds until a loop starts afresh, as the program's does.
        QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
        QCOMPARE(QCoreApplication::exec(), 7);
    }
};

KV_QTEST(TestDirectorySectionWork)
#include "test_ufDirectorySectionWork.moc"
