/*
 * Drives the designer's main window through its public members and checks what a user would see:
 * which commands are on, captions, status texts, page window positions and colours. The fixture
 * supplies MainForm, the other start-up forms and a `dialogs` recorder, so message boxes and modal
 * forms are checked after the fact from what was recorded. Much of it rests on command numbers: an
 * element's Tag names its command, and the expected grouping is held in one table that is compared
 * with the tags found on the form. Calls that arm a state come before the call under test, since
 * several checks would pass on the start-up state alone. Counters and page windows owned by
 * Application reach beyond a single form, so the tests that use them reset or delete them.
 */
#include "Gbk.h"
#include "Lampset.h"
#include "MdiClient.h"
#include "ProjectObjectBaseClassV0100.h"
#include "ShellFixture.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
// Every element of the main window that carries a command number, by name.
std::map<std::string, int> TaggedElements(TMainForm* form) {
    std::map<std::string, int> tags;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent* c = form->Components(i);
        // Tag 0 means the element belongs to no command. Unnamed components are skipped because
        // the tests look elements up by name, and they would all share the empty key in the map.
        if (c->Tag() != 0 && !c->Name().IsEmpty())
            tags[c->Name().str()] = c->Tag();
    }
    return tags;
}

// One command number with the names of the elements expected to follow it. A number usually joins
// a menu item to its tool buttons: 8 covers O1 and ToolButton25, so switching 8 must reach both.
struct CommandCase {
    int number;
    std::vector<const char*> elements;
};

// The elements each command number switches.
const std::vector<CommandCase> kCommands = {
    {1, {"NewPrj", "MMOpenProject", "ToolButton1", "ToolButton3"}},
    {2,
     {"MMSaveProject", "MMSaveAsProject", "MMCloseProject", "N34", "N35", "N37", "E5", "N7",
      "ToolButton4", "ToolButton5"}},
    {3, {"N32", "ToolButton17"}},
    {5, {"MMNewForm", "N36", "ToolButton18", "ToolButton2"}},
    {6,
     {"MMNewKeyStoke", "MMNewLabel", "MMNewTime", "MMNewTiming", "MMNewLock", "V2", "AddVolumnBar",
      "S4", "ToolButton19", "ToolButton20", "ToolButton21", "ToolButton22", "ToolButton23",
      "ToolButton61", "ToolButton62", "ToolButton63", "ToolButton65", "ToolButton66",
      "ToolButton67"}},
    {7, {"U1", "ToolButton24"}},
    {8, {"O1", "ToolButton25"}},
    {12, {"A2",           "S2",           "S3",           "T1",           "C3",
          "B1",           "R1",           "H1",           "F1",           "I1",
          "P2",           "M1",           "ToolButton26", "ToolButton27", "ToolButton28",
          "ToolButton29", "ToolButton31", "ToolButton32", "ToolButton33", "ToolButton35",
          "ToolButton36", "ToolButton37", "ToolButton12", "ToolButton43"}},
    {14, {"N4"}},
    {15, {"N17", "N19"}},
    {16, {"D2", "R3", "ToolButton6", "ToolButton7"}},
    {17, {"N18"}},
    {18, {"C2", "ToolButton16"}},
    {19, {"E3", "ToolButton39"}},
    {20, {"P1", "ToolButton38"}},
    {21, {"N33", "ToolButton8"}},
    {23, {"N26",          "N22",          "N23",          "S1",           "Z1",
          "K1",           "ComboBox2",    "ToolButton13", "ToolButton14", "ToolButton15",
          "ToolButton41", "ToolButton42", "ToolButton45", "ToolButton46", "ToolButton47",
          "ToolButton48", "ToolButton49", "ToolButton50", "ToolButton51", "ToolButton52",
          "ToolButton53", "ToolButton54", "ToolButton57", "ToolButton58", "ToolButton59",
          "ToolButton60"}},
};

// A page window stand-in: an MDI child with a popup menu of tagged items.
class TPageWindow : public TForm {
public:
    // The popup menu and its items are owned by this window, so deleting the window frees them
    // too. The order of the entries matters, because the test picks them by index: 0 and 2 carry
    // tag 9, 1 carries none, 3 carries tag 10.
    explicit TPageWindow(TComponent* owner) : TForm(owner) {
        SetFormStyle(fsMDIChild);
        PopupMenu1 = new TPopupMenu(this);
        for (auto [caption, tag] : {std::pair<const char*, int>{"显示在前面(&F)", 9},
                                    {"显示正常(&N)", 0},
                                    {"复制(&C)", 9},
                                    {"粘贴(&P)", 10}}) {
            auto* item = new TMenuItem(this);
            item->SetCaption(caption);
            item->SetTag(tag);
            PopupMenu1->Items()->Add(item);
        }
    }
    TPopupMenu* PopupMenu1;
};
} // namespace

