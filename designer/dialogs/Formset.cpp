/*
 * Edits the project's current page through a separate work copy. FormShow creates the copy, loads
 * the page's properties into it and into the controls, and lists properties without a control in a
 * grid. Each edit, combo or colour handler then writes its value to the copy and sets Changed, and
 * those that affect the picture redraw the preview from the copy. OK moves the mapped values from
 * the copy to the page inside one undo record, while closing any other way asks first if Changed
 * is set. FormClose frees the copy, so handlers check for null before using it.
 */
#include "Formset.h"

#include "Color.h"
#include "ContainerDialogs.h"
#include "FormObjectBaseClassV0100.h"
#include "KQBitmap.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Classes.h"
#include "Dialogs.h"
#include "SysUtils.h"

TFormSetForm* FormSetForm = nullptr;

// The form owns the controls, so none is deleted by hand. Handlers are attached after all controls
// exist, and FormCreate runs last because it touches the buttons.
TFormSetForm::TFormSetForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("FormSetForm");
    SetCaption("页面设置");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(419);
    SetClientHeight(293);

    auto label = [this](const char* name, const char* caption, int x, int y) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(this);
        l->SetCaption(caption);
        l->SetLeft(x);
        l->SetTop(y + 4);
        return l;
    };
    auto edit = [this](const char* name, int x, int y, int w) {
        auto* e = new TEdit(this);
        e->SetName(name);
        e->SetParent(this);
        e->SetBounds(x, y, w, 20);
        return e;
    };
    auto combo = [this](const char* name, int x, int y, TComboBoxStyle style) {
        auto* c = new TComboBox(this);
        c->SetName(name);
        c->SetParent(this);
        c->SetStyle(style);
        c->SetBounds(x, y, 110, 20);
        return c;
    };
    auto panel = [this](const char* name, int x, int y) {
        auto* p = new TPanel(this);
        p->SetName(name);
        p->SetParent(this);
        p->SetBevelOuter(bvLowered);
        p->SetBounds(x, y, 110, 20);
        // Taking the focus on a click also makes a focused edit run its exit handler, which
        // commits its text before a colour is picked.
        p->OnClick = [p](TObject*) { p->SetFocus(); };
        return p;
    };
    Label16 = label("Label16", "名称：", 10, 10);
    Edit2 = edit("Edit2", 100, 10, 200);
    Label2 = label("Label2", "网格横向间隔：", 10, 40);
    Edit1 = edit("Edit1", 100, 40, 50);
    Label1 = label("Label1", "网格纵向间隔：", 160, 40);
    Edit3 = edit("Edit3", 250, 40, 50);
    Label3 = label("Label3", "显示网格：", 10, 70);
    ComboBox1 = combo("ComboBox1", 100, 70, csDropDownList);
    Label5 = label("Label5", "按网格移动：", 10, 100);
    ComboBox2 = combo("ComboBox2", 100, 100, csDropDownList);
    Label10 = label("Label10", "背景色：", 10, 130);
    Panel1 = panel("Panel1", 100, 130);
    Label4 = label("Label4", "网格色：", 10, 160);
    Panel2 = panel("Panel2", 100, 160);
    Label6 = label("Label6", "页ID：", 10, 190);
    ComboBox3 = combo("ComboBox3", 100, 190, csDropDown);
    StringGrid = new TStringGrid(this);
    StringGrid->SetName("StringGrid");
    StringGrid->SetParent(this);
    StringGrid->SetBounds(10, 220, 200, 40);
    StringGrid->SetColCount(2);
    StringGrid->SetFixedCols(0);
    StringGrid->SetFixedRows(0);
    StringGrid->SetRowCount(1);
    StringGrid->SetDefaultRowHeight(18);
    StringGrid->SetScrollBars(ssVertical);
    // The grid only displays properties that have no control, so whole rows are selected and
    // editing is off.
    TGridOptions options = StringGrid->Options();
    options << goRowSelect;
    options >> goEditing;
    StringGrid->SetOptions(options);
    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(320, 10, 80, 120);
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(240, 262, 80, 24);
    BitBtn1->SetDefault(true);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(328, 262, 80, 24);
    BitBtn2->SetCancel(true);

    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    // Enter in these edits is the edit's own (its key-press handler), not OK's.
    Edit2->OnEnter = [this](TObject* s) {
        BitBtn1->SetDefault(false);
        Edit2Enter(s);
    };
    Edit2->OnExit = [this](TObject* s) {
        BitBtn1->SetDefault(true);
        Edit2Exit(s);
    };
    Edit2->OnKeyPress = [this](TObject* s, char& k) { Edit2KeyPress(s, k); };
    Edit1->OnEnter = [this](TObject* s) {
        BitBtn1->SetDefault(false);
        Edit1Enter(s);
    };
    Edit1->OnExit = [this](TObject* s) {
        BitBtn1->SetDefault(true);
        Edit1Exit(s);
    };
    Edit1->OnKeyPress = [this](TObject* s, char& k) { Edit1KeyPress(s, k); };
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    Edit3->OnEnter = [this](TObject* s) {
        BitBtn1->SetDefault(false);
        Edit3Enter(s);
    };
    Edit3->OnExit = [this](TObject* s) {
        BitBtn1->SetDefault(true);
        Edit3Exit(s);
    };
    Edit3->OnKeyPress = [this](TObject* s, char& k) { Edit3KeyPress(s, k); };
    Edit3->OnChange = [this](TObject* s) { Edit3Change(s); };
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    ComboBox2->OnChange = [this](TObject* s) { ComboBox2Change(s); };
    ComboBox3->OnChange = [this](TObject* s) { ComboBox3Change(s); };
    for (TComboBox* c : {ComboBox1, ComboBox2})
        c->OnClick = [c](TObject*) { c->SetFocus(); };
    Panel1->OnDblClick = [this](TObject* s) { Panel1DblClick(s); };
    Panel2->OnDblClick = [this](TObject* s) { Panel2DblClick(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    FormCreate(this);
}

TFormSetForm::~TFormSetForm() {
    DoDestroy();
    // Covers a form destroyed without passing through FormClose; after a normal close the pointer
    // is already null.
    FreeEdit();
}

void TFormSetForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    SetCaption("页面设置");
}

