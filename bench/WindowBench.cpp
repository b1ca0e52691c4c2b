/*
 * Runs the event loop for the window benchmarks: two ways of waiting, by time or by paint, and the
 * benchmark run inside one QApplication.
 */
#include "WindowBench.h"

#include "uGlobals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

void ProcessEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    // WaitForMoreEvents blocks while the queue is empty; this tick wakes it so that the elapsed
    // time is checked again.
    wake.start(10);
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void WaitForPaint(QWidget* widget) {
    struct TPaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) seen = true;
            return false;
        }
    } filter;
    widget->installEventFilter(&filter);
    // The widget must be visible: a hidden one ignores update(), and the loop would go on waiting.
    widget->update();
    while (!filter.seen)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    widget->removeEventFilter(&filter);
}

int RunWindowBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit) {
    // QApplication reads this when constructed, so it is set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    globals::ResetSettings();
    globals::IsFirstStart = false;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (beforeExit) beforeExit();
    benchmark::Shutdown();
    return 0;
}