// Checks order and presence separately: the list of created forms may lack some names of the fixed
// order, but may not swap or repeat them.
TEST_F(ShellFixture, FormsAreCreatedInTheFixedOrderMainWindowFirst) {
    std::vector<std::string> names;
    for (const StartupForm& f : StartupForms())
        names.push_back(f.ClassName);
    // The program's forms in their fixed order; those built so far keep it.
    const std::vector<std::string> order = {
        "TMainForm",       "TButtonForm",        "TTextInputDialog",
        "TLabelForm",      "TKeyForm",           "TPrjSetForm",
        "TFormSetForm",    "TDefMacro",          "TIRLearnForm",
        "TzrDown",         "TClockSetForm",      "TTimingSetForm",
        "TLockSetForm",    "TCodeSltForm",       "TEditInputForm",
        "TX10CodeSltForm", "TIRCodeSltForm",     "TDelayForm",
        "TDeviceForm",     "TSysButtonSetForm",  "TMacroButtonForm",
        "TIconSetForm",    "TIConSltForm",       "TSelectIconForm",
        "TMacroEditForm",  "TSelectKeyLinkForm", "TIconMatchForm",
        "TCursorForm",     "TOptionForm",        "TzrColorDialog",
        "Tzrshortcut",     "TIcomMaskColorForm", "TProntoCCFForm",
        "TAboutBox",       "TIconDrawForm",      "TLibExploerForm",
        "TDataObjForm",    "TVolumnBarlForm",    "TKQ_Color64K_Dialog",
        "TMarnForm",       "TzrShortCutID",      "TSystemItemSetForm",
        "TLampForm"};
    // Stops the test here if the list is empty, since front() on an empty vector is undefined.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "TMainForm");
    // Walks both lists with one index that only moves forward. With order A, B, C and names A, C,
    // it matches A at 0, skips B and matches C at 2. A swapped, repeated or unknown name runs the
    // index off the end, and the names after it then fail as well, so the first failure is the one
    // to look at.
    size_t at = 0;
    for (const std::string& name : names) {
        while (at < order.size() && order[at] != name)
            ++at;
        EXPECT_LT(at, order.size()) << name << " is out of order or unknown";
        ++at;
    }
    // The walk above accepts gaps, so a form that disappeared would go unnoticed there. This list
    // demands the forms by name; a form newly added to the program belongs here as well as in its
    // place in the order.
    for (const char* built :
         {"TOptionForm", "TAboutBox", "TMarnForm", "TDefMacro", "TCodeSltForm", "TEditInputForm",
          "TX10CodeSltForm", "TDelayForm", "TSelectKeyLinkForm", "TIconDrawForm", "TTextInputDialog",
          "TLabelForm", "TClockSetForm", "TButtonForm", "TIRLearnForm", "TzrDown", "TKeyForm",
          "TPrjSetForm", "TFormSetForm", "TDeviceForm", "TSysButtonSetForm",
          "TTimingSetForm", "TLockSetForm", "TDataObjForm", "TVolumnBarlForm", "TzrShortCutID",
          "TSystemItemSetForm", "TLampForm", "TCursorForm", "TIconSetForm", "TSelectIconForm",
          "TIconMatchForm", "TIcomMaskColorForm", "TMacroButtonForm", "TIConSltForm",
          "TMacroEditForm"})
        EXPECT_NE(std::find(names.begin(), names.end(), built), names.end()) << built;
    EXPECT_EQ(Application->MainForm(), MainForm);
    // Application lists its components in the order they were added, so the last one must be the
    // last form of the fixed order.
    EXPECT_EQ(Application->Components(Application->ComponentCount() - 1), LampForm);
    EXPECT_EQ(MainForm->FormStyle(), fsMDIForm);
    EXPECT_EQ(MainForm->WindowState(), wsMaximized);
    EXPECT_EQ(AboutBox->Caption(), AnsiString("关于Jubo Editor"));
    EXPECT_EQ(AboutBox->OKButton->Caption(), AnsiString("确认"));
    // 1 is mrOk, the result that closes a modal form as confirmed.
    EXPECT_EQ(AboutBox->OKButton->ModalResult(), 1);
    EXPECT_EQ(MarnForm->Caption(), AnsiString("Version"));
    EXPECT_EQ(MarnForm->Image1->Width(), 441);
    EXPECT_EQ(MarnForm->Image1->Left(), 120);
}

// Covers the state before any project exists, including the defaults that later tests start from.
TEST_F(ShellFixture, AtStartUpOnlyTheProjectLessCommandsAreOn) {
    EXPECT_EQ(MainForm->Caption(), AnsiString("W284  Corvanisket V3.0.4"));
    EXPECT_EQ(TMainForm::GetTitle(), AnsiString("W284  Corvanisket V3.0.4"));
    for (auto& [name, tag] : TaggedElements(MainForm)) {
        SCOPED_TRACE(name);
        // Without a project only commands 1 and 13 are on. Each tagged element is checked against
        // its own Tag, so a new element with another number must start disabled.
        EXPECT_EQ(EnabledOf(name.c_str()), tag == 1 || tag == 13);
    }
    // None of these names stands in kCommands; they have to work with no project open.
    for (const char* name : {"X1", "N8", "N10", "N14", "L3", "N5", "N6", "O3", "A3", "ComboBox1"})
        EXPECT_TRUE(EnabledOf(name)) << name;
    EXPECT_TRUE(MainForm->IsCommandEnabled(1));
    EXPECT_FALSE(MainForm->IsCommandEnabled(2));
    EXPECT_EQ(MainForm->ComboBox2->Text(), AnsiString("100%"));
    EXPECT_EQ(MainForm->ComboBox2->Items()->Count(), 4);
    // Index 2 is the 100% entry, where page and screen units are equal.
    EXPECT_EQ(MainForm->ZoomIndex, 2);
    EXPECT_EQ(MainForm->ComboBox1->ItemIndex(), 0);
    EXPECT_EQ(MainForm->ComboBox1->Text(), AnsiString("无边框"));
    EXPECT_EQ(MainForm->NewObjectShape, AnsiString("无外框线"));
    EXPECT_EQ(MainForm->NewObjectStyle, AnsiString("二维方式"));
    EXPECT_EQ(NewObjectWidth, 120);
    EXPECT_EQ(NewObjectHeight, 32);
    EXPECT_FALSE(MainForm->Panel1->Visible());
    EXPECT_FALSE(MainForm->Splitter1->Visible());
    // Cascading is the default arrangement, and N5 and N6 exclude each other.
    EXPECT_TRUE(MainForm->N6->Checked());
    EXPECT_FALSE(MainForm->N5->Checked());
    EXPECT_TRUE(MainForm->N10->Checked());
    EXPECT_TRUE(MainForm->N14->Checked());
    EXPECT_FALSE(MainForm->G1->Visible());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(MainForm->StatusBar1->Panels()->Items(i)->Text(), AnsiString()) << i;
    EXPECT_EQ(MainForm->TabSheet1->Caption(), AnsiString("工 程"));
    EXPECT_EQ(MainForm->TabSheet2->Caption(), AnsiString("图 标"));
    EXPECT_EQ(MainForm->Project, nullptr);
    // The font exists from start-up until FormCloseQuery lets the window close, which sets the
    // pointer to null.
    EXPECT_NE(MainForm->MultiStruct.ToolFont, nullptr);
    EXPECT_EQ(MainForm->KeyIdStep, 1);
    EXPECT_EQ(MainForm->ProgramDir, ExtractProgramDir());
}