// Only the work copy belongs to the dialog; the page belongs to the project and is merely
// forgotten. Both pointers become null, so FormShow, FormClose and the destructor can each call
// this without a double delete.
void TFormSetForm::FreeEdit() {
    if (WorkCopy != nullptr)
        ProjectObjectBaseClassV0100::DeleteObjectByType(WorkCopy);
    WorkCopy = nullptr;
    EditedPage = nullptr;
}

// Translates a position in the page's property list into its controls. True means only that the
// position is in range: 1 and 7 to 10 return an empty entry, which FormShow sends to the grid and
// OK skips.
bool TFormSetForm::GetMapEntry(int index, ControlMapEntry& entry) const {
    // Project type 5 has one more row, the grid colour at 11, which moves the page ID from 11 to
    // 12. The limit moves with it, so case 12 is reached only for that type.
    const bool gridColour = ProjectType == 5;
    if (index < 0 || index >= (gridColour ? 13 : 12))
        return false;
    entry = ControlMapEntry();
    switch (index) {
    case 0:
        entry.TitleHolder = Label16;
        entry.ValueEdit = Edit2;
        break;
    case 2:
        entry.TitleHolder = Label2;
        entry.ValueEdit = Edit1;
        break;
    case 3:
        entry.TitleHolder = Label1;
        entry.ValueEdit = Edit3;
        break;
    case 4:
        entry.TitleHolder = Label3;
        entry.ChoiceCombo = ComboBox1;
        break;
    case 5:
        entry.TitleHolder = Label10;
        entry.ValuePanel = Panel1;
        break;
    case 6:
        entry.TitleHolder = Label5;
        entry.ChoiceCombo = ComboBox2;
        break;
    case 11:
        if (gridColour) {
            entry.TitleHolder = Label4;
            entry.ValuePanel = Panel2;
        } else {
            entry.TitleHolder = Label6;
            entry.ChoiceCombo = ComboBox3;
        }
        break;
    case 12:
        entry.TitleHolder = Label6;
        entry.ChoiceCombo = ComboBox3;
        break;
    default:
        break;
    }
    return true;
}

