/*
 * Exercises the list of open macro projects through menu clicks, tree selection and a few direct
 * calls on PrjMacro. M() holds the project being worked on, while the other open projects rest in
 * slots; selecting a tree node exchanges them. The tests check the limits of 50 projects and 256
 * keys, the name counters, the enabled state of the commands, and the questions asked on closing.
 * Answers for boxes and modal forms are queued before the click that brings them up, because the
 * click doesn't return until they are closed.
 */
#include "MacroFixture.h"

using MacroProjectsTest = MacroFixture;

// Follows the commands through four states: nothing open, an empty project, a selected key, and no
// key selected.
TEST_F(MacroProjectsTest, CommandsFollowTheState) {
    auto enabled = [](TMenuItem* m) { return m->Enabled(); };
    // Nothing open: only new and open.
    EXPECT_TRUE(enabled(F()->MacroPrjNew));
    EXPECT_TRUE(enabled(F()->LoadMacro));
    EXPECT_TRUE(F()->ToolButton14->Enabled());
    for (TMenuItem* m : {F()->MacroPrjClose, F()->MacroPrjRen, F()->MacroAdd, F()->MacroPrjSave,
                         F()->MacroDel, F()->RenMacro, F()->SaveAsMacroPrj})
        EXPECT_FALSE(enabled(m)) << m->Name().c_str();
    F()->NewMacroPrjClick(nullptr);
    EXPECT_TRUE(enabled(F()->MacroPrjClose));
    EXPECT_TRUE(enabled(F()->RenMacroPrj));
    EXPECT_TRUE(enabled(F()->AddMacro));
    EXPECT_TRUE(F()->ToolButton12->Enabled());
    // An empty project can't be saved; the command comes on with the first key, below.
    EXPECT_FALSE(enabled(F()->MacroPrjSave));
    EXPECT_FALSE(F()->ToolButton13->Enabled());
    F()->AddMacroClick(nullptr);
    EXPECT_TRUE(enabled(F()->MacroPrjSave));
    EXPECT_TRUE(F()->ToolButton11->Enabled());
    EXPECT_TRUE(enabled(F()->MacroDel));
    EXPECT_TRUE(enabled(F()->MacroRen));
    EXPECT_EQ(M().Modified, 1);
    EXPECT_EQ(M().Keys[0].Name, "宏按键001");
    EXPECT_EQ(M().Keys[0].Selected, 1);
    // A click beside the keys takes the selection away.
    M().MacroMouseDown(1000, 1000, mbLeft);
    // Deleting needs a selected key, not merely a project with keys. The point 1000, 1000 lies
    // beside the single key.
    EXPECT_FALSE(enabled(F()->MacroDel));
    EXPECT_FALSE(F()->ToolButton13->Enabled());
}

TEST_F(MacroProjectsTest, CountersWrapFrom1000To1) {
    M().ProjectNameCounter = 999;
    F()->NewMacroPrjClick(nullptr);
    EXPECT_EQ(M().ProjectName, "新建宏999");
    // Set after the project is made, because a new project starts its key names at 001 again.
    M().KeyNameCounter = 999;
    F()->AddMacroClick(nullptr);
    F()->AddMacroClick(nullptr);
    EXPECT_EQ(M().Keys[0].Name, "宏按键999");
    EXPECT_EQ(M().Keys[1].Name, "宏按键001");
    F()->NewMacroPrjClick(nullptr);
    EXPECT_EQ(M().ProjectName, "新建宏001");
    EXPECT_EQ(F()->MacroTreeView->Items()->Item(1)->Text(), "新建宏001");
}

