#include "ScriptedDialogs.h"
#include "WinTypes.h"

namespace {
int FirstButton(int flags) {
    switch (flags & 0x0F) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}
} // namespace

ScriptedDialogs::ScriptedDialogs() {
    previous_ = vcl::SetMessageBoxHook([this](const AnsiString& text, const AnsiString& caption, int flags) {
        boxes_.push_back({text, caption, flags});
        if (answers_.empty())
            return FirstButton(flags);
        int id = answers_.front();
        answers_.pop_front();
        return id;
    });
}

ScriptedDialogs::~ScriptedDialogs() { vcl::SetMessageBoxHook(std::move(previous_)); }
