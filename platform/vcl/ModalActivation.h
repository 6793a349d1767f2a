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

class QMouseEvent;
class TComponent;

namespace vcl {
// The window a modal window opens over and is centred on: the modal window open
// now, else the active window, else the shown form that owns the dialog, else the
// main form. There may be no active window for a moment after a modal window
// closed, until the window manager has given the activation back.
QWidget* ModalOwnerWindow(const TComponent* owner = nullptr);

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
