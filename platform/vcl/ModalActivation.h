// The activation around a modal window: when it closes, the window that was
// active before it is active again (else the main form), as the system gives
// the activation back to a modal window's owner whatever the window manager does.
// A click that opens a modal window may be the first of a double click: the rest
// of it lands in the new window under the pointer and is no click of its own
// there (it would take the focus from the field the window gave it).
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QGuiApplication;
class QMouseEvent;
class TComponent;

namespace vcl {
// The window a modal window opens over and is centred on: the modal window open
// now, else the active window, else the window a modal window that just closed
// gave the activation back to (there is no active window for a moment, until the
// window manager has done so), else the shown form that owns the dialog, else the
// main form.
QWidget* ModalOwnerWindow(const TComponent* owner = nullptr);

// The window that the last modal window to close gave the activation back to,
// while it is shown: active, or about to be once the window manager has done so.
QWidget* ActivatedAfterModal();

// Under X11 Qt activates a window it was asked to activate before the window manager
// had mapped it once the window manager maps it, also when the window was hidden in
// the meantime (closed before it was shown): the focus window is then a hidden one
// that takes no keys, while the window with the focus on the screen gets none. Kept
// on the application, the activation goes back to a shown window: the one that has
// the focus on the screen, else the one a modal window would give it back to.
void KeepActivationOnShownWindows(QGuiApplication* app);

// A mouse button event that a control got: the last one may have opened a modal window.
void NoteMouseButton(const QMouseEvent* e);

class ModalActivation {
public:
    ModalActivation();
    ~ModalActivation();
    ModalActivation(const ModalActivation&) = delete;
    ModalActivation& operator=(const ModalActivation&) = delete;
    // Gives the activation back now (the modal window is hidden).
    void Restore();

private:
    QPointer<QWidget> before_;
    bool restored_ = false;
    std::unique_ptr<QObject> restOfClick_;
};
} // namespace vcl
