#pragma once
// The desktop's "open" for addresses the program shows to the user. Only web and mail
// addresses are handed over: a page or setting must never make the desktop run a program or
// open a local file.
#include <QString>
#include <functional>

namespace shell {

// Opens an http, https or mailto address with the desktop's default handler. Returns false,
// opening nothing, for any other kind of target.
bool OpenWebAddress(const QString& address);

// While a hook is set, addresses are handed to it instead of the desktop (tests).
void SetOpenHook(std::function<void(const QString&)> hook);

} // namespace shell
