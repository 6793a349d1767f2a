// Every event that comes from Qt into the system's handlers runs through
// Dispatch: an exception it throws is shown in the application's exception box
// and goes no further, as the class library's message loop handles it.
#pragma once

#include <functional>

namespace vcl {
void Dispatch(const std::function<void()>& fn);
// Nesting depth of Dispatch calls on the GUI thread.
int DispatchDepth();
} // namespace vcl