TEST_F(MacroProjectsTest, FiftyProjectsAtMost) {
    for (int i = 0; i < 50; ++i)
        F()->NewMacroPrjClick(nullptr);
    EXPECT_EQ(M().ProjectCount, 50);
    EXPECT_EQ(Boxes(), 0);
    EXPECT_FALSE(F()->MacroPrjNew->Enabled());
    EXPECT_FALSE(F()->OpenMacroPrj->Enabled());
    EXPECT_FALSE(F()->ToolButton14->Enabled());
    // The menu command is disabled by now, so the method is called directly to show that it checks
    // the limit itself.
    M().NewMacroProject();
    EXPECT_EQ(LastBox(), "宏定义工程已满");
    EXPECT_EQ(M().ProjectCount, 50);
    EXPECT_EQ(F()->MacroTreeView->Items()->Count(), 50);
    // Closing one makes room; the slots are compacted for the next one.
    dialogs.Clear();
    // Items count from 0, so item 3 is the fourth project, 004. Closing it below brings up the one
    // that followed it, 005.
    F()->MacroTreeView->SetSelected(F()->MacroTreeView->Items()->Item(3));
    EXPECT_EQ(M().ProjectName, "新建宏004");
    F()->CloseMacroPrjClick(nullptr);
    EXPECT_EQ(M().ProjectCount, 49);
    EXPECT_EQ(M().ProjectName, "新建宏005");
    EXPECT_TRUE(F()->MacroPrjNew->Enabled());
    F()->NewMacroPrjClick(nullptr);
    // The projects have no keys and were not modified, so closing one asks nothing.
    EXPECT_EQ(Boxes(), 0);
    EXPECT_EQ(M().ProjectCount, 50);
    // The name counter goes on from the fifty names already given; the number 004 of the closed
    // project isn't used again.
    EXPECT_EQ(M().ProjectName, "新建宏051");
    EXPECT_EQ(M().CurrentProject, 49);
    // Project 005 moved down from slot 4 to slot 3 to fill the gap, which is why the new project
    // ends up in the last slot, 49.
    EXPECT_EQ(M().Slots[3].ProjectName, "新建宏005");
}

// Leaves a project, works in a second one and goes back. Keys, key names and the Modified flag
// belong to the project and must come back with it.
TEST_F(MacroProjectsTest, SelectingAProjectKeepsEachOnesKeys) {
    F()->NewMacroPrjClick(nullptr);
    F()->AddMacroClick(nullptr);
    F()->AddMacroClick(nullptr);
    F()->NewMacroPrjClick(nullptr);
    EXPECT_EQ(M().KeyCount, 0);
    EXPECT_EQ(M().Modified, 0);
    F()->AddMacroClick(nullptr);
    EXPECT_EQ(M().Keys[0].Name, "宏按键001");
    F()->MacroTreeView->SetSelected(F()->MacroTreeView->Items()->Item(0));
    EXPECT_EQ(M().ProjectName, "新建宏001");
    EXPECT_EQ(M().KeyCount, 2);
    EXPECT_EQ(M().Modified, 1);
    EXPECT_EQ(M().Keys[1].Name, "宏按键002");
    // The key added last was selected when the project was left; the selection isn't restored on
    // return.
    EXPECT_EQ(M().Keys[1].Selected, 0);
    F()->MacroTreeView->SetSelected(F()->MacroTreeView->Items()->Item(1));
    EXPECT_EQ(M().KeyCount, 1);
}

TEST_F(MacroProjectsTest, ClosingAsksForModifiedProjects) {
    NewProjectWithKeys({{"A", "01"}});
    F()->NewMacroPrjClick(nullptr);
    // Goes back to the project with the key, the modified one. The second project stays open as
    // the neighbour that is shown after the close.
    F()->MacroTreeView->SetSelected(F()->MacroTreeView->Items()->Item(0));
    // Cancel keeps it.
    dialogs.AnswerMessageBox(IDCANCEL);
    F()->CloseMacroPrjClick(nullptr);
    EXPECT_EQ(LastBox(), "已修改了宏定义：新建宏001\r\n需要保存吗 ?");
    EXPECT_EQ(dialogs.MessageBoxes().back().Caption, "系统警告");
    EXPECT_EQ(M().CloseCancelled, 1);
    EXPECT_EQ(M().ProjectCount, 2);
    // Yes with a cancelled save dialog keeps it too.
    dialogs.AnswerMessageBox(IDYES);
    // No file dialog answer is queued, so the save is cancelled. A close whose save didn't happen
    // must not throw the project away.
    F()->CloseMacroPrjClick(nullptr);
    EXPECT_EQ(M().CloseCancelled, 1);
    EXPECT_EQ(M().ProjectCount, 2);
    // No closes; the neighbour is shown.
    dialogs.AnswerMessageBox(IDNO);
    F()->CloseMacroPrjClick(nullptr);
    EXPECT_EQ(M().CloseCancelled, 0);
    EXPECT_EQ(M().ProjectCount, 1);
    EXPECT_EQ(M().ProjectName, "新建宏002");
    EXPECT_EQ(F()->MacroTreeView->Items()->Count(), 1);
    // An unmodified one closes without a question; nothing is left.
    dialogs.Clear();
    F()->CloseMacroPrjClick(nullptr);
    EXPECT_EQ(Boxes(), 0);
    EXPECT_EQ(M().ProjectCount, 0);
    EXPECT_EQ(M().WorkingValid, 0);
    EXPECT_FALSE(F()->MacroPrjClose->Enabled());
}