// Compares the menus with literal captions and shortcuts, then checks the visible results: the
// menu bar, hidden entries, tool bar widths and the order of the bars.
TEST_F(ShellFixture, MenusCarryTheirCaptionsShortcutsAndHiddenItems) {
    struct Caption {
        const char* name;
        const char* caption;
        TShortCut shortCut;
    };
    // A shortCut of 0 means the item has none. Some shortcuts occur twice on purpose of the table:
    // E3 and N18 both expect Delete, N17 and N19 both expect Ctrl+V.
    const Caption captions[] = {
        {"N1", "文件(&F)", 0},
        {"MMSaveAsProject", "另存工程为(&A)...", static_cast<TShortCut>(scCtrl | scShift | 'S')},
        {"N30", "保存其它文件", 0},
        {"N36", "页面文件(&L)", 0},
        {"X1", "退出(&X)", 0},
        {"E1", "添加(&T)", 0},
        {"MMNewLock", "添加密码锁(K)", 0},
        {"E3", "删除(&E)", VK_DELETE},
        {"K1", "按钮拼接(&D)", 0},
        {"D1", "按钮设计(&D)", 0},
        {"M1", "图标匹配(&M)", 0},
        {"N7", "编译工程(&C)", VK_F1},
        {"N8", "下载工程(&D)", VK_F2},
        {"G1", "显示页面背景网格(&G)", 0},
        {"L3", "关闭全部页面(&L)", 0},
        {"N5", "平铺显示(&T)", 0},
        {"N6", "叠加显示(&C)", 0},
        {"O3", "选项(&O)", 0},
        {"A3", "关于(&A)", 0},
        {"N4", "复制", static_cast<TShortCut>(scCtrl | 'C')},
        {"N17", "粘贴", static_cast<TShortCut>(scCtrl | 'V')},
        {"N18", "删除", VK_DELETE},
        {"N19", "粘贴", static_cast<TShortCut>(scCtrl | 'V')},
    };
    for (const Caption& c : captions) {
        SCOPED_TRACE(c.name);
        auto* item = Find<TMenuItem>(c.name);
        // The item is dereferenced next, so a missing name has to end the test rather than crash
        // it.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Caption(), AnsiString(c.caption));
        EXPECT_EQ(item->ShortCut(), c.shortCut);
    }
    // The top-level menus in order, shown on the menu bar.
    std::vector<std::string> top;
    for (int i = 0; i < MainForm->MainMenu->Items()->Count(); ++i)
        top.push_back(MainForm->MainMenu->Items()->Items(i)->Name().str());
    EXPECT_EQ(top, (std::vector<std::string>{"N1", "E1", "E2", "D1", "L2", "V1", "N3", "N9"}));
    ASSERT_NE(MainForm->MainMenu->MenuBar(), nullptr);
    // Checks the native Qt action too, since a right caption on the TMenuItem alone does not prove
    // that the text arrived as Unicode with its & mnemonic kept.
    EXPECT_EQ(MainForm->MainMenu->MenuBar()->actions()[0]->text(), QString::fromUtf16(u"文件(&F)"));
    EXPECT_FALSE(MainForm->S4->Visible());
    for (TToolButton* b : {MainForm->ToolButton62, MainForm->ToolButton63, MainForm->ToolButton67})
        EXPECT_FALSE(b->Visible());
    EXPECT_EQ(MainForm->ToolButton61->Hint(), AnsiString("添加系统状态"));
    EXPECT_EQ(MainForm->ToolButton43->Hint(), AnsiString("按键ID"));
    EXPECT_EQ(MainForm->ToolButton37->Hint(), AnsiString("按钮按下/弹起"));
    EXPECT_EQ(MainForm->ToolButton60->Hint(), AnsiString("移去垂直距离"));
    // ToolBar1 became 24 pixels narrower for each hidden button and fits its row.
    int width = 0;
    // Sums only the visible controls, so the bar may leave neither a gap for a hidden button nor
    // cut off its last one.
    for (int i = 0; i < MainForm->ToolBar1->ControlCount(); ++i)
        if (MainForm->ToolBar1->Controls(i)->Visible())
            width += MainForm->ToolBar1->Controls(i)->Width();
    EXPECT_EQ(MainForm->ToolBar1->Width(), width);
    // The tool bars sit in the control bar in their order.
    std::vector<std::string> bars;
    for (int i = 0; i < MainForm->ControlBar1->ControlCount(); ++i)
        bars.push_back(MainForm->ControlBar1->Controls(i)->Name().str());
    EXPECT_EQ(bars,
              (std::vector<std::string>{"ToolBar2", "ToolBar3", "ToolBar1", "ToolBar4", "ToolBar6",
                                        "ToolBar5", "ToolBar7", "ToolBar8", "ToolBar9"}));
    EXPECT_EQ(MainForm->ComboBox1->Parent(), MainForm->ToolBar6);
    EXPECT_EQ(MainForm->ComboBox2->Parent(), MainForm->ToolBar7);
    // Every button shows a picture.
    for (int i = 0; i < MainForm->ToolBar5->ButtonCount(); ++i) {
        // Separators and other styles are passed over, as only plain buttons are expected to have
        // an icon. The cast below relies on such a button being backed by a QToolButton.
        TToolButton* b = MainForm->ToolBar5->Buttons(i);
        if (b->Style() == tbsButton) {
            EXPECT_FALSE(static_cast<QToolButton*>(b->Widget())->icon().isNull())
                << b->Name().str();
        }
    }
}

