// The main window's commands on the project tree, the key-code grid and the
// clipboards.
#include "Unit1.h"

#include "DeviceData.h"
#include "PrjCompile.h"

#include <algorithm>

TMainForm* MainForm = nullptr;
ButtonCopyStructType ButtonCopyStruct;
CodeCopyStructType CodeCopyStruct;

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {
    // Set before the parts are built, so code that goes through the global finds this window.
    // Until the constructor ends, a non-null MainForm does not mean that its controls exist.
    MainForm = this;
    SetName("MainForm");
    SetCaption("Q517_Pro Farnquister V5.1.3");
    SetBounds(0, 0, 900, 640);
    BuildMenus();
    BuildToolBars();
    BuildPanels();
    BuildViews();
    BuildGlyphs();
    ScriptText = "";
    FillMemoryView();
    // Cleared after the view is filled, so the filling cannot count as an edit.
    MemoryChanged = 0;
    Log->Clear();
    CodeEdit->SetColCount(4);
    FunctionKeysMatched = 0;
    FunctionKeyPasses = 0;
    ApplyWindowHighlighterColours(SynColor);
    SynEdit->Gutter()->SetShowLineNumbers(true);
    SynEdit->SetWantTabs(true);
    SynEdit->SetTabWidth(4);
    SynEdit->SetWantReturns(false);
    // Nothing can be pasted until a copy sets its Valid flag.
    ButtonCopyStruct.Valid = 0;
    CodeCopyStruct.Valid = 0;
    // Reads the global instead of capturing this, because Application holds the handler and the
    // window may go first.
    Application->OnIdle = [](TObject*, bool&) {
        if (MainForm != nullptr)
            MainForm->ShowModifiedMark();
    };
}

TMainForm::~TMainForm() {
    DoDestroy();
    // Only the window that owns the global clears the handler and the pointer; destroying another
    // instance leaves both working.
    if (MainForm == this)
        Application->OnIdle = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

// Counts the nodes from the top of the tree, children included, and gives -1 without a selection.
// Commands subtract 5 to get a slot number counted from 1: node 6 is slot 1.
int TMainForm::SelectedIndex() const {
    TTreeNode* node = TreeView->Selected();
    return node != nullptr ? node->AbsoluteIndex() : -1;
}

int TMainForm::SelectedLevel() const {
    TTreeNode* node = TreeView->Selected();
    return node != nullptr ? node->Level() : -1;
}

void TMainForm::SelectNode(int index) {
    TTreeNodes* nodes = TreeView->Items();
    // Selecting the node that is already selected is skipped. This also ends the recursion when
    // TreeViewChange sends the selection back to the locked node, which raises another change
    // event.
    if (index >= 0 && index < nodes->Count() && TreeView->Selected() != nodes->Item(index))
        TreeView->SetSelected(nodes->Item(index));
}

void TMainForm::ResetCodeGrid() {
    CodeEdit->SetRowCount(256);
    for (int c = 0; c < 4; ++c)
        CodeEdit->SetColWidths(c, 128);
}

void TMainForm::ScreenPoint(TControl* control, int X, int Y, int& sx, int& sy) const {
    // The control sits in panels of its own: its position in its parent is
    // not its position in the window.
    const TPoint screen = control->ClientToScreen(TPoint(X, Y));
    sx = screen.x;
    sy = screen.y;
}

void TMainForm::RefreshUndoButtons() {
    ToolButton5->SetEnabled(MyPrjData.CanUndo());
    ToolButton8->SetEnabled(MyPrjData.CanRedo());
    // The menu items copy the state of the buttons, so the two cannot disagree.
    EditUndo->SetEnabled(ToolButton5->Enabled());
    EditRedo->SetEnabled(ToolButton8->Enabled());
}

void TMainForm::EnableDeviceCodeBar(bool on) {
    for (TToolButton* b : DeviceCodeButtons)
        b->SetEnabled(on);
}

// ---- file commands ----

void TMainForm::NewProjectClick(TObject*) {
    MyPrjData.NewProject();
}

void TMainForm::FileOpenClick(TObject*) {
    if (MyPrjData.OpenProjectFile())
        RememberProject();
}

void TMainForm::FileSaveClick(TObject*) {
    MyPrjData.SaveProject();
    // SaveProject gives no result here, so the Modified flag decides: while it is still set, the
    // project is not remembered.
    if (!MyTree.Modified)
        RememberProject();
}

void TMainForm::FileSaveAsClick(TObject*) {
    MyPrjData.SaveProjectAs();
    if (!MyTree.Modified)
        RememberProject();
}

void TMainForm::FileCloseClick(TObject*) {
    MyPrjData.CloseProject();
}

void TMainForm::CompileClick(TObject*) {
    if (MyPrjData.compile_project())
        MyPrjData.ShowCompileResult("编译完成");
    else
        Application->MessageBox("编译未完成", "系统提示", MB_OK);
}

void TMainForm::LogCompileError() {
    AddCompileErrorLines(Log->Lines());
}

void TMainForm::DisCompileClick(TObject*) {
    if (!MyPrjData.discompile_project()) {
        Application->MessageBox("编译未完成", "系统提示", MB_OK);
        // After a failure the tree is drawn again from the record, so that it shows what MyTree
        // now holds.
        BuildProjectTree(MyTree);
    }
}

// ---- the project tree ----

void TMainForm::TreeViewChange(TObject*, TTreeNode* Node) {
    PrjData& data = MyPrjData;
    // While input is not accepted, the selection jumps back to the locked node and the view stays
    // as it is.
    if (!data.InputAccepted) {
        SelectNode(data.LockedNode);
        return;
    }
    // The cell editors belong to the node being left and must not float over the new grid.
    DlyEdit->Hide();
    CodeInput->Hide();
    if (Node == nullptr)
        return;
    const int index = Node->AbsoluteIndex();
    // Shared by the fixed nodes. The view mode is set before the grid is filled, and the cursor
    // returns to the first cell below the heading.
    auto show = [&](int context, int rows, uint8_t view) {
        data.UpdateCommands(context);
        MyTree.ViewMode = view;
        CodeEdit->SetRowCount(rows);
        CodeEdit->SetCol(0);
        CodeEdit->SetRow(1);
        Panel2Resize(this);
        data.ShowSelectionGrid(MyTree, index);
    };
    if (Node->Level() == 0) {
        show(0, 4, ViewProject);
    } else if (index == 1) {
        show(1, 2, ViewSerial);
    } else if (index == 4) {
        show(1, 8, ViewMemory);
    } else if (index == 5) {
        show(6, 2, ViewVariables);
    } else if (index >= 6 && Node->Level() == 1) {
        // Slots start as a key view, and the order differs from show: the mode is read again after
        // ShowSelectionGrid, which may have made it a script view, and only then are the commands
        // chosen.
        MyTree.ViewMode = ViewKey;
        data.ShowSelectionGrid(MyTree, index - 5);
        CodeEdit->SetCol(0);
        CodeEdit->SetRow(1);
        data.UpdateCommands(MyTree.ViewMode == ViewScript ? 7 : 2);
        Panel2Resize(this);
    } else if (Node->Level() == 2 && (index == 2 || index == 3)) {
        show(1, 6, ViewSerial);
    }
}

void TMainForm::TreeViewMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != mbRight || !MyPrjData.InputAccepted)
        return;
    TTreeNode* node = TreeView->GetNodeAt(X, Y);
    if (node == nullptr || node->Level() != 1 || node->AbsoluteIndex() <= 5)
        return;
    // The menu's commands work on the selected node, so the node under the mouse must be selected
    // before the menu opens.
    TreeView->SetSelected(node);
    Paste1->SetEnabled(ButtonCopyStruct.Valid != 0);
    int sx, sy;
    ScreenPoint(TreeView, X, Y, sx, sy);
    CopyMenu->Popup(sx, sy);
}

