/*
 * Edits one macro, its name and its code rows, in a modal dialog. FormShow takes the project's
 * current item, which may be a working copy put there by the library editor, and loads the name
 * into a copy and the codes into the grid and Rows. Name edits go to the copy and row commands go
 * through BaseSet, each side with its own modified flag. OK checks the row count and then writes
 * both back to the macro; closing any other way asks first if something changed. FreeEdit ends
 * each showing.
 */
#include "Macrobuttonset.h"

#include "CodeTab.h"
#include "MacroObjects.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Classes.h"

#include <functional>
#include <vector>

TMacroButtonForm* MacroButtonForm = nullptr;

namespace {
constexpr const char* kMacrobuttonsetWarning = "系统警告";
} // namespace

TMacroButtonForm::TMacroButtonForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("MacroButtonForm");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(452);
    SetClientHeight(326);

    auto bitbtn = [this](const char* name, int x, int y, int w) {
        auto* b = new TBitBtn(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetBounds(x, y, w, 24);
        return b;
    };
    auto hidden = [this](const char* name) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetBounds(356, 230, 88, 24);
        b->SetVisible(false);
        return b;
    };

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetBounds(10, 14, 40, 12);
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(this);
    Edit1->SetBounds(56, 10, 200, 20);

    StringGrid = MakeCodeGrid(this, this, 8, 40, 340, 240);

    BitBtn3 = bitbtn("BitBtn3", 356, 40, 88);
    BitBtn4 = bitbtn("BitBtn4", 356, 66, 88);
    BitBtn5 = bitbtn("BitBtn5", 356, 92, 88);
    BitBtn8 = bitbtn("BitBtn8", 356, 118, 88);
    BitBtn6 = bitbtn("BitBtn6", 356, 144, 88);
    BitBtn7 = bitbtn("BitBtn7", 356, 170, 88);
    MoveUp = bitbtn("MoveUp", 356, 204, 43);
    MoveDown = bitbtn("MoveDown", 401, 204, 43);
    Button1 = hidden("Button1");
    Button8 = hidden("Button8");
    BitBtn1 = bitbtn("BitBtn1", 272, 292, 80);
    BitBtn1->SetDefault(true);
    BitBtn2 = bitbtn("BitBtn2", 364, 292, 80);
    BitBtn2->SetCancel(true);

    Edit1->OnEnter = [this](TObject* s) { Edit1Enter(s); };
    Edit1->OnExit = [this](TObject* s) { Edit1Exit(s); };
    StringGrid->OnDblClick = [this](TObject* s) { StringGridDblClick(s); };
    StringGrid->OnDrawCell = [this](TObject* s, int c, int r, const TRect& rect,
                                    TGridDrawState state) {
        StringGridDrawCell(s, c, r, rect, state);
    };
    // The add buttons depend on whether the grid still has room, so this is evaluated again after
    // each add or move; deleting passes true without asking.
    auto afterAdd = [this] { UpdateRowButtons(TBaseSet::CanAddRows(StringGrid)); };
    const std::pair<TControl*, CodeRowCommand> commands[] = {
        {BitBtn3, &TBaseSet::AddX10Row},       {BitBtn4, &TBaseSet::AddLearnedIRRow},
        {BitBtn5, &TBaseSet::AddIRFileRow},    {BitBtn8, &TBaseSet::AddIRLibraryRow},
        {BitBtn6, &TBaseSet::AddDelayRow},     {MoveUp, &TBaseSet::MoveCodeRowUp},
        {MoveDown, &TBaseSet::MoveCodeRowDown}};
    // BaseSet and Rows are created anew at each showing, so the handlers have to work with the
    // members' current values and not with those at construction.
    for (const auto& [control, run] : commands)
        WireCodeRowCommand(control, BaseSet, StringGrid, Rows, run, afterAdd);
    WireCodeRowCommand(BitBtn7, BaseSet, StringGrid, Rows, &TBaseSet::DeleteCodeRow,
                       [this] { UpdateRowButtons(true); });
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// The global is cleared only while it names this form, so destroying another instance leaves it
// alone.
TMacroButtonForm::~TMacroButtonForm() {
    DoDestroy();
    FreeEdit();
    if (MacroButtonForm == this)
        MacroButtonForm = nullptr;
}

void TMacroButtonForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("宏定义");
    Label1->SetCaption("名称");
    BitBtn3->SetCaption("照明码");
    BitBtn4->SetCaption("红外学习");
    BitBtn5->SetCaption("红外码文件");
    BitBtn8->SetCaption("红外码库");
    BitBtn6->SetCaption("延  迟");
    BitBtn7->SetCaption("删 除");
    MoveUp->SetCaption("上移");
    MoveDown->SetCaption("下移");
    Button1->SetCaption("代码库");
    Button8->SetCaption("代 码");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
}

// Called before loading, on closing and on destruction, so each pointer is reset after its delete.
// EditedMacro belongs to the project and is merely forgotten.
void TMacroButtonForm::FreeEdit() {
    delete WorkCopy;
    WorkCopy = nullptr;
    delete BaseSet;
    BaseSet = nullptr;
    delete[] Rows;
    Rows = nullptr;
    EditedMacro = nullptr;
}

void TMacroButtonForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    FreeEdit();
    Modified = false;
    // The type check comes before the item is used as a macro; any other selection leaves
    // EditedMacro null and the dialog ends as cancelled.
    if (MainForm != nullptr && MainForm->Project != nullptr &&
        MainForm->Project->CurrentItem != nullptr &&
        MainForm->Project->CurrentItem->ItemType == otMacroButton)
        EditedMacro = MainForm->Project->CurrentItem;
    if (EditedMacro == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    BaseSet = new TBaseSet();
    WorkCopy = new MacroButtonObjectBaseClassV0100();

    TStringList titles, values;
    // Titles and values are parallel texts with one property per line, so index 0 in both is the
    // name.
    titles.SetText(EditedMacro->GetPropertiesList());
    values.SetText(EditedMacro->ShowPropertiesResultString());

    WorkCopy->RootItem = EditedMacro->RootItem;
    WorkCopy->ParentItem = EditedMacro->ParentItem;
    WorkCopy->InitNewObjectDefaults();
    WorkCopy->CopyFrom(EditedMacro);

    // The control map has one row: the name.
    if (titles.Count() > 0) {
        // The caption is more than a label: Edit1Exit passes it to SetPropertiy as the property's
        // name, so it must stay exactly the title the macro reports.
        Label1->SetCaption(titles.Strings(0));
        Edit1->SetText(values.Count() > 0 ? values.Strings(0) : AnsiString());
    }
    LoadCodes();

    if (Edit1->CanFocus())
        Edit1->SetFocus();
    SetActiveControl(Edit1);
    // Taken after the text is set, so leaving the box unedited counts as no change.
    SavedName = Edit1->Text();
    TBaseSet::SetLinkOwner(1, EditedMacro->Handle);
    Modified = false;
}

// Allocates Rows without freeing an earlier array, so FreeEdit has to come first, as it does in
// FormShow. The grid row is selected before UpdateRowButtons, which reads it.
void TMacroButtonForm::LoadCodes() {
    Rows = new EditCtlCode[CodeRowsAllocated];
    BaseSet->EditedObject = EditedMacro;
    BaseSet->LoadCodeList(StringGrid, Rows);
    StringGrid->SetRow(1);
    UpdateRowButtons(TBaseSet::CanAddRows(StringGrid));
    Modified = false;
}

