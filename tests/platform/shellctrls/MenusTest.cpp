/*
 * Checks menu items, main menus and popup menus against the Qt actions, menus and menu bar behind
 * them, along with the conversion of shortcuts. Items belong to a component owner but are placed
 * in a parent item separately, so the tests count components to tell being taken out of a menu
 * from being freed. A click can be made directly with Click or through the Qt action, and the
 * second way needs a turn of the event loop before its effect can be seen.
 */
#include "Forms.h"
#include "Menus.h"
#include "ScriptedDialogs.h"
#include "StdCtrls.h"
#include "ExtCtrls.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Counts its destructions.
class TCountedItem : public TMenuItem {
public:
    // The counter belongs to the test and has to outlive the item, since the destructor writes to
    // it.
    TCountedItem(TComponent* owner, int* count) : TMenuItem(owner), count_(count) {}
    ~TCountedItem() override { ++*count_; }

private:
    int* count_;
};

// The new item has an owner but no parent menu yet. The handler copies the pointer, so the counter
// has to live as long as the item can be clicked; with null the item gets no handler at all.
TMenuItem* NewItem(TComponent* owner, const char* caption, int* clicks = nullptr) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    if (clicks != nullptr)
        item->OnClick = [clicks](TObject*) { ++*clicks; };
    return item;
}

// Runs the choice queued by a triggered action.
void Choose(TMenuItem* item) {
    item->Action()->trigger();
    QCoreApplication::processEvents();
}
} // namespace

TEST(ShortCuts, TextAndKeysMatchTheLibrary) {
    struct Case {
        TShortCut shortCut;
        const char* text;
        const char* qt;
    };
    const Case cases[] = {
        {static_cast<TShortCut>(scCtrl | 'C'), "Ctrl+C", "Ctrl+C"},
        {static_cast<TShortCut>(scCtrl | 'V'), "Ctrl+V", "Ctrl+V"},
        {VK_DELETE, "Del", "Del"},
        {VK_F1, "F1", "F1"},
        {VK_F2, "F2", "F2"},
        {static_cast<TShortCut>(scShift | scCtrl | scAlt | '5'), "Shift+Ctrl+Alt+5",
         "Ctrl+Alt+Shift+5"},
        {static_cast<TShortCut>(scAlt | VK_RETURN), "Alt+Enter", "Alt+Return"},
    };
    // Every row is checked in three directions: code to text, text back to code, and code to Qt's
    // key. The two texts differ where the libraries order modifiers differently or name a key
    // differently, as in Alt+Enter against Alt+Return.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShortCutToText(c.shortCut), AnsiString(c.text));
        EXPECT_EQ(TextToShortCut(c.text), c.shortCut);
        EXPECT_EQ(QKeySequence(vcl::ShortCutToQtKey(c.shortCut)).toString(), QString(c.qt));
    }
    TShiftState ctrl;
    ctrl << ssCtrl;
    EXPECT_EQ(ShortCut('C', ctrl), static_cast<TShortCut>(scCtrl | 'C'));
    // Zero stands for no shortcut. A text with an unknown key gives zero as a whole, without
    // keeping the Ctrl part, and zero turns back into an empty text.
    EXPECT_EQ(TextToShortCut("Ctrl+Nothing"), 0);
    EXPECT_EQ(ShortCutToText(0), AnsiString());
}

TEST(MenuItem, ClickRunsOnlyWhenEnabledAndLeavesTheCheckMark) {
    TComponent owner(nullptr);
    int clicks = 0;
    TMenuItem* item = NewItem(&owner, "&Open", &clicks);
    // Click calls the handler directly, so the count can be read without running the event loop.
    // The same call on a disabled item leaves the count at 1.
    item->Click();
    EXPECT_EQ(clicks, 1);
    item->SetEnabled(false);
    item->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(item->Action()->isEnabled());
    item->SetEnabled(true);
    item->SetChecked(true);
    // Triggering a checkable QAction flips its check mark by itself. The item has to undo that, so
    // both the item and its action are checked again after the choice.
    Choose(item);
    EXPECT_EQ(clicks, 2);
    // A choice does not toggle the check mark; the handler decides.
    EXPECT_TRUE(item->Checked());
    EXPECT_TRUE(item->Action()->isChecked());
    item->SetChecked(false);
    Choose(item);
    EXPECT_FALSE(item->Action()->isChecked());
}

