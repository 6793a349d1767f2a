// Dialogs opened from a window open over it, every time, under a real window
// manager: a file dialog, a message box and modal forms, opened again and again.
#include "Buttons.h"
#include "Dialogs.h"
#include "Forms.h"
#include "RealEvents.h"
#include "TestFolder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
// A dialog opened at once after the last one closed met, about once in ten
// openings, no active window to be centred on, or a window manager still taking
// the dialog in when the dialog widened to fit its files or its folder.
const int kFileDialogOpenings = 24;
const int kFormOpenings = 8;
// Each kind of placement, and each message box, a few times over.
const int kKindOpenings = 3;

// Where the window manager shows a window: its frame as the window system has it
// now (a widget's own idea of its frame can lag behind).
QRect Frame(QWidget* w) {
    return w->windowHandle()->frameGeometry();
}

// The window is shown where the window manager put it once it has taken it in
// (framed it) and answered the moves and sizes asked of it so far.
bool Framed(QWidget* w) {
    return w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed() &&
           Frame(w) != w->geometry();
}

// A reply of the X server, freed with it.
template <class T> using ServerReply = std::unique_ptr<T, decltype(&std::free)>;

// The window's frame as the X server has it: its window's place on the screen and
// the frame the window manager says it drew around it.
QRect ServerFrame(QWidget* w) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr || w->windowHandle() == nullptr)
        return {};
    const auto window = static_cast<xcb_window_t>(w->windowHandle()->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_FRAME_EXTENTS";
    const ServerReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr),
        &std::free);
    const ServerReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    const ServerReply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0),
                                        nullptr),
        &std::free);
    if (!atom || !geometry || !at)
        return {};
    const ServerReply<xcb_get_property_reply_t> extents(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    // left, right, top, bottom
    uint32_t e[4] = {};
    if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16)
        std::memcpy(e, xcb_get_property_value(extents.get()), sizeof e);
    return QRect(at->dst_x - int(e[0]), at->dst_y - int(e[2]), geometry->width + int(e[0] + e[1]),
                 geometry->height + int(e[2] + e[3]));
}

// The window manager has answered every move and size asked of the window, and
// the window has heard the answers: the X server has its frame where Qt has it.
bool Answered(QWidget* w) {
    return ServerFrame(w) == Frame(w);
}

// A form counts its place where the window manager shows its frame.
void ExpectPlaceKnown(TForm& form, int opening) {
    const QPoint frame = Frame(form.Widget()).topLeft();
    EXPECT_EQ(form.Left(), frame.x()) << "opening " << opening;
    EXPECT_EQ(form.Top(), frame.y()) << "opening " << opening;
}

QRect ScreenArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A shown, framed and active window with the bounds of its frame.
void ShowFramed(TForm& form, const char* caption, QRect bounds) {
    form.SetCaption(caption);
    form.SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    form.Show();
    EXPECT_TRUE(real::Activate(form.Widget()));
    EXPECT_TRUE(real::WaitUntil([&form] { return Framed(form.Widget()); }));
}

struct Owner {
    TForm form{nullptr};
    explicit Owner(QRect bounds = QRect(380, 300, 640, 480)) { ShowFramed(form, "Owner", bounds); }
};

// A window is over an area when the middles of its frame and the area are no
// further apart than a title bar: the window manager's frame and Qt's allowance for it.
// Where centring would leave part of it off the screen, it is moved in by what sticks out.
void ExpectCentredOn(QWidget* window, QRect area, int opening) {
    const QRect frame = Frame(window);
    const QRect screen = ScreenArea();
    QRect centred(QPoint(), frame.size());
    centred.moveCenter(area.center());
    if (frame.width() <= screen.width())
        centred.moveLeft(
            std::clamp(centred.left(), screen.left(), screen.right() - frame.width() + 1));
    if (frame.height() <= screen.height())
        centred.moveTop(
            std::clamp(centred.top(), screen.top(), screen.bottom() - frame.height() + 1));
    const QPoint off = frame.center() - centred.center();
    EXPECT_LE(std::abs(off.x()), 32)
        << "opening " << opening << " at " << window->x() << "," << window->y();
    EXPECT_LE(std::abs(off.y()), 32)
        << "opening " << opening << " at " << window->x() << "," << window->y();
}

void ExpectCentred(QWidget* window, QWidget* owner, int opening) {
    ExpectCentredOn(window, Frame(owner), opening);
}

// The window system keeps the dialog above the window that opened it.
void ExpectTransientFor(QWidget* window, QWidget* opener, int opening) {
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), opener->windowHandle())
        << "opening " << opening;
}
} // namespace