namespace {
// Tells a mapped position from an empty entry that GetMapEntry returned with true.
bool HasControl(const ControlMapEntry& e) {
    return e.TitleHolder != nullptr || e.ValueEdit != nullptr || e.ChoiceCombo != nullptr ||
           e.ValuePanel != nullptr || e.ValueDisplay != nullptr;
}
} // namespace

void TFormSetForm::FormShow(TObject*) {
    ApplyDialogColors(this);
    // Drops a copy left from an earlier showing before the pointer is overwritten.
    FreeEdit();
    Changed = 0;
    Label4->SetVisible(ProjectType == 5);
    Panel2->SetVisible(ProjectType == 5);
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    EditedPage = project != nullptr ? project->CurrentItem : nullptr;
    // Anything but a page is refused. EditedPage goes back to null and WorkCopy was never made, so
    // the handlers and OK find nothing to write.
    if (EditedPage == nullptr || EditedPage->ItemType != otForm) {
        EditedPage = nullptr;
        SetModalResult(mrCancel);
        return;
    }
    WorkCopy = new FormObjectBaseClassV0100();
    // A page directly under the project gets no page ID row. Only the visibility changes: the
    // position stays mapped, so its value still travels through the copy unchanged.
    const bool underProject =
        EditedPage->ParentItem != nullptr && EditedPage->ParentItem->ItemType == otProject;
    Label6->SetVisible(!underProject);
    ComboBox3->SetVisible(!underProject);

    TStringList titles, values;
    titles.SetText(EditedPage->GetPropertiesList());
    values.SetText(EditedPage->ShowPropertiesResultString());
    // Root and parent are set before the defaults, so that InitNewObjectDefaults runs with the
    // page's own surroundings. The page's values overwrite the defaults further down, but only for
    // mapped properties.
    WorkCopy->RootItem = EditedPage->RootItem;
    WorkCopy->ParentItem = EditedPage->ParentItem;
    WorkCopy->InitNewObjectDefaults();
    // The copy has a bitmap only while DrawPagePreview runs.
    WorkCopy->DrawBitmap = nullptr;

    StringGrid->SetRowCount(1);
    StringGrid->SetCells(0, 0, "");
    StringGrid->SetCells(1, 0, "");
    ControlMapEntry entry;
    for (int i = 0; i < titles.Count() && GetMapEntry(i, entry); ++i) {
        const AnsiString title = titles.Strings(i);
        const AnsiString value = i < values.Count() ? values.Strings(i) : AnsiString();
        if (!HasControl(entry)) {
            const int id = MakeFormProjectMethodsBaseClassV0100::GetPropertiyType(title);
            // These three properties are left out altogether: they appear neither in the grid nor
            // in the copy.
            if (id == ptLocked || id == ptContent || id == ptChildCount)
                continue;
            // The last row is kept blank as the next one to fill. The first property goes to row 0
            // and the count becomes 2, the second goes to row 1 and the count becomes 3.
            const int row = StringGrid->RowCount() - 1;
            StringGrid->SetCells(0, row, title);
            StringGrid->SetCells(1, row, value);
            StringGrid->SetRowCount(row + 2);
            StringGrid->SetCells(0, row + 1, "");
            StringGrid->SetCells(1, row + 1, "");
            continue;
        }
        // The copy receives the page's value for each mapped property, so OK can later write all
        // of them back and change only what was edited.
        WorkCopy->SetPropertiy(title, value);
        FillMappedEntry(EditedPage, entry, title, value);
    }
    // Removes the spare blank row: three listed properties leave a count of 4, which becomes 3.
    // With none listed the count stays at 1.
    StringGrid->SetRowCount(std::max(StringGrid->RowCount() - 1, 1));
    FitGridColumns();
    // Needs the panels' texts from the filling above, because it reads the colours from them.
    ShowColorPanels();
    DrawPagePreview();
    // Comes after the filling, so Edit2Enter remembers the loaded name as the text to compare
    // with.
    if (Edit2->CanFocus())
        Edit2->SetFocus();
    // Filling the controls can run change handlers that set the flag; clearing it here makes only
    // later changes count.
    Changed = 0;
}

