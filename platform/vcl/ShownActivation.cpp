#include "Forms.h"
#include "ModalActivation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
// The shown window of this program that has the X server's input focus, if any.
QWindow* ScreenFocusWindow() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr)
        return nullptr;
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply != nullptr ? reply->focus : xcb_window_t{XCB_NONE};
    std::free(reply);
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->handle() != nullptr && w->winId() == focus)
            return w;
    return nullptr;
}

void ActivateShownWindow() {
    QWindow* focus = QGuiApplication::focusWindow();
    if (focus == nullptr || focus->isVisible())
        return;
    QWindow* target = ScreenFocusWindow();
    if (target == nullptr) {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr)
            window = vcl::ActivatedAfterModal();
        if (window == nullptr && Application != nullptr && Application->MainForm() != nullptr &&
            Application->MainForm()->Visible())
            window = Application->MainForm()->Widget()->window();
        target = window != nullptr ? window->windowHandle() : nullptr;
    }
    // Qt takes its own activation request as the activation, also where the window
    // manager has nothing to change.
    if (target != nullptr)
        target->requestActivate();
}
} // namespace

void vcl::KeepActivationOnShownWindows(QGuiApplication* app) {
    if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // Looked at once the change has been handled: the window may be gone by then.
    QObject::connect(
        app, &QGuiApplication::focusWindowChanged, app, [] { ActivateShownWindow(); },
        Qt::QueuedConnection);
}
