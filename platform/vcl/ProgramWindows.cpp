/*
 * Asks the X server, over Qt's own connection, where other processes show windows of this
 * program's class, and moves a form that is not shown yet off them. CascadeFromOtherInstances
 * settles the wanted place, gets the frames from OtherInstanceFrames and lets CascadePlace step to
 * a free spot. The windows belong to other processes and can vanish between two requests, so a
 * missing reply counts as an absent property or makes the window be skipped.
 */
#include "ProgramWindows.h"

#include "Forms.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vcl {
namespace {
// xcb allocates replies with malloc, so they go back through free and not delete.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    // The 1 asks for the atom only if it exists: a name that no client has used yet gives
    // XCB_ATOM_NONE and is not created.
    const Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom,
                                         xcb_atom_t type, uint32_t longs) {
    // The property is read from its start and not deleted; the length is counted in units of four
    // bytes.
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, type, 0, longs), nullptr));
}

// The values of a 32-bit property, none when it is missing.
template <class T>
std::vector<T> Values(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom, xcb_atom_t type,
                      uint32_t most) {
    std::vector<T> values;
    const auto r = Property(c, window, atom, type, most);
    // A missing property still brings a reply, with format 0. T must be a type of 32 bits.
    if (!r || r->format != 32)
        return values;
    const auto* v = static_cast<const T*>(xcb_get_property_value(r.get()));
    // The length is in bytes: 8 bytes are two values.
    values.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
    return values;
}

// The class half of WM_CLASS ("instance\0class\0").
QByteArray WindowClass(xcb_connection_t* c, xcb_window_t window) {
    const auto r = Property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 64);
    if (!r || r->format != 8)
        return {};
    const QByteArray both(static_cast<const char*>(xcb_get_property_value(r.get())),
                          xcb_get_property_value_length(r.get()));
    // For "editor", zero, "Editor", zero the cut is at 6 and the rest from 7 up to the next zero
    // is "Editor". Without a zero there is no class.
    const int cut = both.indexOf('\0');
    return cut < 0 ? QByteArray() : both.mid(cut + 1).split('\0').value(0);
}

// The class Qt gives this program's windows.
QByteArray OwnClass() {
    QByteArray name = QCoreApplication::applicationName().toLocal8Bit();
    if (!name.isEmpty())
        return name;
    name = QCoreApplication::applicationFilePath().section('/', -1).toLocal8Bit();
    // Without an application name, a program file called editor gives "Editor". The cast keeps
    // toupper from getting a negative value for a byte above 127.
    if (!name.isEmpty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}
} // namespace