// Proves the table in both directions: switching a number off reaches its listed elements, and
// leaves elements of other numbers on.
TEST_F(ShellFixture, EachCommandNumberSwitchesExactlyItsElements) {
    auto tagged = TaggedElements(MainForm);
    for (const CommandCase& c : kCommands) {
        SCOPED_TRACE(c.number);
        // Most commands are off at start-up, so everything is switched on first. Otherwise an
        // element that was already disabled would look as if this command had switched it off.
        for (int n = 1; n <= 23; ++n)
            MainForm->SetCommandEnabled(n, true);
        MainForm->SetCommandEnabled(c.number, false);
        EXPECT_FALSE(MainForm->IsCommandEnabled(c.number));
        std::set<std::string> expected(c.elements.begin(), c.elements.end());
        for (const char* name : c.elements)
            EXPECT_FALSE(EnabledOf(name)) << name;
        // Elements with the same number but absent from the table are left out here and judged by
        // the next loop, which reports them as missing from the table.
        for (auto& [name, tag] : tagged)
            if (expected.count(name) == 0 && tag != c.number) {
                EXPECT_TRUE(EnabledOf(name.c_str())) << name;
            }
        // Elements of the same number are exactly those of the table.
        for (auto& [name, tag] : tagged)
            if (tag == c.number &&
                MainForm->ToolBar8->ContainsControl(Find<TControl>(name.c_str())) == false &&
                MainForm->ToolBar9->ContainsControl(Find<TControl>(name.c_str())) == false) {
                // Elements on ToolBar8 and ToolBar9 may share a number without being listed.
                // Anywhere else, giving an element a Tag also means adding its name to kCommands.
                EXPECT_EQ(expected.count(name), 1u) << name;
            }
        // Switching back on must reach the same elements, so a command that only disables part of
        // its group, or only enables part of it, fails.
        MainForm->SetCommandEnabled(c.number, true);
        EXPECT_TRUE(MainForm->IsCommandEnabled(c.number));
        for (const char* name : c.elements)
            EXPECT_TRUE(EnabledOf(name)) << name;
    }
}

// Shows that command states also reach the menu of the active MDI child, and not only elements of
// the main window itself.
TEST_F(ShellFixture, CommandsReachThePopupOfTheActivePageWindow) {
    auto* page = new TPageWindow(Application);
    page->Show();
    // The checks below mean nothing unless this window is the active one, so the test ends here if
    // it is not.
    ASSERT_EQ(MainForm->ActiveMDIChild(), page);
    TMenuItem* front = page->PopupMenu1->Items()->Items(0);
    TMenuItem* normal = page->PopupMenu1->Items()->Items(1);
    TMenuItem* paste = page->PopupMenu1->Items()->Items(3);
    // Both items with tag 9 go off together, while the untagged item and the one with tag 10 keep
    // their state.
    MainForm->SetCommandEnabled(9, false);
    EXPECT_FALSE(front->Enabled());
    EXPECT_FALSE(page->PopupMenu1->Items()->Items(2)->Enabled());
    EXPECT_TRUE(normal->Enabled());
    EXPECT_TRUE(paste->Enabled());
    EXPECT_FALSE(MainForm->IsCommandEnabled(9));
    EXPECT_TRUE(MainForm->IsCommandEnabled(10));
    // A row of states: 1 off, 2 on, anything else unchanged.
    uint8_t row[CommandCount] = {};
    // The array is indexed by command number, so CommandCount must be at least 24 for entry 23 to
    // exist. Entries left at 0 change nothing.
    row[9] = 2;
    row[10] = 1;
    row[23] = 2;
    // Command 7 is off since start-up and 3 is neither on nor off, so U1 must still be disabled
    // after the call.
    row[7] = 3;
    // One call applies the row to the page window's popup and to the main window alike: 9 comes
    // on, 10 goes off and 23 comes on.
    MainForm->ApplyCommandStates(row, 0, true);
    EXPECT_TRUE(front->Enabled());
    EXPECT_FALSE(paste->Enabled());
    EXPECT_TRUE(MainForm->ComboBox2->Enabled());
    EXPECT_TRUE(MainForm->ToolButton60->Enabled());
    EXPECT_FALSE(MainForm->U1->Enabled());
    // Deleting the page also frees the popup items, so front, normal and paste must not be used
    // after this. It also takes the window out of Application before the next test.
    delete page;
}

