#pragma once
// A long storage job of the window (a section's export or import) run beside it: on a thread of
// its own, over a connection of its own, while the window's event loop goes on (it repaints, can
// be moved, its timers fire). Nothing else changes the directory meanwhile: for the first moments
// no input is taken at all (a short job shows no window for a blink), then a modal progress
// window shows how far the job has come and offers "Отмена".
#include "uDB.h"
#include "uDBDirectory.h"

#include <QString>

#include <functional>
#include <stop_token>

class QWidget;

// The job: done, or its failure (also when it stopped because `stop` was requested). It reports
// its count of records through `progress`.
using TSectionJob =
    std::function<TDBResult(std::stop_token stop, const TDirectoryProgress& progress)>;

struct TSectionWorkEnd {
    bool Done = false;
    // Stopped on request before it was done: by "Отмена", by closing the progress window, or
    // because the program is ending (a request to end the event loops, as SIGTERM makes).
    bool Stopped = false;
    // Why it failed (also when the connection could not be opened).
    TCommandFailure Failure;
};

// Runs the job on a connection opened like the commands' database of the calling thread, and
// returns once it has ended; a stop waits for the job to take its work back. `doing` names it in
// the progress window, followed by the count reported.
TSectionWorkEnd RunSectionWork(QWidget* window, const QString& doing, const TSectionJob& job);

namespace sectionwork {
// How long a job runs before its progress window shows, in ms.
constexpr int ProgressDelay = 400;
// For tests and benchmarks: run on the job's thread at each report of progress, once the report
// is on its way to the window, with the job's stop (to hold the job at a known point until
// something has happened); empty: none.
using TProgressHook = std::function<void(int records, const std::stop_token& stop)>;
void SetProgressHook(TProgressHook hook);
} // namespace sectionwork
