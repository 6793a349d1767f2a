// Dialogs opened from a window open over it, every time, under a real window
// manager: a file dialog and a modal form, opened again and again.
#include "Buttons.h"
#include "Dialogs.h"
#include "Forms.h"
#include "RealEvents.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A dialog opened at once after the last one closed met, about once in ten
// openings, no active window to be centred on, or a window manager still taking
// the dialog in when the dialog widened to fit its files.
const int kFileDialogOpenings = 24;
const int kFormOpenings = 8;

// The window is shown where the window manager put it once it has taken it in
// (framed it) and answered the moves and sizes asked of it so far.
bool Framed(QWidget* w) {
    return w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed() &&
           w->frameGeometry() != w->geometry();
}

// How far the middle of a window's frame lies from the middle of its owner's.
QPoint OffCentre(QWidget* window, QWidget* owner) {
    return window->frameGeometry().center() - owner->frameGeometry().center();
}

struct Owner {
    TForm form{nullptr};
    Owner() {
        form.SetCaption("Owner");
        form.SetBounds(380, 300, 640, 480);
        form.Show();
        EXPECT_TRUE(real::Activate(form.Widget()));
        EXPECT_TRUE(real::WaitUntil([this] { return Framed(form.Widget()); }));
    }
};

// A window is over its owner when the middles of their frames are no further apart
// than a title bar: the window manager's frame and Qt's allowance for it.
void ExpectCentred(QWidget* window, QWidget* owner, int opening) {
    const QPoint off = OffCentre(window, owner);
    EXPECT_LE(std::abs(off.x()), 32)
        << "opening " << opening << " at " << window->x() << "," << window->y();
    EXPECT_LE(std::abs(off.y()), 32)
        << "opening " << opening << " at " << window->x() << "," << window->y();
}
} // namespace

TEST(Placement, AFileDialogOpensOverItsOwnerEveryTime) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    real::Watchdog watchdog(60000);
    Owner owner;
    TSaveDialog dialog(&owner.form);
    dialog.SetFilter("Download file (*.XJP)|*.XJP");
    for (int i = 0; i < kFileDialogOpenings; ++i) {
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
                // What the window manager does with the dialog's first sizes comes in now.
                real::Process(100);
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
                               real::Click(cancel);
                           },
                           20000);
        EXPECT_EQ(box.ShowModal(), mrCancel);
        ASSERT_TRUE(answer.Done());
    }
}
