#pragma once
// A look at every C++ exception the moment it is thrown, before any handler runs: in our own
// code, in the C++ run time and in every shared library of the process. Rethrows are not seen.
// Nothing happens on a throw until a notifier is set.

namespace throwhook {

using Notifier = void (*)();

// The function called on every throw, on the throwing thread, with that throw's stack already
// recorded (LastStack). nullptr: none. An exception the notifier raises or lets out is swallowed
// and never notified itself.
void SetNotifier(Notifier notifier);

// The return addresses recorded for the calling thread's last notified throw, innermost first
// (starting at the code that threw); copies at most `capacity` and returns how many it copied.
// 0 when the thread has not thrown while a notifier was set.
int LastStack(void** frames, int capacity);

} // namespace throwhook
