// The key-code grid's events and its in-place editors: starting an edit, the
// editors' keys, storing or refusing an entry, and the script text.
#include "Unit1.h"

namespace {
const char* const Unit1EditorsWarning = "系统警告";
const char* const Unit1EditorsBadCode = "输入的控制码错误，请按输入规则输入控制码";
// Stores the entry in its own cell, then moves the grid's current row one down
// (from the last to row 1) or up (from row 1 to the last) and focuses the grid.
void StoreAndMoveRow(TMainForm* f, TObject* sender, bool down) {
    if (!f->CodeInput->Visible())
        return;
    f->CodeInputExit(sender);
    if (!MyPrjData.InputAccepted)
        return;
    TStringGrid* grid = f->CodeEdit;
    const int last = grid->RowCount() - 1;
    int row = grid->Row();
    if (down)
        row = row >= last ? 1 : row + 1;
    else
        row = row <= 1 ? last : row - 1;
    grid->SetRow(row);
    if (grid->CanFocus())
        grid->SetFocus();
}
} // namespace

void TMainForm::CodeEditClick(TObject*) {
    PrjData& data = MyPrjData;
    if (!data.InputAccepted || SelectedLevel() == 2)
        return;
    const int index = SelectedIndex();
    if (index < 0)
        return;
    int context;
    if (index == 0)
        context = 0;
    else if (index == 4)
        context = 5;
    else if (index == 5)
        context = 6;
    else if (MyTree.ViewMode == ViewScript)
        context = 7;
    else if (CodeEdit->Row() <= 1)
        context = 2;
    else if (CodeEdit->Row() <= 3)
        context = 3;
    else
        context = 4;
    data.UpdateCommands(context);
    data.EditorExitSuppressed = 0;
}

void TMainForm::CodeEditDblClick(TObject*) {
    const int column = CodeEdit->Col(), row = CodeEdit->Row();
    const int index = SelectedIndex(), level = SelectedLevel();
    if (index < 0)
        return;
    if (level == 0) {
        if (column == 1 && row == 1)
            MyPrjData.Rename(0);
    } else if (level == 2) {
        if (column == 1)
            MyPrjData.PortSettingChoices(row, index);
    } else if (index == 5) {
        if (column <= 1)
            MyPrjData.EditVariableCell(column, row);
    } else if (index > 5 && MyTree.CodeMode != 1) {
        const int n = index - 5;
        if (MyTree.ViewMode == ViewScript) {
            if (column == 1)
                MyPrjData.ScriptFieldEdit(column, row, n);
        } else if (row == 1 && column == 3) {
            MyPrjData.EditKeyId(n);
        } else if (column != 1 && !(row == 1 && column == 2)) {
            MyPrjData.StartCellEdit(column, row, n);
        }
    }
}

void TMainForm::CodeInputKeyDown(TObject* Sender, WORD& Key, TShiftState) {
    PrjData& data = MyPrjData;
    const bool variables = MyTree.ViewMode == ViewVariables;
    if (Key == VK_RETURN) {
        Key = 0;
        if (variables || data.CheckCellText(CodeInput->Text())) {
            // A valid entry leaves the editor, which stores it.
            CodeInputExit(Sender);
        } else {
            Application->MessageBox(Unit1EditorsBadCode, Unit1EditorsWarning, MB_OK);
            CodeInput->SetSelStart(data.CaretPos);
        }
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        CodeInput->SetText(data.EditText);
        CodeInput->Hide();
        // The cell keeps the text it had, as the exit of the hidden editor would
        // store it: a refused entry no longer locks the tree.
        data.InputAccepted = 1;
    } else if ((Key == VK_DOWN || Key == VK_UP) && data.InputKind != 0 && !variables) {
        // Down acts on key-down; Up on key-up, and its key-down must not step
        // through the list first.
        const bool down = Key == VK_DOWN;
        Key = 0;
        if (down)
            StoreAndMoveRow(this, Sender, true);
    }
}

void TMainForm::CodeInputKeyUp(TObject* Sender, WORD& Key, TShiftState) {
    if (Key == VK_UP && MyPrjData.InputKind != 0 && MyTree.ViewMode != ViewVariables) {
        Key = 0;
        StoreAndMoveRow(this, Sender, false);
    }
}

void TMainForm::CodeInputKeyPress(TObject*, char& Key) {
    if (MyPrjData.InputKind == 0)
        Key = 0;
}

void TMainForm::CodeInputChange(TObject*) {
    MyPrjData.CheckCodeInput(CodeInput->Text());
}

void TMainForm::CodeInputExit(TObject*) {
    PrjData& data = MyPrjData;
    if (data.EditorExitSuppressed) {
        data.EditorExitSuppressed = 0;
        CodeInput->Hide();
        return;
    }
    // A hidden editor (put away by Escape or another command) stores nothing.
    if (!CodeInput->Visible())
        return;
    data.StorePendingEntry(false);
    if (data.InputAccepted) {
        CodeInput->Hide();
    } else {
        CodeInput->Show();
        if (CodeInput->CanFocus())
            CodeInput->SetFocus();
        CodeInput->SetSelStart(data.CaretPos);
    }
}

void TMainForm::DlyEditExit(TObject*) {
    PrjData& data = MyPrjData;
    if (data.EditorExitSuppressed) {
        data.EditorExitSuppressed = 0;
    } else if (DlyEdit->Visible()) {
        data.TakeDelayEdit();
        data.StorePendingEntry(true);
    }
    DlyEdit->Hide();
}

void TMainForm::DlyListKeyDown(TObject* Sender, WORD& Key, TShiftState) {
    if (Key != VK_RETURN && Key != VK_ESCAPE)
        return;
    const bool store = Key == VK_RETURN;
    Key = 0;
    if (store) {
        DlyEditExit(Sender);
    } else {
        // The lists go back to the cell's value; the hidden editor stores nothing.
        MyPrjData.CancelDelayEdit();
        DlyEdit->Hide();
    }
    if (CodeEdit->CanFocus())
        CodeEdit->SetFocus();
}

void TMainForm::TreeViewChanging(TObject*, TTreeNode*, bool& AllowChange) {
    if (!MyPrjData.InputAccepted) {
        AllowChange = false;
        return;
    }
    DlyEdit->Hide();
    CodeInput->Hide();
}

void TMainForm::ShowScriptSource(const AnsiString& source) {
    fillingScript_ = true;
    SynEdit->SetText(source);
    fillingScript_ = false;
}

void TMainForm::SynEditChange(TObject*) {
    if (fillingScript_)
        return;
    const int index = SelectedIndex();
    MyPrjData.StoreScriptText(SelectedLevel(), index - 5);
}

void TMainForm::ScriptEditChange(TObject* Sender) {
    ScriptEdit->SetShowHint(false);
    SynEditChange(Sender);
}
