#include "Waits.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Firebird;
using Clock = std::chrono::steady_clock;

namespace fb {

namespace {

constexpr std::chrono::milliseconds DefaultAnswerLimit{8000};

std::atomic<long long> LimitMs{DefaultAnswerLimit.count()};
// Set by AbandonWaits; read by the watchdog.
std::atomic<bool> Ending{false};
// The watchdog's wake-up pipe, written from any thread and from signal handlers.
std::atomic<int> WakeFd{-1};

void Wake() {
    const int fd = WakeFd.load();
    if (fd < 0) return;
    const char byte = 0;
    // A full pipe wakes the watchdog all the same.
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
}

class Watchdog {
public:
    struct Wait {
        IAttachment* Handle = nullptr;
        Clock::time_point Since;
        bool Abandoned = false;
        bool Used = false;
    };

    static Watchdog& Instance() {
        // Never destroyed: its thread serves the process to its very end.
        static Watchdog* const watchdog = new Watchdog;
        return *watchdog;
    }

    int Start(IAttachment* handle) {
        std::lock_guard lock(FMutex);
        size_t slot = 0;
        while (slot < FWaits.size() && FWaits[slot].Used)
            ++slot;
        if (slot == FWaits.size()) FWaits.emplace_back();
        FWaits[slot] = {handle, Clock::now(), false, true};
        // A call is short as a rule: the watchdog is not woken for each. It finds the wait at
        // its next look (IdleLook), well before the limit runs out.
        if (Ending) Wake();
        return int(slot);
    }

    // Once this returns, the watchdog no longer touches the handle.
    void End(int slot) {
        std::lock_guard lock(FMutex);
        FWaits[size_t(slot)].Used = false;
    }

    bool Abandoned(int slot) {
        std::lock_guard lock(FMutex);
        return FWaits[size_t(slot)].Abandoned;
    }

private:
    Watchdog() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            FRead = ends[0];
            WakeFd = ends[1];
        }
        std::thread([this] { Run(); }).detach();
    }

    // How often the watchdog looks in while it watches no wait: at most this late after the
    // limit is a wait abandoned.
    static long long IdleLook(std::chrono::milliseconds limit) {
        return std::max<long long>(50, std::min<long long>(1000, limit.count() / 4));
    }

    // How long to sleep before the next wait runs out, or before the next look.
    int Check() {
        std::lock_guard lock(FMutex);
        const auto now = Clock::now();
        const auto limit = std::chrono::milliseconds(LimitMs.load());
        long long next = IdleLook(limit);
        for (Wait& wait : FWaits) {
            if (!wait.Used || wait.Abandoned) continue;
            const auto due = wait.Since + limit;
            if (Ending || now >= due) {
                // The owner waits in End for this lock: the handle stays valid meanwhile. The
                // abort only closes the connection's socket, and returns at once.
                wait.Abandoned = true;
                IStatus* status = fb_get_master_interface()->getStatus();
                CheckStatusWrapper wrapper(status);
                wait.Handle->cancelOperation(&wrapper, fb_cancel_abort);
                status->dispose();
                continue;
            }
            const long long left =
                std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
            next = std::min(next, left);
        }
        return int(next);
    }

    void Run() {
        for (;;) {
            const int timeout = Check();
            pollfd fd{FRead, POLLIN, 0};
            if (poll(&fd, 1, timeout) > 0) {
                char bytes[64];
                while (read(FRead, bytes, sizeof bytes) > 0) {
                }
            }
        }
    }

    std::mutex FMutex;
    std::vector<Wait> FWaits;
    int FRead = -1;
};

} // namespace

std::chrono::milliseconds AnswerLimit() {
    return std::chrono::milliseconds(LimitMs.load());
}

void SetAnswerLimit(std::chrono::milliseconds limit) {
    LimitMs = limit.count();
    Wake();
}

void AbandonWaits() {
    Ending = true;
    Wake();
}

bool WaitsAbandoned() {
    return Ending;
}

WatchedWait::WatchedWait(IAttachment* handle) {
    if (handle) FSlot = Watchdog::Instance().Start(handle);
}

WatchedWait::~WatchedWait() {
    if (FSlot >= 0) Watchdog::Instance().End(FSlot);
}

bool WatchedWait::Abandoned() const {
    return FSlot >= 0 && Watchdog::Instance().Abandoned(FSlot);
}

} // namespace fb