TEST(Placement, AFileDialogOpensOverItsOwnerEveryTime) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    real::Watchdog watchdog(60000);
    Owner owner;
    const QRect screen = ScreenArea();
    // A folder whose path takes more than the screen's width: the dialog widens to the
    // screen's width. The other openings are in its short parent.
    TestFolder parent("dialog");
    const std::string deep = parent / std::string(200, 'd');
    ASSERT_TRUE(std::filesystem::create_directory(deep));
    TSaveDialog dialog(&owner.form);
    dialog.SetFilter("Download file (*.XJP)|*.XJP");
    for (int i = 0; i < kFileDialogOpenings; ++i) {
        const bool wide = i % 2 == 0;
        dialog.SetInitialDir(wide ? deep : parent.Path());
        QPointer<QFileDialog> shown;
        real::Later answer(
            [&] {
                auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (d == nullptr || !Framed(d))
                    return false;
                shown = d;
                return true;
            },
            [&] {
                // Where the window manager puts the dialog once it has taken in the
                // sizes the dialog asked for, as wide as the screen for the deep folder.
                EXPECT_TRUE(real::WaitUntil(
                    [&] {
                        return shown != nullptr && Answered(shown) &&
                               (!wide || Frame(shown).width() >= screen.width());
                    },
                    10000))
                    << "opening " << i;
                ASSERT_NE(shown, nullptr);
                const QRect frame = Frame(shown);
                EXPECT_TRUE(screen.contains(frame))
                    << "opening " << i << ": " << frame.x() << "," << frame.y() << " "
                    << frame.width() << "x" << frame.height();
                ExpectCentred(shown, owner.form.Widget(), i);
                auto* buttons = shown->findChild<QDialogButtonBox*>();
                ASSERT_NE(buttons, nullptr);
                real::Click(buttons->button(QDialogButtonBox::Cancel),
                            buttons->button(QDialogButtonBox::Cancel)->rect().center());
            },
            20000);
        EXPECT_FALSE(dialog.Execute());
        ASSERT_TRUE(answer.Done());
    }
}

TEST(Placement, AModalFormOpensOverItsOwnerEveryTime) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    real::Watchdog watchdog(60000);
    Owner owner;
    TForm box(&owner.form);
    box.SetCaption("Box");
    box.SetBorderStyle(bsDialog);
    box.SetPosition(poOwnerFormCenter);
    box.SetClientWidth(300);
    box.SetClientHeight(140);
    auto* cancel = new TBitBtn(&box);
    cancel->SetParent(&box);
    cancel->SetBounds(110, 100, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    for (int i = 0; i < kFormOpenings; ++i) {
        real::Later answer([&] { return Framed(box.Widget()); },
                           [&] {
                               real::Process(100);
                               ExpectCentred(box.Widget(), owner.form.Widget(), i);
                               ExpectPlaceKnown(box, i);
                               real::Click(cancel);
                           },
                           20000);
        EXPECT_EQ(box.ShowModal(), mrCancel);
        ASSERT_TRUE(answer.Done());
    }
}

TEST(Placement, AMessageBoxOpensOverItsOwnerAtACorner) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    real::Watchdog watchdog(60000);
    const QRect screen = ScreenArea();
    Owner owner(QRect(screen.x() + 4, screen.y() + 4, 560, 420));
    for (int i = 0; i < kKindOpenings; ++i) {
        QPointer<QMessageBox> shown;
        real::Later answer(
            [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr || !Framed(box))
                    return false;
                shown = box;
                return true;
            },
            [&] {
                real::Process(100);
                ExpectCentred(shown, owner.form.Widget(), i);
                ExpectTransientFor(shown, owner.form.Widget(), i);
                QAbstractButton* cancel = shown->button(QMessageBox::Cancel);
                ASSERT_NE(cancel, nullptr);
                real::Click(cancel, cancel->rect().center());
            },
            20000);
        EXPECT_EQ(
            Application->MessageBox("Replace the file?", "Box", MB_OKCANCEL | MB_ICONQUESTION),
            IDCANCEL);
        ASSERT_TRUE(answer.Done());
    }
}

