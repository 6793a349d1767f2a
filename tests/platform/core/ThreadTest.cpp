#include "Classes.h"
#include "Forms.h"
#include "MainThread.h"
#include "ScriptedDialogs.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// Runs the GUI thread's events until done() holds; false if it never does
// (a generous bound, not a timing check).
bool PumpSynchronizingUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        vcl::CheckSynchronize();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Ends the test program if a wait deadlocks, instead of hanging the run.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!cv_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
                  std::fprintf(stderr, "deadlock: the wait did not end\n");
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// What a worker saw and did, kept outside the thread object so that it can be
// checked after a thread has freed itself.
struct Record {
    std::atomic<int> synchronized{0};
    std::atomic<int> synchronizedOffGui{0};
    std::atomic<bool> executed{false};
    std::atomic<bool> terminatedSeen{false};
    std::atomic<int> onTerminate{0};
    std::atomic<bool> onTerminateOnGui{false};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyedBeforeOnTerminate{false};
    std::atomic<int> seenSetting{0};
};

class Worker : public TThread {
public:
    enum Mode { Count, UntilTerminated, Throw, SyncThrows };

    Worker(bool suspended, Record& rec, Mode mode, int n = 0)
        : TThread(suspended), rec_(rec), mode_(mode), n_(n) {
        // Set after the base constructor: Execute must see it.
        setting_ = 42;
    }
    ~Worker() override { rec_.destroyed = true; }

    void Bump() {
        ++rec_.synchronized;
        if (!vcl::IsMainThread())
            ++rec_.synchronizedOffGui;
    }

protected:
    void Execute() override {
        rec_.executed = true;
        rec_.seenSetting = setting_;
        switch (mode_) {
        case Count:
            for (int i = 0; i < n_; ++i)
                Synchronize([this] { Bump(); });
            Synchronize(&Worker::Bump); // the member-pointer form
            SetReturnValue(n_);
            break;
        case UntilTerminated:
            while (!Terminated())
                Synchronize(&Worker::Bump);
            rec_.terminatedSeen = true;
            SetReturnValue(-1);
            break;
        case Throw:
            throw EConvertError("worker failed");
        case SyncThrows:
            try {
                Synchronize([] { throw EConvertError("from the GUI thread"); });
            } catch (const EConvertError& e) {
                if (e.Message == "from the GUI thread")
                    SetReturnValue(7);
            }
            break;
        }
    }

private:
    Record& rec_;
    Mode mode_;
    int n_;
    int setting_ = 0;
};

void WatchTermination(Worker* w, Record& rec) {
    w->OnTerminate = [&rec, w](TObject* sender) {
        ++rec.onTerminate;
        rec.onTerminateOnGui = vcl::IsMainThread() && sender == w;
        if (rec.destroyed)
            rec.destroyedBeforeOnTerminate = true;
    };
}
} // namespace

TEST(Thread, SynchronizeRunsWhileTheGuiThreadWaits) {
    Watchdog watchdog;
    Record rec;
    auto w = std::make_unique<Worker>(false, rec, Worker::Count, 200);
    WatchTermination(w.get(), rec);
    // WaitFor keeps running the worker's Synchronize calls: no deadlock.
    EXPECT_EQ(w->WaitFor(), 200u);
    EXPECT_EQ(rec.synchronized, 201);
    EXPECT_EQ(rec.synchronizedOffGui, 0);
    EXPECT_EQ(rec.onTerminate, 1); // done before WaitFor returns
    EXPECT_TRUE(rec.onTerminateOnGui);
    EXPECT_EQ(rec.seenSetting, 42);
    EXPECT_EQ(w->WaitFor(), 200u); // again: at once
}

// With a time-out, CheckSynchronize waits for a worker's call and runs it; with none
// queued it returns false once the time is up.
TEST(Thread, CheckSynchronizeWaitsForAWorkersCall) {
    Watchdog watchdog;
    EXPECT_FALSE(vcl::CheckSynchronize(5));
    std::atomic<bool> ran{false}, started{false};
    std::thread worker([&] {
        started = true;
        vcl::RunOnMainThread([&] { ran = true; });
    });
    while (!started)
        std::this_thread::yield();
    // One call with a time-out far longer than the worker needs runs it.
    bool any = false;
    for (int i = 0; i < 10 && !any; ++i)
        any = vcl::CheckSynchronize(30000);
    EXPECT_TRUE(any);
    EXPECT_TRUE(ran);
    worker.join();
}

TEST(Thread, CreatedRunningStartsFromTheEventLoop) {
    Record rec;
    auto w = std::make_unique<Worker>(false, rec, Worker::Count, 3);
    EXPECT_FALSE(w->Suspended());
    WatchTermination(w.get(), rec);
    ASSERT_TRUE(PumpSynchronizingUntil([&] { return rec.onTerminate == 1; }));
    EXPECT_TRUE(rec.executed);
    EXPECT_EQ(rec.seenSetting, 42);
    EXPECT_EQ(rec.synchronized, 4);
    EXPECT_TRUE(rec.onTerminateOnGui);
    EXPECT_EQ(w->WaitFor(), 3u);
}

TEST(Thread, CreatedSuspendedWaitsForResume) {
    Record rec;
    auto w = std::make_unique<Worker>(true, rec, Worker::Count, 1);
    EXPECT_TRUE(w->Suspended());
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(rec.executed);
    w->Start();
    EXPECT_FALSE(w->Suspended());
    EXPECT_EQ(w->WaitFor(), 1u);
    EXPECT_TRUE(rec.executed);
    w->Resume(); // no effect on an ended thread
}

