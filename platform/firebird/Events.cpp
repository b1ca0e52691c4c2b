#include "Events.h"

#include <firebird/Interface.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>

using namespace Firebird;

namespace fb {

namespace {

// The layout of an event parameter block: a version byte, then per event its name's length,
// the name and a four-byte count, least significant byte first.
constexpr unsigned char EventBlockVersion = 1;

std::vector<unsigned char> EventBlock(const std::vector<std::string>& names) {
    if (names.empty() || names.size() > 15)
        throw Error("An event listener takes 1 to 15 event names");
    std::vector<unsigned char> block{EventBlockVersion};
    for (const std::string& name : names) {
        if (name.empty() || name.size() > 255) throw Error("Event name of wrong length: " + name);
        block.push_back(static_cast<unsigned char>(name.size()));
        block.insert(block.end(), name.begin(), name.end());
        block.insert(block.end(), 4, 0);
    }
    return block;
}

// The counts of a block, in the order of its names.
std::vector<uint32_t> Counts(const std::vector<unsigned char>& block) {
    std::vector<uint32_t> counts;
    for (size_t at = 1; at < block.size();) {
        at += 1 + block[at];
        if (at + 4 > block.size()) break;
        counts.push_back(uint32_t(block[at]) | uint32_t(block[at + 1]) << 8 |
                         uint32_t(block[at + 2]) << 16 | uint32_t(block[at + 3]) << 24);
        at += 4;
    }
    return counts;
}

} // namespace

// Called by the client on its own thread with the block as it stands now; hands it over.
class EventListener::Callback final : public IEventCallbackImpl<Callback, CheckStatusWrapper> {
public:
    explicit Callback(std::shared_ptr<Delivery> delivery) : FDelivery(std::move(delivery)) {}

    void addRef() override { ++FRefs; }
    int release() override {
        if (--FRefs != 0) return 1;
        delete this;
        return 0;
    }

    void eventCallbackFunction(unsigned length, const unsigned char* events) override {
        {
            std::lock_guard lock(FDelivery->Mutex);
            // A request cancelled while it was being delivered comes back with no block.
            if (!events || length == 0) return;
            FDelivery->Counts.assign(events, events + length);
            FDelivery->Pending = true;
        }
        FDelivery->Arrived.notify_one();
    }

private:
    std::atomic<int> FRefs{1};
    std::shared_ptr<Delivery> FDelivery;
};

EventListener::EventListener(Attachment& database, std::vector<std::string> names, Notify notify)
    : FDatabase(database), FNames(std::move(names)), FNotify(std::move(notify)),
      FDelivery(std::make_shared<Delivery>()), FCallback(new Callback(FDelivery)),
      FRequest(EventBlock(FNames)) {
    try {
        // The first delivery comes at once with the counts as they stand: waiting for it here
        // keeps a post made right after this constructor from passing for that first answer.
        Queue();
        std::vector<unsigned char> counts;
        if (!Take(counts, std::chrono::seconds(10)))
            throw Error("The database did not answer the request for events");
        Renew(counts);
    } catch (...) {
        Cancel();
        FCallback->release();
        throw;
    }
    FThread = std::thread([this] { Run(); });
}

EventListener::~EventListener() {
    {
        std::lock_guard lock(FDelivery->Mutex);
        FDelivery->Stopping = true;
    }
    FDelivery->Arrived.notify_one();
    FThread.join();
    Cancel();
    FCallback->release();
}

void EventListener::Cancel() {
    std::lock_guard lock(FRequestMutex);
    if (!FEvents) return;
    IStatus* status = fb_get_master_interface()->getStatus();
    CheckStatusWrapper wrapper(status);
    FEvents->cancel(&wrapper);
    // A successful cancel releases the request; one that failed leaves our reference.
    if (wrapper.getState() & IStatus::STATE_ERRORS) FEvents->release();
    status->dispose();
    FEvents = nullptr;
}

bool EventListener::Listening() const {
    std::lock_guard lock(FRequestMutex);
    return FListening;
}

void EventListener::Queue() {
    IAttachment* att = FDatabase.Handle();
    IStatus* status = fb_get_master_interface()->getStatus();
    CheckStatusWrapper wrapper(status);
    IEvents* events =
        att->queEvents(&wrapper, FCallback, unsigned(FRequest.size()), FRequest.data());
    if (wrapper.getState() & IStatus::STATE_ERRORS) {
        char text[1024];
        fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof(text), status);
        status->dispose();
        throw Error(text);
    }
    status->dispose();
    FEvents = events;
}

bool EventListener::Take(std::vector<unsigned char>& counts,
                         std::optional<std::chrono::seconds> timeout) {
    std::unique_lock lock(FDelivery->Mutex);
    const auto ready = [&] { return FDelivery->Pending || FDelivery->Stopping; };
    if (timeout)
        FDelivery->Arrived.wait_for(lock, *timeout, ready);
    else
        FDelivery->Arrived.wait(lock, ready);
    if (FDelivery->Stopping || !FDelivery->Pending) return false;
    counts.swap(FDelivery->Counts);
    FDelivery->Pending = false;
    return true;
}

std::vector<std::string> EventListener::Renew(const std::vector<unsigned char>& counts) {
    std::vector<std::string> posted;
    const std::vector<uint32_t> before = Counts(FRequest);
    const std::vector<uint32_t> now = Counts(counts);
    for (size_t i = 0; i < FNames.size() && i < before.size() && i < now.size(); ++i)
        if (now[i] > before[i]) posted.push_back(FNames[i]);
    if (counts.size() == FRequest.size()) FRequest = counts;
    std::lock_guard lock(FRequestMutex);
    // The delivered request is done with; the next one waits beyond the counts now seen.
    if (FEvents) FEvents->release();
    FEvents = nullptr;
    Queue();
    return posted;
}

void EventListener::Run() {
    std::vector<unsigned char> counts;
    while (Take(counts, std::nullopt)) {
        std::vector<std::string> posted;
        try {
            posted = Renew(counts);
        } catch (const Error&) {
            std::lock_guard lock(FRequestMutex);
            FListening = false;
            return;
        }
        if (!posted.empty()) FNotify(posted);
    }
}

} // namespace fb
