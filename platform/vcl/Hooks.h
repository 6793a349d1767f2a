// Points where tests take over what a person would answer: message boxes,
// file dialogs, colour and font dialogs and modal forms. Without a hook the
// real Qt dialog is shown.
#pragma once

#include "AnsiString.h"
#include "Graphics.h"

#include <functional>
#include <vector>

class TForm;

namespace vcl {
using MessageBoxHook =
    std::function<int(const AnsiString& text, const AnsiString& caption, int flags)>;
// Installs the hook and returns the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
const MessageBoxHook& GetMessageBoxHook();

// What a file dialog was asked with. FileName and FilterIndex are also the
// answer: the hook sets them and returns true, or returns false for Cancel.
struct FileDialogRequest {
    bool Save = false;
    AnsiString Title;
    AnsiString Filter;
    int FilterIndex = 1;
    AnsiString InitialDir;
    AnsiString DefaultExt;
    AnsiString FileName;
    bool AllowMultiSelect = false;
    // With AllowMultiSelect the hook may answer several names here, in order.
    std::vector<AnsiString> Files;
};
using FileDialogHook = std::function<bool(FileDialogRequest& request)>;
FileDialogHook SetFileDialogHook(FileDialogHook hook);
const FileDialogHook& GetFileDialogHook();

// Colour and font dialogs: the hook changes the value and returns true, or
// returns false for Cancel.
using ColorDialogHook = std::function<bool(TColor& color)>;
ColorDialogHook SetColorDialogHook(ColorDialogHook hook);
const ColorDialogHook& GetColorDialogHook();
using FontDialogHook = std::function<bool(TFont& font)>;
FontDialogHook SetFontDialogHook(FontDialogHook hook);
const FontDialogHook& GetFontDialogHook();

// Runs while a form is shown modally, in place of the event loop: it may set
// fields and click buttons. A non-zero ModalResult ends ShowModal (after
// OnCloseQuery and OnClose, as in a real run); a form still open when the hook
// returns is closed as by its close box, and ends with mrCancel even if
// OnCloseQuery refuses.
using ModalFormHook = std::function<void(TForm* form)>;
ModalFormHook SetModalFormHook(ModalFormHook hook);
const ModalFormHook& GetModalFormHook();
} // namespace vcl
