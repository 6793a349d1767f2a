// Points where tests take over what a person would answer: message boxes,
// file dialogs and modal forms. Without a hook the real Qt dialog is shown.
#pragma once

#include "AnsiString.h"

#include <functional>

namespace vcl {
using MessageBoxHook = std::function<int(const AnsiString& text, const AnsiString& caption, int flags)>;
// Installs the hook and returns the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
const MessageBoxHook& GetMessageBoxHook();
} // namespace vcl
