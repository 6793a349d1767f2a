#include "Screen.h"
#include "Forms.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {
TScreen g_screen;
TMouse g_mouse;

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
    if (had)
        QGuiApplication::restoreOverrideCursor();
    if (cursor != crDefault)
        QGuiApplication::setOverrideCursor(QCursor(vcl::CursorShapeOf(cursor)));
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
    return 1;
}