// The window's close query asks for modified macro projects as well, and one Cancel there keeps
// the whole program open.
TEST_F(MacroProjectsTest, TheWindowStaysOpenWhenAMacroCloseIsCancelled) {
    NewProjectWithKeys({{"A", "01"}});
    dialogs.AnswerMessageBox(IDCANCEL);
    bool canClose = true;
    F()->FormCloseQuery(nullptr, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(M().ProjectCount, 1);
    dialogs.AnswerMessageBox(IDNO);
    // canClose is still false from the first call, so the query has to set it to true itself when
    // closing is allowed.
    F()->FormCloseQuery(nullptr, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(M().ProjectCount, 0);
}

TEST_F(MacroProjectsTest, RenamingTakesANonEmptyName) {
    F()->NewMacroPrjClick(nullptr);
    // Makes sure that a Modified flag seen later comes from a rename.
    M().Modified = 0;
    dialogs.OnModal<TMacroRen>([](TMacroRen* d) {
        EXPECT_EQ(d->BtnOld->Caption(), "新建宏001");
        EXPECT_EQ(d->RenBtn->Text(), "新建宏001");
        // What the macro file keeps of a name.
        EXPECT_EQ(d->RenBtn->MaxLength(), 31);
        d->RenBtn->SetText("");
        user::Click(d->BtnRenOk);
    });
    F()->RenMacroPrjClick(nullptr);
    // OK with an empty text closes the dialog but changes neither the name nor the Modified flag.
    EXPECT_EQ(M().ProjectName, "新建宏001");
    EXPECT_EQ(M().Modified, 0);
    dialogs.OnModal<TMacroRen>([](TMacroRen* d) {
        d->RenBtn->SetText("灯光");
        user::Key(d->RenBtn, Qt::Key_Return);
    });
    // A double click on the tree opens the same dialog, and Enter in its edit field accepts the
    // name as the OK button does.
    F()->MacroTreeViewDblClick(nullptr);
    EXPECT_EQ(M().ProjectName, "灯光");
    EXPECT_EQ(M().Modified, 1);
    EXPECT_EQ(F()->MacroTreeView->Items()->Item(0)->Text(), "灯光");
    // Cancel keeps the name.
    dialogs.OnModal<TMacroRen>([](TMacroRen* d) {
        d->RenBtn->SetText("x");
        user::Click(d->BtnRenCancel);
    });
    F()->RenMacroPrjClick(nullptr);
    EXPECT_EQ(M().ProjectName, "灯光");
}

TEST_F(MacroProjectsTest, TwoHundredFiftySixKeysAtMost) {
    F()->NewMacroPrjClick(nullptr);
    for (int i = 0; i < 256; ++i)
        M().AddMacroKey();
    EXPECT_EQ(M().KeyCount, 256);
    EXPECT_EQ(Boxes(), 0);
    EXPECT_FALSE(F()->MacroAdd->Enabled());
    // Called directly, past the disabled command, so that the limit in the method itself is
    // reached.
    M().AddMacroKey();
    EXPECT_EQ(LastBox(), "宏定义溢出");
    EXPECT_EQ(M().KeyCount, 256);
    // A deleted key makes room: the set is compacted.
    M().CurrentKey = 10;
    // Both the index and the selection are set by hand, since the last key added is the current
    // one.
    M().Keys[10].Selected = 1;
    dialogs.AnswerMessageBox(IDYES);
    M().DeleteMacroKey();
    EXPECT_TRUE(F()->MacroAdd->Enabled());
    // Read after the delete and before the next add. The key is still at index 11 here, with the
    // hole at 10; the add closes the hole, so the same name is then found at index 10.
    const AnsiString eleventh = M().Keys[11].Name;
    M().AddMacroKey();
    EXPECT_EQ(M().KeyCount, 256);
    EXPECT_EQ(M().Keys[10].Name, eleventh);
    // With the others moved down, the new key takes the last place.
    EXPECT_EQ(M().CurrentKey, 255);
}