// Command 12 has a side effect beyond enabling: switching it off must also reset the active tool,
// the menu check and the pressed button.
TEST_F(ShellFixture, SwitchingOffTheDesignToolsDisarmsThem) {
    MainForm->MultiStruct.ToolActive = 1;
    MainForm->C3->SetChecked(true);
    MainForm->ToolButton26->SetDown(true);
    // Switching the command on must leave an armed tool alone; only switching it off disarms.
    MainForm->SetCommandEnabled(12, true);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 1);
    MainForm->SetCommandEnabled(12, false);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 0);
    EXPECT_FALSE(MainForm->C3->Checked());
    EXPECT_FALSE(MainForm->ToolButton26->Down());
    // Arms the tool again to check that the row-based call disarms it just as the direct call
    // does.
    MainForm->MultiStruct.ToolActive = 1;
    uint8_t row[CommandCount] = {};
    row[12] = 1;
    MainForm->ApplyCommandStates(row, 12, false);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 0);
}

TEST_F(ShellFixture, UndoAndRedoFollowTheProject) {
    // Command 7 is switched on by hand, so that RefreshUndoRedo has to turn it off. ToolButton25
    // belongs to command 8 and is checked for the same refresh.
    MainForm->SetCommandEnabled(7, true);
    MainForm->RefreshUndoRedo();
    EXPECT_FALSE(EnabledOf("U1"));
    EXPECT_FALSE(EnabledOf("ToolButton25"));
    MainForm->CreateProject();
    MainForm->RefreshUndoRedo();
    EXPECT_FALSE(EnabledOf("U1"));
    // The project works with the main window's own dialog and tree rather than with copies, so
    // these must outlive it.
    EXPECT_EQ(MainForm->Project->OpenPictureDialog, MainForm->OpenPictureDialog);
    EXPECT_EQ(MainForm->Project->ProjectTreeView, MainForm->TreeView2);
}

// The factor is in sixteenths: screen = page * factor / 16, and page = screen * 16 / factor. A
// round trip may therefore lose a unit.
TEST_F(ShellFixture, ZoomConvertsTowardZero) {
    struct Zoom {
        int index;
        int factor;
        int page;
        int screen;
        int back;
    };
    // At factor 12, page 10 gives 120 / 16 = 7.5, cut to 7, and back 112 / 12 = 9.33, cut to 9.
    // The negative row tells truncation from rounding down: -7.5 must become -7, not -8. Indexes
    // -1 and 4 lie outside the four entries and fall back to 16, so the values pass unchanged.
    const Zoom zooms[] = {
        {0, 8, 10, 5, 10}, {1, 12, 10, 7, 9}, {1, 12, -10, -7, -9}, {2, 16, 33, 33, 33},
        {3, 32, 7, 14, 7}, {-1, 16, 5, 5, 5}, {4, 16, 9, 9, 9},
    };
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(z.index);
        MainForm->ZoomIndex = z.index;
        EXPECT_EQ(MainForm->GetZoomFactor(), z.factor);
        EXPECT_EQ(MainForm->PageToScreen(z.page), z.screen);
        EXPECT_EQ(MainForm->ScreenToPage(z.screen), z.back);
    }
    // ComboBox2 belongs to command 23, which is off at start-up, so it is switched on before an
    // entry is chosen.
    MainForm->SetCommandEnabled(23, true);
    user::Choose(MainForm->ComboBox2, 1);
    EXPECT_EQ(MainForm->ZoomIndex, 1);
    EXPECT_EQ(MainForm->GetZoomFactor(), 12);
    user::Choose(MainForm->ComboBox2, 3);
    EXPECT_EQ(MainForm->GetZoomFactor(), 32);
}

// The last three panels keep 40, 50 and 50, together 140; the first three share what is left.
TEST_F(ShellFixture, StatusBarPanelWidths) {
    struct Widths {
        int bar;
        int panels[6];
    };
    // For 600 the rest is 460: 153 each, and the remainder of 1 goes to the first panel, giving
    // 154. A bar of 100 leaves -40, so the same division yields -14, -13 and -13; the widths are
    // not held at zero.
    const Widths cases[] = {
        {440, {100, 100, 100, 40, 50, 50}},
        {141, {1, 0, 0, 40, 50, 50}},
        {600, {154, 153, 153, 40, 50, 50}},
        {100, {-14, -13, -13, 40, 50, 50}},
    };
    for (const Widths& c : cases) {
        SCOPED_TRACE(c.bar);
        // Takes the bar out of alignment so that the width set next is not replaced by that of the
        // form. The resize handler is then called directly instead of waiting for an event.
        MainForm->StatusBar1->SetAlign(alNone);
        MainForm->StatusBar1->SetWidth(c.bar);
        MainForm->StatusBar1Resize(MainForm->StatusBar1);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(MainForm->StatusBar1->Panels()->Items(i)->Width(), c.panels[i]) << i;
    }
}

