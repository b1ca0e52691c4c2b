#pragma once
// What the window benchmarks share: an offscreen application around the run, and waiting for a
// widget's next paint.
#include <functional>

class QWidget;

// Processes events until the widget has been painted once more.
void WaitForPaint(QWidget* widget);
// Runs the event loop for that long, sleeping between events.
void ProcessEventsFor(int milliseconds);
// Runs the registered benchmarks inside an offscreen application with fresh settings;
// `beforeExit` drops what they kept of windows while the application still exists.
int RunWindowBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {});
