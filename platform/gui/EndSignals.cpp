#include "EndSignals.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler may do next to nothing: it writes the signal into a pipe, and the event loop
// reads it there.
int pipeEnds[2] = {-1, -1};
// Belongs to the application object: a new one gets a notifier of its own.
QPointer<QSocketNotifier> notifier;
void (*volatile atOnce)() = nullptr;

extern "C" void PassOn(int signal) {
    const int saved = errno;
    const char byte = char(signal);
    // A full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
    if (atOnce) atOnce();
    errno = saved;
}

void EndNow() {
    char bytes[64];
    while (read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
    QApplication::closeAllWindows();
    // Modal loops end too, and any started later returns at once.
    QCoreApplication::exit(0);
}

} // namespace

void EndOnSignals(void (*alsoAtOnce)()) {
    atOnce = alsoAtOnce;
    if (pipeEnds[0] < 0 && pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    if (!notifier) {
        notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, &EndNow);
    }
    struct sigaction action = {};
    action.sa_handler = &PassOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}