// ---- key, code and variable commands ----

void TMainForm::BtnAddClick(TObject*) {
    // Passes a node index, not a slot number. No selection (-1) and the fixed nodes are raised to
    // 5, the variables node just before the first slot. With node 8 selected, AddKey gets 8 but
    // DeleteSlot gets 3.
    MyPrjData.AddKey(std::max(SelectedIndex(), 5));
}

void TMainForm::ToolButtonAddScriptClick(TObject*) {
    MyPrjData.AddScript(std::max(SelectedIndex(), 5), true);
    // Typing goes on in the script just added.
    if (MyTree.ViewMode == ViewScript && SynEdit->CanFocus())
        SynEdit->SetFocus();
}

void TMainForm::BtnDelClick(TObject*) {
    // The level test keeps out the root and the two ports, the index test the fixed nodes of level
    // 1.
    if (SelectedLevel() == 1 && SelectedIndex() > 5)
        MyPrjData.DeleteSlot(SelectedIndex() - 5);
}

void TMainForm::RenameBTNClick(TObject*) {
    if (MyPrjData.InputAccepted && SelectedLevel() == 1 && SelectedIndex() > 5)
        MyPrjData.Rename(SelectedIndex() - 5);
}

void TMainForm::DelayAddClick(TObject*) {
    MyPrjData.InsertCodeRow(SelectedIndex() - 5, KindDelay, CodeEdit->Row());
}

void TMainForm::CtlCodeAddClick(TObject*) {
    MyPrjData.InsertCodeRow(SelectedIndex() - 5, KindSerialCode, CodeEdit->Row());
}

void TMainForm::CodeDelClick(TObject*) {
    MyPrjData.DeleteCodeRow(SelectedIndex() - 5, CodeEdit->Row());
}

