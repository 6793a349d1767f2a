// The page editor by keyboard and mouse as a person uses it: a click selects,
// the arrow keys move, Shift-clicks add, the popup's short cuts copy, paste
// and delete. Every key goes to whatever holds the focus.
#include "EventsFixture.h"
#include "MenuBarKeys.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

namespace {
// Checks the page editor through simulated input: a test adds objects, selects them by clicking
// their centres, sends keys with no target widget named, and then compares positions, selection,
// undo steps or the page's children. A new project with one page is made before a test runs, after
// the base fixture's own set-up. The order inside a test matters, since the click must come first
// to give the page both the selection and the keys.
class PageKeys : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        NewProjectWithPage();
    }
    void ClickOn(Object* o, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ClickPage(o->Left + o->Width / 2, o->Top + o->Height / 2, modifiers);
    }
    int ObjectCount() { return static_cast<int>(ChildrenOf(page).size()); }
};

TEST_F(PageKeys, TheClickedObjectTakesTheArrowKeysEachMoveOneUndoStep) {
    Object* button = Add("MMNewKeyStoke", 40, 60);
    ASSERT_NE(button, nullptr);
    ClickOn(button);
    // Fatal, because the moves below mean nothing if the click did not select the button.
    ASSERT_EQ(Selected(), std::vector<Object*>{button});
    const int undoBefore = UndoSteps();
    real::Key(Qt::Key_Right);
    real::Key(Qt::Key_Right);
    real::Key(Qt::Key_Down);
    // Two Rights take Left from 40 to 42 and one Down takes Top from 60 to 61, so a key moves by
    // one unit and does not snap to the grid.
    EXPECT_EQ(button->Left, 42);
    EXPECT_EQ(button->Top, 61);
    EXPECT_EQ(UndoSteps(), undoBefore + 3);
    real::Key(Qt::Key_Left);
    real::Key(Qt::Key_Up);
    EXPECT_EQ(button->Left, 41);
    EXPECT_EQ(button->Top, 60);
    EXPECT_TRUE(boxes.Texts().empty());
}

// Escape out of a menu leaves the menu bar holding the keys, its title drawn as
// while the menu was down; the next Escape gives the keys back to the page.
TEST_F(PageKeys, TheMenuBarShowsThatItHoldsTheKeysUntilTheNextEscape) {
    Object* button = Add("MMNewKeyStoke", 40, 60);
    ASSERT_NE(button, nullptr);
    ClickOn(button);
    ASSERT_EQ(Selected(), std::vector<Object*>{button});
    // A fatal failure inside a called function ends only that function; the macro ends this test
    // too.
    ASSERT_NO_FATAL_FAILURE(
        menukeys::HoldAndLetGo(MainForm->MainMenu->MenuBar(), MainForm->N1->Action(), [] {}));
    // While the menu bar holds the keys, Right would go to the menus; Left going from 40 to 41
    // proves that the page has them again.
    real::Key(Qt::Key_Right);
    EXPECT_EQ(button->Left, 41);
    EXPECT_EQ(button->Top, 60);
}

TEST_F(PageKeys, ShiftClicksAddObjectsToTheSelection) {
    Object* a = Add("MMNewKeyStoke", 20, 60);
    Object* b = Add("MMNewKeyStoke", 120, 60);
    Object* c = Add("MMNewKeyStoke", 20, 160);
    // Checked before Shift goes down, so that an early return cannot leave the key held.
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    ClickOn(a);
    real::KeyDown(Qt::Key_Shift);
    ClickOn(b, Qt::ShiftModifier);
    ClickOn(c, Qt::ShiftModifier);
    real::KeyUp(Qt::Key_Shift);
    // The vectors compare in order, so the selection must list the objects as they were clicked.
    EXPECT_EQ(Selected(), (std::vector<Object*>{a, b, c}));
    EXPECT_EQ(MainForm->MultiStruct.GroupMode, 1);
    EXPECT_EQ(MainForm->MultiStruct.HasSelection, 1);
}

TEST_F(PageKeys, CtrlCAndCtrlVCopyAndPasteTheSelectedObject) {
    Object* button = Add("MMNewKeyStoke", 40, 60);
    ASSERT_NE(button, nullptr);
    ClickOn(button);
    const int before = ObjectCount();
    EXPECT_FALSE(PageWindow()->N2->Enabled());
    real::Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(PageWindow()->N2->Enabled()) << "paste enabled after the copy";
    real::Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ObjectCount(), before + 1);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(PageKeys, DeleteRemovesTheSelectedObject) {
    Object* keep = Add("MMNewKeyStoke", 20, 60);
    Object* gone = Add("MMNewKeyStoke", 120, 60);
    ASSERT_TRUE(keep != nullptr && gone != nullptr);
    ClickOn(gone);
    // The answer is set before the key, because the question is asked while the key is being
    // handled.
    boxes.Answer(QStringLiteral("是"));
    real::Key(Qt::Key_Delete);
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(ChildrenOf(page), std::vector<Object*>{keep});
}

TEST_F(PageKeys, KeysGoToTheClickedPageWindow) {
    Object* first = Add("MMNewKeyStoke", 40, 60);
    ASSERT_NE(first, nullptr);
    FormObjectBaseClassV0100* firstPage = page;
    Choose("MMNewForm");
    // The fixture's page member is moved to the new page, so that PageWindow() below refers to the
    // second window.
    page = dynamic_cast<FormObjectBaseClassV0100*>(Project()->ActiveItem->ActiveItem);
    ASSERT_NE(page, firstPage);
    ASSERT_TRUE(real::WaitUntil([this] { return PageWindow()->Widget()->isVisible(); }));
    Object* second = Add("MMNewKeyStoke", 80, 100);
    ASSERT_NE(second, nullptr);
    ClickOn(second);
    real::Key(Qt::Key_Right);
    EXPECT_EQ(second->Left, 81);
    // Both objects are on different pages; only the clicked one moves, from 80 to 81.
    EXPECT_EQ(first->Left, 40);
}
} // namespace
