// The project controller: the key-code grid's contents and columns, the
// pending entry of its editors and the availability of the commands.
#include "PrjData.h"

#include "CodeText.h"
#include "DeviceData.h"
#include "IrHexText.h"
#include "Unit1.h"

#include <algorithm>
#include <vector>

namespace {
const char* const PrjDataGridWarning = "系统警告";
const char* const BadCode = "输入的控制码错误，请按输入规则输入控制码";

typedef std::vector<AnsiString> Column;

// Column 0 as last measured in the variables view, the width that shows its
// widest text whole, and the width column 0 had before it was widened to that
// (0: not widened).
std::vector<AnsiString> measuredNames;
int namesWidth = 0;
int namesWidenedFrom = 0;
int namesWidenedTo = 0;

// The texts of column 0 are compared with those measured last time, and the canvas is used only
// when the row count or a text differs.
int NamesWidth(TStringGrid* grid) {
    const int rows = grid->RowCount();
    bool same = static_cast<int>(measuredNames.size()) == rows;
    for (int r = 0; same && r < rows; ++r)
        same = grid->Cells(0, r) == measuredNames[r];
    if (same)
        return namesWidth;
    measuredNames.clear();
    TCanvas* canvas = grid->Canvas();
    // TextWidth measures in the canvas's font, so the grid's font goes in first; otherwise the
    // widths would belong to whatever font the canvas last had.
    canvas->Font()->Assign(*grid->Font());
    int widest = 0;
    for (int r = 0; r < rows; ++r) {
        measuredNames.push_back(grid->Cells(0, r));
        widest = std::max(widest, canvas->TextWidth(measuredNames.back()));
    }
    // Cell texts start two pixels in; as many stay free behind them.
    namesWidth = widest + 4;
    return namesWidth;
}

// Writes every row the grid has: rows past the end of the list are blanked, so nothing of the
// previous view stays, and lines past the last row are dropped. The row count must therefore be
// set before this runs.
void SetColumn(TStringGrid* grid, int column, const Column& lines) {
    for (int r = 0; r < grid->RowCount(); ++r)
        grid->SetCells(column, r,
                       r < static_cast<int>(lines.size()) ? lines[r].Trim() : AnsiString());
}

// Eight hex digits with a prefix, so 26 reads 0x0000001A. EditVariableCell opens its editor on the
// same form.
AnsiString VariableValueText(int32_t value) {
    return "0x" + IntToHex(value, 8);
}

// An index outside the table gives an empty text instead of a read past its end. Callers rely on
// this, as they pass indexes taken straight from stored port settings.
AnsiString Pick(const char* const* names, int count, int index) {
    return index >= 0 && index < count ? AnsiString(names[index]) : AnsiString();
}

void Enable(std::initializer_list<TMenuItem*> items, bool on) {
    for (TMenuItem* item : items)
        item->SetEnabled(on);
}

void Enable(std::initializer_list<TControl*> controls, bool on) {
    for (TControl* control : controls)
        control->SetEnabled(on);
}
} // namespace

