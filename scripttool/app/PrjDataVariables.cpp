// The project controller: the variables list and its declaration to the compiler.
#include "PrjData.h"

#include "ParseNumber.h"
#include "Unit1.h"
#include "bcompile.h"
#include "sbkeywords.h"

#include <iterator>

namespace {
const char* const PrjDataVariablesWarning = "系统警告";
const int VariablesNode = 5;
// The compiler numbers the project's variables after its system variables, within
// the indexes the byte code can address; the list takes no more than that.
constexpr int ProjectVariableLimit =
    VariableLimit - static_cast<int>(std::size(SystemVariableNames));
// AddVariable indexes the slots up to this limit, which must stay inside the array.
static_assert(ProjectVariableLimit < VariableSlotCount);
} // namespace

void PrjData::AddVariable() {
    // An open entry is settled first; if the user stays in it, nothing is added.
    if (!CommitPendingEdit())
        return;
    const int i = FirstFreeVariable(MyTree);
    if (i >= ProjectVariableLimit) {
        Application->MessageBox("变量表已满，不能添加新的变量", PrjDataVariablesWarning, MB_OK);
        return;
    }
    AnsiString name;
    // Takes the lowest free number: with Var0000 and Var0002 present the new name is Var0001. The
    // search ends after at most i + 1 tries, as only i names can be taken.
    for (int c = 0;; ++c) {
        name = "Var" + IntToHex(c, 4);
        bool taken = false;
        for (int k = 0; k < i && !taken; ++k)
            taken = MyTree.Variables[k].Variable && MyTree.Variables[k].Variable->Name == name;
        if (!taken)
            break;
    }
    VariableSlot& slot = MyTree.Variables[i];
    slot.VariableState = StateUsed;
    slot.Variable = std::make_unique<SingleVariable>();
    slot.Variable->Name = name;
    ShowSelectionGrid(MyTree, VariablesNode);
    // A change to save, without an undo step.
    MyTree.Modified = 1;
}

// The index counts variables from 0, without the grid's header row. Later variables move down one
// slot, keeping the used slots contiguous, because DeclareVariables stops at the first one not in
// use.
void PrjData::DeleteVariable(int index) {
    if (index < 0 || index >= VariableSlotCount ||
        MyTree.Variables[index].VariableState != StateUsed)
        return;
    const SingleVariable* v = MyTree.Variables[index].Variable.get();
    AnsiString name = v != nullptr ? v->Name : AnsiString();
    if (Application->MessageBox("确定要删除变量：" + name, PrjDataVariablesWarning, MB_YESNO) !=
        IDYES)
        return;
    // Closed without storing: after the shift the edited row would belong to another variable.
    if (MainForm != nullptr && (MainForm->DlyEdit->Visible() || MainForm->CodeInput->Visible())) {
        EditorExitSuppressed = 1;
        MainForm->DlyEdit->Hide();
        MainForm->CodeInput->Hide();
    }
    for (int i = index; i < VariableSlotCount - 1; ++i)
        MyTree.Variables[i] = std::move(MyTree.Variables[i + 1]);
    VariableSlot& last = MyTree.Variables[VariableSlotCount - 1];
    // No slot follows the last one to replace its state, so it is freed explicitly.
    last.VariableState = StateFree;
    last.Variable.reset();
    ShowSelectionGrid(MyTree, VariablesNode);
    MyTree.Modified = 1;
    InputAccepted = 1;
}

void PrjData::EditVariableCell(int column, int row) {
    ForgetEditedRow();
    // Row 0 is the header, so row 1 edits variable 0.
    const int v = row - 1;
    if (row <= 0 || v >= VariableSlotCount || !MyTree.Variables[v].Variable)
        return;
    const SingleVariable& var = *MyTree.Variables[v].Variable;
    if (column == 1)
        EditText = "0x" + IntToHex(var.InitialValue, 8);
    else if (column == 0)
        EditText = var.Name;
    else
        return;
    OpenPickList(EditText + "\r\n");
    if (MainForm != nullptr)
        MainForm->CodeInput->SetMaxLength(32);
    InputKind = 1;
}

// A row without a variable returns true, since there is nothing to refuse. Names are taken as
// typed; the compiler judges them in DeclareVariables.
bool PrjData::StoreVariableEntry(const AnsiString& text, int column, int row) {
    const int v = row - 1;
    if (row <= 0 || v >= VariableSlotCount || !MyTree.Variables[v].Variable)
        return true;
    SingleVariable& var = *MyTree.Variables[v].Variable;
    const int level = MainForm != nullptr ? MainForm->SelectedLevel() : 1;
    if (column != 0) {
        int kind = 0;
        int32_t value = 0;
        // The text must parse and be of kind 1. Otherwise the old value stays and the cell is
        // recorded as refused.
        if (!ParseNumber(text, kind, value) || kind != 1) {
            Application->MessageBox("输入的控制码错误，请按输入规则输入控制码",
                                    PrjDataVariablesWarning, MB_OK);
            InputAccepted = 0;
            LockedRow = static_cast<uint16_t>(row);
            LockedNode = VariablesNode;
            return false;
        }
        var.InitialValue = value;
    } else {
        var.Name = text;
    }
    EditText = text;
    return StoreCell(level, VariablesNode, -1, column, row);
}

// Expects the compiler to hold its 16 system variables already. Returns the number declared, or -1
// with FailedVariable set to the first one refused; those before it stay declared. For the third
// variable, i is 2 and the count must then be 19.
int PrjData::DeclareVariables() {
    FailedVariable = -1;
    int count = 0;
    for (int i = 0; i < VariableSlotCount && MyTree.Variables[i].VariableState == StateUsed; ++i) {
        const SingleVariable* v = MyTree.Variables[i].Variable.get();
        // A name the compiler refuses, or one it already knows (which would not
        // become variable 16 + i).
        if (!bc_declare_variable(v != nullptr ? v->Name.c_str() : "") ||
            bc_state.variable_count != 16 + i + 1) {
            FailedVariable = i;
            return -1;
        }
        ++count;
    }
    return count;
}

AnsiString PrjData::FailedVariableText() const {
    if (FailedVariable < 0 || FailedVariable >= VariableSlotCount)
        return "";
    const SingleVariable* v = MyTree.Variables[FailedVariable].Variable.get();
    const AnsiString name = v != nullptr ? v->Name : AnsiString();
    // A variable without a name is identified by its place counted from 1, so index 2 is reported
    // as number 3.
    return "变量无效 : " + (name.IsEmpty() ? "第" + IntToStr(FailedVariable + 1) + "个" : name);
}
