/*
 * Provides the application-wide cursor, screen size, pointer position and custom cursor pictures
 * on top of Qt. RegisterCursorResource stores a picture under a name, LoadCursor returns its
 * handle, SetCursors puts the handle into a numbered slot, and CursorOf turns a slot or built-in
 * index into a QCursor. The size, override-cursor and active-window functions test for the Qt
 * application object first, so they also work before it exists.
 */
#include "Screen.h"
#include "Forms.h"
#include "Graphics.h"
#include "ModalActivation.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <map>
#include <memory>
#include <string>

struct vcl_CursorPicture {
    QCursor cursor;
};

namespace {
TScreen g_screen;
TMouse g_mouse;

// Created on first use, so static initialisers of other source files can reach it in any order.
// Entries are not erased, which keeps the handles from LoadCursor valid; the slots below only
// borrow them.
std::map<std::string, std::unique_ptr<vcl_CursorPicture>>& CursorResources() {
    static std::map<std::string, std::unique_ptr<vcl_CursorPicture>> resources;
    return resources;
}

std::map<int, HCURSOR>& CursorSlots() {
    static std::map<int, HCURSOR> table;
    return table;
}

QRect ScreenRect() {
    if (QGuiApplication::instance() != nullptr)
        if (QScreen* s = QGuiApplication::primaryScreen())
            return s->geometry();
    return QRect(0, 0, 1024, 768);
}
} // namespace

TScreen* Screen = &g_screen;
TMouse* Mouse = &g_mouse;

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == cursor_)
        return;
    bool had = cursor_ != crDefault;
    cursor_ = cursor;
    if (QGuiApplication::instance() == nullptr)
        return;
    // Qt stacks override cursors. Taking the old one off before pushing the next keeps at most one
    // entry from here, so returning to crDefault uncovers the widgets' own cursors.
    if (had)
        QGuiApplication::restoreOverrideCursor();
    if (cursor != crDefault)
        QGuiApplication::setOverrideCursor(vcl::CursorOf(cursor));
}

int TScreen::Width() const {
    return ScreenRect().width();
}

int TScreen::Height() const {
    return ScreenRect().height();
}

TForm* TScreen::ActiveForm() const {
    if (QApplication::instance() == nullptr)
        return nullptr;
    return dynamic_cast<TForm*>(vcl::ControlOfWidget(QApplication::activeWindow()));
}

// Picks the window a new dialog should belong to. An open modal window comes first, then the
// active window, then what ActivatedAfterModal gives, then the nearest visible form up the owner
// chain, and last the main form if visible; otherwise null.
QWidget* vcl::ModalOwnerWindow(const TComponent* owner) {
    if (QApplication::instance() == nullptr)
        return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* back = ActivatedAfterModal())
        return back;
    for (const TComponent* c = owner; c != nullptr; c = c->Owner())
        if (auto* form = dynamic_cast<const TForm*>(c); form != nullptr && form->Visible())
            return form->Widget()->window();
    TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
    return main != nullptr && main->Visible() ? main->Widget()->window() : nullptr;
}

HCURSOR TScreen::Cursors(int index) const {
    auto it = CursorSlots().find(index);
    return it != CursorSlots().end() ? it->second : nullptr;
}

void TScreen::SetCursors(int index, HCURSOR cursor) {
    // Zero and negative indices are not slots, and CursorOf does not look them up either.
    if (index <= 0)
        return;
    if (cursor == nullptr)
        CursorSlots().erase(index);
    else
        CursorSlots()[index] = cursor;
}

QCursor vcl::CursorOf(TCursor cursor) {
    if (cursor > 0)
        if (HCURSOR picture = Screen->Cursors(cursor))
            return picture->cursor;
    // Also reached by a positive index whose slot is empty.
    return QCursor(CursorShapeOf(cursor));
}

HINSTANCE HInstance = nullptr;

HCURSOR LoadCursor(HINSTANCE, const char* name) {
    if (name == nullptr)
        return nullptr;
    auto it = CursorResources().find(name);
    return it != CursorResources().end() ? it->second.get() : nullptr;
}

void vcl::RegisterCursorResource(const char* name, TBitmap* picture, TColor transparent, int hotX,
                                 int hotY) {
    if (name == nullptr || picture == nullptr)
        return;
    const QImage& surface = picture->Surface();
    // The 32-bit format lets each scan line be read as QRgb. The conversion result is changed
    // below, not the caller's bitmap.
    QImage image = surface.convertToFormat(QImage::Format_ARGB32);
    const int32_t rgb = ColorToRGB(transparent);
    const QRgb clear = qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000u) == clear)
                line[x] = 0;
    }
    auto& slot = CursorResources()[name];
    if (slot == nullptr)
        slot = std::make_unique<vcl_CursorPicture>();
    // A registered name keeps its handle; only its picture changes.
    slot->cursor = QCursor(QPixmap::fromImage(image), hotX, hotY);
}

TPoint TMouse::CursorPos() const {
    QPoint p = QCursor::pos();
    return TPoint(p.x(), p.y());
}

void TMouse::SetCursorPos(const TPoint& p) {
    QCursor::setPos(p.x, p.y);
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr)
        return 0;
    *point = Mouse->CursorPos();
    return 1;
}

BOOL SetCursorPos(int x, int y) {
    Mouse->SetCursorPos(TPoint(x, y));
    // Reports success without checking whether the pointer really moved.
    return 1;
}
