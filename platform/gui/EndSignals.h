#pragma once
// The ordinary requests to end a program (SIGTERM at logout or from kill, SIGINT from Ctrl+C in
// a terminal, SIGHUP when the terminal goes) end it as its user would: every window is closed,
// as Ctrl+W closes it, and the event loops end with exit code 0, so that the program's own end
// (settings written, database detached) runs as usual.

// Takes the three signals over for the running application; a signal that arrives before the
// event loop runs is acted on once it does. Call it once the application object exists.
// `alsoAtOnce`, when given, runs in the signal handler itself (it must be safe there): for what
// would keep the event loop from getting to the request, such as a wait for a silent server.
void EndOnSignals(void (*alsoAtOnce)() = nullptr);
