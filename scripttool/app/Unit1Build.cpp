// The main window's components: menus, tool bars, the project tree, the
// key-code grid with its editors and the log.
#include "Unit1.h"

#include "LanguageHelp.h"

namespace {
// Creates the main window's components in three builder methods: menus and popups, tool bars, then
// dialogs, log, project tree and grid editors. Components are owned by the form, which frees them,
// and are kept in its public fields for the other methods. Small local lambdas do the repeated
// set-up and turn a Handler, a pointer to a form method, into an OnClick closure. A menu entry, a
// popup entry and a tool button for the same command get the same form method, so a change to that
// method reaches all of them.
typedef void (TMainForm::*Handler)(TObject*);
} // namespace

// Builds the main menu first and the popups after it. Entries appear in the order of the calls,
// and a submenu is made by passing an item returned earlier as the parent, so a parent has to be
// created before its children.
void TMainForm::BuildMenus() {
    auto item = [this](TMenuItem* parent, const char* name, const char* caption,
                       Handler handler = nullptr) {
        auto* m = new TMenuItem(this);
        m->SetName(name);
        m->SetCaption(caption);
        // Without this test a missing handler would still give a non-empty OnClick, and a click
        // would call through a null member pointer. Submenu parents such as CodeAdd and the
        // separator rely on the default.
        if (handler != nullptr)
            m->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        parent->Add(m);
        return m;
    };
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");
    // Items() is the menu's invisible root item; what is added to it directly becomes an entry of
    // the menu bar.
    TMenuItem* root = MainMenu1->Items();
    // The keys of a desktop editor; a focused control that takes one keeps it.
    auto ctrl = [](char key, TShortCut more = 0) {
        // A shortcut is the key code combined with modifier bits. Letter keys have the code of
        // their capital letter, so callers must pass 'S' and not 's'; ctrl('S', scShift) yields
        // Ctrl+Shift+S. The cast is needed because the OR is computed as int.
        return static_cast<TShortCut>(scCtrl | more | key);
    };
    N1 = item(root, "N1", "文件(&F)");
    NewProject = item(N1, "NewProject", "新建(&N)", &TMainForm::NewProjectClick);
    NewProject->SetShortCut(ctrl('N'));
    FileOpen = item(N1, "FileOpen", "打开(&O)...", &TMainForm::FileOpenClick);
    FileOpen->SetShortCut(ctrl('O'));
    FileSave = item(N1, "FileSave", "保存(&S)", &TMainForm::FileSaveClick);
    FileSave->SetShortCut(ctrl('S'));
    FileSaveAs = item(N1, "FileSaveAs", "另存为(&A)...", &TMainForm::FileSaveAsClick);
    FileSaveAs->SetShortCut(ctrl('S', scShift));
    FileClose = item(N1, "FileClose", "关闭(&C)", &TMainForm::FileCloseClick);
    // Must stay the last fixed entry of N1: RefreshRecentProjects deletes everything behind this
    // item before it appends the recent files, so an entry added below it here would vanish at the
    // first refresh.
    SystemExit = item(N1, "SystemExit", "退出(&X)");
    M1 = item(root, "M1", "宏定义(&M)");
    MacroPrjNew = item(M1, "MacroPrjNew", "新建宏(&N)", &TMainForm::NewMacroPrjClick);
    LoadMacro = item(M1, "LoadMacro", "打开宏(&O)", &TMainForm::OpenMacroPrjClick);
    MacroPrjSave = item(M1, "MacroPrjSave", "保存宏(&S)", &TMainForm::SaveMacroPrjClick);
    MacroPrjSaveAs = item(M1, "MacroPrjSaveAs", "另存为(&A)...", &TMainForm::SaveAsMacroPrjClick);
    MacroPrjRen = item(M1, "MacroPrjRen", "宏重命名(&R)", &TMainForm::RenMacroPrjClick);
    MacroPrjClose = item(M1, "MacroPrjClose", "关闭宏(&C)", &TMainForm::CloseMacroPrjClick);
    MacroAdd = item(M1, "MacroAdd", "添加宏按键(&H)", &TMainForm::AddMacroClick);
    MacroDel = item(M1, "MacroDel", "删除宏按键(&D)", &TMainForm::DelMacroClick);
    MacroRen = item(M1, "MacroRen", "宏按键属性(&S)", &TMainForm::RenMacroClick);
    E1 = item(root, "E1", "编辑(&E)");
    EditUndo = item(E1, "EditUndo", "撤消(&U)", &TMainForm::ToolButton5Click);
    EditUndo->SetShortCut(ctrl('Z'));
    EditRedo = item(E1, "EditRedo", "重做(&O)", &TMainForm::ToolButton8Click);
    EditRedo->SetShortCut(ctrl('Y'));
    // A caption of "-" makes the item a separator line.
    N2 = item(E1, "N2", "-");
    BtnAdd = item(E1, "BtnAdd", "添加按键(&A)", &TMainForm::BtnAddClick);
    BtnDel = item(E1, "BtnDel", "删除按键(&D)", &TMainForm::BtnDelClick);
    BtnRen = item(E1, "BtnRen", "按键重命名(&R)", &TMainForm::RenameBTNClick);
    CodeAdd = item(E1, "CodeAdd", "添加代码(&T)");
    DelayAdd = item(CodeAdd, "DelayAdd", "延时(&B)", &TMainForm::DelayAddClick);
    CtlCodeAdd = item(CodeAdd, "CtlCodeAdd", "代码(&C)", &TMainForm::CtlCodeAddClick);
    CodeDel = item(E1, "CodeDel", "删除代码(&L)", &TMainForm::CodeDelClick);
    CodeRen = item(E1, "CodeRen", "代码重命名(&R)", &TMainForm::CodeRenClick);
    B1 = item(root, "B1", "编译工程(&B)");
    Compile = item(B1, "Compile", "编译(&C)", &TMainForm::CompileClick);
    DisCompile = item(B1, "DisCompile", "反编译(&D)", &TMainForm::DisCompileClick);
    // The item exists with its handler attached but is not shown; making it visible is all that is
    // needed to offer the command.
    DisCompile->SetVisible(false);
    DownLoad = item(B1, "DownLoad", "下载(&L)");
    DownLoad->OnClick = [this](TObject* s) { DownLoadClick(s); };
    Help1 = item(root, "Help1", "帮助(&H)");
    LanguageHelp1 = item(Help1, "LanguageHelp1", "脚本语言参考(&L)", &TMainForm::LanguageHelpClick);
    // F1 with no modifier. BuildPanels exempts the project tree through KeepF1Key, because the
    // tree's own key handler needs to receive that key.
    LanguageHelp1->SetShortCut(ShortCut(VK_F1, {}));
    A3 = item(root, "A3", "关于(&A)");

    // The popups are created and filled here, but neither this method nor BuildPanels ties one to
    // a control. Their entries reuse the handlers of the main menu where the command is the same.
    CodeMenu = new TPopupMenu(this);
    CodeMenu->SetName("CodeMenu");
    AddCode = item(CodeMenu->Items(), "AddCode", "添加代码(&A)");
    DelayCode = item(AddCode, "DelayCode", "延时(&B)", &TMainForm::DelayAddClick);
    PushCode = item(AddCode, "PushCode", "代码(&C)", &TMainForm::CtlCodeAddClick);
    DelCode = item(CodeMenu->Items(), "DelCode", "删除代码(&D)", &TMainForm::CodeDelClick);
    RenCode = item(CodeMenu->Items(), "RenCode", "代码重命名(&R)", &TMainForm::CodeRenClick);
    // Copy and Paste look the same here and in CopyMenu but run different handlers: these two work
    // on code rows, Copy1Click and Paste1Click on the tree's keys and scripts. Keep the pairs
    // apart when editing.
    CopyC1 = item(CodeMenu->Items(), "CopyC1", "Copy(&C)", &TMainForm::CopyC1Click);
    PasteP1 = item(CodeMenu->Items(), "PasteP1", "Paste(&P)", &TMainForm::PasteP1Click);
    ExtiE1 = item(CodeMenu->Items(), "ExtiE1", "Exit(&E)");
    CopyMenu = new TPopupMenu(this);
    CopyMenu->SetName("CopyMenu");
    Copy1 = item(CopyMenu->Items(), "Copy1", "Copy(&C)", &TMainForm::Copy1Click);
    Paste1 = item(CopyMenu->Items(), "Paste1", "Paste(&P)", &TMainForm::Paste1Click);
    Exit1 = item(CopyMenu->Items(), "Exit1", "Exit(&E)");
    PopupMenu2 = new TPopupMenu(this);
    PopupMenu2->SetName("PopupMenu2");
    AddMacro = item(PopupMenu2->Items(), "AddMacro", "添加宏按键(&A)", &TMainForm::AddMacroClick);
    DelMacro = item(PopupMenu2->Items(), "DelMacro", "删除宏按键(&D)", &TMainForm::DelMacroClick);
    RenMacro = item(PopupMenu2->Items(), "RenMacro", "宏按键属性(&S)", &TMainForm::RenMacroClick);
    PopupMenu3 = new TPopupMenu(this);
    PopupMenu3->SetName("PopupMenu3");
    PopupMenu4 = new TPopupMenu(this);
    PopupMenu4->SetName("PopupMenu4");
    NewMacroPrj =
        item(PopupMenu4->Items(), "NewMacroPrj", "新建宏(&N)", &TMainForm::NewMacroPrjClick);
    OpenMacroPrj =
        item(PopupMenu4->Items(), "OpenMacroPrj", "打开宏(&O)", &TMainForm::OpenMacroPrjClick);
    SaveMacroPrj =
        item(PopupMenu4->Items(), "SaveMacroPrj", "保存宏(&S)", &TMainForm::SaveMacroPrjClick);
    SaveAsMacroPrj = item(PopupMenu4->Items(), "SaveAsMacroPrj", "另存为(&A)...",
                          &TMainForm::SaveAsMacroPrjClick);
    CloseMacroPrj =
        item(PopupMenu4->Items(), "CloseMacroPrj", "关闭宏(&C)", &TMainForm::CloseMacroPrjClick);
    RenMacroPrj =
        item(PopupMenu4->Items(), "RenMacroPrj", "宏重命名(&R)", &TMainForm::RenMacroPrjClick);
}

