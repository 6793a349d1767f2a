// The project controller: opening the cell editors and storing their entries.
#include "PrjData.h"

#include "CodeText.h"
#include "DeviceData.h"
#include "Unit1.h"

#include <algorithm>

namespace {
const char* const PrjDataCellsWarning = "系统警告";
} // namespace

// The editors for ids, script fields and port settings call this first, because their entries
// belong to no code row and must not be taken for one still remembered here.
void PrjData::ForgetEditedRow() {
    CurrentSlot = nullptr;
    CurrentCodeRow = nullptr;
}

// Resolves the cell to a slot and code row, loads EditText with the stored value and opens the
// editor that suits the row's kind. Row 0 and cell (1, 1) are turned away before any state
// changes. CurrentSlot and CurrentCodeRow are plain pointers into the project's records, so they
// must be forgotten before those records move.
void PrjData::StartCellEdit(int column, int row, int n) {
    if (row == 0 || (column == 1 && row == 1))
        return;
    CodeValid = 0;
    SlotEntry* slot = FindSlot(n);
    if (slot == nullptr || slot->IsScript == 1 || !slot->Key)
        return;
    CurrentSlot = slot;
    // Cleared before the later returns, so an edit of the name in row 1, or a grid row without a
    // code row, leaves no pointer to the row edited earlier.
    CurrentCodeRow = nullptr;
    EditText = slot->Key->Name;
    if (row == 1) {
        if (column != 0)
            return;
        OpenPickList(EditText + "\r\n");
        // Has to follow OpenPickList, which resets both the length limit and InputKind.
        MainForm->CodeInput->SetMaxLength(32);
        InputKind = 1;
        return;
    }
    CodeDef* code = GetCodeRow(n, row);
    if (code == nullptr)
        return;
    CurrentCodeRow = code;
    EditText = column == 0 ? code->Name : code->Content;
    if (column == 0) {
        OpenPickList(EditText + "\r\n");
        InputKind = 1;
    } else if (column == 3 && code->RowKind == KindDelay) {
        OpenDelayEditor();
    } else if (column == 2 && code->RowKind != KindDelay) {
        // The target cell shows a name rather than the row's Content, so EditText is replaced
        // before OpenPickList copies it into the editor.
        EditText = MyDeviceData.TargetName(code->RowKind, code->Channel);
        OpenPickList(MyDeviceData.TargetList());
    } else if (column == 3 && IsIrKind(code->RowKind)) {
        // IR codes come from the tool bar and the IR dialogs.
    } else if (column == 3 && code->RowKind == KindRelay) {
        EditText = MyDeviceData.NormaliseRelayState(code->Content);
        OpenPickList(MyDeviceData.RelayStateList());
    } else if (column == 3) {
        // The codes entered earlier become the choices. InputKind is 1 while the history is empty
        // and 2 once there is something to pick.
        AnsiString list;
        for (int i = 0; i < HistoryCount; ++i)
            list += CodeHistory[i] + "\r\n";
        OpenPickList(list);
        InputKind = HistoryCount == 0 ? 1 : 2;
    }
}

// Places the combo box over the grid's current cell, at least 80 wide, and fills it from a list
// with one choice per line. EditText must be set beforehand, since it becomes the editor's text; a
// length limit or an InputKind other than 0 must be set afterwards.
void PrjData::OpenPickList(const AnsiString& list) {
    if (MainForm == nullptr)
        return;
    TComboBox* editor = MainForm->CodeInput;
    TStringGrid* grid = MainForm->CodeEdit;
    editor->Items()->Clear();
    // Lifts the limit of 32 that a name edit may have left on the shared combo box.
    editor->SetMaxLength(0);
    TRect cell = grid->CellRect(grid->Col(), grid->Row());
    editor->SetBounds(grid->Left() + cell.Left + 2, grid->Top() + cell.Top + 2,
                      std::max<int>(cell.Right - cell.Left, 80), editor->Height());
    editor->Items()->SetText(list);
    editor->SetText(EditText);
    editor->Show();
    editor->BringToFront();
    if (editor->CanFocus())
        editor->SetFocus();
    InputAccepted = 1;
    InputKind = 0;
}

