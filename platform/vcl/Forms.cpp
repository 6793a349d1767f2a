#include "Forms.h"
#include "Gbk.h"
#include "Hooks.h"
#include "MainThread.h"
#include "Dispatch.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
TApplication g_application;
vcl::MessageBoxHook g_messageBoxHook;

int RealMessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
    if (QApplication::instance() == nullptr)
        return IDCANCEL;
    QMessageBox box;
    box.setWindowTitle(vcl::ToQString(caption));
    box.setText(vcl::ToQString(text));
    switch (flags & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int id;
    };
    std::vector<Choice> choices;
    switch (flags & 0x0F) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    size_t def = static_cast<size_t>((flags >> 8) & 0x3);
    if (def < choices.size())
        box.setDefaultButton(choices[def].button);
    int result = box.exec();
    for (const Choice& c : choices)
        if (c.button == result)
            return c.id;
    // Closed without a button: Cancel where there is one, else the only button.
    for (const Choice& c : choices)
        if (c.id == IDCANCEL || c.id == IDNO)
            return c.id;
    return choices.front().id;
}
} // namespace

TApplication* Application = &g_application;

vcl::MessageBoxHook vcl::SetMessageBoxHook(MessageBoxHook hook) {
    MessageBoxHook old = std::move(g_messageBoxHook);
    g_messageBoxHook = std::move(hook);
    return old;
}

const vcl::MessageBoxHook& vcl::GetMessageBoxHook() { return g_messageBoxHook; }

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
    int result = IDCANCEL;
    vcl::RunOnMainThread([&] {
        if (g_messageBoxHook)
            result = g_messageBoxHook(text, caption, flags);
        else
            result = RealMessageBox(text, caption, flags);
    });
    return result;
}

void TApplication::ShowException(const std::exception& e) {
    AnsiString msg = e.what();
    if (!msg.IsEmpty() && static_cast<unsigned char>(msg[msg.Length()]) > '.')
        msg += ".";
    MessageBox(msg, Title, MB_OK | MB_ICONSTOP);
}

void TApplication::ProcessMessages() {
    vcl::CheckSynchronize();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void ShowMessage(const AnsiString& msg) { Application->MessageBox(msg, Application->Title, MB_OK); }

namespace {
int g_dispatchDepth = 0;
}

int vcl::DispatchDepth() { return g_dispatchDepth; }

void vcl::Dispatch(const std::function<void()>& fn) {
    struct Depth {
        Depth() { ++g_dispatchDepth; }
        ~Depth() { --g_dispatchDepth; }
    } depth;
    try {
        fn();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception("Unknown exception"));
    }
}