void TFormSetForm::FitGridColumns() {
    FitTwoColumnGrid(StringGrid, 5, 2);
}

// Turns the colour numbers in the panels' texts into panel colours. For type 5 the number is the
// colour itself and the text stays, since PickStandardColor reads it again as its starting colour.
void TFormSetForm::ShowColorPanels() {
    if (ProjectType == 5) {
        Panel1->SetColor(static_cast<TColor>(StrToIntDef(Panel1->Text(), 0)));
        Panel2->SetColor(static_cast<TColor>(StrToIntDef(Panel2->Text(), 0)));
        return;
    }
    const auto value = static_cast<uint32_t>(StrToIntDef(Panel1->Text(), 0));
    // For other types the copy converts the stored value to a draw colour, and the mask keeps its
    // low 24 bits. Without a copy the raw value is shown.
    Panel1->SetColor(static_cast<TColor>(
        (WorkCopy != nullptr ? WorkCopy->GetDrawColor(value) : value) & 0xFFFFFF));
    // The number is no longer needed here: for these types Panel1DblClick asks the work copy for
    // the current value.
    Panel1->SetText("");
}

// Paints the copy's background at the size of the image by lending it a temporary size and bitmap.
// Both are taken back before returning, so the method can be called after every change.
void TFormSetForm::DrawPagePreview() {
    if (WorkCopy == nullptr)
        return;
    KQBitmap bitmap(Image1->Width(), Image1->Height(), Gdiplus::PixelFormat32bppARGB);
    // The real size is kept aside because the copy is shrunk to the image, 80 by 120, while it
    // draws.
    const int16_t width = WorkCopy->Width, height = WorkCopy->Height;
    WorkCopy->Width = static_cast<int16_t>(Image1->Width());
    WorkCopy->Height = static_cast<int16_t>(Image1->Height());
    WorkCopy->DrawBitmap = &bitmap;
    WorkCopy->DrawBackground();
    Image1->Picture()->Bitmap()->SetSize(Image1->Width(), Image1->Height());
    bitmap.PaintTo(0, 0, static_cast<TObject*>(Image1));
    Image1->Refresh();
    // The bitmap is a local object, so the copy must let go of it before this method ends.
    WorkCopy->DrawBitmap = nullptr;
    WorkCopy->Width = width;
    WorkCopy->Height = height;
}

void TFormSetForm::Edit2Enter(TObject*) {
    // One SavedText serves all three edits, since only one of them has the focus at a time.
    SavedText = Edit2->Text();
    Edit2->SetSelStart(0);
}

// Writes the name to the copy only if it differs from SavedText, then moves SavedText along. A
// second call for the same text, such as Enter followed by leaving the edit, therefore does
// nothing.
void TFormSetForm::Edit2Exit(TObject*) {
    if (WorkCopy == nullptr || Edit2->Text() == SavedText)
        return;
    SavedText = Edit2->Text();
    WorkCopy->SetPropertiy(Label16->Caption(), Edit2->Text());
    Changed = 1;
}

// Enter commits the name and keeps the focus in the edit; the dialog stays open.
void TFormSetForm::Edit2KeyPress(TObject* Sender, char& Key) {
    if (Key != '\r')
        return;
    Edit2Exit(Sender);
    if (Edit2->CanFocus())
        Edit2->SetFocus();
    Key = 0;
}

void TFormSetForm::SpacingEnter(TEdit* edit) {
    SavedText = edit->Text();
    edit->SetSelStart(0);
}

void TFormSetForm::SpacingKeyPress(TEdit* edit, char& key) {
    if (key == '\r') {
        // Each edit has its own exit handler because the property title differs.
        if (edit == Edit1)
            Edit1Exit(edit);
        else
            Edit3Exit(edit);
        if (edit->CanFocus())
            edit->SetFocus();
        key = 0;
        return;
    }
    if (key == 8 || key == '.')
        return;
    if (key >= '0' && key <= '9') {
        // The key press comes before the digit is inserted, so this is the text without it, which
        // SpacingChange puts back if the new number is too large.
        DigitsText = edit->Text();
        return;
    }
    key = 0;
}