// Moves the delay panel over the current cell, rebuilds its three lists and selects the parts of
// the delay held in EditText.
void PrjData::OpenDelayEditor() {
    if (MainForm == nullptr)
        return;
    TStringGrid* grid = MainForm->CodeEdit;
    TRect cell = grid->CellRect(grid->Col(), grid->Row());
    MainForm->DlyEdit->SetLeft(grid->Left() + cell.Left + 2);
    MainForm->DlyEdit->SetTop(grid->Top() + cell.Top + 2);
    TStrings* ms = MainForm->MSSlt->Items();
    ms->Clear();
    for (int v = 0; v <= 980; v += 20)
        ms->Add(PadNumber(v, 3));
    // Steps of 20 stop at 980, so the largest three-digit value is added separately.
    ms->Add("999");
    TStrings* s = MainForm->SSlt->Items();
    s->Clear();
    for (int v = 0; v < 60; ++v)
        s->Add(PadNumber(v, 2));
    TStrings* m = MainForm->MSlt->Items();
    m->Clear();
    for (int v = 0; v < 10; ++v)
        m->Add(IntToStr(v));
    // Serves here as the loader: it splits EditText into the three boxes, whose texts the loop
    // below reads back.
    CancelDelayEdit();
    for (TComboBox* list : {MainForm->MSlt, MainForm->SSlt, MainForm->MSSlt}) {
        AnsiString current = list->Text();
        int index = list->Items()->IndexOf(current);
        // A stored part missing from its list is appended so that it can still be selected: 150 ms
        // is no multiple of 20 and becomes an extra entry after 999.
        if (index < 0)
            index = list->Items()->Add(current);
        list->SetItemIndex(index);
    }
    MainForm->DlyEdit->Show();
    MainForm->DlyEdit->BringToFront();
    if (MainForm->MSlt->CanFocus())
        MainForm->MSlt->SetFocus();
}

// Resets the boxes to the delay in EditText by cutting at fixed positions counted from 1: one
// minute digit at 1, two second digits at 6 and three millisecond digits at 12. This relies on the
// zero padding of the lists and on each of the first two unit names filling four positions.
void PrjData::CancelDelayEdit() {
    if (MainForm == nullptr)
        return;
    MainForm->MSlt->SetText(EditText.SubString(1, 1));
    MainForm->SSlt->SetText(EditText.SubString(6, 2));
    MainForm->MSSlt->SetText(EditText.SubString(12, 3));
}

// Joins the boxes into the layout that CancelDelayEdit cuts apart. Only EditText receives the new
// delay here; StoreCell puts it into the row.
void PrjData::TakeDelayEdit() {
    if (MainForm == nullptr)
        return;
    EditText = MainForm->MSlt->Text() + DelayUnitNames[0] + MainForm->SSlt->Text() +
               DelayUnitNames[1] + MainForm->MSSlt->Text() + DelayUnitNames[2];
    DelayTotal += DelayMs(EditText);
    UpdateDelayAddCommands();
}

// Switches a row to another output while keeping one text per kind of output. A serial row's text
// goes to KeptSerial before the switch, the text last kept for IR takes its place, and switching
// back returns the serial text. An unknown target gives false, with kind, channel and content
// unchanged.
bool PrjData::SetRowTarget(CodeDef& row, const AnsiString& target, int gridRow) {
    KeepRowCode(row);
    // The lookup works on copies, so a refused name cannot leave the row half changed.
    uint8_t kind = row.RowKind, channel = row.Channel;
    if (!MyDeviceData.TargetFromName(target, kind, channel))
        return false;
    bool serial = IsSerialKind(kind);
    row.Channel = channel;
    // Grid rows 2 and 3 are the press and repeat heads and must keep those roles, so only the
    // choice between serial and IR follows the target.
    if (gridRow == 2)
        row.RowKind = serial ? KindSerialPress : KindIrPress;
    else if (gridRow == 3)
        row.RowKind = serial ? KindSerialRepeat : KindIrRepeat;
    else
        row.RowKind = serial ? KindSerialCode : KindIrCode;
    // Must come after the new RowKind is set, because the kind decides which kept text is taken.
    RestoreRowCode(row);
    return true;
}