TEST_F(ShellFixture, StatusBarShowsTheProjectAndThePosition) {
    MainForm->ShowCursorPosition(12, -3);
    EXPECT_EQ(MainForm->StatusBar1->Panels()->Items(4)->Text(), AnsiString("X 12"));
    EXPECT_EQ(MainForm->StatusBar1->Panels()->Items(5)->Text(), AnsiString("Y -3"));
    // A refresh clears the position texts, so a position shown earlier does not outlive it.
    MainForm->RefreshStatusBar();
    EXPECT_EQ(MainForm->StatusBar1->Panels()->Items(4)->Text(), AnsiString());
    MainForm->CreateProject();
    MainForm->Project->ItemName = "工程1";
    // Puts in a stale text, because the panel is empty at start-up and the check for an empty one
    // would otherwise prove nothing.
    MainForm->StatusBar1->Panels()->Items(1)->SetText("old");
    MainForm->RefreshStatusBar();
    EXPECT_EQ(MainForm->StatusBar1->Panels()->Items(0)->Text(), AnsiString("工程1"));
    EXPECT_EQ(MainForm->StatusBar1->Panels()->Items(1)->Text(), AnsiString());
    EXPECT_EQ(MainForm->StatusBar1->Panels()->Items(3)->Text(), AnsiString("0"));
    // Hidden, the bar is left as it is.
    MainForm->StatusBar1->SetVisible(false);
    MainForm->Project->ItemName = "工程2";
    MainForm->RefreshStatusBar();
    EXPECT_EQ(MainForm->StatusBar1->Panels()->Items(0)->Text(), AnsiString("工程1"));
}

TEST_F(ShellFixture, ViewAndWindowMenus) {
    // Choosing the item flips its check mark and the visibility of the tool bar area together.
    // Choosing it twice shows that the two stay in step.
    Choose(MainForm->N10);
    EXPECT_FALSE(MainForm->N10->Checked());
    EXPECT_FALSE(MainForm->ControlBar1->Visible());
    Choose(MainForm->N10);
    EXPECT_TRUE(MainForm->ControlBar1->Visible());
    Choose(MainForm->N14);
    EXPECT_FALSE(MainForm->StatusBar1->Visible());
    EXPECT_FALSE(MainForm->N14->Checked());
    // The two arrangement items act as a pair: choosing one clears the check mark of the other.
    Choose(MainForm->N5);
    EXPECT_TRUE(MainForm->N5->Checked());
    EXPECT_FALSE(MainForm->N6->Checked());
    Choose(MainForm->N6);
    EXPECT_FALSE(MainForm->N5->Checked());
    EXPECT_TRUE(MainForm->N6->Checked());
    // The about item shows the about box.
    Choose(MainForm->A3);
    ASSERT_EQ(dialogs.ModalForms().size(), 1u);
    EXPECT_EQ(dialogs.ModalForms()[0].ClassName, AnsiString("TAboutBox"));
}

TEST_F(ShellFixture, AnExceptionInAMenuHandlerIsShownAndTheProgramGoesOn) {
    // Replaces the handler of a real menu item, so the exception travels the same way as one
    // thrown by a normal command.
    MainForm->A3->OnClick = [](TObject*) {
        throw EConvertError("'x' is not a valid integer value");
    };
    Choose(MainForm->A3);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    // The shown text ends with a full stop that the exception's own message lacks; it is added on
    // the way to the message box.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("'x' is not a valid integer value."));
    // Masks the flags so that only the icon is checked and other bits, such as the button set, may
    // vary.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags & MB_ICONSTOP, MB_ICONSTOP);
    // The next command runs as usual.
    Choose(MainForm->N10);
    EXPECT_FALSE(MainForm->ControlBar1->Visible());
}

// The version form appears from the eighth page refusal on, provided 16 device refusals came
// before. The steps build on one another's counts, so their order cannot change.
TEST_F(ShellFixture, VersionScreenKeySequence) {
    int shown = 0;
    // Queues one handler per expected showing. Each adds to `shown`, which tells when the form
    // appeared and not just that it did.
    auto expectShown = [&](int times) {
        for (int i = 0; i < times; ++i)
            dialogs.OnModal<TMarnForm>([&](TMarnForm*) { ++shown; });
    };
    // Both counters live outside the form, so they are set to zero here rather than trusted to
    // start there.
    DeviceRefusals = 0;
    PageRefusals = 0;
    // With no device refusals yet, page refusals are not counted at all: 20 of them leave the
    // counter at 0.
    for (int i = 0; i < 20; ++i)
        MainForm->NotePageRefusal();
    EXPECT_EQ(PageRefusals, 0);
    for (int i = 0; i < 16; ++i)
        MainForm->NoteDeviceAddition(true);
    EXPECT_EQ(DeviceRefusals, 16);
    // Seven is one short of the limit, so nothing may be shown yet. The next two calls, the eighth
    // and the ninth, each show the form.
    for (int i = 0; i < 7; ++i)
        MainForm->NotePageRefusal();
    EXPECT_EQ(shown, 0);
    expectShown(2);
    MainForm->NotePageRefusal();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(PageRefusals, 8);
    MainForm->NotePageRefusal();
    EXPECT_EQ(shown, 2);
    // A device addition that goes through starts the page count again.
    MainForm->NoteDeviceAddition(false);
    EXPECT_EQ(PageRefusals, 0);
    EXPECT_EQ(DeviceRefusals, 16);
    // The page count is now 1 again, far from 8, so the form must stay away although the device
    // count still stands at 16.
    MainForm->NotePageRefusal();
    EXPECT_EQ(shown, 2);
    // The device count wraps after 255.
    DeviceRefusals = 255;
    // 255 + 1 becomes 0, so a long run of refusals loses the device condition until it has been
    // met again.
    MainForm->NoteDeviceAddition(true);
    EXPECT_EQ(DeviceRefusals, 0);
    ASSERT_EQ(dialogs.ModalForms().size(), 2u);
    EXPECT_EQ(dialogs.ModalForms()[0].Caption, AnsiString("Version"));
}

