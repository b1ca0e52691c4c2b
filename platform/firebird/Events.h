#pragma once
// Waiting for events that the database posts (POST_EVENT in triggers and procedures; delivered
// when the posting transaction commits), on a thread of the listener's own.
#include "firebird/Firebird.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Firebird {
class IEvents;
} // namespace Firebird

namespace fb {

class EventListener {
public:
    // Told the names of the events posted since the last time, on the listener's thread: it
    // must only hand the news over to its own thread (a queued signal, a flag), never use the
    // attachment or wait for the listener there.
    using Notify = std::function<void(const std::vector<std::string>& posted)>;

    // Starts listening on the attachment, which must stay open while the listener lives; the
    // first notification comes for the first post after the listener was made. At most 15
    // names of at most 255 bytes each.
    EventListener(Attachment& database, std::vector<std::string> names, Notify notify);
    // Stops listening: no notification comes after it returns.
    ~EventListener();
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    // False once the request could not be renewed (the connection was lost): nothing more comes.
    bool Listening() const;

private:
    class Callback;
    // What the client's delivery thread and the listener's thread share.
    struct Delivery {
        std::mutex Mutex;
        std::condition_variable Arrived;
        std::vector<unsigned char> Counts;
        bool Pending = false;
        bool Stopping = false;
    };

    // Asks for the next delivery of counts beyond those in FRequest.
    void Queue();
    void Cancel();
    // Waits for a delivery; false when stopping or out of time.
    bool Take(std::vector<unsigned char>& counts, std::optional<std::chrono::seconds> timeout);
    // Takes the delivered counts as seen and asks for the next; the names posted since.
    std::vector<std::string> Renew(const std::vector<unsigned char>& counts);
    void Run();

    Attachment& FDatabase;
    std::vector<std::string> FNames;
    Notify FNotify;
    std::shared_ptr<Delivery> FDelivery;
    Callback* FCallback;
    // The event parameter block: the names and the counts seen so far.
    std::vector<unsigned char> FRequest;
    // Serializes the request's renewal with its cancelling.
    mutable std::mutex FRequestMutex;
    Firebird::IEvents* FEvents = nullptr;
    bool FListening = true;
    std::thread FThread;
};

} // namespace fb