// Rows that are neither relay nor IR, delay rows included, share KeptSerial.
void PrjData::KeepRowCode(CodeDef& row) {
    if (row.RowKind == KindRelay)
        row.KeptRelay = row.Content;
    else if (IsIrKind(row.RowKind))
        row.KeptIr = row.Content;
    else
        row.KeptSerial = row.Content;
}

void PrjData::RestoreRowCode(CodeDef& row) {
    if (row.RowKind == KindRelay)
        row.Content = row.KeptRelay;
    else if (IsIrKind(row.RowKind))
        row.Content = row.KeptIr;
    else
        row.Content = row.KeptSerial;
}

// Offers the key's present id and the ids from 1 to SlotCount - 1 that are not in use.
void PrjData::EditKeyId(int n) {
    ForgetEditedRow();
    SlotEntry* slot = FindSlot(n);
    if (slot == nullptr || slot->IsScript == 1 || !slot->Key)
        return;
    // The present id is put first by hand, as the loop adds only unused ids; that also makes item
    // 0 the one to select.
    AnsiString list = PadNumber(slot->Key->KeyId, 3) + "\r\n";
    for (int id = 1; id < SlotCount; ++id)
        if (!KeyIdInUse(id))
            list += PadNumber(id, 3) + "\r\n";
    EditText = PadNumber(slot->Key->KeyId, 3);
    OpenPickList(list);
    if (MainForm != nullptr)
        MainForm->CodeInput->SetItemIndex(0);
}

// Lists the present id, then the unused event handlers by name, then the unused numbers. The
// handler table ends at an entry with id 0 or after 16 entries.
void PrjData::StartIdChoices(const ScriptButton& script) {
    AnsiString list = KeyIdText(script.StartId) + "\r\n";
    for (int i = 0; i < 16 && EventHandlerTable[i].Id != 0; ++i)
        if (!KeyIdInUse(EventHandlerTable[i].Id))
            list += AnsiString(EventHandlerTable[i].Name) + "\r\n";
    for (int id = 1; id < SlotCount; ++id)
        if (!KeyIdInUse(id))
            list += PadNumber(id, 3) + "\r\n";
    EditText = KeyIdText(script.StartId);
    OpenPickList(list);
    if (MainForm != nullptr)
        MainForm->CodeInput->SetItemIndex(0);
}

// Opens the editor for a script's value column: name, start id, end id or run time in rows 1 to 4.
// With an event handler as start id the end id gets no editor, since StoreCell holds it equal to
// the start id.
void PrjData::ScriptFieldEdit(int column, int row, int n) {
    ForgetEditedRow();
    SlotEntry* slot = FindSlot(n);
    if (column != 1 || slot == nullptr || slot->IsScript != 1 || !slot->Script)
        return;
    ScriptButton& script = *slot->Script;
    EditText = script.Name;
    if (row == 1) {
        OpenPickList(EditText + "\r\n");
        MainForm->CodeInput->SetMaxLength(32);
        InputKind = 1;
    } else if (row == 2) {
        StartIdChoices(script);
    } else if (row == 3 && EventHandlerIndex(script.StartId) == 0) {
        AnsiString list = PadNumber(script.EndId, 3) + "\r\n";
        // Starts at StartId because an end id below it would be raised on storing. Ids in use are
        // listed too.
        for (int id = script.StartId; id < SlotCount; ++id)
            list += PadNumber(id, 3) + "\r\n";
        EditText = PadNumber(script.EndId, 3);
        OpenPickList(list);
        MainForm->CodeInput->SetItemIndex(0);
    } else if (row == 4) {
        // MaxRunTime counts units of 100, so 25 is shown as 2500; the cap of 999 makes 99900 the
        // largest value shown.
        int runTime = std::min<int>(script.MaxRunTime, 999) * 100;
        AnsiString list = IntToStr(runTime) + "\r\n";
        // Gives 0 to 900 by 100, 1000 to 9000 by 1000 and 10000 to 90000 by 10000. The present
        // value heads the list since it may lie between these, as 2500 does.
        for (int step = 100; step <= 10000; step *= 10)
            for (int v = step == 100 ? 0 : step; v < step * 10; v += step)
                list += IntToStr(v) + "\r\n";
        EditText = IntToStr(runTime);
        OpenPickList(list);
        MainForm->CodeInput->SetItemIndex(0);
    }
}

