/*
 * Hands calls from worker threads to the Qt application's thread and makes each worker wait for
 * its result. The worker queues a pointer to a record on its own stack; the main thread pops it,
 * runs the call and stores any exception, which the worker then rethrows.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace {
struct Pending {
    const std::function<void()>* fn;
    bool done = false;
    std::exception_ptr error;
};

std::mutex g_mutex;
std::condition_variable g_doneCv;
std::condition_variable g_queuedCv;
std::deque<Pending*> g_queue;
} // namespace

bool vcl::IsMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

bool vcl::CheckSynchronize(int timeoutMs) {
    if (!IsMainThread())
        return false;
    if (timeoutMs > 0) {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_queuedCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [] { return !g_queue.empty(); });
    }
    bool any = false;
    for (;;) {
        Pending* p;
        {
            // The lock covers the pop alone, so workers can go on queueing while a call runs, and
            // a call may itself enter CheckSynchronize.
            std::lock_guard<std::mutex> lock(g_mutex);
            if (g_queue.empty())
                break;
            p = g_queue.front();
            g_queue.pop_front();
        }
        try {
            (*p->fn)();
        } catch (...) {
            p->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            // Once this is set and the lock released, the worker may return and its record vanish,
            // so p must not be touched afterwards.
            p->done = true;
        }
        g_doneCv.notify_all();
        any = true;
    }
    return any;
}

void vcl::RunOnMainThread(const std::function<void()>& fn) {
    if (IsMainThread()) {
        fn();
        return;
    }
    Pending p{&fn, false, nullptr};
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_queue.push_back(&p);
    }
    g_queuedCv.notify_all();
    // Wake the GUI thread's event loop; CheckSynchronize also drains the queue.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { vcl::CheckSynchronize(); },
                              Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(g_mutex);
    g_doneCv.wait(lock, [&] { return p.done; });
    if (p.error)
        std::rethrow_exception(p.error);
}