// Enforces the upper limit of 32 during typing. An empty edit passes, since SpacingExit deals with
// it.
void TFormSetForm::SpacingChange(TEdit* edit) {
    const AnsiString text = edit->Text();
    if (text.IsEmpty() || StrToInt(text) < 33)
        return;
    Application->MessageBox("参数不能超过32 !", "系统警告", MB_OK);
    // With "3" in the edit, typing 5 gives "35" and caret 2; the text returns to "3" and the caret
    // to 1. Setting the text can run this handler again, but the restored number is below 33 and
    // passes.
    const int caret = edit->SelStart();
    edit->SetText(DigitsText);
    edit->SetSelStart(caret > 0 ? caret - 1 : 0);
}

// Enforces the lower limit of 1, so an empty edit or "0" becomes "1". This happens before the
// comparison, so a "1" that was emptied and restored does not count as a change.
void TFormSetForm::SpacingExit(TEdit* edit, TLabel* title) {
    if (edit->Text().IsEmpty() || StrToInt(edit->Text()) < 1)
        edit->SetText("1");
    if (WorkCopy == nullptr || edit->Text() == SavedText)
        return;
    SavedText = edit->Text();
    WorkCopy->SetPropertiy(title->Caption(), edit->Text());
    DrawPagePreview();
    Changed = 1;
}

void TFormSetForm::Edit1Enter(TObject*) {
    SpacingEnter(Edit1);
}
// The numbers do not match: Edit1 goes with Label2 and Edit3 with Label1, as in GetMapEntry.
// Swapping the labels would write the horizontal spacing into the vertical one.
void TFormSetForm::Edit1Exit(TObject*) {
    SpacingExit(Edit1, Label2);
}
void TFormSetForm::Edit1KeyPress(TObject*, char& Key) {
    SpacingKeyPress(Edit1, Key);
}
void TFormSetForm::Edit1Change(TObject*) {
    SpacingChange(Edit1);
}
void TFormSetForm::Edit3Enter(TObject*) {
    SpacingEnter(Edit3);
}
void TFormSetForm::Edit3Exit(TObject*) {
    SpacingExit(Edit3, Label1);
}
void TFormSetForm::Edit3KeyPress(TObject*, char& Key) {
    SpacingKeyPress(Edit3, Key);
}
void TFormSetForm::Edit3Change(TObject*) {
    SpacingChange(Edit3);
}

// The label's caption is the key for SetPropertiy. The preview is redrawn because the grid display
// is part of it.
void TFormSetForm::ComboBox1Change(TObject*) {
    Changed = 1;
    if (WorkCopy != nullptr)
        WorkCopy->SetPropertiy(Label3->Caption(), ComboBox1->Text());
    DrawPagePreview();
}

// Moving by grid does not alter the picture, so no redraw follows.
void TFormSetForm::ComboBox2Change(TObject*) {
    Changed = 1;
    if (WorkCopy != nullptr)
        WorkCopy->SetPropertiy(Label5->Caption(), ComboBox2->Text());
}

void TFormSetForm::ComboBox3Change(TObject*) {
    Changed = 1;
    if (WorkCopy != nullptr)
        WorkCopy->SetPropertiy(Label6->Caption(), ComboBox3->Text());
}

// Shared by both colour panels for project type 5. WorkCopy must not be null, which both callers
// check.
void TFormSetForm::PickStandardColor(TPanel* panel, TLabel* title) {
    auto* dialog = dynamic_cast<TColorDialog*>(WorkCopy->ColorDialog);
    if (dialog == nullptr)
        return;
    dialog->SetColor(static_cast<TColor>(StrToIntDef(panel->Text(), 0)));
    if (!dialog->Execute())
        return;
    // The colour is stored as decimal text, so 0x0000FF becomes "255". The panel keeps the same
    // text as the start for the next pick.
    const AnsiString text = IntToStr(static_cast<int32_t>(dialog->Color()));
    panel->SetText(text);
    WorkCopy->SetPropertiy(title->Caption(), text);
    panel->SetColor(dialog->Color());
    DrawPagePreview();
    Changed = 1;
}