// Gathers the texts of the view into four lists and writes them to the grid in one go at the end.
// The meaning of n depends on the view: a slot number for keys and scripts, a tree node for serial
// ports. An unknown slot returns early and leaves the grid as it was.
void PrjData::ShowSelectionGrid(PrjTree& tree, int n) {
    if (MainForm == nullptr)
        return;
    if (tree.ViewMode == ViewMemory) {
        MainForm->RefreshMemoryView();
        return;
    }
    TStringGrid* grid = MainForm->CodeEdit;
    SlotEntry* slot = nullptr;
    // The slot itself decides between key and script view, so ViewMode is corrected here when the
    // selection moves from one kind to the other. The row count follows at once because SetColumn
    // fills only existing rows.
    if (tree.ViewMode == ViewKey || tree.ViewMode == ViewScript) {
        slot = FindSlot(n);
        if (slot == nullptr)
            return;
        if (slot->IsScript == 1) {
            tree.ViewMode = ViewScript;
            grid->SetRowCount(5);
        } else {
            tree.ViewMode = ViewKey;
            // Two rows come on top of the code rows: the header and the key's own line with its
            // ID. A key with 3 code rows gets 5.
            grid->SetRowCount(slot->Key->RowCount + 2);
        }
    }
    // Summed afresh on each fill, and left at 0 for views other than the key view.
    // UpdateDelayAddCommands compares this total with its limit.
    DelayTotal = 0;
    Column names, values, channels, contents;
    switch (tree.ViewMode) {
    case ViewProject:
        names = {TwoColumnHeader[0], ProjectLabels[0], ProjectLabels[1], ProjectLabels[2]};
        values = {TwoColumnHeader[1], tree.PrjHeader.ProjectName, tree.PrjHeader.Version,
                  IntToStr(tree.PrjHeader.KeyCount)};
        break;
    case ViewKey: {
        BtnDef& key = *slot->Key;
        names = {CodeGridHeader[0], key.Name};
        values = {CodeGridHeader[1], "按键ID"};
        channels = {CodeGridHeader[3], " "};
        contents = {CodeGridHeader[2], PadNumber(key.KeyId, 3)};
        // The first free row ends the list, while deleted rows are only skipped. A used row stored
        // behind a free one would not be shown.
        for (int i = 0; i < CodeRowCount && key.CodeRows[i].RowState != StateFree; ++i) {
            const CodeDef& row = key.CodeRows[i];
            if (row.RowState == StateDeleted)
                continue;
            names.push_back(row.Name);
            // The label follows the storage index, not the visible row: with row 0 deleted, row 1
            // is still shown as the resend code. From index 2 on, the kind of the row decides.
            if (i == 0)
                values.push_back("按下代码");
            else if (i == 1)
                values.push_back("重发代码");
            else
                values.push_back(row.RowKind == KindDelay ? "延迟" : "代码");
            if (row.RowKind == KindDelay) {
                channels.push_back(" ");
                contents.push_back(row.Content);
                DelayTotal += DelayMs(row.Content);
            } else {
                channels.push_back(MyDeviceData.TargetName(row.RowKind, row.Channel));
                // Infrared rows show a status derived from the code; other device rows show their
                // content as stored.
                contents.push_back(IsIrKind(row.RowKind) ? IrCodeStatusText(row.Content)
                                                         : row.Content);
            }
        }
        break;
    }
    case ViewVariables: {
        names = {VariableHeader[0]};
        values = {VariableHeader[1]};
        int count = FirstFreeVariable(tree);
        for (int i = 0; i < count; ++i) {
            const SingleVariable* v = tree.Variables[i].Variable.get();
            names.push_back(v != nullptr ? v->Name : AnsiString());
            values.push_back(VariableValueText(v != nullptr ? v->InitialValue : 0));
        }
        // One row more than the variables, for the header. It has to be set before the columns are
        // written below.
        grid->SetRowCount(count + 1);
        break;
    }
    case ViewScript: {
        ScriptButton& script = *slot->Script;
        // The cap is written back into the script, not just displayed: 1500 becomes 999 and the
        // grid shows 99900.
        if (script.MaxRunTime >= 1000)
            script.MaxRunTime = 999;
        MainForm->ShowScriptSource(script.Source);
        names = {TwoColumnHeader[0], "脚本名称", "按键ID", "结束ID", "最大运行时间"};
        values = {TwoColumnHeader[1], script.Name, KeyIdText(script.StartId),
                  KeyIdText(script.EndId), IntToStr(script.MaxRunTime * 100)};
        break;
    }
    case ViewSerial:
        // Nodes 2 and 3 are the ports 0 and 1. For another node the lists stay empty and the whole
        // grid is blanked.
        if (n == 2 || n == 3) {
            const int p = n - 2;
            // One byte packs three settings: parity in bits 0 and 1, stop bits in bit 2, data bits
            // in bit 3. A value of 9 picks parity name 1, stop bit name 0 and data bit name 1;
            // parity 3 has no name and shows blank.
            const uint8_t s = tree.Ports[p][0];
            names = {TwoColumnHeader[0], SerialLabels[0], SerialLabels[1],
                     SerialLabels[2],    SerialLabels[3], SerialLabels[4]};
            // The baud rate byte counts from 2, so 2 to 9 pick the eight names and anything else
            // shows an empty cell.
            values = {CodeGridHeader[1],
                      Pick(ParityNames, 3, s & 3),
                      Pick(StopBitNames, 2, (s >> 2) & 1),
                      Pick(DataBitNames, 2, (s >> 3) & 1),
                      Pick(BaudRateNames, 8, tree.Ports[p][1] - 2),
                      Pick(InterfaceNames, 2, tree.PortInterfaces[p])};
        }
        break;
    default:
        break;
    }
    SetColumn(grid, 0, names);
    SetColumn(grid, 1, values);
    SetColumn(grid, 2, channels);
    SetColumn(grid, 3, contents);
    if (tree.ViewMode == ViewKey)
        slot->Key->DeviceRowCount = static_cast<uint16_t>(CountDeviceRows(*slot->Key));
}

