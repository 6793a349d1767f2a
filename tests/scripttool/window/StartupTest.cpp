/*
 * Checks the state the program starts in, at two levels. The first test runs the real start-up
 * routine, which fills the global form pointers, and deletes those forms itself. The others take
 * the fixture's ready window and read captions, tree nodes, visible buttons, editor settings and
 * view layout from it. Both ways use the same globals, such as MainForm, so each test has to take
 * its forms down before the next one builds new ones.
 */
#include "Debug.h"
#include "DefMacro.h"
#include "IRMacro.h"
#include "Down.h"
#include "IrSerialLearn.h"
#include "ScriptStartup.h"
#include "WindowFixture.h"

// Uses plain TEST rather than the fixture, because WindowFixture would already have built a main
// form and two dialogs before CreateScriptForms ran.
TEST(ScriptStartupTest, CreatesTheFormsInOrderIntoTheirGlobals) {
    const std::vector<ScriptStartupForm>& forms = ScriptStartupForms();
    std::vector<std::string> names;
    for (const ScriptStartupForm& f : forms)
        names.push_back(f.ClassName);
    // Comparing whole vectors checks the order as well as the names, so moving a form in the
    // start-up table fails here even if every form is still created.
    EXPECT_EQ(names, (std::vector<std::string>{"TMainForm", "TBtnRename", "TzrDown", "TDefMacro",
                                               "TMacroRen", "TAboutBox", "TMarn", "TDebugForm",
                                               "TChoiceIRCtrl", "TIRLearnForm", "TIRMacroDef",
                                               "TIRCodeEdit"}));

    CreateScriptForms();
    // ASSERT rather than EXPECT, since the pointers are dereferenced further down and a null one
    // has to end the test first.
    ASSERT_NE(MainForm, nullptr);
    ASSERT_NE(BtnRename, nullptr);
    ASSERT_NE(AboutBox, nullptr);
    ASSERT_NE(Marn, nullptr);
    ASSERT_NE(zrDown, nullptr);
    ASSERT_NE(DebugForm, nullptr);
    ASSERT_NE(IRLearnForm, nullptr);
    EXPECT_EQ(IRLearnForm->Caption(), "红外码学习");
    ASSERT_NE(DefMacro, nullptr);
    ASSERT_NE(MacroRen, nullptr);
    ASSERT_NE(ChoiceIRCtrl, nullptr);
    ASSERT_NE(IRMacroDef, nullptr);
    ASSERT_NE(IRCodeEdit, nullptr);
    EXPECT_EQ(DefMacro->Caption(), "宏定义按键");
    EXPECT_EQ(MacroRen->Caption(), "宏定义重命名");
    EXPECT_EQ(ChoiceIRCtrl->Caption(), "宏定义类型");
    EXPECT_EQ(IRMacroDef->Caption(), "红外码宏定义");
    EXPECT_EQ(IRCodeEdit->Caption(), "红外码设置");
    EXPECT_EQ(zrDown->Caption(), "下载数据");
    EXPECT_EQ(DebugForm->Caption(), "oGren Script Debugger V1.0");
    EXPECT_FALSE(DebugForm->Visible());
    EXPECT_STREQ(MainForm->ClassName(), "TMainForm");
    EXPECT_STREQ(Marn->ClassName(), "TMarn");
    EXPECT_EQ(Application->MainForm(), MainForm);
    // Created by the application: FormCreate has run.
    EXPECT_EQ(MainForm->TreeView->Items()->Count(), 6);
    EXPECT_EQ(AboutBox->Caption(), "关于 Farnquister");
    EXPECT_EQ(AboutBox->OKButton->Caption(), "确   认");
    EXPECT_EQ(AboutBox->OKButton->ModalResult(), mrOk);
    EXPECT_EQ(Marn->Caption(), "Marn");
    // No owner is relied on to free the forms: the test deletes them one by one, with the main
    // form last, after the forms that were created later.
    delete IRCodeEdit;
    delete IRMacroDef;
    delete IRLearnForm;
    delete ChoiceIRCtrl;
    delete MacroRen;
    delete DefMacro;
    IRCodeEdit = nullptr;
    IRMacroDef = nullptr;
    IRLearnForm = nullptr;
    ChoiceIRCtrl = nullptr;
    MacroRen = nullptr;
    DefMacro = nullptr;
    delete DebugForm;
    delete zrDown;
    delete Marn;
    delete AboutBox;
    delete BtnRename;
    delete MainForm;
    Marn = nullptr;
    AboutBox = nullptr;
    BtnRename = nullptr;
    // Runs events still queued from the deleted forms now, so that they do not reach the next
    // test.
    QCoreApplication::processEvents();
}

using StartupTest = WindowFixture;

TEST_F(StartupTest, TheWindowAfterStartUp) {
    EXPECT_EQ(F()->Caption(), "Q517_Pro Farnquister V5.1.3");
    EXPECT_EQ(F()->ScriptText, "");
    EXPECT_EQ(F()->Log->Lines()->Count(), 0);
    TTreeNodes* nodes = F()->TreeView->Items();
    ASSERT_EQ(nodes->Count(), 6);
    const char* const texts[] = {"新建工程", "串口设置", "串口01", "串口02", "内存", "变量"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nodes->Item(i)->Text(), texts[i]) << i;
    // Index 5 is the last of the six fixed nodes, the variables node, which agrees with the view
    // mode checked next. Keys added later follow it from index 6, which is why the fixture
    // converts with 5.
    EXPECT_EQ(F()->SelectedIndex(), 5);
    EXPECT_EQ(MyTree.ViewMode, ViewVariables);
    EXPECT_EQ(Grid()->ColCount(), 4);
    EXPECT_EQ(F()->StaticText1->Caption(), " 分 ");
    EXPECT_EQ(F()->StaticText3->Caption(), " 毫秒 ");
    EXPECT_EQ(F()->PaintBox->Width(), 2048);
    EXPECT_EQ(F()->PaintBox->Height(), 1400);
    EXPECT_EQ(F()->MemoryList->Items()->Count(), 257);
    EXPECT_FALSE(F()->DisCompile->Visible());
}

