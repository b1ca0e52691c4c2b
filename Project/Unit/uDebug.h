#pragma once
// The exception log: every exception raised in the program, caught or not, leaves a picture of
// the primary screen and a listing of the call stack in the log folder, before any handler runs.
// The pair is named by the local time of the raise, "yyyy.mm.dd-hh.nn.ss" (.png and .log); a
// second raise within the same second replaces the pair. Nothing is shown to the user: the
// files are for support staff. Only the newest KeptExceptionPairs pairs are kept.
#include <cstddef>
#include <string>

constexpr std::size_t KeptExceptionPairs = 50;

// Folder of the log files, ending with "/"; empty until the log is started.
extern std::string ExceptionLogPath;

// Starts the log (the program entry calls it first thing): sets the folder when none is set yet
// and from then on logs every raise. A second call changes nothing.
void InitExceptionLog();
// Stops logging and clears the folder (program end).
void DoneExceptionLog();

// Sets ExceptionLogPath, when it is empty, to the log folder of the paths unit (LogPath), or,
// before its start-up, to "Logs/Exceptions/" in the executable's folder.
void InitLogFolder();

// Writes the pair for the exception being raised on the calling thread (the hook calls it).
void LogException();
// Writes a PNG of the primary screen, at the strongest compression, to `fileName`; writes
// nothing when the folder cannot be made or there is no screen to take (no application object,
// or a thread other than the application's). False when the picture was due and is not whole on
// disk (the folder could not be made, the disk is full).
bool SaveScreenShot(const std::string& fileName);

// Start and stop tied to a scope (the program's main).
class TExceptionLogScope {
public:
    TExceptionLogScope() { InitExceptionLog(); }
    ~TExceptionLogScope() { DoneExceptionLog(); }
    TExceptionLogScope(const TExceptionLogScope&) = delete;
    TExceptionLogScope& operator=(const TExceptionLogScope&) = delete;
};