void TMainForm::CodeRenClick(TObject*) {
    const int index = SelectedIndex();
    // Only column 0 can be edited from here, and not in row 1. The index tests exclude a missing
    // selection, the root and the serial settings.
    if (CodeEdit->Col() == 0 && index > 0 && index != 1 && CodeEdit->Row() != 1)
        MyPrjData.StartCellEdit(CodeEdit->Col(), CodeEdit->Row(), index - 5);
}

void TMainForm::VarAddClick(TObject*) {
    MyPrjData.AddVariable();
}

void TMainForm::ToolButtonDelVarClick(TObject*) {
    const int row = CodeEdit->Row();
    // Row 0 is the heading, so grid row 1 is variable 0.
    if (row != 0)
        MyPrjData.DeleteVariable(row - 1);
}

// ---- clipboards ----

void TMainForm::Copy1Click(TObject*) {
    ButtonCopyStruct.Valid = 1;
    // Without the clamp, a missing selection of -1 would turn into 65535 in the 16-bit field.
    ButtonCopyStruct.Position = static_cast<uint16_t>(std::max(SelectedIndex(), 0));
    SlotEntry* slot = MyPrjData.FindSlot(SelectedIndex() - 5);
    if (slot == nullptr) {
        // A copy that finds no slot also discards the one taken before.
        ButtonCopyStruct.Valid = 0;
        return;
    }
    TakeSlotImage(*slot, ButtonCopyStruct);
}

void TMainForm::Paste1Click(TObject*) {
    if (ButtonCopyStruct.Valid)
        MyPrjData.PasteSlot(ButtonCopyStruct, std::max(SelectedIndex(), 5));
}

void TMainForm::CodeEditMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != mbRight || MyTree.ViewMode != ViewKey || !MyPrjData.InputAccepted ||
        !CodeMenu->AutoPopup())
        return;
    SlotEntry* slot = MyPrjData.FindSlot(SelectedIndex() - 5);
    // Copying needs a key, not a script, and a row below the first two.
    CopyC1->SetEnabled(slot != nullptr && slot->IsScript != 1 && CodeEdit->Row() > 1);
    PasteP1->SetEnabled(CodeCopyStruct.Valid != 0);
    int sx, sy;
    ScreenPoint(CodeEdit, X, Y, sx, sy);
    CodeMenu->Popup(sx, sy);
}

void TMainForm::CopyC1Click(TObject*) {
    CodeDef* row = MyPrjData.GetCodeRow(SelectedIndex() - 5, CodeEdit->Row());
    // Here a failed copy keeps the previous row, unlike Copy1Click.
    if (row == nullptr)
        return;
    CodeCopyStruct.Valid = 1;
    // The row is copied by value, so later edits or the deletion of the original do not change
    // what is pasted.
    CodeCopyStruct.Row = *row;
}

void TMainForm::PasteP1Click(TObject*) {
    const int index = SelectedIndex();
    // Ctrl+V arrives here without passing the menu, so the conditions are tested again instead of
    // relying on a disabled item.
    if (index <= 5 || !CodeCopyStruct.Valid)
        return;
    SlotEntry* slot = MyPrjData.FindSlot(index - 5);
    if (slot != nullptr && slot->IsScript != 1)
        MyPrjData.PasteCodeRow(CodeCopyStruct.Row, index - 5, CodeEdit->Row());
}

void TMainForm::CodeEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    if (Key == 'V' && Shift.Contains(ssCtrl)) {
        PasteP1Click(Sender);
    } else if (Key == VK_RETURN && Shift == TShiftState()) {
        // Enter starts an edit of the current cell as a double click does.
        Key = 0;
        CodeEditDblClick(Sender);
    }
}

// ---- undo, redo and the device-code buttons ----

void TMainForm::ToolButton5Click(TObject*) {
    MyPrjData.Undo();
    // The step just taken may have emptied one direction and filled the other.
    RefreshUndoButtons();
}

void TMainForm::ToolButton8Click(TObject*) {
    MyPrjData.Redo();
    RefreshUndoButtons();
}

// Maps the button's number to a code kind and channel: 0 to 15 are serial channels, 16 to 23
// infrared channels 0 to 7, and from 24 on relays. Relay buttons 24 to 31 carry value 1 and those
// from 32 value 0, over the same eight channels. Button 19 is infrared channel 3; button 35 gives
// (35 - 24) % 8 = 3, relay channel 3 with value 0.
void TMainForm::DeviceCodeButtonClick(int index) {
    uint8_t kind, channel;
    int value = 0;
    if (index < 16) {
        kind = KindSerialCode, channel = static_cast<uint8_t>(index);
    } else if (index < 24) {
        kind = KindIrCode, channel = static_cast<uint8_t>(index - 16);
    } else {
        kind = KindRelay, channel = static_cast<uint8_t>((index - 24) % 8);
        value = index < 32 ? 1 : 0;
    }
    MyPrjData.InsertDeviceCode(SelectedIndex() - 5, CodeEdit->Row(), kind, channel, value);
}