TEST_F(StartupTest, OnlyComOneComTwoAndIrOneAreVisible) {
    // Hints are gathered in button order, so the comparison below fails on an extra button, a
    // missing one or a changed order.
    std::vector<std::string> visible;
    for (TToolButton* b : F()->DeviceCodeButtons)
        if (b->Visible())
            visible.push_back(b->Hint().str());
    EXPECT_EQ(visible, (std::vector<std::string>{"Com1", "Com2", "IR_1"}));
    EXPECT_EQ(F()->DeviceCodeButtons.size(), 40u);
    EXPECT_EQ(F()->DeviceCodeButtons[33]->Hint(), "Realy_2_Off");
    EXPECT_EQ(F()->ToolBar9->Width(), 52);
    EXPECT_EQ(F()->ToolBar10->Width(), 28);
    EXPECT_FALSE(F()->ToolBar11->Visible());
    EXPECT_FALSE(F()->ToolBar12->Visible());
}

TEST_F(StartupTest, ScriptEditorSettings) {
    TSynEdit* e = F()->SynEdit;
    EXPECT_TRUE(e->Gutter()->ShowLineNumbers());
    EXPECT_GT(e->Gutter()->Width(), 0);
    EXPECT_TRUE(e->WantTabs());
    EXPECT_EQ(e->TabWidth(), 4);
    EXPECT_FALSE(e->WantReturns());
    // Compares pointers: the editor has to use the form's own SynColor object, not just one with
    // equal settings.
    EXPECT_EQ(e->Highlighter(), F()->SynColor);
    EXPECT_EQ(e->Font()->Name(), "新宋体");
    EXPECT_FALSE(F()->ScriptEdit->Visible());
    EXPECT_FALSE(F()->ScriptLine->Visible());
}

TEST_F(StartupTest, LayoutFollowsTheViewMode) {
    // The panel size is read once and serves all three views, so the test relies on Panel2 keeping
    // its size while the selection changes. A view that is not in use is expected to have width 0,
    // which is why widths are checked instead of visibility.
    const int w = F()->Panel2->ClientWidth(), h = F()->Panel2->ClientHeight();
    Select(4);
    EXPECT_EQ(MyTree.ViewMode, ViewMemory);
    EXPECT_EQ(F()->MemoryList->Width(), w);
    EXPECT_EQ(F()->MemoryList->Height(), h);
    EXPECT_EQ(Grid()->Width(), 0);
    Select(0);
    EXPECT_EQ(Grid()->Width(), w);
    EXPECT_EQ(Grid()->Height(), h);
    EXPECT_EQ(F()->MemoryList->Width(), 0);
    EXPECT_EQ(F()->SynEdit->Width(), 0);
    F()->ToolButtonAddScriptClick(nullptr);
    ASSERT_EQ(MyTree.ViewMode, ViewScript);
    // In script view the grid keeps six default rows at the top and the editor takes the rest.
    // With a row height of 20 and a panel height of 500, the grid is 120 high and the editor
    // starts at 120 with height 380.
    const int gridHeight = Grid()->DefaultRowHeight() * 6;
    EXPECT_EQ(Grid()->Height(), gridHeight);
    EXPECT_EQ(Grid()->Width(), w);
    EXPECT_EQ(F()->SynEdit->Top(), gridHeight);
    EXPECT_EQ(F()->SynEdit->Height(), h - gridHeight);
    EXPECT_EQ(F()->ScriptEdit->Width(), 0);
}

TEST_F(StartupTest, AboutDoesNothing) {
    F()->A3->Click();
    // Both records are needed: a modal form and a message box are logged separately by the
    // scripted dialogs.
    EXPECT_TRUE(dialogs.ModalForms().empty());
    EXPECT_EQ(Boxes(), 0);
}

TEST_F(StartupTest, EveryToolButtonHasItsOwnPicture) {
    std::set<int> indexes;
    int buttons = 0;
    for (TToolBar* bar : {F()->ToolBar1, F()->ToolBar2, F()->ToolBar3, F()->ToolBar4, F()->ToolBar5,
                          F()->ToolBar6, F()->ToolBar7, F()->ToolBar8, F()->ToolBar9,
                          F()->ToolBar10, F()->ToolBar11, F()->ToolBar12})
        for (int i = 0; i < bar->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TToolButton*>(bar->Controls(i))) {
                ++buttons;
                indexes.insert(b->ImageIndex());
                EXPECT_FALSE(F()->ImageList1->Picture(b->ImageIndex()).isNull()) << b->Hint().str();
            }
    EXPECT_EQ(buttons, 61);
    // The set drops repeated indexes, so the sizes agree only if no two buttons share a picture;
    // one shared index would give 60 against 61.
    EXPECT_EQ(static_cast<int>(indexes.size()), buttons);
}
