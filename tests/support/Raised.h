// The message of the exception of type E a call raises.
#pragma once

#include <functional>
#include <string>

template <typename E> std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message.str();
    }
    return "<nothing raised>";
}
