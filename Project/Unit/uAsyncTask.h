#pragma once
// Work beside the window: a task runs on a thread of its own and hands its result to a callback
// on the thread of a context object (the window's, as a rule), with its progress on the way and a
// stop its owner may request. The one way long work leaves the window's thread.
//
// One task per handle at a time: starting the next one, Cancel, or the handle's end stops the one
// before and drops its result unseen, so a result of older data never arrives. The handle lives
// on the context's thread and no longer than the context (a member of it, as a rule).
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

class TAsyncTask {
public:
    // How far the task has come (a count of records, as a rule).
    using TProgress = std::function<void(int done)>;

    TAsyncTask() = default;
    ~TAsyncTask() { Cancel(); }
    TAsyncTask(const TAsyncTask&) = delete;
    TAsyncTask& operator=(const TAsyncTask&) = delete;

    // Runs `task` beside the context's thread; `done` receives its result there, and
    // `progressed` each report of progress, unless the task was dropped meanwhile.
    template <class Result, class Task>
    void Run(QObject* context, Task task, std::function<void(Result)> done,
             TProgress progressed = {}) {
        Cancel();
        auto state = std::make_shared<TState>();
        FState = state;
        FThread = std::jthread([state, context, task = std::move(task), done = std::move(done),
                                progressed = std::move(progressed)](std::stop_token stop) mutable {
            const TProgress report = [state, context, &progressed](int count) {
                if (!progressed) return;
                QMetaObject::invokeMethod(
                    context,
                    [state, progressed, count] {
                        if (!state->Dropped && !state->Delivered) progressed(count);
                    },
                    Qt::QueuedConnection);
            };
            auto result = std::make_shared<Result>(task(stop, report));
            state->Deliver = [done = std::move(done), result]() { done(std::move(*result)); };
            QMetaObject::invokeMethod(
                context, [state] { Deliver(*state); }, Qt::QueuedConnection);
        });
    }

    // Asks the running task to stop; its result (as far as it came) still arrives.
    void RequestStop() { FThread.request_stop(); }
    // Stops the task, waits for its thread and drops its result.
    void Cancel() {
        if (FState) FState->Dropped = true;
        FThread.request_stop();
        if (FThread.joinable()) FThread.join();
        FState.reset();
    }
    // Waits for the task to end and hands its result to its callback now, when it has not
    // arrived yet (the context's event loop may not run again: the program ends).
    void Finish() {
        if (FThread.joinable()) FThread.join();
        if (FState) Deliver(*FState);
    }
    // A task was started and its result has not arrived.
    bool Running() const { return FState && !FState->Delivered; }

private:
    // Read and written on the context's thread only, but for Deliver, which the task's thread
    // sets before it posts (the post, or joining the thread, orders it before every read).
    struct TState {
        bool Dropped = false;
        bool Delivered = false;
        std::function<void()> Deliver;
    };
    static void Deliver(TState& state) {
        if (state.Dropped || state.Delivered || !state.Deliver) return;
        state.Delivered = true;
        state.Deliver();
    }

    std::shared_ptr<TState> FState;
    std::jthread FThread;
};
