// The activation after modal windows: whatever the window manager does, the
// window that was active before a dialog or message box is active after it, and
// page windows made afterwards are shown.
#include "EventsFixture.h"
#include "Option.h"

#include <QApplication>
#include <QFontDialog>

namespace {
using Activation = EventsFixture;

bool MainWindowActive() {
    return real::WaitUntil([] { return real::FocusWindow() == MainForm->Widget()->windowHandle(); },
                           1000);
}

TEST_F(Activation, ReturnsToTheMainWindowWhenADialogCloses) {
    real::Later escape([] { return real::Shown<TOptionForm>() != nullptr; },
                       [] { real::Key(Qt::Key_Escape); });
    Choose("O3");
    ASSERT_TRUE(escape.Done());
    EXPECT_TRUE(MainWindowActive());
}

TEST_F(Activation, ReturnsToTheMainWindowWhenTheFontDialogCloses) {
    NewProjectWithPage();
    ASSERT_NE(Add("MMNewKeyStoke", 40, 60), nullptr);
    real::Later escape(
        [] {
            QWidget* modal = QApplication::activeModalWidget();
            return qobject_cast<QFontDialog*>(modal) != nullptr &&
                   real::FocusWindow() == modal->windowHandle();
        },
        [] { real::Key(Qt::Key_Escape); });
    // The font tool asks for its font.
    Choose("F1");
    ASSERT_TRUE(escape.Done());
    EXPECT_TRUE(MainWindowActive());
}

TEST_F(Activation, ReturnsToTheMainWindowWhenAMessageBoxCloses) {
    boxes.Answer(QStringLiteral("确定"));
    Application->MessageBox("note", "m63", MB_OK);
    EXPECT_TRUE(MainWindowActive());
}

TEST_F(Activation, APageWindowMadeAfterADialogClosedIsShown) {
    NewProjectWithPage();
    real::Later escape([] { return real::Shown<TOptionForm>() != nullptr; },
                       [] { real::Key(Qt::Key_Escape); });
    Choose("O3");
    ASSERT_TRUE(escape.Done());
    real::Process(50);
    Choose("MMNewForm");
    auto* second = dynamic_cast<FormObjectBaseClassV0100*>(Project()->ActiveItem->ActiveItem);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, page);
    ASSERT_NE(second->PageWindow, nullptr);
    EXPECT_TRUE(
        real::WaitUntil([second] { return second->PageWindow->Widget()->isVisible(); }, 1000));
    EXPECT_EQ(MainForm->ActiveMDIChild(), second->PageWindow);
}
} // namespace
