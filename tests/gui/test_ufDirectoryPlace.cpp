// The directory window's place: the screen's corner at the first start, then the place, size and
// folder the user left it in (kept only once she changed one of them); a kept place on no screen
// and a kept folder that is gone give way to the corner and the top level; "Поверх других окон".
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"

#include <QMenu>
#include <QScreen>
#include <QTimer>

class TestDirectoryPlace : public QObject {
    Q_OBJECT

    DirectoryWindowFixture f;
    int math = 0;
    int algebra = 0;

    void Fill() {
        math = f.db->AddRecord(0, W("Математика"), true, 0);
        algebra = f.db->AddRecord(math, W("Алгебра"), true, 0);
        f.db->AddRecord(algebra, W("Уравнения"), false, 0);
        f.db->AddRecord(0, W("Итоги"), false, 0);
    }
    // Opened and placed as at start (the corner, or the kept place).
    void OpenPlaced() {
        f.Open();
        QTRY_VERIFY(!f.w->tmrStart->isActive());
    }
    QPoint Corner() const {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect frame = f.w->frameGeometry();
        return {screen->geometry().width() - frame.width(),
                screen->availableGeometry().height() - frame.height()};
    }
    // The window closed as the program ends it.
    void Close() { f.w.reset(); }

private slots:
    void init() {
        f.SetUp();
        Fill();
    }
    void cleanup() { f.TearDown(); }

    // Nothing the user did to the window: nothing is kept, and the next start is the first's.
    void untouchedKeepsNothing() {
        OpenPlaced();
        QCOMPARE(f.w->frameGeometry().topLeft(), Corner());
        f.FocusRow("Математика (1)");
        f.Key(Qt::Key_Return);
        f.Key(Qt::Key_Backspace);
        Close();
        QVERIFY(!globals::WindowPlaced);
        QVERIFY(!globals::LastFolderKept);
        QVERIFY(!globals::StayOnTopKept);
    }

    // Moved, resized and two folders down: the next start shows it there, so.
    void placeSizeAndFolderAreKept() {
        OpenPlaced();
        f.w->setGeometry(40, 30, 700, 520);
        f.FocusRow("Математика (1)");
        f.Key(Qt::Key_Return);
        f.FocusRow("Алгебра (1)");
        f.Key(Qt::Key_Return);
        Close();
        QVERIFY(globals::WindowPlaced);
        QCOMPARE(QRect(globals::WindowLeft, globals::WindowTop, globals::WindowWidth,
                       globals::WindowHeight),
                 QRect(40, 30, 700, 520));
        QVERIFY(globals::LastFolderKept);
        QCOMPARE(globals::LastFolder, algebra);

        OpenPlaced();
        QCOMPARE(f.w->geometry(), QRect(40, 30, 700, 520));
        QCOMPARE(f.w->Folder().FolderId(), algebra);
        QCOMPARE(f.Rows(), (QStringList{"...", "Уравнения"}));
        QCOMPARE(f.w->Bars.lblDirChain->text(), QString("\\Математика\\Алгебра"));
        // Back at the top level when it closes: that is kept too, the place stays.
        f.Key(Qt::Key_Backspace);
        f.Key(Qt::Key_Backspace);
        Close();
        QCOMPARE(globals::LastFolder, 0);
        QCOMPARE(globals::WindowLeft, 40);
    }

    // A kept folder that is gone, or no folder now, opens the top level without a word; a kept
    // place on no screen opens in the corner, in its kept size.
    void whatIsNoLongerThereGivesWay_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QPoint>("place");
        QTest::newRow("a folder in the bin, left of every screen") << "bin" << QPoint(-5000, 100);
        QTest::newRow("a record never stored, below every screen") << "none" << QPoint(50, 9000);
        QTest::newRow("an entry, its title bar above the screen") << "entry" << QPoint(50, -300);
    }
    void whatIsNoLongerThereGivesWay() {
        QFETCH(QString, folder);
        QFETCH(QPoint, place);
        int kept = 0;
        if (folder == "bin") {
            kept = algebra;
            f.db->ExecSQL("UPDATE directory SET id_parent = -1 WHERE idd = " +
                          std::to_string(math));
        } else if (folder == "none") {
            kept = 99999;
        } else {
            kept = f.db->AddRecord(math, W("Запись"), false, 100);
        }
        globals::LastFolderKept = true;
        globals::LastFolder = kept;
        globals::WindowPlaced = true;
        globals::WindowLeft = place.x();
        globals::WindowTop = place.y();
        globals::WindowWidth = 720;
        globals::WindowHeight = 480;
        OpenPlaced();
        QCOMPARE(f.w->Folder().FolderId(), 0);
        QCOMPARE(f.boxes, QStringList());
        QCOMPARE(f.w->frameGeometry().topLeft(), Corner());
        QCOMPARE(f.w->size(), QSize(720, 480));
        // Nothing was changed by the user: the kept values stay as they were.
        Close();
        QCOMPARE(globals::LastFolder, kept);
        QCOMPARE(globals::WindowLeft, place.x());
    }

    // "Поверх других окон" in the help button's menu, on at first; turned off, the window no
    // longer stays on top, still shown where it was, and that is kept.
    void stayOnTopCanBeTurnedOff() {
        OpenPlaced();
        QAction* onTop = f.Action("actStayOnTop");
        QVERIFY(f.w->Bars.mnuHelp->actions().contains(onTop));
        QCOMPARE(onTop->text(), QString("Поверх других окон"));
        QVERIFY(onTop->isCheckable() && onTop->isChecked());
        QVERIFY(f.w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(f.w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        const QPoint at = f.w->pos();
        onTop->trigger();
        QVERIFY(!f.w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!f.w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(f.w->isVisible());
        QCOMPARE(f.w->pos(), at);
        QVERIFY(!globals::StayOnTop && globals::StayOnTopKept);
        Close();
        // Off from the start.
        OpenPlaced();
        QVERIFY(!f.Action("actStayOnTop")->isChecked());
        QVERIFY(!f.w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        f.Action("actStayOnTop")->trigger();
        QVERIFY(f.w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(globals::StayOnTop);
    }
};

KV_QTEST(TestDirectoryPlace)
#include "test_ufDirectoryPlace.moc"
