/*
 * Edits the current item of MainForm's project. FormShow reads the item's property titles and
 * values as two lists matched by line number; GetMapEntry decides which line goes to a control,
 * and lines without one become rows of the grid. Edits stay in the controls and set Changed until
 * BitBtn1Click walks the same map again and writes the item between the calls that open and commit
 * a do record. FormCloseQuery asks before a changed dialog is dropped. EditedObject is taken
 * afresh at each show and is not freed here.
 */
#include "Projectset.h"

#include "ContainerDialogs.h"
#include "MainForm.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Classes.h"

TPrjSetForm* PrjSetForm = nullptr;

namespace {
// The number of property lines the dialog looks at: GetMapEntry refuses index 13, which ends the
// loops even if the item lists more.
constexpr int ProjectsetMapCount = 13;
}

TPrjSetForm::TPrjSetForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("PrjSetForm");
    SetCaption("工程设置");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(310);
    SetClientHeight(302);

    auto label = [this](const char* name, const char* caption, int y) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(this);
        l->SetCaption(caption);
        l->SetLeft(10);
        l->SetTop(y + 4);
        return l;
    };
    auto combo = [this](const char* name, int y, TComboBoxStyle style) {
        auto* c = new TComboBox(this);
        c->SetName(name);
        c->SetParent(this);
        c->SetStyle(style);
        c->SetBounds(100, y, 200, 20);
        return c;
    };
    StringGrid = new TStringGrid(this);
    StringGrid->SetName("StringGrid");
    StringGrid->SetParent(this);
    StringGrid->SetBounds(8, 8, 294, 140);
    StringGrid->SetColCount(2);
    StringGrid->SetFixedCols(0);
    StringGrid->SetFixedRows(0);
    StringGrid->SetRowCount(1);
    StringGrid->SetDefaultRowHeight(18);
    StringGrid->SetScrollBars(ssVertical);
    TGridOptions options = StringGrid->Options();
    options << goRowSelect;
    options >> goEditing;
    StringGrid->SetOptions(options);
    Label1 = label("Label1", "开机页：", 156);
    ComboBox1 = combo("ComboBox1", 156, csDropDownList);
    Label16 = label("Label16", "名称：", 184);
    Edit2 = new TEdit(this);
    Edit2->SetName("Edit2");
    Edit2->SetParent(this);
    Edit2->SetBounds(100, 184, 200, 20);
    Label2 = label("Label2", "设备地址：", 212);
    ComboBox2 = combo("ComboBox2", 212, csDropDownList);
    Label3 = label("Label3", "显示状态条：", 240);
    ComboBox3 = combo("ComboBox3", 240, csDropDown);
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(132, 270, 80, 24);
    BitBtn1->SetDefault(true);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(220, 270, 80, 24);
    BitBtn2->SetCancel(true);

    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    Edit2->OnKeyPress = [this](TObject* s, char& k) { Edit2KeyPress(s, k); };
    // Enter in the name is the name's own (its key-press handler), not OK's.
    Edit2->OnEnter = [this](TObject*) { BitBtn1->SetDefault(false); };
    Edit2->OnExit = [this](TObject* s) {
        BitBtn1->SetDefault(true);
        Edit2Exit(s);
    };
    for (TComboBox* c : {ComboBox1, ComboBox2, ComboBox3})
        c->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    FormCreate(this);
}

void TPrjSetForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("工程设置");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
}

// Tells which controls stand for the property at this line of the item's title list. The case
// numbers are positions in GetPropertiesList, so they must change with its order. A line in range
// without a case, such as 1, still returns true with an empty entry; false means the end of the
// map.
bool TPrjSetForm::GetMapEntry(int index, ControlMapEntry& entry) const {
    if (index < 0 || index >= ProjectsetMapCount)
        return false;
    entry = ControlMapEntry();
    switch (index) {
    case 0:
        entry.TitleHolder = Label1;
        entry.ChoiceCombo = ComboBox1;
        break;
    case 3:
        entry.TitleHolder = Label16;
        entry.ValueEdit = Edit2;
        break;
    case 11:
        entry.TitleHolder = Label2;
        entry.ChoiceCombo = ComboBox2;
        break;
    case 12:
        entry.TitleHolder = Label3;
        entry.ChoiceCombo = ComboBox3;
        break;
    default:
        break;
    }
    return true;
}