// The main form at one corner of the screen, the form that opens the dialogs at
// the other: each kind of placement lands somewhere else.
TEST(Placement, AModalFormLandsWhereItsPositionSaysEveryTime) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    real::Watchdog watchdog(120000);
    const QRect screen = ScreenArea();
    TForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    std::unique_ptr<TForm> freeMain(main);
    ShowFramed(*main, "Main", QRect(screen.x() + 4, screen.y() + 4, 480, 360));
    Owner owner(QRect(screen.right() - 520, screen.bottom() - 400, 500, 380));
    const QRect designed(screen.x() + 120, screen.bottom() - 260, 0, 0);

    struct Kind {
        const char* name;
        TPosition position;
        TFormBorderStyle border;
    };
    const Kind kinds[] = {
        {"screen centre", poScreenCenter, bsDialog},
        {"main form centre", poMainFormCenter, bsSingle},
        {"owner form centre", poOwnerFormCenter, bsDialog},
        {"designed", poDesigned, bsSizeable},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TForm box(&owner.form);
        box.SetCaption(kind.name);
        box.SetBorderStyle(kind.border);
        box.SetPosition(kind.position);
        box.SetBounds(designed.x(), designed.y(), 300, 160);
        auto* cancel = new TBitBtn(&box);
        cancel->SetParent(&box);
        cancel->SetBounds(110, 100, 75, 25);
        cancel->SetCaption("Cancel");
        cancel->SetModalResult(mrCancel);
        for (int i = 0; i < kKindOpenings; ++i) {
            real::Later answer([&] { return Framed(box.Widget()); },
                               [&] {
                                   real::Process(100);
                                   QWidget* w = box.Widget();
                                   switch (kind.position) {
                                   case poScreenCenter:
                                       ExpectCentredOn(w, screen, i);
                                       break;
                                   case poMainFormCenter:
                                       ExpectCentred(w, main->Widget(), i);
                                       break;
                                   case poOwnerFormCenter:
                                       ExpectCentred(w, owner.form.Widget(), i);
                                       break;
                                   default:
                                       EXPECT_EQ(Frame(w).topLeft(), designed.topLeft())
                                           << "opening " << i;
                                       break;
                                   }
                                   ExpectTransientFor(w, owner.form.Widget(), i);
                                   ExpectPlaceKnown(box, i);
                                   real::Click(cancel);
                               },
                               20000);
            EXPECT_EQ(box.ShowModal(), mrCancel);
            ASSERT_TRUE(answer.Done());
            // The next opening comes from the owner again.
            ASSERT_TRUE(real::Activate(owner.form.Widget()));
        }
    }
}

// A window shown where part of it would be off the screen is moved onto it; one
// larger than the screen opens at its top-left, shrunk when it may be resized.
TEST(Placement, AWindowOpensWhollyOnTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    real::Watchdog watchdog(60000);
    const QRect screen = ScreenArea();
    struct Case {
        const char* name;
        TFormBorderStyle border;
        TPosition position;
        QRect bounds;
        bool moved;
        QSize size;
    };
    const QSize larger(screen.width() + 200, screen.height() + 150);
    const Case cases[] = {
        {"past the bottom right", bsSizeable, poDesigned,
         QRect(screen.right() - 200, screen.bottom() - 150, 500, 400), true, QSize(500, 400)},
        {"above and left", bsDialog, poDesigned,
         QRect(screen.x() - 300, screen.y() - 100, 400, 300), true, QSize(400, 300)},
        {"larger, resizable", bsSizeable, poDesigned,
         QRect(screen.topLeft() + QPoint(40, 40), larger), true, screen.size()},
        {"larger, centred", bsSizeable, poScreenCenter, QRect(QPoint(0, 0), larger), true,
         screen.size()},
        {"larger, fixed", bsSingle, poDesigned, QRect(screen.topLeft() + QPoint(40, 40), larger),
         true, larger},
        {"larger, placed by the window manager", bsSizeable, poDesigned,
         QRect(QPoint(0, 0), larger), false, screen.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm form(nullptr);
        form.SetCaption(c.name);
        form.SetBorderStyle(c.border);
        form.SetPosition(c.position);
        if (c.moved)
            form.SetBounds(c.bounds.x(), c.bounds.y(), c.bounds.width(), c.bounds.height());
        else
            form.Widget()->resize(c.bounds.width() - 8, c.bounds.height() - 27);
        form.Show();
        ASSERT_TRUE(real::WaitUntil([&form] { return Framed(form.Widget()); }));
        real::Process(100);
        EXPECT_EQ(QSize(form.Width(), form.Height()), c.size);
        const QRect frame = Frame(form.Widget());
        EXPECT_GE(frame.left(), screen.left());
        EXPECT_GE(frame.top(), screen.top());
        if (c.size.width() <= screen.width()) {
            EXPECT_LE(frame.right(), screen.right());
            EXPECT_LE(frame.bottom(), screen.bottom());
        } else {
            EXPECT_EQ(frame.topLeft(), screen.topLeft());
        }
        form.Hide();
    }
}

// A dialog opens on the screen of the window it opens over, wholly.
TEST(Placement, ADialogOverAWindowAtTheScreensEdgeStaysOnTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    real::Watchdog watchdog(60000);
    const QRect screen = ScreenArea();
    Owner owner(QRect(screen.right() - 300, screen.bottom() - 200, 600, 400));
    TForm box(&owner.form);
    box.SetCaption("Box");
    box.SetBorderStyle(bsDialog);
    box.SetPosition(poOwnerFormCenter);
    box.SetClientWidth(500);
    box.SetClientHeight(300);
    auto* cancel = new TBitBtn(&box);
    cancel->SetParent(&box);
    cancel->SetBounds(210, 260, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    real::Later answer([&] { return Framed(box.Widget()); },
                       [&] {
                           real::Process(100);
                           const QRect frame = Frame(box.Widget());
                           EXPECT_TRUE(screen.contains(frame))
                               << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                               << frame.height();
                           real::Click(cancel);
                       },
                       20000);
    EXPECT_EQ(box.ShowModal(), mrCancel);
    ASSERT_TRUE(answer.Done());
}