TEST(MenuItem, PropertiesReachTheAction) {
    TComponent owner(nullptr);
    TMenuItem* item = NewItem(&owner, "删除(&E)");
    item->SetShortCut(VK_DELETE);
    item->SetVisible(false);
    // The ampersand passes through unchanged because Qt marks the access key in the same way.
    EXPECT_EQ(item->Action()->text(), QString::fromUtf16(u"删除(&E)"));
    EXPECT_EQ(item->Action()->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_FALSE(item->Action()->isVisible());
    TMenuItem* line = NewItem(&owner, "-");
    EXPECT_TRUE(line->IsLine());
    EXPECT_TRUE(line->Action()->isSeparator());
    // A line only: no "-" text that a style could draw beside it.
    EXPECT_TRUE(line->Action()->text().isEmpty());
    EXPECT_EQ(line->Caption(), AnsiString("-"));
}

TEST(MenuItem, SubMenuComesAndGoesWithItsItems) {
    TComponent owner(nullptr);
    TMenuItem* file = NewItem(&owner, "文件(&F)");
    EXPECT_EQ(file->SubMenu(), nullptr);
    TMenuItem* a = NewItem(&owner, "A");
    TMenuItem* b = NewItem(&owner, "B");
    TMenuItem* c = NewItem(&owner, "C");
    file->Add(a);
    file->Add(c);
    // A and C are added first, so inserting B at index 1 has to shift C. Both the item list and
    // the Qt menu are then expected to read A, B, C.
    file->Insert(1, b);
    ASSERT_NE(file->SubMenu(), nullptr);
    ASSERT_EQ(file->Count(), 3);
    EXPECT_EQ(file->Items(1), b);
    EXPECT_EQ(b->MenuIndex(), 1);
    EXPECT_EQ(b->Parent(), file);
    QList<QAction*> actions = file->SubMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0], a->Action());
    EXPECT_EQ(actions[1], b->Action());
    EXPECT_EQ(actions[2], c->Action());
    // The item is captioned with a capital A, so this also shows that the search ignores case.
    EXPECT_EQ(file->Find("a"), a);
    // An item that already has a parent is refused, even by that same parent.
    EXPECT_THROW(file->Add(a), EMenuError);
    EXPECT_THROW(file->Items(3), EMenuError);
    // Delete takes an item out without freeing it.
    file->Delete(0);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(file->Count(), 2);
    file->Remove(b);
    file->Remove(c);
    // The Qt menu exists only while there are items to show, so a pointer taken from SubMenu must
    // not be kept past the removal of the last one.
    EXPECT_EQ(file->SubMenu(), nullptr);
    // The parent and the three items are all still owned, which proves that Delete and Remove
    // freed none of them.
    EXPECT_EQ(owner.ComponentCount(), 4);
}

TEST(MenuItem, ClearAndDestroyFreeTheSubItems) {
    TComponent owner(nullptr);
    int freed = 0;
    TMenuItem* parent = NewItem(&owner, "P");
    parent->Add(new TCountedItem(&owner, &freed));
    parent->Add(new TCountedItem(&owner, &freed));
    // Unlike Delete and Remove, Clear frees the items, and they leave the owner's list as they go.
    // Deleting the parent does the same to the item added afterwards, which brings the count from
    // 2 to 3.
    parent->Clear();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(owner.ComponentCount(), 1);
    parent->Add(new TCountedItem(&owner, &freed));
    delete parent;
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(MainMenu, ShowsOnItsFormAboveTheAlignedControls) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* menu = new TMainMenu(form.get());
    EXPECT_EQ(form->Menu(), menu);
    // A second main menu does not take the first one's place.
    auto* other = new TMainMenu(form.get());
    EXPECT_EQ(form->Menu(), menu);
    delete other;
    TMenuItem* file = NewItem(form.get(), "文件(&F)");
    menu->Items()->Add(file);
    file->Add(NewItem(form.get(), "退出(&X)"));
    ASSERT_NE(menu->MenuBar(), nullptr);
    EXPECT_EQ(menu->MenuBar()->actions().size(), 1);
    EXPECT_EQ(menu->MenuBar()->actions()[0], file->Action());
    EXPECT_EQ(file->GetParentMenu(), menu);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetAlign(alTop);
    // Lays the form out now, so that the panel's top can be compared with the height of the menu
    // bar.
    form->AlignControls();
    EXPECT_GT(menu->BarHeight(), 0);
    EXPECT_EQ(panel->Top(), menu->BarHeight());
    delete menu;
    EXPECT_EQ(form->Menu(), nullptr);
    // No AlignControls call precedes this check: deleting the menu has to give its space back to
    // the panel by itself.
    EXPECT_EQ(panel->Top(), 0);
}

TEST(MenuItem, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    // Has to exist before the handler throws, because it takes the message box that would
    // otherwise wait for a user.
    ScriptedDialogs dialogs;
    TComponent owner(nullptr);
    int clicks = 0;
    TMenuItem* item = NewItem(&owner, "X");
    item->OnClick = [&clicks](TObject*) {
        ++clicks;
        throw EConvertError("'abc' is not a valid integer value");
    };
    Choose(item);
    // The second choice shows that the first exception neither ended event handling nor disabled
    // the item.
    Choose(item);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    // The box shows the exception's message with a full stop added.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("'abc' is not a valid integer value."));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags & MB_ICONSTOP, MB_ICONSTOP);
}

TEST(MenuItem, AHandlerMayFreeTheItemItCameFrom) {
    TComponent owner(nullptr);
    TMenuItem* parent = NewItem(&owner, "P");
    TMenuItem* item = NewItem(&owner, "recent");
    parent->Add(item);
    bool ran = false;
    item->OnClick = [&](TObject*) {
        // Set before Clear, because Clear destroys the item whose handler is running and the
        // captured variables should not be relied on after that.
        ran = true;
        parent->Clear();
    };
    Choose(item);
    EXPECT_TRUE(ran);
    EXPECT_EQ(parent->Count(), 0);
}

TEST(PopupMenu, PopupFiresOnPopupFirst) {
    TComponent owner(nullptr);
    auto* popup = new TPopupMenu(&owner);
    TMenuItem* item = NewItem(&owner, "粘贴");
    item->SetShortCut(static_cast<TShortCut>(scCtrl | 'V'));
    popup->Items()->Add(item);
    EXPECT_EQ(popup->Menu()->actions().size(), 1);
    int popups = 0;
    popup->OnPopup = [&](TObject* sender) {
        EXPECT_EQ(sender, popup);
        ++popups;
    };
    popup->Popup(10, 10);
    EXPECT_EQ(popups, 1);
    // Popup has returned without waiting for a choice, so the menu is closed here by hand.
    popup->Menu()->hide();
    EXPECT_EQ(item->GetParentMenu(), popup);
}