void TMacroButtonForm::UpdateRowButtons(bool flag) {
    for (TControl* c :
         std::vector<TControl*>{BitBtn3, BitBtn4, BitBtn5, BitBtn8, BitBtn6, Button1, Button8})
        c->SetEnabled(flag);
    // Deleting depends on the selected row and not on the flag: an empty first cell means there is
    // no code to delete.
    BitBtn7->SetEnabled(!StringGrid->Cells(0, StringGrid->Row()).IsEmpty());
}

void TMacroButtonForm::Edit1Enter(TObject*) {
    SavedName = Edit1->Text();
}

// Writes to the working copy, not to the macro. SavedName follows the new text, so a second call
// for the same edit does nothing.
void TMacroButtonForm::Edit1Exit(TObject*) {
    if (WorkCopy == nullptr || Edit1->Text() == SavedName)
        return;
    WorkCopy->SetPropertiy(Label1->Caption(), Edit1->Text());
    SavedName = Edit1->Text();
    Modified = true;
}

void TMacroButtonForm::StringGridDrawCell(TObject*, int ACol, int ARow, const TRect& Rect,
                                          TGridDrawState) {
    DrawCodeGridHeader(StringGrid, ACol, ARow, Rect);
}

void TMacroButtonForm::StringGridDblClick(TObject*) {
    if (BaseSet != nullptr && Rows != nullptr)
        BaseSet->EditCodeRow(StringGrid, Rows);
}

// Pressing Enter triggers the default button without moving the focus, so the name box has had no
// exit event yet and its handler is called here. Changing "Lamp" to "Lamp2" and pressing Enter
// thus stores "Lamp2" in the copy and returns true. Asking can therefore change the copy and the
// flag.
bool TMacroButtonForm::CheckModified() {
    if (WorkCopy == nullptr || BaseSet == nullptr)
        return false;
    const bool nameFocused = ActiveControl() == Edit1;
    if (nameFocused)
        Edit1Exit(Edit1);
    return Modified || BaseSet->Modified != 0 ||
           (nameFocused && Edit1->Text() != WorkCopy->Content);
}

// The name is taken from the working copy's property text, not from the edit box, so Edit1Exit
// must have run before; CheckModified sees to that.
void TMacroButtonForm::ApplyName() {
    TStringList titles, values;
    titles.SetText(EditedMacro->GetPropertiesList());
    values.SetText(WorkCopy->ShowPropertiesResultString());
    if (titles.Count() > 0 && values.Count() > 0) {
        AllProjectObjectBaseClassV0100* active = EditedMacro->ActiveItem;
        // ActiveItem is null while the name is set and gets its former value back afterwards, so
        // the change leaves the active item as it was.
        EditedMacro->ActiveItem = nullptr;
        EditedMacro->SetPropertiy(titles.Strings(0), values.Strings(0));
        EditedMacro->ActiveItem = active;
    }
    BaseSet->EditedObject = EditedMacro;
    BaseSet->ApplyCodeList(StringGrid, Rows);
}

void TMacroButtonForm::BitBtn1Click(TObject*) {
    if (!CheckModified()) {
        SetModalResult(mrCancel);
        return;
    }
    // A list longer than a macro takes is refused with its warning; the dialog stays.
    if (!BaseSet->CheckCodeRowCount(StringGrid))
        return;
    // Runs after the row count check, so a refused list leaves the name and the codes of the macro
    // untouched.
    ApplyName();
    Modified = false;
    BaseSet->Modified = 0;
    SetModalResult(mrOk);
}

void TMacroButtonForm::BitBtn2Click(TObject*) {
    Close();
}

void TMacroButtonForm::FormCloseQuery(TObject*, bool& CanClose) {
    // After OK the changes are already applied, so there is no question; the test comes first and
    // also spares the call to CheckModified with its side effects.
    if (ModalResult() == mrOk || !CheckModified())
        return;
    CanClose = Application->MessageBox("已经修改了设置！，放弃吗？", kMacrobuttonsetWarning,
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TMacroButtonForm::FormClose(TObject*, TCloseAction&) {
    FreeEdit();
}