// Tree nodes 2 and 3 stand for ports 0 and 1. The order of the names matters: StoreCell stores the
// chosen list index, not the text.
void PrjData::PortSettingChoices(int row, int nodeIndex) {
    ForgetEditedRow();
    if (nodeIndex != 2 && nodeIndex != 3)
        return;
    int port = nodeIndex - 2;
    // Bits 0 and 1 hold the parity index and bit 2 the stop-bit index; the port's second byte
    // holds the baud-rate index plus 2.
    const uint8_t settings = MyTree.Ports[port][0];
    AnsiString list;
    int current = 0;
    const char* const* names = nullptr;
    int count = 0;
    switch (row) {
    case 1:
        names = ParityNames, count = 3, current = settings & 3;
        break;
    case 2:
        names = StopBitNames, count = 2, current = (settings >> 2) & 1;
        break;
    case 4:
        names = BaudRateNames, count = 8, current = MyTree.Ports[port][1] - 2;
        break;
    case 5:
        names = InterfaceNames, count = 2, current = MyTree.PortInterfaces[port];
        break;
    default:
        return;
    }
    // Stored bytes can fall outside the names: parity bits of 3 meet only three names, and a baud
    // byte below 2 gives a negative index.
    current = std::clamp(current, 0, count - 1);
    for (int i = 0; i < count; ++i)
        list += AnsiString(names[i]) + "\r\n";
    EditText = names[current];
    OpenPickList(list);
    if (MainForm != nullptr)
        MainForm->CodeInput->SetItemIndex(current);
}

void PrjData::ShowStoredCell(int column, int row) {
    if (MainForm != nullptr)
        MainForm->CodeEdit->SetCells(column, row, EditText);
}

