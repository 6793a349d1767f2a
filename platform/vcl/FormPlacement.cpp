/*
 * Stores a form's bounds, maximised flag and pane sizes as decimal text under one registry key,
 * and reads them back into a form. Both functions rely on the same value names and on the same
 * choice of width or height for a pane, so a change to one needs the same change in the other.
 * Restoring only prepares the form: TForm::PlaceOnShow later settles the final place from the
 * position mode and bounds set here.
 */
#include "FormPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vcl {
namespace {
bool Horizontal(const TControl* pane) {
    return pane->Align() == alLeft || pane->Align() == alRight;
}

bool ReadNumber(TRegistry& reg, const AnsiString& name, int& value) {
    return TryStrToInt(reg.ReadString(name).Trim(), value);
}
} // namespace

void SaveFormPlacement(TForm* form, HKEY root, const AnsiString& key,
                       const std::vector<TControl*>& panes) {
    if (form == nullptr)
        return;
    TRegistry reg;
    reg.SetRootKey(root);
    if (!reg.OpenKey(key, true))
        return;
    QWidget* window = form->Widget();
    const Qt::WindowStates state = window->windowState();
    const bool maximized = (state & Qt::WindowMaximized) != 0;
    if (maximized) {
        // The place it goes back to: its frame as far from the normal area as now.
        const QRect normal = window->normalGeometry();
        const QPoint frame = window->geometry().topLeft() - window->pos();
        reg.WriteString("Left", IntToStr(normal.x() - frame.x()));
        reg.WriteString("Top", IntToStr(normal.y() - frame.y()));
        // The normal geometry covers the client area, so what the form's size counts beyond its
        // widget is added: a 640 wide client area on a form counting 8 more is kept as 648.
        reg.WriteString("Width", IntToStr(normal.width() + form->Width() - window->width()));
        reg.WriteString("Height", IntToStr(normal.height() + form->Height() - window->height()));
    } else if ((state & (Qt::WindowMinimized | Qt::WindowFullScreen)) == 0) {
        reg.WriteString("Left", IntToStr(form->Left()));
        reg.WriteString("Top", IntToStr(form->Top()));
        reg.WriteString("Width", IntToStr(form->Width()));
        reg.WriteString("Height", IntToStr(form->Height()));
    }
    // Written in every state, so a minimised form records 0 here while its older bounds stay.
    reg.WriteString("Maximized", maximized ? "1" : "0");
    for (TControl* pane : panes)
        if (pane != nullptr && !pane->Name().IsEmpty())
            reg.WriteString(pane->Name(),
                            IntToStr(Horizontal(pane) ? pane->Width() : pane->Height()));
}

bool RestoreFormPlacement(TForm* form, HKEY root, const AnsiString& key,
                          const std::vector<TControl*>& panes) {
    if (form == nullptr)
        return false;
    TRegistry reg;
    reg.SetRootKey(root);
    if (!reg.OpenKey(key, false))
        return false;
    int maximized = 0;
    // Read before the bounds, because the fallback for missing bounds still needs it.
    ReadNumber(reg, "Maximized", maximized);
    int left = 0, top = 0, width = 0, height = 0;
    if (!ReadNumber(reg, "Left", left) || !ReadNumber(reg, "Top", top) ||
        !ReadNumber(reg, "Width", width) || !ReadNumber(reg, "Height", height) || width <= 0 ||
        height <= 0) {
        // Kept maximised before its bounds were kept.
        if (maximized == 1)
            form->SetWindowState(wsMaximized);
        return false;
    }
    // The screen that holds the place, brought into it when shown (Forms).
    QRect available(0, 0, 1024, 768);
    QScreen* screen = QGuiApplication::screenAt(QRect(left, top, width, height).center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        available = screen->availableGeometry();
    // Shrinking comes before the overlap test below, which therefore judges the size the form will
    // really get.
    width = std::min(width, available.width());
    height = std::min(height, available.height());
    bool onScreen = false;
    for (QScreen* s : QGuiApplication::screens())
        onScreen = onScreen || s->availableGeometry().intersects(QRect(left, top, width, height));
    // Any overlap with a screen keeps the place, and PlaceOnShow then moves the form wholly
    // inside; with poScreenCenter it works out left and top anew.
    form->SetPosition(onScreen ? poDesigned : poScreenCenter);
    form->SetBounds(left, top, width, height);
    // On a form not yet visible this only records the state, which SetVisible applies, so the
    // bounds above remain the normal ones.
    form->SetWindowState(maximized == 1 ? wsMaximized : wsNormal);
    for (TControl* pane : panes) {
        int size = 0;
        // A missing, unreadable or negative size leaves the pane as it is; zero is accepted.
        if (pane == nullptr || pane->Name().IsEmpty() || !ReadNumber(reg, pane->Name(), size) ||
            size < 0)
            continue;
        // A pane never takes more than the window leaves.
        if (Horizontal(pane))
            pane->SetWidth(std::min(size, std::max(width - 50, 0)));
        else
            pane->SetHeight(std::min(size, std::max(height - 50, 0)));
    }
    return true;
}

} // namespace vcl
