// Where a new instance's main window goes beside the windows of instances shown.
#include "Forms.h"
#include "ProgramWindows.h"
#include "RealEvents.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>

TEST(Cascade, ANewWindowStepsOffTheOthers) {
    const QRect area(0, 0, 1600, 1000);
    const QSize size(900, 640);
    struct Case {
        const char* name;
        QPoint wanted;
        std::vector<QRect> others;
        QPoint place;
    };
    const Case cases[] = {
        {"no other", {100, 80}, {}, {100, 80}},
        {"another elsewhere", {100, 80}, {{500, 300, 900, 640}}, {100, 80}},
        {"another at the place", {100, 80}, {{100, 80, 900, 640}}, {130, 110}},
        {"another moved a little", {100, 80}, {{110, 75, 900, 640}}, {130, 110}},
        {"two cascaded", {100, 80}, {{100, 80, 900, 640}, {130, 110, 900, 640}}, {160, 140}},
        {"at the right edge", {700, 80}, {{700, 80, 900, 640}}, {670, 110}},
        {"at the bottom right", {700, 360}, {{700, 360, 900, 640}}, {670, 330}},
        {"wanted off the area", {1200, 900}, {{700, 360, 900, 640}}, {670, 330}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vcl::CascadePlace(c.wanted, size, c.others, area, 30), c.place);
    }
}

TEST(Cascade, AFullAreaEndsAtAPlaceOnIt) {
    const QRect area(0, 0, 400, 300);
    std::vector<QRect> others;
    for (int x = 0; x < 400; x += 10)
        for (int y = 0; y < 300; y += 10)
            others.emplace_back(x, y, 200, 150);
    const QPoint p = vcl::CascadePlace({50, 50}, {200, 150}, others, area, 30);
    EXPECT_TRUE(area.contains(QRect(p, QSize(200, 150))));
}

namespace {
// The main window of another instance of this program: a window of the program's
// class that another process says it shows, placed by the window manager or at the
// frame's place asked for as a user's.
class OtherInstanceWindow {
public:
    explicit OtherInstanceWindow(std::optional<QPoint> at = std::nullopt) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        c_ = x11 != nullptr ? x11->connection() : nullptr;
        if (c_ == nullptr)
            return;
        const size_t before = vcl::OtherInstanceFrames().size();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const QPoint place = at.value_or(QPoint(0, 0));
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root,
                          static_cast<int16_t>(place.x()), static_cast<int16_t>(place.y()), 400,
                          300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const QByteArray name = QCoreApplication::applicationName().toLocal8Bit();
        const QByteArray wmClass = name + '\0' + name + '\0';
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                            8, static_cast<uint32_t>(wmClass.size()), wmClass.constData());
        const uint32_t pid = static_cast<uint32_t>(getppid());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, Atom("_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
        if (at) {
            // WM_SIZE_HINTS: a user's place and size, the place the frame's (north-west
            // gravity).
            uint32_t hints[18] = {};
            hints[0] = 1 | 2 | 512;
            hints[1] = static_cast<uint32_t>(place.x());
            hints[2] = static_cast<uint32_t>(place.y());
            hints[3] = 400;
            hints[4] = 300;
            hints[17] = XCB_GRAVITY_NORTH_WEST;
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                                XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        }
        xcb_map_window(c_, window_);
        xcb_flush(c_);
        shown_ =
            real::WaitUntil([before] { return vcl::OtherInstanceFrames().size() > before; }, 20000);
    }
    ~OtherInstanceWindow() {
        if (c_ == nullptr)
            return;
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
    }
    OtherInstanceWindow(const OtherInstanceWindow&) = delete;
    OtherInstanceWindow& operator=(const OtherInstanceWindow&) = delete;

    bool Shown() const { return shown_; }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r != nullptr ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return atom;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    bool shown_ = false;
};

// Where a main window without a place of its own opens, after the step off the
// windows of other instances: its frame once the window manager has framed it.
QRect OpenedFrame(TForm& form) {
    form.SetCaption("Main");
    form.SetClientWidth(392);
    form.SetClientHeight(275);
    EXPECT_FALSE(form.Widget()->testAttribute(Qt::WA_Moved));
    vcl::CascadeFromOtherInstances(&form);
    form.Show();
    QWidget* w = form.Widget();
    EXPECT_TRUE(real::WaitUntil(
        [w] {
            return w->windowHandle() != nullptr && w->windowHandle()->isExposed() &&
                   w->windowHandle()->frameGeometry() != w->geometry();
        },
        20000));
    return w->windowHandle()->frameGeometry();
}
} // namespace

// The window manager would put a window without a place of its own where it finds
// room; a new instance's window is placed off those of the others instead.
TEST(Cascade, AWindowTheWindowManagerWouldPlaceStepsOffTheOthers) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    real::Watchdog watchdog(60000);
    OtherInstanceWindow first;
    ASSERT_TRUE(first.Shown());
    const std::vector<QRect> frames = vcl::OtherInstanceFrames();
    ASSERT_EQ(frames.size(), 1u);
    const QPoint at = frames[0].topLeft();
    {
        TForm second(nullptr);
        const QRect frame = OpenedFrame(second);
        EXPECT_EQ(frame.topLeft(), at + QPoint(30, 30)) << frame.x() << "," << frame.y();
        EXPECT_EQ(second.Widget()->size(), QSize(392, 275));
    }
    // The second instance's window where it opened.
    OtherInstanceWindow second(at + QPoint(30, 30));
    ASSERT_TRUE(second.Shown());
    TForm third(nullptr);
    const QRect frame = OpenedFrame(third);
    EXPECT_EQ(frame.topLeft(), at + QPoint(60, 60)) << frame.x() << "," << frame.y();
}