// The image list and the control bar come first because the bar lambda hands both to each tool bar
// it makes; calling it earlier would use unset pointers.
void TMainForm::BuildToolBars() {
    ImageList1 = new TImageList(this);
    ImageList1->SetName("ImageList1");
    ControlBar1 = new TControlBar(this);
    ControlBar1->SetName("ControlBar1");
    ControlBar1->SetParent(this);
    ControlBar1->SetAlign(alTop);
    ControlBar1->SetShowHint(true);
    auto bar = [this](const char* name) {
        auto* t = new TToolBar(this);
        t->SetName(name);
        t->SetParent(ControlBar1);
        t->SetImages(ImageList1);
        t->SetShowHint(true);
        t->SetAutoSize(true);
        return t;
    };
    auto button = [this](TToolBar* t, const AnsiString& name, const AnsiString& hint,
                         Handler handler = nullptr) {
        auto* b = new TToolButton(this);
        b->SetName(name);
        b->SetHint(hint);
        if (handler != nullptr)
            b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        b->SetParent(t);
        return b;
    };
    ToolBar2 = bar("ToolBar2");
    ToolButton1 = button(ToolBar2, "ToolButton1", "新建工程文件", &TMainForm::NewProjectClick);
    ToolButton2 = button(ToolBar2, "ToolButton2", "打开工程文件", &TMainForm::FileOpenClick);
    ToolButton3 = button(ToolBar2, "ToolButton3", "保存工程文件", &TMainForm::FileSaveClick);
    ToolButton4 = button(ToolBar2, "ToolButton4", "关闭工程文件", &TMainForm::FileCloseClick);
    ToolBar3 = bar("ToolBar3");
    ToolButtonAddScript =
        button(ToolBar3, "ToolButtonAddScript", "添加脚本", &TMainForm::ToolButtonAddScriptClick);
    ToolButton6 = button(ToolBar3, "ToolButton6", "添加按键", &TMainForm::BtnAddClick);
    ToolButton7 = button(ToolBar3, "ToolButton7", "删除按键", &TMainForm::BtnDelClick);
    ToolBar4 = bar("ToolBar4");
    ToolButton15 = button(ToolBar4, "ToolButton15", "添加延时代码", &TMainForm::DelayAddClick);
    ToolButton16 = button(ToolBar4, "ToolButton16", "添加控制代码", &TMainForm::CtlCodeAddClick);
    ToolButton17 = button(ToolBar4, "ToolButton17", "删除延时/控制代码", &TMainForm::CodeDelClick);
    ToolBar5 = bar("ToolBar5");
    ToolButton14 = button(ToolBar5, "ToolButton14", "新建宏文件", &TMainForm::NewMacroPrjClick);
    ToolButton10 = button(ToolBar5, "ToolButton10", "打开宏文件", &TMainForm::OpenMacroPrjClick);
    ToolButton11 = button(ToolBar5, "ToolButton11", "保存宏文件", &TMainForm::SaveMacroPrjClick);
    ToolButton18 = button(ToolBar5, "ToolButton18", "关闭宏文件", &TMainForm::CloseMacroPrjClick);
    ToolBar6 = bar("ToolBar6");
    ToolButton12 = button(ToolBar6, "ToolButton12", "添加宏定义", &TMainForm::AddMacroClick);
    ToolButton13 = button(ToolBar6, "ToolButton13", "删除宏定义", &TMainForm::DelMacroClick);
    ToolBar1 = bar("ToolBar1");
    ToolButtonAddVar = button(ToolBar1, "ToolButtonAddVar", "添加变量", &TMainForm::VarAddClick);
    ToolButtonDelVar =
        button(ToolBar1, "ToolButtonDelVar", "删除变量", &TMainForm::ToolButtonDelVarClick);
    ToolBar7 = bar("ToolBar7");
    ToolButtonDebug = button(ToolBar7, "ToolButtonDebug", "Debug Script");
    ToolButtonDebug->OnClick = [this](TObject* s) { ToolButtonDebugClick(s); };
    ToolBar8 = bar("ToolBar8");
    ToolButton5 = button(ToolBar8, "ToolButton5", "Undo", &TMainForm::ToolButton5Click);
    ToolButton8 = button(ToolBar8, "ToolButton8", "Redo", &TMainForm::ToolButton8Click);

    // The device-code bars: only Com1, Com2 and IR_1 of the device are shown.
    ToolBar9 = bar("ToolBar9");
    ToolBar10 = bar("ToolBar10");
    ToolBar11 = bar("ToolBar11");
    ToolBar12 = bar("ToolBar12");
    // Adds one device-code button. Its position in DeviceCodeButtons is its identity, so the order
    // of the four loops below is fixed: Com1 to Com16 take 0 to 15, IR_1 to IR_8 16 to 23, relay
    // on 24 to 31 and relay off 32 to 39.
    auto device = [&](TToolBar* t, int number, const AnsiString& hint, bool visible) {
        // The size before push_back is the index this button is about to get: with 16 Com and two
        // IR buttons stored, IR_3 gets 18.
        const int index = static_cast<int>(DeviceCodeButtons.size());
        TToolButton* b = button(t, "ToolButton" + IntToStr(number), hint);
        // Captures the index by value, since the closure outlives this call. Handler has no room
        // for an index, which is why button is called without one.
        b->OnClick = [this, index](TObject*) { DeviceCodeButtonClick(index); };
        // A hidden button is still stored, so hiding or showing one does not shift the indexes of
        // the others.
        b->SetVisible(visible);
        DeviceCodeButtons.push_back(b);
    };
    // Component names must be unique within the form. Com2 to Com16 become ToolButton19 to
    // ToolButton33 by 17 + com, but for Com1 that would give ToolButton18, already taken on
    // ToolBar5, so it uses the free number 9.
    for (int com = 1; com <= 16; ++com)
        device(ToolBar9, com == 1 ? 9 : com == 2 ? 19 : 17 + com, "Com" + IntToStr(com), com <= 2);
    // Continues the numbering after Com16: IR_1 is ToolButton34 and IR_8 is ToolButton41. The
    // relay loops follow with 42 to 49 and 50 to 57.
    for (int ir = 1; ir <= 8; ++ir)
        device(ToolBar10, 33 + ir, "IR_" + IntToStr(ir), ir == 1);
    for (int relay = 1; relay <= 8; ++relay)
        device(ToolBar11, 41 + relay, "Relay_" + IntToStr(relay) + "_On", false);
    for (int relay = 1; relay <= 8; ++relay)
        device(ToolBar12, 49 + relay, (relay == 2 ? "Realy_" : "Relay_") + IntToStr(relay) + "_Off",
               false);
    // Automatic sizing, switched on by the bar lambda, has to go off before the width is set, or
    // the bar would size itself again. The widths suit the two visible Com buttons and the single
    // IR button.
    ToolBar9->SetAutoSize(false);
    ToolBar9->SetWidth(52);
    ToolBar10->SetAutoSize(false);
    ToolBar10->SetWidth(28);
    ToolBar11->SetVisible(false);
    ToolBar12->SetVisible(false);
}