// Starts from the present widths, applies the minimums and gives the last column what is left. The
// result goes both to the grid and to ColumnWidths, and an open cell editor is moved along with
// its cell.
void PrjData::FitColumns() {
    if (MainForm == nullptr)
        return;
    TStringGrid* grid = MainForm->CodeEdit;
    int w[4];
    for (int c = 0; c < 4; ++c)
        w[c] = grid->ColWidths(c);
    w[0] = std::max(w[0], 80);
    w[1] = std::max(w[1], 80);
    w[2] = 80;
    const int client = grid->ClientWidth();
    // The variables' names whole while the grid has room for them; other views
    // get back the width the names column had.
    if (MyTree.ViewMode == ViewVariables) {
        // Measures what column 0 holds now, so the variables must already be in the grid.
        const int names = NamesWidth(grid);
        // Widens only if the other columns still fit: with names of 200, a second column of 100
        // and a third of 80, the client area must be at least 460 wide.
        if (w[0] < names && client >= names + w[1] + w[2] + 80) {
            // Remembered at the first widening only. A later, longer name widens the column again,
            // and the width to return to must not become the widened one.
            if (namesWidenedTo == 0)
                namesWidenedFrom = w[0];
            w[0] = namesWidenedTo = names;
        }
    } else if (namesWidenedTo != 0) {
        // A width that no longer equals the widened one was changed in between and is kept.
        if (w[0] == namesWidenedTo)
            w[0] = namesWidenedFrom;
        namesWidenedTo = 0;
    }
    // Too narrow for the minimums: all four columns get an equal share, 74 each for a client width
    // of 300.
    if (client < w[0] + w[1] + w[2] + 80) {
        for (int& width : w)
            width = client / 4 - 1;
    } else {
        // Four pixels are held back from the sum: a client width of 640 with three columns of 80
        // leaves 396.
        w[3] = client - w[0] - w[1] - w[2] - 4;
    }
    for (int c = 0; c < 4; ++c) {
        // A client width of 0 makes each column -1, which would turn into 65535 in the unsigned
        // field without the lower bound.
        ColumnWidths[c] = static_cast<uint16_t>(std::max(w[c], 0));
        grid->SetColWidths(c, w[c]);
    }
    TComboBox* editor = MainForm->CodeInput;
    if (editor->Visible()) {
        TRect cell = grid->CellRect(grid->Col(), grid->Row());
        editor->SetBounds(grid->Left() + cell.Left + 2, grid->Top() + cell.Top + 2,
                          cell.Right - cell.Left, editor->Height());
    }
}

// The content cell of a code row: below the root and not "串口设置", not row 1, column 3.
static bool InCodeContentCell() {
    if (MainForm == nullptr)
        return false;
    TStringGrid* grid = MainForm->CodeEdit;
    return MainForm->SelectedIndex() > 1 && grid->Row() != 1 && grid->Col() == 3;
}

// True means the text may be stored, which includes any cell that is not a code content cell. For
// a relay row the call has a side effect: EditText receives the normalised state.
bool PrjData::CheckCellText(const AnsiString& text) {
    if (!InCodeContentCell())
        return true;
    if (CurrentCodeRow != nullptr && CurrentCodeRow->RowKind == KindRelay) {
        EditText = MyDeviceData.NormaliseRelayState(text);
        return true;
    }
    // CheckCodeText takes no argument, so the text is passed through EditText. The old value must
    // come back, because CommitPendingEdit compares the editor with it to detect a change.
    AnsiString kept = EditText;
    EditText = text;
    bool valid = CheckCodeText();
    EditText = kept;
    return valid;
}

void PrjData::CheckCodeInput(const AnsiString& text) {
    if (!InCodeContentCell())
        return;
    const bool relay = CurrentCodeRow != nullptr && CurrentCodeRow->RowKind == KindRelay;
    const bool valid = CheckCellText(text);
    // Relay text is normalised rather than judged, so it leaves CodeValid alone.
    if (!relay)
        CodeValid = valid ? 1 : 0;
}

