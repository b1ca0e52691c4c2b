#pragma once
// Waits for a server's answer that take too long are abandoned: a server that took a connection
// and then went silent (a network that died under it) would hold the caller in the client for
// good. A watchdog thread aborts the connection of a call that has waited past the limit (the
// client lets another thread do that), and the call returns with the client's network error.
#include <chrono>

namespace Firebird {
class IAttachment;
} // namespace Firebird

namespace fb {

// How long one call may wait for a server before its connection is abandoned; also how long
// opening a connection waits for the server's first answer.
std::chrono::milliseconds AnswerLimit();
void SetAnswerLimit(std::chrono::milliseconds limit);

// Every wait for a server, now and from now on, is abandoned at once: the program is ending and
// must not stay for a server. Safe to call from a signal handler.
void AbandonWaits();
// Whether AbandonWaits was called: a new connection to a server is not even tried.
bool WaitsAbandoned();

// One call on a server's connection, watched while it lasts. A null handle watches nothing.
class WatchedWait {
public:
    explicit WatchedWait(Firebird::IAttachment* handle);
    ~WatchedWait();
    WatchedWait(const WatchedWait&) = delete;
    WatchedWait& operator=(const WatchedWait&) = delete;
    // Whether the watchdog abandoned it: the call's failure is the silence of the server.
    bool Abandoned() const;

private:
    int FSlot = -1;
};

} // namespace fb
