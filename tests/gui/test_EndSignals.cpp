// The ordinary requests to end the program close its windows and end its event loops with
// exit code 0, also from inside a modal dialog, also when they come before the loop runs.
#include "QtTestMain.h"
#include "TestDatabase.h"
#include "gui/EndSignals.h"

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>

namespace {

void* HandlerOf(int signal) {
    struct sigaction action;
    sigaction(signal, nullptr, &action);
    return reinterpret_cast<void*>(action.sa_handler);
}

} // namespace

class TestEndSignals : public QObject {
    Q_OBJECT

    // Runs the application's event loop with a window and, inside it, a modal dialog that is
    // open when `signal` comes `delay` ms in (-1: before the loop runs); the loop's exit code.
    struct Run {
        int exitCode = -1;
        bool windowOpen = true;
        bool dialogOpen = true;
    };
    static Run RunUntilSignal(int signal, int delay) {
        Run run;
        QWidget window;
        window.show();
        QDialog dialog(&window);
        // Should the signal be lost, the loop ends all the same, with another code.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(5000);
        QTimer::singleShot(0, &dialog, [&] {
            if (delay >= 0) QTimer::singleShot(delay, [signal] { raise(signal); });
            dialog.exec();
            run.dialogOpen = dialog.isVisible();
        });
        if (delay < 0) raise(signal);
        run.exitCode = QCoreApplication::exec();
        run.windowOpen = window.isVisible();
        return run;
    }

private slots:
    void initTestCase() { EndOnSignals(); }

    void signalEndsTheLoopAndClosesEveryWindow_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("delay");
        QTest::newRow("SIGTERM in a modal dialog") << int(SIGTERM) << 50;
        QTest::newRow("SIGINT in a modal dialog") << int(SIGINT) << 50;
        QTest::newRow("SIGHUP in a modal dialog") << int(SIGHUP) << 50;
        QTest::newRow("SIGTERM before the loop runs") << int(SIGTERM) << -1;
    }
    void signalEndsTheLoopAndClosesEveryWindow() {
        QFETCH(int, signal);
        QFETCH(int, delay);
        const Run run = RunUntilSignal(signal, delay);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.dialogOpen);
        QVERIFY(!run.windowOpen);
    }

    // The embedded engine takes SIGINT and SIGTERM on its first open in a process; opening a
    // database leaves the program's own handling in place.
    void openingADatabaseKeepsTheHandlers() {
        void* const term = HandlerOf(SIGTERM);
        void* const interrupt = HandlerOf(SIGINT);
        {
            TestDatabase db;
            QVERIFY(db.DB().Connected());
            QCOMPARE(HandlerOf(SIGTERM), term);
            QCOMPARE(HandlerOf(SIGINT), interrupt);
        }
        QCOMPARE(RunUntilSignal(SIGTERM, 50).exitCode, 0);
    }
};

KV_QTEST(TestEndSignals)
#include "test_EndSignals.moc"
