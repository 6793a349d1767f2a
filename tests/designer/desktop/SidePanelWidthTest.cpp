// The side panel as a person sizes it: its splitter takes a press a pixel or two
// beside the bar, and the width it was left at comes back at the next start, also
// for a window that stayed maximised.
#include "EventsFixture.h"
#include "Startup.h"

#include <QMenu>
#include <QMenuBar>

namespace {
// Chooses a menu command by clicking the menu bar, then the item.
void ChooseMenu(TMenuItem* menu, TMenuItem* item) {
    QMenuBar* bar = MainForm->MainMenu->MenuBar();
    ASSERT_NE(bar, nullptr);
    real::Click(bar, bar->actionGeometry(menu->Action()).center());
    QMenu* popup = menu->Action()->menu();
    ASSERT_TRUE(real::WaitUntil([popup] { return popup->isVisible(); }));
    real::Click(popup, popup->actionGeometry(item->Action()).center());
}

TEST(SidePanelWidth, TheSplitterTakesAPressBesideItAndTheWidthOutlivesTheProgram) {
    real::BoxAnswers boxes;
    real::Watchdog watchdog;
    StartDesigner();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(real::WaitUntil([] { return MainForm->Widget()->isMaximized(); }));
    real::Key(Qt::Key_N, Qt::ControlModifier);
    real::Process();
    ASSERT_NE(MainForm->Project, nullptr);
    ASSERT_TRUE(MainForm->Panel1->Visible());
    QWidget* bar = MainForm->Splitter1->Widget();
    ASSERT_EQ(MainForm->Panel1->Width(), 208);
    // Taken in the middle of the bar, from 208 to 328 pixels.
    const QPoint middle(bar->width() / 2, bar->height() / 2);
    real::Drag(bar, middle, middle + QPoint(120, 0));
    real::Process(50);
    int width = MainForm->Panel1->Width();
    ASSERT_EQ(width, 328);
    // Two pixels and one left of the bar, one and two right of it.
    for (const int x : {-2, -1, bar->width(), bar->width() + 1}) {
        SCOPED_TRACE(x);
        const QPoint from(x, bar->height() / 2);
        real::Drag(bar, from, from + QPoint(30, 0));
        real::Process(50);
        EXPECT_EQ(MainForm->Panel1->Width(), width + 30);
        width = MainForm->Panel1->Width();
    }
    // Left through 文件 -> 退出, the project not saved.
    boxes.Answer(QStringLiteral("否"));
    ChooseMenu(MainForm->N1, MainForm->X1);
    ASSERT_TRUE(real::WaitUntil([] { return !MainForm->Visible(); }));
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EndDesigner();

    // The next start, with the same settings, as the program makes it.
    CreateStartupForms();
    ASSERT_NE(MainForm, nullptr);
    MainForm->RestorePlacement();
    MainForm->Show();
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
    real::Key(Qt::Key_N, Qt::ControlModifier);
    real::Process();
    ASSERT_NE(MainForm->Project, nullptr);
    EXPECT_EQ(MainForm->Panel1->Width(), width);
    EndDesigner();
}
} // namespace