// Builds the dialogs and the client area: the log docks at the bottom, the tree and splitter at
// the left, and Panel2 takes the rest with the grid and its two in-place editors.
void TMainForm::BuildPanels() {
    OpenFile = new TOpenDialog(this);
    OpenFile->SetName("OpenFile");
    // The text before the bar is what the user sees, the part after it the file pattern.
    OpenFile->SetFilter("工程代码文件 (*.DSC)|*.DSC");
    SaveFile = new TSaveDialog(this);
    SaveFile->SetName("SaveFile");
    SaveFile->SetFilter("工程代码文件 (*.DSC)|*.DSC");

    Panel3 = new TPanel(this);
    Panel3->SetName("Panel3");
    // In VCL, naming a fresh panel also copies the name into its caption, so the caption is
    // cleared after SetName. Panel2 and DlyEdit follow the same order, and Clear does this for the
    // log.
    Panel3->SetCaption("");
    Panel3->SetParent(this);
    Panel3->SetHeight(96);
    Panel3->SetAlign(alBottom);
    Log = new TMemo(this);
    Log->SetName("Log");
    Log->SetParent(Panel3);
    Log->SetAlign(alClient);
    Log->SetReadOnly(true);
    Log->SetScrollBars(ssVertical);
    Log->Clear();

    TreeView = new TTreeView(this);
    TreeView->SetName("TreeView");
    TreeView->SetParent(this);
    TreeView->SetWidth(200);
    TreeView->SetAlign(alLeft);
    // Stops label editing inside the tree; a double-click goes to RenameBTNClick instead.
    TreeView->SetReadOnly(true);
    // Keeps the selected node marked while the focus is in the grid or an editor, so the user
    // still sees which node is being worked on.
    TreeView->SetHideSelection(false);
    TreeView->Font()->SetName("宋体");
    TreeView->OnChange = [this](TObject* s, TTreeNode* n) { TreeViewChange(s, n); };
    TreeView->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        TreeViewMouseDown(s, b, sh, x, y);
    };
    // The key is passed by reference, so the handler can set it to 0 to swallow it.
    TreeView->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) {
        TreeViewKeyDown(s, k, sh);
    };
    // The tree counts F1 in its key sequence.
    KeepF1Key(TreeView);
    TreeView->OnDblClick = [this](TObject* s) { RenameBTNClick(s); };
    Splitter1 = new TSplitter(this);
    Splitter1->SetName("Splitter1");
    Splitter1->SetParent(this);
    // Controls aligned left are ordered by their Left value. Starting at 200, the tree's width,
    // puts the splitter on the tree's right edge; at 0 it could dock on the wrong side.
    Splitter1->SetLeft(200);
    Splitter1->SetAlign(alLeft);

    Panel2 = new TPanel(this);
    Panel2->SetName("Panel2");
    Panel2->SetCaption("");
    Panel2->SetBevelOuter(bvNone);
    Panel2->SetParent(this);
    Panel2->SetAlign(alClient);
    CodeEdit = new TStringGrid(this);
    CodeEdit->SetName("CodeEdit");
    CodeEdit->SetParent(Panel2);
    CodeEdit->SetAlign(alClient);
    CodeEdit->SetColCount(4);
    // A string grid starts with one fixed column, which could not be selected; with 0 all four
    // columns hold cells the user can reach.
    CodeEdit->SetFixedCols(0);
    CodeEdit->SetRowCount(256);
    CodeEdit->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        CodeEditMouseDown(s, b, sh, x, y);
    };
    CodeEdit->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) {
        CodeEditKeyDown(s, k, sh);
    };
    // Ignores the cell and refits the columns instead. It runs for each cell painted, so work
    // added to FitColumns is repeated many times per repaint.
    CodeEdit->OnDrawCell = [this](TObject*, int, int, const TRect&, TGridDrawState) {
        MyPrjData.FitColumns();
    };

    // Shares its parent with the grid, so it can be placed over a cell in the panel's coordinates.
    // It stays hidden until an edit needs it.
    CodeInput = new TComboBox(this);
    CodeInput->SetName("CodeInput");
    CodeInput->SetParent(Panel2);
    CodeInput->SetVisible(false);

    // The delay editor is one panel holding three lists and their unit labels, so moving, showing
    // or hiding the panel acts on all of them together.
    DlyEdit = new TPanel(this);
    DlyEdit->SetName("DlyEdit");
    DlyEdit->SetCaption("");
    DlyEdit->SetParent(Panel2);
    DlyEdit->SetBounds(0, 0, 240, 24);
    DlyEdit->SetVisible(false);
    auto list = [this](const char* name, int left, int width) {
        auto* c = new TComboBox(this);
        c->SetName(name);
        c->SetParent(DlyEdit);
        // One pixel from the top and 22 high leaves one pixel free at the bottom of the 24-pixel
        // panel.
        c->SetBounds(left, 1, width, 22);
        return c;
    };
    auto label = [this](const char* name, const char* caption, int left) {
        auto* t = new TStaticText(this);
        t->SetName(name);
        t->SetParent(DlyEdit);
        t->SetCaption(caption);
        t->SetLeft(left);
        t->SetTop(4);
        return t;
    };
    // Minutes, seconds and milliseconds from left to right. Each label starts one pixel after its
    // list ends: 1 + 36 gives 37, so the first label is at 38. Widening a list means moving
    // everything to its right and checking the panel's width of 240.
    MSlt = list("MSlt", 1, 36);
    StaticText1 = label("StaticText1", " 分 ", 38);
    SSlt = list("SSlt", 62, 44);
    StaticText2 = label("StaticText2", " 秒 ", 107);
    MSSlt = list("MSSlt", 131, 52);
    StaticText3 = label("StaticText3", " 毫秒 ", 184);
}