// Stores the entry by the route its view needs and returns false when it was refused. With
// delayEditor set no control is read here, so the caller must have taken over the delay fields
// first.
bool PrjData::StorePendingEntry(bool delayEditor) {
    if (MainForm == nullptr)
        return true;
    TStringGrid* grid = MainForm->CodeEdit;
    // The position is noted before storing and put back at the end, within the row count the grid
    // has by then.
    const int top = grid->TopRow(), row = grid->Row(), column = grid->Col();
    const int node = MainForm->SelectedIndex();
    const int level = MainForm->SelectedLevel();
    // Slots start at tree node 5, so node 7 is slot 2; nodes before that give 0.
    const int ordinal = node >= 5 ? node - 5 : 0;
    bool stored = true;
    if (delayEditor) {
        stored = StoreCell(level, ordinal, -1, column, row);
    } else {
        TComboBox* editor = MainForm->CodeInput;
        const AnsiString text = editor->Text();
        if (MyTree.ViewMode == ViewVariables) {
            stored = StoreVariableEntry(text, column, row);
        } else if (MyTree.ViewMode == ViewSerial) {
            EditText = text;
            // The node itself is passed here, since the ordinal would be 0 for both ports and
            // could not tell them apart.
            stored = StoreCell(level, node, editor->ItemIndex(), column, row);
        } else if (CheckCellText(text)) {
            // For relay content CheckCellText has already put the normalised state into EditText,
            // and the raw text must not replace it.
            if (CurrentCodeRow == nullptr || CurrentCodeRow->RowKind != KindRelay || column != 3)
                EditText = text;
            stored = StoreCell(level, ordinal, editor->ItemIndex(), column, row);
        } else {
            Application->MessageBox(BadCode, PrjDataGridWarning, MB_OK);
            InputAccepted = 0;
            // The refused cell is remembered by row and node, together with the cleared
            // InputAccepted.
            LockedRow = static_cast<uint16_t>(row);
            LockedNode = static_cast<uint16_t>(node);
            stored = false;
        }
    }
    if (grid->RowCount() > top)
        grid->SetTopRow(top);
    if (row < grid->RowCount())
        grid->SetRow(row);
    grid->SetCol(column);
    return stored;
}

// Returns true when the editors are closed and the caller may go on, false when the user has to
// stay in the cell. Operations that change the rows, such as AddVariable, call it first.
bool PrjData::CommitPendingEdit() {
    if (MainForm == nullptr)
        return true;
    TComboBox* editor = MainForm->CodeInput;
    const bool codeOpen = editor->Visible();
    const bool delayOpen = MainForm->DlyEdit->Visible();
    bool changed = codeOpen && editor->Text() != EditText;
    if (delayOpen) {
        // The delay text has fixed positions, counted from 1: minutes at 1, seconds at 6 and 7,
        // milliseconds at 12 to 14. Only these parts are compared.
        changed = changed || MainForm->MSlt->Text().SubString(1, 1) != EditText.SubString(1, 1) ||
                  MainForm->SSlt->Text() != EditText.SubString(6, 2) ||
                  MainForm->MSSlt->Text() != EditText.SubString(12, 3);
    }
    // Set before the message boxes and the Hide calls. Both refusals clear it again, while the
    // successful path leaves it set.
    EditorExitSuppressed = 1;
    if (changed) {
        // Checked before storing, so that a bad code keeps its editor open with the caret where it
        // was.
        if (codeOpen && !CheckCellText(editor->Text())) {
            Application->MessageBox(BadCode, PrjDataGridWarning, MB_OK);
            editor->SetSelStart(CaretPos);
            EditorExitSuppressed = 0;
            return false;
        }
        if (delayOpen)
            TakeDelayEdit();
        // A refused store asks whether to drop the entry. Yes goes on to close the editors and
        // loses the text; any other answer returns to them.
        if (!StorePendingEntry(delayOpen && !codeOpen) &&
            Application->MessageBox("放弃编辑的内容码!", PrjDataGridWarning, MB_YESNO) != IDYES) {
            EditorExitSuppressed = 0;
            return false;
        }
    }
    MainForm->DlyEdit->Hide();
    editor->Hide();
    return true;
}

void PrjData::UpdateKeyAddCommand() {
    if (MainForm == nullptr)
        return;
    const bool on = MyTree.PrjHeader.KeyCount < 3999;
    MainForm->ToolButton6->SetEnabled(on);
    MainForm->BtnAdd->SetEnabled(on);
}