void TPrjSetForm::FormShow(TObject*) {
    ApplyDialogColors(this);
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    EditedObject = project != nullptr ? project->CurrentItem : nullptr;
    Changed = 0;
    // With no current item the dialog cancels itself; Changed is already 0, so FormCloseQuery does
    // not ask.
    if (EditedObject == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    TStringList titles, values;
    titles.SetText(EditedObject->GetPropertiesList());
    values.SetText(EditedObject->ShowPropertiesResultString());
    StringGrid->SetRowCount(1);
    StringGrid->SetCells(0, 0, "");
    StringGrid->SetCells(1, 0, "");
    ControlMapEntry entry;
    for (int i = 0; i < titles.Count() && GetMapEntry(i, entry); ++i) {
        const AnsiString value = i < values.Count() ? values.Strings(i) : AnsiString();
        if (entry.TitleHolder == nullptr && entry.ValueEdit == nullptr &&
            entry.ChoiceCombo == nullptr && entry.ValuePanel == nullptr &&
            entry.ValueDisplay == nullptr) {
            // The last grid row is the blank one waiting to be filled; once filled, a new blank
            // follows it. Three unmapped lines take the row count from 1 to 4, and the blank left
            // over is dropped after the loop.
            const int row = StringGrid->RowCount() - 1;
            StringGrid->SetCells(0, row, titles.Strings(i));
            StringGrid->SetCells(1, row, value);
            StringGrid->SetRowCount(row + 2);
            StringGrid->SetCells(0, row + 1, "");
            StringGrid->SetCells(1, row + 1, "");
        } else {
            FillMappedEntry(EditedObject, entry, titles.Strings(i), value);
        }
    }
    StringGrid->SetRowCount(std::max(StringGrid->RowCount() - 1, 1));
    FitGridColumns();
    if (ComboBox1->CanFocus())
        ComboBox1->SetFocus();
    // Filling the controls may have run their change handlers, which is no edit by the user.
    Changed = 0;
}

void TPrjSetForm::FitGridColumns() {
    FitTwoColumnGrid(StringGrid, 7, 4);
}

void TPrjSetForm::Edit2KeyPress(TObject* Sender, char& Key) {
    if (Key == '\r') {
        Edit2Exit(Sender);
        // Clearing the key uses up the Enter: it takes over the name and goes no further.
        Key = 0;
        return;
    }
    Changed = 1;
}

void TPrjSetForm::Edit2Exit(TObject*) {
    if (EditedObject == nullptr)
        return;
    StringGrid->SetCells(1, 0, Edit2->Text() + "." + EditedObject->NamePrefix);
    FitGridColumns();
    Changed = 1;
}

void TPrjSetForm::ComboBox1Change(TObject*) {
    Changed = 1;
}

void TPrjSetForm::BitBtn1Click(TObject*) {
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    // With the focus still in the name, its exit handler has not run, so it is run here before
    // Changed is tested.
    if (ActiveControl() == Edit2)
        Edit2Exit(Edit2);
    if (Changed == 0 || project == nullptr || EditedObject == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    project->BeginDoRecord(DoChangeObjects);
    // The item's state is recorded before the first write and again after the last; a write
    // outside these two calls would be missing from the record.
    project->AddDoBefore(EditedObject);
    TStringList titles;
    titles.SetText(EditedObject->GetPropertiesList());
    EditedObject->Locked = 0;
    ControlMapEntry entry;
    for (int i = 0; i < titles.Count() && GetMapEntry(i, entry); ++i) {
        if (entry.ValueEdit != nullptr)
            EditedObject->SetPropertiy(titles.Strings(i), entry.ValueEdit->Text());
        // A combo without a selected item writes nothing, so the property keeps its value.
        if (entry.ChoiceCombo != nullptr && entry.ChoiceCombo->ItemIndex() >= 0)
            EditedObject->SetPropertiy(titles.Strings(i), entry.ChoiceCombo->Text());
        if (entry.ValueDisplay != nullptr)
            EditedObject->SetPropertiy(titles.Strings(i), entry.ValueDisplay->Text());
    }
    project->SetDoAfter(EditedObject);
    project->CommitDoRecord();
    MainForm->RefreshUndoRedo();
    Changed = 0;
    SetModalResult(mrOk);
}

void TPrjSetForm::BitBtn2Click(TObject*) {
    SetModalResult(mrCancel);
}

void TPrjSetForm::FormCloseQuery(TObject*, bool& CanClose) {
    // After OK the edits are already written, so there is nothing to give up.
    if (ModalResult() == mrOk || Changed == 0)
        return;
    CanClose = Application->MessageBox("已经修改了设置！，放弃吗？", "系统警告",
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}