void TFormSetForm::Panel1DblClick(TObject*) {
    if (WorkCopy == nullptr)
        return;
    if (ProjectType == 5) {
        PickStandardColor(Panel1, Label10);
        return;
    }
    // The palette pickers are forms that leave their answer in the edit record.
    auto* picker = dynamic_cast<TForm*>(WorkCopy->ColorDialog);
    if (picker == nullptr)
        return;
    // No transparent choice for a property of a dialog.
    if (auto* palette = dynamic_cast<TzrColorDialog*>(picker))
        palette->ShowTransparent = 0;
    // Selects the property in the edit record. This must come first, because the lookup below uses
    // the record's PropertyId.
    WorkCopy->EditTypeSelect(Label10->Caption());
    // The picker starts from the current colour and a cancel leaves it as it is.
    PropertiyEditDataStruct& edit = WorkCopy->ProjectEditData();
    AnsiString current;
    if (WorkCopy->ShowVisiblePropertiesResultString(edit.PropertyId, current))
        edit.ValueText = current;
    picker->ShowModal();
    const AnsiString value = WorkCopy->ProjectEditData().ValueText;
    WorkCopy->SetPropertiy(Label10->Caption(), value);
    // The property takes the raw value, while the panel needs the draw colour converted from it.
    Panel1->SetColor(static_cast<TColor>(
        WorkCopy->GetDrawColor(static_cast<uint32_t>(StrToIntDef(value, 0))) & 0xFFFFFF));
    DrawPagePreview();
    Changed = 1;
}

void TFormSetForm::Panel2DblClick(TObject*) {
    // The type test matches FormShow, which shows the grid colour panel for type 5 only.
    if (WorkCopy != nullptr && ProjectType == 5)
        PickStandardColor(Panel2, Label4);
}

// Runs the exit handler of the edit that still has the focus, because Enter or Esc can close the
// dialog without moving it. Callers need this before they test Changed; a repeated call is
// harmless thanks to SavedText.
void TFormSetForm::ExitFocusedEdit() {
    TWinControl* focused = ActiveControl();
    if (focused == Edit2)
        Edit2Exit(Edit2);
    else if (focused == Edit1)
        Edit1Exit(Edit1);
    else if (focused == Edit3)
        Edit3Exit(Edit3);
}

void TFormSetForm::BitBtn1Click(TObject*) {
    ExitFocusedEdit();
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    // With nothing changed the dialog ends as a cancel, and no empty undo step is recorded.
    if (Changed == 0 || project == nullptr || EditedPage == nullptr || WorkCopy == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    project->BeginDoRecord(DoChangeObjects);
    project->AddDoBefore(EditedPage);
    TStringList titles, values;
    // Titles come from the page and values from the copy, paired by index, so both objects must
    // list their properties in the same order.
    titles.SetText(EditedPage->GetPropertiesList());
    values.SetText(WorkCopy->ShowPropertiesResultString());
    // Cleared after AddDoBefore, so the page is handed to the undo record with its original lock
    // value.
    EditedPage->Locked = 0;
    ControlMapEntry entry;
    // Unmapped properties must be skipped: the copy holds only defaults for them, which would
    // overwrite the page's real values.
    for (int i = 0; i < titles.Count() && GetMapEntry(i, entry); ++i)
        if (HasControl(entry))
            EditedPage->SetPropertiy(titles.Strings(i),
                                     i < values.Count() ? values.Strings(i) : AnsiString());
    project->SetDoAfter(EditedPage);
    project->CommitDoRecord();
    MainForm->RefreshUndoRedo();
    Changed = 0;
    SetModalResult(mrOk);
}

void TFormSetForm::BitBtn2Click(TObject*) {
    SetModalResult(mrCancel);
}

void TFormSetForm::FormCloseQuery(TObject*, bool& CanClose) {
    // After OK the page already has the new values, so there is nothing to ask.
    if (ModalResult() == mrOk)
        return;
    ExitFocusedEdit();
    if (Changed == 0)
        return;
    // The question is whether to give up the changes, so Yes closes the dialog and No keeps it
    // open with the work copy intact.
    CanClose = Application->MessageBox("已经修改了设置！，放弃吗？", "系统警告",
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Runs once the close query has agreed; the copy has to live until then, because the query may
// still commit a focused edit to it.
void TFormSetForm::FormClose(TObject*, TCloseAction&) {
    FreeEdit();
}