// Below 255 device rows the code commands are on, and the delay commands are then decided by
// DelayTotal, which must be up to date. At 255, or in CodeMode 1, ToolButton15 goes off too.
void PrjData::UpdateCodeAddCommands(int deviceRows) {
    if (MainForm == nullptr)
        return;
    TMainForm* f = MainForm;
    const bool on = deviceRows < 255 && MyTree.CodeMode != 1;
    if (on) {
        Enable({f->AddCode, f->CodeAdd}, true);
        f->ToolButton16->SetEnabled(true);
        f->EnableDeviceCodeBar(true);
        UpdateDelayAddCommands();
    } else {
        Enable({f->AddCode, f->CodeAdd}, false);
        Enable({f->ToolButton15, f->ToolButton16}, false);
        f->EnableDeviceCodeBar(false);
    }
}

void PrjData::UpdateDelayAddCommands() {
    if (MainForm == nullptr)
        return;
    const bool on = DelayTotal < 599999 && MyTree.CodeMode != 1;
    Enable({MainForm->DelayAdd, MainForm->DelayCode}, on);
    MainForm->ToolButton15->SetEnabled(on);
}

// Returns true in CodeMode 1 even without a form, so that UpdateCommands stops before it can
// enable anything again.
bool PrjData::LockEditing() {
    if (MyTree.CodeMode != 1)
        return false;
    if (MainForm == nullptr)
        return true;
    TMainForm* f = MainForm;
    f->CodeMenu->SetAutoPopup(false);
    Enable({f->BtnRen, f->BtnDel, f->CodeAdd, f->CodeDel, f->CodeRen, f->BtnAdd}, false);
    Enable({f->ToolButton6, f->ToolButton7, f->ToolButton15, f->ToolButton16, f->ToolButton17},
           false);
    f->EnableDeviceCodeBar(false);
    return true;
}

// The context picks a row of the table below. Context 5 and values outside 0 to 7 refresh just the
// undo buttons and the key-add command, and CodeMode 1 overrides all contexts.
void PrjData::UpdateCommands(int context) {
    if (MainForm == nullptr)
        return;
    TMainForm* f = MainForm;
    f->RefreshUndoButtons();
    if (LockEditing())
        return;
    UpdateKeyAddCommand();
    if (context == 5 || context < 0 || context > 7)
        return;
    const bool column0 = f->CodeEdit->Col() == 0;
    // Pop-up, key rename, key delete, code delete, code rename, add, variables, debug;
    // -1 leaves the state as it is.
    static const int table[8][8] = {{-1, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
                                    {1, 1, 1, 0, 0, -1, 0, 0}, {1, 1, 1, 0, 2, -1, 0, 0},
                                    {1, 1, 1, 1, 2, -1, 0, 0}, {-1, -1, -1, -1, -1, -1, -1, -1},
                                    {0, 0, 0, 0, 0, 0, 1, 0},  {1, 1, 1, 0, 0, 0, 0, 1}};
    const int* t = table[context];
    // A 2 in the table means enabled only while column 0 is selected. A -1 counts as off here, so
    // it keeps a state only in entries 0 and 5, which are tested before use.
    auto state = [&](int i) { return t[i] == 2 ? column0 : t[i] == 1; };
    // Contexts 0, 1 and 6 leave the pop-up's code items and the delay items alone.
    const bool popupItemsToo = context != 0 && context != 1 && context != 6;
    if (t[0] >= 0)
        f->CodeMenu->SetAutoPopup(state(0));
    f->BtnRen->SetEnabled(state(1));
    Enable({f->BtnDel}, state(2));
    f->ToolButton7->SetEnabled(state(2));
    f->CodeDel->SetEnabled(state(3));
    f->ToolButton17->SetEnabled(state(3));
    f->CodeRen->SetEnabled(state(4));
    if (popupItemsToo) {
        f->DelCode->SetEnabled(state(3));
        f->RenCode->SetEnabled(state(4));
    }
    if (t[5] >= 0) {
        f->CodeAdd->SetEnabled(state(5));
        Enable({f->ToolButton15, f->ToolButton16}, state(5));
        f->EnableDeviceCodeBar(state(5));
        // The add entry does not cover the delay items, so this context turns them off separately.
        if (context == 7)
            Enable({f->DelayAdd, f->DelayCode}, false);
    }
    Enable({f->ToolButtonAddVar, f->ToolButtonDelVar}, state(6));
    f->ToolButtonDebug->SetEnabled(state(7));
    // Column 2 must be at least as wide as the delay editor in this context.
    if (context == 4 && f->CodeEdit->ColWidths(2) < f->DlyEdit->Width())
        f->CodeEdit->SetColWidths(2, f->DlyEdit->Width());
}