std::vector<QRect> OtherInstanceFrames() {
    std::vector<QRect> frames;
    // The interface is null on a platform other than X11, and the list then stays empty.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr)
        return frames;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen == nullptr)
        return frames;
    const xcb_window_t root = screen->root;
    const xcb_atom_t clients = Atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");
    const xcb_atom_t extentsAtom = Atom(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t stateAtom = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t hidden = Atom(c, "_NET_WM_STATE_HIDDEN");
    const QByteArray own = OwnClass();
    const uint32_t self = static_cast<uint32_t>(getpid());
    // The window manager keeps this list on the root window. The class is compared first, which
    // saves the other requests for windows of other programs.
    for (const xcb_window_t w : Values<xcb_window_t>(c, root, clients, XCB_ATOM_WINDOW, 4096)) {
        if (WindowClass(c, w) != own)
            continue;
        const auto pid = Values<uint32_t>(c, w, pidAtom, XCB_ATOM_CARDINAL, 1);
        // A window that states no process id is taken for another instance's.
        if (!pid.empty() && pid[0] == self)
            continue;
        const auto owner =
            Values<xcb_window_t>(c, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
        // Dialogs and other windows that belong to a main window do not count.
        if (!owner.empty() && owner[0] != XCB_WINDOW_NONE)
            continue;
        const auto states = Values<xcb_atom_t>(c, w, stateAtom, XCB_ATOM_ATOM, 32);
        if (std::find(states.begin(), states.end(), hidden) != states.end())
            continue;
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        const Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
        // A window that is not viewable, or that disappeared during the requests, has no frame to
        // avoid.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !geometry || !at)
            continue;
        // left, right, top, bottom
        auto extents = Values<uint32_t>(c, w, extentsAtom, XCB_ATOM_CARDINAL, 4);
        // Without frame extents the four values are zero and the frame is the client area itself.
        extents.resize(4, 0);
        const int l = static_cast<int>(extents[0]), r = static_cast<int>(extents[1]);
        const int t = static_cast<int>(extents[2]), b = static_cast<int>(extents[3]);
        // The position comes from the translated coordinates, as the geometry's own x and y are
        // relative to the parent, which may be the window manager's frame. A client at 105, 130 of
        // 800 by 600 with extents 5, 5, 30, 5 gives a frame at 100, 100 of 810 by 635.
        frames.emplace_back(at->dst_x - l, at->dst_y - t, geometry->width + l + r,
                            geometry->height + t + b);
    }
    return frames;
}

QPoint CascadePlace(QPoint wanted, QSize size, const std::vector<QRect>& others, const QRect& area,
                    int step) {
    // The lower bound is applied last, so a window larger than the area starts at its top-left.
    auto within = [&](QPoint p) {
        return QPoint(
            std::max(area.left(), std::min(p.x(), area.x() + area.width() - size.width())),
            std::max(area.top(), std::min(p.y(), area.y() + area.height() - size.height())));
    };
    auto taken = [&](QPoint p) {
        // A place is taken only if both distances are below the step: with step 30, a frame 29 to
        // the right and 0 down blocks it, one 30 to the right does not.
        return std::any_of(others.begin(), others.end(), [&](const QRect& r) {
            return std::abs(r.x() - p.x()) < step && std::abs(r.y() - p.y()) < step;
        });
    };
    // The direction is chosen once, from this start. In an area of 1000 by 800, a window of 400 by
    // 300 wanted at 590, 100 cannot go 30 further right, so it steps to 560, 130.
    QPoint p = within(wanted);
    // Down and right, or left and up where the area ends.
    const QPoint by(within(p + QPoint(step, 0)) == p + QPoint(step, 0) ? step : -step,
                    within(p + QPoint(0, step)) == p + QPoint(0, step) ? step : -step);
    // As many steps as the area has room for, then the place is given up on.
    const int most = 1 + std::max(area.width(), area.height()) / std::max(step, 1);
    // If the tries run out, the last place is returned although it is taken.
    for (int i = 0; i < most && taken(p); ++i) {
        const QPoint next = p + by;
        p = within(next) == next ? next : area.topLeft();
    }
    return p;
}

void CascadeFromOtherInstances(TForm* form) {
    // A form on the screen, or one that opens minimised or maximised, stays as it is.
    if (form == nullptr || form->Visible() || form->WindowState() != wsNormal)
        return;
    const TPosition position = form->Position();
    if (position == poMainFormCenter || position == poOwnerFormCenter)
        return;
    const std::vector<QRect> others = OtherInstanceFrames();
    if (others.empty())
        return;
    const bool centred = position == poScreenCenter || position == poDesktopCenter;
    // A window manager places a window without a place of its own where it finds
    // room, not beside the others: it is given the place off the first one.
    const bool own = centred || form->Widget()->testAttribute(Qt::WA_Moved);
    const QSize size(form->Width(), form->Height());
    // A form without a place starts from the first frame's corner, which counts as taken there, so
    // the steps lead away from it.
    QPoint wanted = own ? QPoint(form->Left(), form->Top()) : others.front().topLeft();
    // The window's middle decides which screen it belongs to; a middle outside all screens falls
    // back to the primary one.
    QScreen* screen = QGuiApplication::screenAt(QRect(wanted, size).center());
    if (centred || screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    // The centre is worked out here: 800 by 600 in an area of 1920 by 1080 starts 560, 240 from
    // the corner.
    if (centred)
        wanted = area.topLeft() +
                 QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
    // A step of a title bar's height, as windows cascade.
    const QPoint place = CascadePlace(wanted, size, others, area, 30);
    // With nothing in the way the form keeps its Position setting.
    if (own && place == wanted)
        return;
    // A centring Position would override the bounds when the form is shown.
    form->SetPosition(poDesigned);
    form->SetBounds(place.x(), place.y(), size.width(), size.height());
}

} // namespace vcl
