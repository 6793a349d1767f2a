// The keyboard after a window that was closed before the window manager showed it:
// Qt activates such a window once the window manager maps it, late, as a hidden
// window; the keys stay with the window that has the focus on the screen.
#include "Buttons.h"
#include "Forms.h"
#include "RealEvents.h"
#include "StdCtrls.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {
// Waits until the window manager has handled what the X server had for it so far: it
// answers a request for a window's frame extents, asked on a connection of its own.
bool WindowManagerRoundTrip() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t probe = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    const char* name = "_NET_REQUEST_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = probe;
    ask.type = atom != nullptr ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(atom);
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(c);
    const bool answered = real::WaitUntil(
        [c] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                const bool property = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
                std::free(e);
                if (property)
                    return true;
            }
            return xcb_connection_has_error(c) != 0;
        },
        20000);
    xcb_disconnect(c);
    return answered;
}

// Lets the window manager show and take away what it still had, and Qt handle what
// that brings, twice: what Qt asks of the window manager on the way is handled too.
void SettleWithTheWindowManager() {
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(WindowManagerRoundTrip());
        real::Process(200);
    }
}
} // namespace

TEST(Focus, AWindowClosedBeforeItIsShownLeavesTheKeysWithTheWindowThatHasThem) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    real::Watchdog watchdog(120000);
    TForm owner(nullptr);
    owner.SetCaption("Owner");
    owner.SetBounds(120, 120, 420, 260);
    auto* memo = new TMemo(&owner);
    memo->SetParent(&owner);
    memo->SetBounds(8, 8, 400, 200);
    owner.Show();
    ASSERT_TRUE(real::Activate(memo->Widget()));
    memo->SetFocus();
    ASSERT_TRUE(real::WaitUntil([&] { return memo->Focused(); }));

    TForm dialog(&owner);
    dialog.SetCaption("Dialog");
    dialog.SetBorderStyle(bsDialog);
    dialog.SetClientWidth(240);
    dialog.SetClientHeight(100);
    auto* ok = new TButton(&dialog);
    ok->SetParent(&dialog);
    ok->SetBounds(80, 60, 75, 25);
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);

    const struct {
        const char* name;
        std::function<void()> openAndClose;
    } cases[] = {
        // Its button clicked before the window manager has taken the window in.
        {"a modal form answered at once",
         [&] {
             std::function<void()> clickWhenShown = [&] {
                 if (ok->Widget()->isVisible())
                     real::Click(ok);
                 else
                     QTimer::singleShot(0, clickWhenShown);
             };
             QTimer::singleShot(0, clickWhenShown);
             EXPECT_EQ(dialog.ShowModal(), mrOk);
         }},
        {"a form shown and hidden at once",
         [&] {
             dialog.Show();
             dialog.Hide();
         }},
    };
    const char* const typed[] = {"a", "b", "c", "d"};
    QString expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* letter : typed) {
            c.openAndClose();
            ASSERT_FALSE(dialog.Visible());
            // The window manager may still show the closed window and take it away.
            ASSERT_NO_FATAL_FAILURE(SettleWithTheWindowManager());
            ASSERT_TRUE(real::WaitUntil([&] {
                return QGuiApplication::focusWindow() == owner.Widget()->windowHandle();
            })) << "focus on "
                << (QGuiApplication::focusWindow() != nullptr
                        ? QGuiApplication::focusWindow()->title().toStdString()
                        : std::string("no window"));
            real::Type(QString::fromLatin1(letter));
            expected += QString::fromLatin1(letter);
            EXPECT_EQ(memo->Text(), AnsiString(expected.toStdString()));
        }
    }
}