TEST(Thread, TerminatedBeforeStartSkipsExecute) {
    Record rec;
    auto w = std::make_unique<Worker>(true, rec, Worker::Count, 1);
    WatchTermination(w.get(), rec);
    w->Terminate();
    EXPECT_TRUE(w->Terminated());
    w->Resume();
    w->WaitFor();
    EXPECT_FALSE(rec.executed);
    EXPECT_EQ(rec.onTerminate, 1);
}

TEST(Thread, FreeOnTerminateDeletesAfterOnTerminate) {
    Record rec;
    auto* w = new Worker(false, rec, Worker::Count, 5);
    w->SetFreeOnTerminate(true);
    WatchTermination(w, rec);
    w = nullptr; // the thread owns itself now
    ASSERT_TRUE(PumpSynchronizingUntil([&] { return rec.destroyed.load(); }));
    EXPECT_EQ(rec.onTerminate, 1);
    EXPECT_TRUE(rec.onTerminateOnGui);
    EXPECT_FALSE(rec.destroyedBeforeOnTerminate);
    EXPECT_EQ(rec.synchronized, 6);
}

TEST(Thread, CancelAndWaitForAThreadThatFreesItself) {
    Watchdog watchdog;
    // The download window's cancel: terminate, then wait, while the worker
    // keeps asking the GUI thread for progress and frees itself at the end.
    Record rec;
    auto* w = new Worker(false, rec, Worker::UntilTerminated);
    w->SetFreeOnTerminate(true);
    WatchTermination(w, rec);
    ASSERT_TRUE(PumpSynchronizingUntil([&] { return rec.synchronized > 3; }));
    w->Terminate();
    EXPECT_EQ(w->WaitFor(), static_cast<uint32_t>(-1));
    // The object is gone once WaitFor returns; ASan reports any touch of it.
    EXPECT_TRUE(rec.destroyed);
    EXPECT_TRUE(rec.terminatedSeen);
    EXPECT_EQ(rec.onTerminate, 1);
}

TEST(Thread, DestroyingARunningThreadTerminatesAndWaits) {
    Watchdog watchdog;
    // Execute keeps to what outlives the derived part: a copy of its record
    // and the base's Terminated.
    struct Spinner : TThread {
        explicit Spinner(std::shared_ptr<Record> r) : TThread(false), rec(std::move(r)) {}
        std::shared_ptr<Record> rec;
        void Execute() override {
            std::shared_ptr<Record> r = rec;
            r->executed = true;
            while (!Terminated())
                std::this_thread::yield();
            r->terminatedSeen = true;
        }
    };
    auto rec = std::make_shared<Record>();
    auto* w = new Spinner(rec);
    ASSERT_TRUE(PumpSynchronizingUntil([&] { return rec->executed.load(); }));
    delete w;
    EXPECT_TRUE(rec->terminatedSeen);
}

TEST(Thread, DestroyingAThreadThatNeverRan) {
    Record rec;
    delete new Worker(true, rec, Worker::Count, 1);
    delete new Worker(false, rec, Worker::Count, 1); // its pending start is dropped
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(rec.executed);
}

TEST(Thread, ExceptionsStayInTheWorker) {
    Watchdog watchdog;
    Record rec;
    Worker thrower(true, rec, Worker::Throw);
    thrower.Resume();
    EXPECT_EQ(thrower.WaitFor(), 0u);
    EXPECT_TRUE(rec.executed);

    // An exception of a synchronized call reaches the worker that asked for it.
    Record rec2;
    Worker sync(true, rec2, Worker::SyncThrows);
    sync.Resume();
    EXPECT_EQ(sync.WaitFor(), 7u);
}

TEST(Thread, OnTerminateExceptionIsShownOnTheGuiThread) {
    Watchdog watchdog;
    ScriptedDialogs dialogs;
    Record rec;
    Worker w(true, rec, Worker::Count, 0);
    w.OnTerminate = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
    w.Resume();
    w.WaitFor();
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "'x' is not a valid integer value.");
}

TEST(Thread, MessageBoxFromAWorkerWhileTheGuiThreadWaits) {
    Watchdog watchdog;
    ScriptedDialogs dialogs;
    dialogs.AnswerMessageBox(IDRETRY);
    struct Asker : TThread {
        Asker() : TThread(true) {}
        int answer = 0;
        void Execute() override {
            answer = Application->MessageBox("link error", "m63", MB_RETRYCANCEL);
        }
    } asker;
    asker.Resume();
    asker.WaitFor();
    EXPECT_EQ(asker.answer, IDRETRY);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "link error");
}

TEST(Thread, WaitForFromAnotherWorker) {
    Watchdog watchdog;
    Record rec;
    Worker target(true, rec, Worker::Count, 0);
    struct Waiter : TThread {
        explicit Waiter(TThread& t) : TThread(true), target(t) {}
        TThread& target;
        void Execute() override { SetReturnValue(static_cast<int>(target.WaitFor()) + 100); }
    } waiter(target);
    waiter.Resume();
    target.Resume();
    // The target synchronizes once; the GUI thread serves it while it waits.
    EXPECT_EQ(waiter.WaitFor(), 100u);
    EXPECT_EQ(rec.synchronized, 1);
}