// Stores EditText where the view mode, n and the cell point. n is a slot ordinal in the key and
// script views but a tree node index in the serial view. Level 0 stores nothing and succeeds;
// false comes back only when a delay needs too many device rows.
bool PrjData::StoreCell(int level, int n, int listIndex, int column, int row) {
    InputAccepted = 1;
    if (level == 0)
        return true;
    switch (MyTree.ViewMode) {
    case ViewVariables: {
        const int v = row - 1;
        if (column == 1 && row > 0 && v < VariableSlotCount && MyTree.Variables[v].Variable) {
            // Shows the value held by the variable instead of the typed text, so 255 appears as
            // 0x000000FF.
            AnsiString hex = "0x" + IntToHex(MyTree.Variables[v].Variable->InitialValue, 8);
            if (MainForm != nullptr)
                MainForm->CodeEdit->SetCells(column, row, hex);
        } else {
            ShowStoredCell(column, row);
        }
        // Variable edits are changes to save, without an undo step.
        MyTree.Modified = 1;
        return true;
    }
    case ViewScript: {
        SlotEntry* slot = FindSlot(n);
        if (slot == nullptr || slot->IsScript != 1 || !slot->Script)
            return true;
        ScriptButton& script = *slot->Script;
        // The step opens and the before image is taken ahead of the first change; otherwise undo
        // would bring back the new values.
        BeginChangeStep();
        RecordBefore(*slot, n);
        if (row == 1)
            script.Name = EditText;
        else if (row == 2)
            script.StartId = KeyIdFromText(EditText);
        else if (row == 3)
            script.EndId = KeyIdFromText(EditText);
        else if (row == 4)
            script.MaxRunTime =
                static_cast<uint16_t>(std::clamp(StrToInt(EditText) / 100, 0, 65535));
        // Typed times are divided by 100 first: 2550 is kept as 25, and 150000 gives 1500, which
        // is cut to 999 here.
        if (script.MaxRunTime >= 1000)
            script.MaxRunTime = 999;
        // Keeps the id range valid whichever field changed. With plain ids, moving the start of 5
        // to 9 up to 12 also raises the end to 12. If either end is an event handler, the range
        // shrinks to the start id alone.
        uint16_t end = script.EndId;
        if (end < script.StartId)
            end = script.StartId;
        if (EventHandlerIndex(script.StartId) != 0 ||
            (EventHandlerIndex(end) != 0 && EventHandlerIndex(script.StartId) == 0))
            end = script.StartId;
        if (end != script.EndId) {
            script.EndId = end;
            // The end-id cell shows the id kept, also when it was the one typed.
            if (row == 3)
                EditText = KeyIdText(end);
            if (MainForm != nullptr)
                MainForm->CodeEdit->SetCells(1, 3, KeyIdText(end));
        }
        // Taken after the corrections above, so redo restores the end id and run time actually
        // kept.
        RecordAfter(*slot, n, row);
        CommitUndoStep();
        break;
    }
    case ViewSerial: {
        if (n != 2 && n != 3)
            return true;
        const int port = n - 2;
        uint8_t& settings = MyTree.Ports[port][0];
        // An index below 0 means no list choice, and the port keeps its settings. Port changes
        // record no undo step.
        if (listIndex >= 0) {
            // Only the field's own bits are replaced: settings 5 with parity index 2 becomes 6,
            // leaving the stop bit set.
            if (row == 1)
                settings = static_cast<uint8_t>((settings & ~3) | (listIndex & 3));
            else if (row == 2)
                settings = static_cast<uint8_t>((settings & ~4) | ((listIndex & 1) << 2));
            else if (row == 4)
                MyTree.Ports[port][1] = static_cast<uint8_t>(listIndex + 2);
            else if (row == 5)
                MyTree.PortInterfaces[port] = static_cast<uint8_t>(listIndex);
        }
        break;
    }
    case ViewKey: {
        SlotEntry* slot = FindSlot(n);
        if (slot == nullptr || slot->IsScript == 1 || !slot->Key)
            return true;
        BtnDef& key = *slot->Key;
        BeginChangeStep();
        RecordBefore(*slot, n);
        if (row == 1) {
            if (column == 0)
                key.Name = EditText;
            else
                key.KeyId = static_cast<uint16_t>(StrToInt(EditText));
        } else if (CodeDef* code = GetCodeRow(n, row)) {
            if (column == 0) {
                if (!EditText.IsEmpty())
                    code->Name = EditText;
            } else if (column == 2) {
                // A new target can also swap the row's content, so the whole grid is redrawn.
                // After a refusal EditText goes back to the present target's name, which the cell
                // then shows.
                if (SetRowTarget(*code, EditText, row))
                    ShowSelectionGrid(MyTree, n);
                else
                    EditText = MyDeviceData.TargetName(code->RowKind, code->Channel);
            } else if (column == 3) {
                if (code->RowKind == KindDelay) {
                    // The new delay has to be in the row before CountDeviceRows can count it. At
                    // 256 rows or more the old text and count are put back and the function leaves
                    // before the undo step is committed.
                    AnsiString old = code->Content;
                    code->Content = EditText;
                    key.DeviceRowCount = static_cast<uint16_t>(CountDeviceRows(key));
                    if (key.DeviceRowCount >= 256) {
                        code->Content = old;
                        key.DeviceRowCount = static_cast<uint16_t>(CountDeviceRows(key));
                        Application->MessageBox("输入的延时时间太长，造成代码区溢出",
                                                PrjDataCellsWarning, MB_OK);
                        return false;
                    }
                } else if (code->RowKind == KindRelay) {
                    code->Content = MyDeviceData.NormaliseRelayState(EditText);
                } else if (EditText.IsEmpty()) {
                    code->Content = "";
                } else {
                    RememberCode(EditText);
                    CheckCodeText();
                    code->Content = EditText;
                }
                // Keeps the copy for this kind in step with the edit, so RestoreRowCode brings
                // back the latest text.
                KeepRowCode(*code);
            }
        }
        RecordAfter(*slot, n, row);
        CommitUndoStep();
        break;
    }
    default:
        break;
    }
    if (MainForm != nullptr) {
        // These cells hold the slot's name, which is also the label of its tree node.
        if (row == 1 &&
            (MyTree.ViewMode == ViewScript || (MyTree.ViewMode == ViewKey && column == 0)))
            if (TTreeNode* node = MainForm->TreeView->Selected())
                node->SetText(EditText);
        MainForm->SelectNode(MainForm->SelectedIndex());
    }
    ShowStoredCell(column, row);
    MyTree.Modified = 1;
    return true;
}