TEST_F(ShellFixture, TiledAndCascadedPageWindows) {
    MainForm->Show();
    TMDIClient* client = MainForm->MDIClient();
    // An aligned client would take its size from the form; without alignment the bounds below hold
    // and the expected positions can be worked out.
    client->SetAlign(alNone);
    client->SetBounds(0, 0, 500, 400);
    std::vector<TForm*> windows;
    for (int i = 0; i < 3; ++i) {
        auto* f = new TForm(Application);
        f->SetFormStyle(fsMDIChild);
        f->Show();
        f->SetBounds(50, 50, 200, 150);
        windows.push_back(f);
    }
    MainForm->N5Click(MainForm->N5);
    // Tiles in rows with a gap of 2. The second window starts at 200 + 2 = 202. A third in that
    // row would end at 404 + 200 = 604, past the client width of 500, so it starts a new row at
    // 150 + 2 = 152.
    MainForm->LayoutPageWindows(windows);
    EXPECT_EQ(windows[0]->Left(), 0);
    EXPECT_EQ(windows[0]->Top(), 0);
    EXPECT_EQ(windows[1]->Left(), 202);
    EXPECT_EQ(windows[1]->Top(), 0);
    EXPECT_EQ(windows[2]->Left(), 0);
    EXPECT_EQ(windows[2]->Top(), 152);
    // Cascaded: 22 pixels right and down, from the top again past the bottom.
    MainForm->N6Click(MainForm->N6);
    for (TForm* f : windows)
        f->SetHeight(170);
    MainForm->LayoutPageWindows(windows);
    EXPECT_EQ(windows[0]->Left(), 0);
    EXPECT_EQ(windows[0]->Top(), 0);
    EXPECT_EQ(windows[1]->Left(), 22);
    EXPECT_EQ(windows[1]->Top(), 22);
    EXPECT_EQ(windows[2]->Left(), 44);
    EXPECT_EQ(windows[2]->Top(), 44);
    // With a height of 210 the second window still fits, as 22 + 170 = 192. The third would end at
    // 44 + 170 = 214 and so has to start from the top.
    client->SetBounds(0, 0, 500, 210);
    MainForm->LayoutPageWindows(windows);
    EXPECT_EQ(windows[1]->Left(), 22);
    EXPECT_EQ(windows[1]->Top(), 22);
    // The third would pass the bottom: top again, W + 2 right of the second.
    EXPECT_EQ(windows[2]->Top(), 0);
    EXPECT_EQ(windows[2]->Left(), 22 + 200 + 2);
    // The windows belong to Application, not to this test, so they would stay open as MDI children
    // if they were not deleted.
    for (TForm* f : windows)
        delete f;
}

// Unlike LayoutPageWindows, which is given the windows, ArrangePageWindow places just the newest
// one in relation to those already there.
TEST_F(ShellFixture, ANewPageWindowGoesBesideTheLastOneWhenTiled) {
    MainForm->Show();
    TMDIClient* client = MainForm->MDIClient();
    client->SetAlign(alNone);
    client->SetBounds(0, 0, 500, 400);
    MainForm->N5Click(MainForm->N5);
    std::vector<TForm*> windows;
    // Each window starts at 300, 300, a place no tile uses, so its final position shows whether it
    // was moved. ArrangePageWindow must run before Show, while the window is still the last child.
    auto add = [&] {
        auto* f = new TForm(Application);
        f->SetFormStyle(fsMDIChild);
        f->SetBounds(300, 300, 200, 150);
        windows.push_back(f);
        // Placed while not yet shown: the last of the children.
        MainForm->ArrangePageWindow();
        f->Show();
        return f;
    };
    // The four windows fill a grid of two by two: 202 + 200 = 402 fits in the width of 500, a
    // third column does not, so c and d go to the row at 152.
    TForm* a = add();
    EXPECT_EQ(a->Left(), 0);
    EXPECT_EQ(a->Top(), 0);
    TForm* b = add();
    EXPECT_EQ(b->Left(), 202);
    EXPECT_EQ(b->Top(), 0);
    TForm* c = add();
    EXPECT_EQ(c->Left(), 0);
    EXPECT_EQ(c->Top(), 152);
    TForm* d = add();
    EXPECT_EQ(d->Left(), 202);
    EXPECT_EQ(d->Top(), 152);
    // Cascaded, a new window is left where it is.
    MainForm->N6Click(MainForm->N6);
    TForm* e = add();
    EXPECT_EQ(e->Left(), 300);
    for (TForm* f : windows)
        delete f;
}

