// The main windows that other running instances of this program show, so that a
// new one does not open exactly over them.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

class TForm;

namespace vcl {

// The frames of the top-level windows of this program's window class that other
// processes show on the X server: not minimised, not transient for another window.
// None without an X11 display (elsewhere the compositor places windows itself).
std::vector<QRect> OtherInstanceFrames();

// The place of a frame of the size near where it is wanted: moved by step right and
// down (left or up where the area ends) while another window's frame starts within
// step of it, back to the area's top-left when that would leave the area.
QPoint CascadePlace(QPoint wanted, QSize size, const std::vector<QRect>& others, const QRect& area,
                    int step);

// A main window not shown yet, whose place is that of a window of another
// instance, is moved off it as editors cascade; one whose place the window manager
// would choose is placed off the first window of another instance. Its size stays.
void CascadeFromOtherInstances(TForm* form);

} // namespace vcl
