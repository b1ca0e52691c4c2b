// Work beside the window's thread: the result comes back on the context's thread, a newer task or
// a cancel drops the older one's result unseen, a stop reaches the task, and Finish hands a result
// over when no event loop will run again.
#include "uAsyncTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "core_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until `done` or a few seconds passed.
template <class Done> bool ProcessUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

using TTask = std::function<int(std::stop_token, const TAsyncTask::TProgress&)>;

} // namespace

TEST(AsyncTask, TheResultAndTheProgressComeOnTheContextsThread) {
    QObject context;
    (void)App();
    TAsyncTask task;
    std::atomic<QThread*> ranOn = nullptr;
    QThread* deliveredOn = nullptr;
    std::vector<int> reported;
    int result = 0;
    task.Run<int>(
        &context, TTask([&](std::stop_token, const TAsyncTask::TProgress& progress) {
            ranOn = QThread::currentThread();
            progress(1);
            progress(2);
            return 42;
        }),
        [&](int value) {
            deliveredOn = QThread::currentThread();
            result = value;
        },
        [&](int count) { reported.push_back(count); });
    EXPECT_TRUE(task.Running());
    ASSERT_TRUE(ProcessUntil([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    EXPECT_EQ(reported, (std::vector<int>{1, 2}));
    EXPECT_FALSE(task.Running());
}

TEST(AsyncTask, ANewerTaskStopsTheOlderAndDropsItsResult) {
    QObject context;
    (void)App();
    TAsyncTask task;
    std::vector<int> delivered;
    std::atomic<bool> olderStopped = false;
    std::binary_semaphore started(0);
    task.Run<int>(&context, TTask([&](std::stop_token stop, const TAsyncTask::TProgress&) {
        started.release();
        while (!stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        olderStopped = true;
        return 1;
    }),
                  [&](int value) { delivered.push_back(value); });
    started.acquire();
    task.Run<int>(&context, TTask([](std::stop_token, const TAsyncTask::TProgress&) { return 2; }),
                  [&](int value) { delivered.push_back(value); });
    EXPECT_TRUE(olderStopped);
    ASSERT_TRUE(ProcessUntil([&] { return !delivered.empty(); }));
    // The older one's result was posted too, but is never handed over.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, std::vector<int>{2});
}

TEST(AsyncTask, ACancelledTaskHandsNothingOver) {
    QObject context;
    (void)App();
    TAsyncTask task;
    bool delivered = false;
    task.Run<int>(&context, TTask([](std::stop_token, const TAsyncTask::TProgress&) { return 1; }),
                  [&](int) { delivered = true; });
    task.Cancel();
    EXPECT_FALSE(task.Running());
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

TEST(AsyncTask, FinishHandsTheResultOverWithoutTheEventLoopAndOnce) {
    QObject context;
    (void)App();
    TAsyncTask task;
    int delivered = 0;
    bool stopSeen = false;
    task.Run<int>(&context, TTask([&](std::stop_token stop, const TAsyncTask::TProgress&) {
        while (!stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopSeen = true;
        return 7;
    }),
                  [&](int value) { delivered += value; });
    task.RequestStop();
    task.Finish();
    EXPECT_TRUE(stopSeen);
    EXPECT_EQ(delivered, 7);
    // What was posted meanwhile does not hand it over a second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 7);
}
