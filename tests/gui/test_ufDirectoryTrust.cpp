// What the directory window owes the user when things are not as expected: a database that opens
// but cannot be read, titles that look like markup, and the windows it opens staying above it.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "RecordDialogControls.h"
#include "ufAboutZUL.h"

#include <QClipboard>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>

class TestDirectoryTrust : public QObject {
    Q_OBJECT
    DirectoryWindowFixture f;

    // A title that is markup when taken for rich text, with a link a click would follow.
    const QString Markup = QStringLiteral("<b>x</b> <a href=\"file:///etc/passwd\">y</a>");

    // Runs `act`; the first modal window that comes up meanwhile (besides the progress window
    // of a section's export or import, which runs its own event loop) is handed to `look` and
    // then closed.
    void WhileModal(const std::function<void()>& act, const std::function<void(QWidget*)>& look) {
        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() == QStringLiteral("SectionProgress")) return;
            poll.stop();
            seen = true;
            look(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        poll.start(0);
        act();
        poll.stop();
        QVERIFY(seen);
    }

    // Opens the window as the program does; false when the first load failed.
    bool OpenAsTheProgram() {
        f.read = std::make_unique<fb::Transaction>(&f.db->DB());
        f.read->Params() = {"read_committed", "rec_version", "nowait"};
        f.w = std::make_unique<TfDirectory>(
            std::make_unique<TDirectoryFolder>(f.db->DB(), f.read.get()));
        return TfDirectory::OpenDirectory();
    }

private slots:
    void init() { f.SetUp(); }
    void cleanup() { f.TearDown(); }

    // A database of another schema (no table of records at all) and one whose table has other
    // columns: the first load fails, the user reads the engine's reason, nothing
    // is written.
    void firstLoadFailureIsReported_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("other schema") << "RENAME"
                                      << "DIRECTORY";
        QTest::newRow("other columns") << "DROP"
                                       << "KIND";
    }
    void firstLoadFailureIsReported() {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        f.db->AddRecord(0, W("Запись"), false, 0);
        if (change == "RENAME") {
            f.db->ExecSQL("CREATE TABLE notes (idd INTEGER)");
            f.db->ExecSQL("DROP TABLE directory");
        } else {
            f.db->ExecSQL("ALTER TABLE directory DROP kind");
        }
        QVERIFY(!OpenAsTheProgram());
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.first().startsWith("Error|Не удалось прочитать папку из базы данных.\r\n"));
        QVERIFY2(f.boxes.first().split("\r\n").last().contains(reason, Qt::CaseInsensitive),
                 qPrintable(f.boxes.first()));
        QCOMPARE(f.List()->RootNodeCount(), 0);
    }

    // A failed import is told with the engine's reason over a list that shows what the database
    // holds, and no wait cursor is left over the box.
    void failedImportShowsTheStoredFolder() {
        f.db->AddRecord(0, W("Была"), false, 0);
        f.db->ExecSQL("CREATE EXCEPTION ex_refused 'insert refused'");
        f.db->ExecSQL("CREATE TRIGGER tr_refuse FOR directory BEFORE INSERT AS BEGIN IF "
                      "(NEW.title = 'b') THEN EXCEPTION ex_refused; END");
        f.Open();
        QStringList rowsAtTheBox;
        bool waitCursorAtTheBox = true;
        msg::SetAnswerHook([&](const msg::Box& box) {
            f.boxes << box.caption + "|" + box.text;
            rowsAtTheBox = f.Rows();
            waitCursorAtTheBox = QApplication::overrideCursor() != nullptr;
            return msg::Result::Ok;
        });
        QGuiApplication::clipboard()->setText("#TALVER-DIRECTORY-EXCHANGE#\r\nРаздел\t0\t0\t1\t\r\n"
                                              "\ta\t100\t0\t0\t\r\n\tb\t200\t0\t0\t\r\n");
        f.w->actImportClipboardExecute();
        QCOMPARE(f.boxes.size(), 2);
        QVERIFY(f.boxes[1].startsWith("Error|Импорт не выполнен"));
        QVERIFY2(f.boxes[1].split("\r\n").last().contains("insert refused"),
                 qPrintable(f.boxes[1]));
        QVERIFY(!waitCursorAtTheBox);
        QVERIFY(rowsAtTheBox.contains("Была"));
        QCOMPARE(rowsAtTheBox.size(),
                 f.db->QueryInt("SELECT COUNT(*) FROM directory WHERE id_parent = 0"));
    }

    // Every box goes out as plain text: the markup shows as typed, and there is no link.
    void titlesAreShownAsText() {
        f.db->AddRecord(0, codec::FromQt(Markup), false, 0);
        f.Open();
        msg::SetAnswerHook(nullptr);
        f.FocusRow(Markup);
        WhileModal([&] { f.w->actExportClipboardExecute(); },
                   [&](QWidget* modal) {
                       auto* box = qobject_cast<QMessageBox*>(modal);
                       QVERIFY(box);
                       QCOMPARE(box->textFormat(), Qt::PlainText);
                       QVERIFY(box->text().contains(Markup));
                   });
        f.Action("actCopyToClipboard")->trigger();
        QCOMPARE(f.w->Bars.lblFilter->textFormat(), Qt::PlainText);
        QCOMPARE(f.w->Bars.lblFilter->text(), "Скопировано: " + Markup);
    }

    // The record dialog and the About window are kept above the directory window, which stays
    // on top of the others, in the centre of the screen, and the keyboard comes back to the
    // directory when they close.
    void openedWindowsStayAbove() {
        f.db->AddRecord(0, W("Запись"), false, 0);
        f.Open();
        QVERIFY(f.w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        const auto above = [&](QWidget* modal) {
            QVERIFY(modal->windowHandle());
            QCOMPARE(modal->windowHandle()->transientParent(), f.w->windowHandle());
            QVERIFY(modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            const QPoint centre = modal->screen()->availableGeometry().center();
            // Within a title bar's height of the centre.
            QVERIFY((modal->frameGeometry().center() - centre).manhattanLength() <= 40);
        };
        WhileModal([&] { f.Key(Qt::Key_F2); }, above);
        QTRY_VERIFY(f.w->isActiveWindow());
        WhileModal([&] { f.Action("actAbout")->trigger(); }, above);
        QTRY_VERIFY(f.w->isActiveWindow());
    }
};

KV_QTEST(TestDirectoryTrust)
#include "test_ufDirectoryTrust.moc"
