// The activation around a modal window: when it closes, the window that was
// active before it is active again (else the main form), as the system gives
// the activation back to a modal window's owner whatever the window manager does.
#pragma once

#include <QPointer>
#include <QWidget>

namespace vcl {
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
};
} // namespace vcl
