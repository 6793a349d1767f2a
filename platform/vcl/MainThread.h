// Running work on the GUI thread, as the class library's Synchronize does.
#pragma once

#include <functional>

namespace vcl {
bool IsMainThread();
// Runs fn on the GUI thread and waits for it. On the GUI thread it runs at once.
// While the GUI thread waits for a worker it must call CheckSynchronize.
void RunOnMainThread(const std::function<void()>& fn);
// Runs the calls that workers have queued; returns true if any ran. With a time-out
// it first waits up to that many milliseconds for a worker to queue one.
bool CheckSynchronize(int timeoutMs = 0);
} // namespace vcl