TEST_F(ShellFixture, ClosingWithoutAProjectEndsTheProgram) {
    // Starts as false, so the handler itself has to give permission to close.
    bool canClose = false;
    MainForm->FormCloseQuery(MainForm, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(MainForm->Closing, 1);
    // The font and the bitmap are already gone once the close query returns. Code that runs later
    // during shutdown has to expect null in both fields.
    EXPECT_EQ(MainForm->MultiStruct.ToolFont, nullptr);
    EXPECT_EQ(MainForm->BackgroundBitmap, nullptr);
}

TEST_F(ShellFixture, ARecentProjectThatIsGoneIsReported) {
    // The list accepts a path without checking that the file exists; the check comes when the
    // entry is chosen. The menu shows the new entry after RefreshRecentMenus.
    OptionForm->AddRecentFile(ProjectHistory, "/nowhere/工程.MFP");
    OptionForm->RefreshRecentMenus();
    TMenuItem* sub = MainForm->N1->Find("最近的工程文件");
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->Count(), 1);
    // Sets another caption first, so that the last check proves the failed opening put the plain
    // program title back.
    MainForm->SetCaption("something else");
    Choose(sub->Items(0));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("文件不存在 !"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle());
}

// FormShow copies the colours from OptionForm each time it runs, so a changed option takes effect
// with the next call.
TEST_F(ShellFixture, WindowsTakeTheOptionColours) {
    MainForm->FormShow(MainForm);
    EXPECT_EQ(MainForm->Color(), clBtnFace);
    EXPECT_EQ(MainForm->TreeView2->Color(), RGB(255, 255, 255));
    // The tree has a background of its own; with ParentColor on it would follow the form's colour
    // instead of staying white.
    EXPECT_FALSE(MainForm->TreeView2->ParentColor());
    OptionForm->FormColor = RGB(10, 20, 30);
    OptionForm->FormTextColor = RGB(200, 200, 0);
    MainForm->FormShow(MainForm);
    EXPECT_EQ(MainForm->Color(), RGB(10, 20, 30));
    EXPECT_EQ(MainForm->Font()->Color(), RGB(200, 200, 0));
    EXPECT_EQ(MainForm->IconListView->Color(), RGB(10, 20, 30));
    EXPECT_EQ(MainForm->IconListView->Font()->Color(), RGB(200, 200, 0));
    // The owner-drawn tabs take the same colours.
    QImage tabs = MainForm->PageControl1->Widget()->grab().toImage();
    // TabRect gives the place of the first tab; the sample lies just inside its left and bottom
    // edges, so it hits the tab's background.
    TRect r = MainForm->PageControl1->TabRect(0);
    EXPECT_EQ(tabs.pixelColor(r.Left + 1, r.Bottom - 2), QColor(10, 20, 30));
}

TEST_F(ShellFixture, ClientAreaShowsTheBackgroundColour) {
    MainForm->Show();
    QWidget* viewport = MainForm->MDIClient()->Area()->viewport();
    QImage shot = viewport->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Samples the middle of the painted area, so this checks what was drawn and not a colour
    // property.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(0, 0, 160));
    // The last painted size and the background bitmap both follow the viewport, not the outer
    // window; a bitmap of another width would not match the area it has to cover.
    EXPECT_EQ(MainForm->LastClientRect.Width(), viewport->width());
    ASSERT_NE(MainForm->BackgroundBitmap, nullptr);
    EXPECT_EQ(MainForm->BackgroundBitmap->Width(), viewport->width());
    // 10485760 is 0xA00000. TColor keeps blue in the high byte, so this is blue 160, the same
    // colour as the pixel above.
    EXPECT_EQ(MainForm->Splitter1->Color(), static_cast<TColor>(10485760));
}

TEST_F(ShellFixture, StartUpScreenshot) {
    MainForm->Show();
    MainForm->SetBounds(0, 0, 1024, 700);
    // Lets pending layout and paint events run, so that the picture shows the window at the size
    // just set.
    QCoreApplication::processEvents();
    QImage shot = MainForm->Widget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QDir dir(QString(M63_BINARY_DIR) + "/screenshots");
    // mkpath(".") creates the directory itself along with missing parents, and also succeeds if it
    // exists. Without it the save below could fail.
    ASSERT_TRUE(dir.mkpath("."));
    EXPECT_TRUE(shot.save(dir.filePath("m63-startup.png")));
    // The menu bar and the tool bars carry drawn text and pictures.
    QMenuBar* bar = MainForm->MainMenu->MenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->height(), 0);
    QImage menu = bar->grab().toImage();
    // Takes the pixel at the right edge, half way down, as the background, since the menu titles
    // start from the left. Pixels that differ from it count as drawn.
    QRgb ground = menu.pixel(menu.width() - 1, menu.height() / 2);
    int drawn = 0;
    for (int y = 0; y < menu.height(); ++y)
        for (int x = 0; x < std::min(menu.width(), 300); ++x)
            if (menu.pixel(x, y) != ground)
                ++drawn;
    // A low threshold on purpose of portability: it tells text from an empty bar without depending
    // on the font.
    EXPECT_GT(drawn, 100);
    EXPECT_TRUE(MainForm->ControlBar1->Widget()->isVisible());
    EXPECT_TRUE(MainForm->StatusBar1->Widget()->isVisible());
    EXPECT_GT(MainForm->ControlBar1->Height(), 20);
}

// Uses no fixture, because it needs only the Qt application and not the program's forms.
TEST(Translations, StandardButtonsAndFileDialogsReadChinese) {
    ASSERT_TRUE(LoadQtTranslations());
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf16(u"取消"));
    // Requires only that the text differs from Qt's English one, so the exact wording of the
    // translation may vary.
    EXPECT_NE(box.button(QMessageBox::Yes)->text(), QString("&Yes"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Look in:"));
    // The other tests see Qt's own texts again.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        // Installed translators act on the whole application, so each is removed before it is
        // deleted. findChildren returns its own list, so deleting the children does not disturb
        // the loop.
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}
