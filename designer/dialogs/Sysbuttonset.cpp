/*
 * Edits the keys of the project's current container on copies. FormShow takes the real keys into
 * RealKeys and builds KeyCopies in the same order, so one index serves both. ShowKey loads the
 * copy CurrentKey into the controls and StoreKey writes the controls back to it, so StoreKey must
 * run before CurrentKey changes. Code rows and key settings pass through BaseSet and the array
 * Rows, which exists just for an otButton key. BitBtn8Click stores the shown key and hands the
 * copies and the real keys to ApplyKeys. FormClose frees the working set.
 */
#include "Sysbuttonset.h"

#include "CodeTab.h"
#include "ContainerDialogs.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "PanelObjects.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Classes.h"
#include "SysUtils.h"

#include <functional>

TSysButtonSetForm* SysButtonSetForm = nullptr;

namespace {
// The key lists are laid out as 4 keys of type otSysButton at index 0 to 3, then 9 of type
// otButton at 4 to 12. FormShow takes the class of a copy and its key position from these bounds.
constexpr int SysButtonCount = 4;
constexpr int ButtonCount = 9;
// The choices of ComboBox9. StoreKey writes the chosen text itself as the property value, so
// changing a text here changes what is stored.
const char* const RepeatRates = "无\r\n8次/秒\r\n4次/秒\r\n2次/秒\r\n1次/秒";
} // namespace

TSysButtonSetForm::TSysButtonSetForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("SysButtonSetForm");
    SetCaption("按键设置");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(600);
    SetClientHeight(388);

    auto label = [this](TWinControl* parent, const char* name, const char* caption, int x, int y) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(parent);
        l->SetCaption(caption);
        l->SetLeft(x);
        l->SetTop(y);
        return l;
    };
    auto combo = [this](TWinControl* parent, const char* name, int x, int y, int w) {
        auto* c = new TComboBox(this);
        c->SetName(name);
        c->SetParent(parent);
        c->SetStyle(csDropDownList);
        c->SetBounds(x, y, w, 20);
        return c;
    };
    auto bitbtn = [this](TWinControl* parent, const char* name, const char* caption, int x, int y,
                         int w) {
        auto* b = new TBitBtn(this);
        b->SetName(name);
        b->SetParent(parent);
        b->SetCaption(caption);
        b->SetBounds(x, y, w, 24);
        return b;
    };
    auto button = [this](TWinControl* parent, const char* name, const char* caption) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(parent);
        b->SetCaption(caption);
        b->SetVisible(false);
        return b;
    };
    auto check = [this](const char* name, int x, int y) {
        auto* c = new TCheckBox(this);
        c->SetName(name);
        c->SetParent(this);
        c->SetBounds(x, y, 16, 17);
        return c;
    };

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(8, 8, 128, 128);
    Label16 = label(this, "Label16", "名称：", 150, 12);
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(this);
    Edit1->SetBounds(210, 8, 150, 20);
    Label21 = label(this, "Label21", "页切换：", 376, 12);
    ComboBox16 = combo(this, "ComboBox16", 440, 8, 152);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetName("GroupBox1");
    GroupBox1->SetParent(this);
    GroupBox1->SetBounds(150, 36, 442, 262);
    StringGrid = MakeCodeGrid(this, GroupBox1, 8, 18, 330, 234);
    BitBtn1 = bitbtn(GroupBox1, "BitBtn1", "照明码", 346, 18, 88);
    BitBtn2 = bitbtn(GroupBox1, "BitBtn2", "红外学习", 346, 44, 88);
    BitBtn3 = bitbtn(GroupBox1, "BitBtn3", "红外码文件", 346, 70, 88);
    BitBtn10 = bitbtn(GroupBox1, "BitBtn10", "红外码库", 346, 96, 88);
    BitBtn4 = bitbtn(GroupBox1, "BitBtn4", "延  迟", 346, 122, 88);
    BitBtn5 = bitbtn(GroupBox1, "BitBtn5", "按钮连接", 346, 148, 88);
    BitBtn6 = bitbtn(GroupBox1, "BitBtn6", "添加CCF", 346, 174, 88);
    BitBtn7 = bitbtn(GroupBox1, "BitBtn7", "删 除", 346, 200, 88);
    MoveUp = bitbtn(GroupBox1, "MoveUp", "上移", 346, 228, 43);
    MoveDown = bitbtn(GroupBox1, "MoveDown", "下移", 391, 228, 43);
    Button1 = button(GroupBox1, "Button1", "代 码");
    Button4 = button(GroupBox1, "Button4", "代码库");
    Button10 = button(GroupBox1, "Button10", "打开宏");
    Button11 = button(GroupBox1, "Button11", "保存宏");

    CheckBox1 = check("CheckBox1", 150, 308);
    Label33 = label(this, "Label33", "按键ID", 170, 310);
    ComboBox7 = combo(this, "ComboBox7", 230, 306, 90);
    CheckBox2 = check("CheckBox2", 350, 308);
    Label34 = label(this, "Label34", "使用自锁功能", 370, 310);
    Label35 = label(this, "Label35", "分组号", 170, 336);
    ComboBox8 = combo(this, "ComboBox8", 230, 332, 90);
    Label36 = label(this, "Label36", "重复频率", 350, 336);
    ComboBox9 = combo(this, "ComboBox9", 420, 332, 90);
    BitBtn8 = bitbtn(this, "BitBtn8", "确认", 8, 356, 80);
    BitBtn8->SetDefault(true);
    BitBtn9 = bitbtn(this, "BitBtn9", "取消", 96, 356, 80);
    BitBtn9->SetCancel(true);

    // Handlers.
    BitBtn8->OnClick = [this](TObject* s) { BitBtn8Click(s); };
    BitBtn9->OnClick = [this](TObject* s) { BitBtn9Click(s); };
    Image1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseDown(s, b, sh, x, y);
    };
    Image1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        Image1MouseMove(s, sh, x, y);
    };
    Edit1->OnEnter = [this](TObject* s) { Edit1Enter(s); };
    Edit1->OnExit = [this](TObject* s) { Edit1Exit(s); };
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    ComboBox16->OnChange = [this](TObject* s) { Edit1Change(s); };
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    CheckBox2->OnClick = [this](TObject* s) { CheckBox2Click(s); };
    ComboBox7->OnChange = [this](TObject* s) { ComboBox7Change(s); };
    ComboBox8->OnChange = [this](TObject* s) { ComboBox8Change(s); };
    ComboBox9->OnChange = [this](TObject* s) { ComboBox9Change(s); };
    StringGrid->OnDblClick = [this](TObject* s) { StringGridDblClick(s); };
    StringGrid->OnDrawCell = [this](TObject* s, int c, int r, const TRect& rect,
                                    TGridDrawState state) {
        StringGridDrawCell(s, c, r, rect, state);
    };
    const std::pair<TControl*, CodeRowCommand> adds[] = {
        {BitBtn1, &TBaseSet::AddX10Row},    {BitBtn2, &TBaseSet::AddLearnedIRRow},
        {BitBtn3, &TBaseSet::AddIRFileRow}, {BitBtn10, &TBaseSet::AddIRLibraryRow},
        {BitBtn4, &TBaseSet::AddDelayRow},  {BitBtn6, &TBaseSet::AddOBRURow},
        {Button1, &TBaseSet::AddCodeRow},   {Button4, &TBaseSet::AddLibraryCodeRow}};
    for (const auto& [control, run] : adds)
        WireCodeRowCommand(control, BaseSet, StringGrid, Rows, run, [this] { AfterAdd(); });
    BitBtn5->OnClick = [this](TObject*) {
        // Both are missing at times: BaseSet is made in FormShow and freed in FormClose, and Rows
        // exists only while an otButton key is shown.
        if (BaseSet == nullptr || Rows == nullptr)
            return;
        const int i = CurrentIndex();
        // The owner is set through a static method, not in this dialog's BaseSet, so it is set
        // again right before the link is chosen. The handle is that of the real key at the index
        // of the copy; with no current key it is 0.
        TBaseSet::SetLinkOwner(1, i >= 0 ? RealKeys[i]->Handle : 0);
        BaseSet->AddKeyLinkRow(StringGrid, Rows);
        AfterAdd();
    };
    WireCodeRowCommand(Button10, BaseSet, StringGrid, Rows, &TBaseSet::OpenMacroFile, [this] {
        Changed = 1;
        AfterAdd();
    });
    // A deletion leaves room in the list, so adding is allowed without asking CanAddRows.
    WireCodeRowCommand(BitBtn7, BaseSet, StringGrid, Rows, &TBaseSet::DeleteCodeRow,
                       [this] { UpdateRowButtons(true); });
    WireCodeRowCommand(MoveUp, BaseSet, StringGrid, Rows, &TBaseSet::MoveCodeRowUp);
    WireCodeRowCommand(MoveDown, BaseSet, StringGrid, Rows, &TBaseSet::MoveCodeRowDown);
    Button11->OnClick = [this](TObject*) {
        if (BaseSet != nullptr && Rows != nullptr)
            BaseSet->SaveMacroFile(StringGrid, Rows);
    };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    FormCreate(this);
}

TSysButtonSetForm::~TSysButtonSetForm() {
    DoDestroy();
    // FormClose may have freed all this before. FreeEdit leaves null pointers and empty lists, so
    // a second run finds nothing to free.
    FreeEdit();
}

void TSysButtonSetForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    BitBtn8->SetCaption("确认");
    BitBtn9->SetCaption("取消");
    BitBtn1->SetCaption("照明码");
    BitBtn2->SetCaption("红外学习");
    BitBtn3->SetCaption("红外码文件");
    BitBtn10->SetCaption("红外码库");
    BitBtn4->SetCaption("延  迟");
    BitBtn5->SetCaption("按钮连接");
    BitBtn6->SetCaption("添加 OBRU");
    BitBtn7->SetCaption("删 除");
    SetCaption("按键设置");
    if (MainForm != nullptr && MainForm->SubSysBtnImage != nullptr) {
        Image1->SetWidth(MainForm->SubSysBtnImage->Width());
        Image1->SetHeight(MainForm->SubSysBtnImage->Height());
    }
}

// Frees what the dialog made: the row array, the copies and BaseSet. RealKeys is merely emptied,
// because its objects are the container's own keys. The pointers are set to null since handlers
// test them and FormShow calls this before building a new set.
void TSysButtonSetForm::FreeEdit() {
    delete[] Rows;
    Rows = nullptr;
    for (AllProjectObjectBaseClassV0100* copy : KeyCopies)
        ProjectObjectBaseClassV0100::DeleteObjectByType(copy);
    KeyCopies.clear();
    RealKeys.clear();
    CurrentKey = nullptr;
    delete BaseSet;
    BaseSet = nullptr;
}

// Finds the shown key by address among the copies. The result also fits RealKeys; it is -1 when no
// key is shown.
int TSysButtonSetForm::CurrentIndex() const {
    for (size_t i = 0; i < KeyCopies.size(); ++i)
        if (KeyCopies[i] == CurrentKey)
            return static_cast<int>(i);
    return -1;
}

bool TSysButtonSetForm::CurrentIsButton() const {
    return CurrentKey != nullptr && CurrentKey->ItemType == otButton;
}

bool TSysButtonSetForm::GetControlMapEntry(int index, ControlMapEntry& entry) const {
    return KeyNameMapEntry(index, Label16, Edit1, Label21, ComboBox16, entry);
}

void TSysButtonSetForm::FormShow(TObject*) {
    ApplyDialogColors(this);
    FreeEdit();
    Changed = 0;
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    AllProjectObjectBaseClassV0100* container = project != nullptr ? project->CurrentItem : nullptr;
    std::vector<int> types(SysButtonCount, otSysButton);
    types.insert(types.end(), ButtonCount, otButton);
    RealKeys = TakeContainerKeys(container, types, "TSysButtonSetForm::FormShow");
    if (RealKeys.empty()) {
        // Nothing to edit: the dialog ends at once.
        SetModalResult(mrCancel);
        return;
    }
    BaseSet = new TBaseSet;
    for (size_t i = 0; i < RealKeys.size(); ++i) {
        AllProjectObjectBaseClassV0100* child = RealKeys[i];
        const bool system = i < SysButtonCount;
        AllProjectObjectBaseClassV0100* copy;
        if (system)
            copy = new SysButtonObjectBaseClassV0100();
        else
            copy = new ButtonObjectBaseClassV0100();
        // The tree links come first so that setting the defaults and copying already work with the
        // right root and parent.
        copy->RootItem = child->RootItem;
        copy->ParentItem = child->ParentItem;
        copy->InitNewObjectDefaults();
        copy->CopyFrom(child);
        // Set after CopyFrom, so the position comes from the index and not from the copied data.
        // Positions count from 0 within each kind: index 5 is position 1 of the otButton keys.
        if (system)
            static_cast<SysButtonObjectBaseClassV0100*>(copy)->SetKeyPosition(static_cast<int>(i));
        else
            static_cast<ButtonObjectBaseClassV0100*>(copy)->SetKeyPosition(
                static_cast<int>(i - SysButtonCount));
        copy->DrawBitmap = nullptr;
        KeyCopies.push_back(copy);
    }
    CurrentKey = KeyCopies[SysButtonCount];
    ShowKey();
    // ShowKey moves values into the controls and BaseSet; neither flag may be left set by that, or
    // closing at once would ask about changes.
    Changed = 0;
    BaseSet->Modified = 0;
}

void TSysButtonSetForm::ShowKey() {
    if (CurrentKey == nullptr)
        return;
    // While this is set, the change handlers of the edit, combos and check boxes do nothing, so
    // filling the controls marks no change and does not write back into BaseSet.
    filling_ = true;
    // The panel picture with the current key framed in red.
    TImage* panel = MainForm != nullptr ? MainForm->W284Panel : nullptr;
    if (panel != nullptr) {
        Image1->SetWidth(panel->Width());
        Image1->SetHeight(panel->Height());
    }
    Image1->Picture()->Bitmap()->SetSize(Image1->Width(), Image1->Height());
    Image1->SetTransparent(true);
    TCanvas* canvas = Image1->Canvas();
    if (panel != nullptr && panel->Picture()->Graphic() != nullptr)
        canvas->Draw(0, 0, panel->Picture()->Graphic());
    canvas->Pen()->SetColor(static_cast<TColor>(255));
    canvas->Rectangle(CurrentKey->Left, CurrentKey->Top, CurrentKey->Left + CurrentKey->Width,
                      CurrentKey->Top + CurrentKey->Height);
    Image1->Invalidate();

    // An otButton key gets a new row array. For another key it stays null, and StoreKey, BitBtn5
    // and the double click take that as having no code list.
    delete[] Rows;
    Rows = nullptr;
    if (CurrentIsButton()) {
        // The panel is opened first because ApplyKeyIdMode, called below, may close parts of it
        // again.
        EnableCodePanel(true);
        Rows = new EditCtlCode[CodeRowsAllocated];
        // LoadCodeList is given just the grid and the array, so the key must be set here first.
        // The settings shown below are read from BaseSet after it.
        BaseSet->EditedObject = CurrentKey;
        BaseSet->LoadCodeList(StringGrid, Rows);
        Label33->SetCaption("按键ID");
        CheckBox1->SetChecked(BaseSet->KeyIdEnabled != 0);
        SelectChoice(ComboBox7, BaseSet->KeyIdChoices, IntToStr(BaseSet->KeyId));
        CheckBox1->SetEnabled(true);
        Label34->SetCaption("使用自锁功能");
        CheckBox2->SetChecked(BaseSet->Latching != 0);
        Label35->SetCaption("分组号");
        SelectChoice(ComboBox8, BaseSet->ByteChoices, IntToStr(BaseSet->GroupNumber));
        CheckBox2->SetEnabled(true);
        ComboBox8->SetEnabled(true);
        Label36->SetCaption("重复频率");
        SelectChoice(ComboBox9, RepeatRates, CurrentKey->EditTypeSelect("重复频率").ValueText);
        ComboBox9->SetEnabled(true);
        ApplyKeyIdMode();
        // Links chosen for this key must not offer the key itself.
        TBaseSet::SetLinkOwner(1, RealKeys[CurrentIndex()]->Handle);
    } else {
        StringGrid->SetRowCount(2);
        const char* const headers[3] = {"类型", "名称", "代码"};
        for (int c = 0; c < 3; ++c) {
            StringGrid->SetCells(c, 0, headers[c]);
            StringGrid->SetCells(c, 1, "");
        }
        BaseSet->FitCodeGridColumns(StringGrid);
        CheckBox1->SetChecked(false);
        CheckBox2->SetChecked(false);
        for (TControl* c :
             std::vector<TControl*>{CheckBox1, CheckBox2, ComboBox7, ComboBox8, ComboBox9})
            c->SetEnabled(false);
        ApplyKeyIdMode();
        // Coming from an otButton key this must follow ApplyKeyIdMode, which turns the grid and
        // move buttons on while CheckBox1 is clear.
        EnableCodePanel(false);
    }

    TStringList titles, values;
    titles.SetText(CurrentKey->GetPropertiesList());
    values.SetText(CurrentKey->ShowPropertiesResultString());
    ControlMapEntry entry;
    for (int i = 0; i < titles.Count() && GetControlMapEntry(i, entry); ++i)
        FillMappedEntry(CurrentKey, entry, titles.Strings(i),
                        i < values.Count() ? values.Strings(i) : AnsiString());
    filling_ = false;
    if (Edit1->CanFocus())
        Edit1->SetFocus();
    // If Edit1 already had the focus, its enter handler does not run, and SavedName would still be
    // the former key's name.
    SavedName = Edit1->Text();
}

// Writes the controls to the copy CurrentKey, not to the real key. Returns false, before anything
// is written, if the code list is refused; callers must then keep the key shown and the dialog
// open. No current key counts as success.
bool TSysButtonSetForm::StoreKey() {
    if (CurrentKey == nullptr)
        return true;
    const bool button = CurrentIsButton() && Rows != nullptr;
    if (button && !BaseSet->CheckCodeRowCount(StringGrid))
        return false;
    TStringList titles;
    titles.SetText(CurrentKey->GetPropertiesList());
    ControlMapEntry entry;
    for (int i = 0; i < titles.Count() && GetControlMapEntry(i, entry); ++i) {
        // An empty name is skipped, so the copy keeps the one it has. This matters when the edit
        // still has the focus and Edit1Exit has not restored the text.
        if (entry.ValueEdit != nullptr && !entry.ValueEdit->Text().IsEmpty())
            CurrentKey->SetPropertiy(titles.Strings(i), entry.ValueEdit->Text());
        else if (entry.ChoiceCombo != nullptr)
            CurrentKey->SetPropertiy(titles.Strings(i), entry.ChoiceCombo->Text());
    }
    if (!button) {
        Changed = 1;
        return true;
    }
    // The code text of a hardware key: its codes and key settings, without the
    // semaphore and key value of a touch button.
    TStringList list;
    // Grid row 0 is the header, so grid row 1 belongs to Rows[0]. A row with code A, kind 2 and
    // name B becomes the five lines [BatchCode], .A, .0, .2 and .B; the leading dot marks a value
    // line under its title.
    if (!TBaseSet::IsEmptyList(StringGrid))
        for (int r = 1; r < StringGrid->RowCount() && r <= CodeRowsAllocated; ++r) {
            const EditCtlCode& row = Rows[r - 1];
            list.Add("[BatchCode]\r\n." + row.code + "\r\n.0\r\n." + IntToStr(row.kind) + "\r\n." +
                     row.name);
        }
    // Each setting is a title line, its values with a leading dot, and a closing line with a dot
    // alone. An enabled key ID of 5 gives 按键ID, .是, .5 and a single dot.
    list.Add(AnsiString("按键ID\r\n.") + (BaseSet->KeyIdEnabled ? "是" : "否") + "\r\n." +
             IntToStr(BaseSet->KeyId) + "\r\n.");
    list.Add(AnsiString("使用自锁功能\r\n.") + (BaseSet->Latching ? "是" : "否") + "\r\n.");
    list.Add("分组号\r\n." + IntToStr(BaseSet->GroupNumber) + "\r\n.");
    if (CurrentKey->CodeTextList != nullptr)
        CurrentKey->CodeTextList->SetText(list.Text());
    CurrentKey->SetPropertiy("分组号", "分组号");
    // The repeat rate is not put into the code text above; it is stored as a property taken
    // straight from the combo.
    CurrentKey->SetPropertiy("重复频率", ComboBox9->Text());
    return true;
}

// Both lists go in together because a copy and its real key are matched by having the same index.
void TSysButtonSetForm::ApplyKeys() {
    ApplyKeyCopies(RealKeys, KeyCopies);
}

// Tests the group box alone: if it is already in the wanted state, controls switched one by one
// elsewhere are left as they are.
void TSysButtonSetForm::EnableCodePanel(bool on) {
    if (GroupBox1->Enabled() == on)
        return;
    for (TControl* c :
         std::vector<TControl*>{GroupBox1, StringGrid, BitBtn1, BitBtn2, BitBtn3, BitBtn10, BitBtn4,
                                BitBtn5, BitBtn6, BitBtn7, Button1, Button4, MoveUp, MoveDown})
        c->SetEnabled(on);
}

void TSysButtonSetForm::UpdateRowButtons(bool mayAdd) {
    // In key-ID mode ApplyKeyIdMode has turned the row buttons off, and they must stay off.
    if (CheckBox1->Checked())
        return;
    for (TControl* c : std::vector<TControl*>{BitBtn1, BitBtn2, BitBtn3, BitBtn10, BitBtn4, BitBtn5,
                                              BitBtn6, Button1, Button4, Button10})
        c->SetEnabled(mayAdd);
    // A blank first cell means the current row is the empty one, where there is nothing to delete.
    BitBtn7->SetEnabled(!StringGrid->Cells(0, StringGrid->Row()).IsEmpty());
    Button11->SetEnabled(!TBaseSet::IsEmptyList(StringGrid));
}

// The dialog offers either the key ID or the code list: the checked box turns the list and its
// buttons off and ComboBox7 on. Clearing it turns the list and buttons on first, then
// UpdateRowButtons closes what does not fit the list's present state, such as adding to a full
// list.
void TSysButtonSetForm::ApplyKeyIdMode() {
    const bool keyIdOnly = CheckBox1->Checked();
    for (TControl* c :
         std::vector<TControl*>{StringGrid, BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6,
                                BitBtn7, BitBtn10, MoveUp, MoveDown})
        c->SetEnabled(!keyIdOnly);
    ComboBox7->SetEnabled(keyIdOnly);
    if (!keyIdOnly)
        UpdateRowButtons(CurrentIsButton() && TBaseSet::CanAddRows(StringGrid));
}

void TSysButtonSetForm::AfterAdd() {
    UpdateRowButtons(TBaseSet::CanAddRows(StringGrid));
}

// A click beside the keys changes nothing. A click on the key already shown also stores and
// reloads it.
void TSysButtonSetForm::Image1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    const int hit = FindKeyAt(KeyCopies, X, Y);
    if (hit < 0)
        return;
    // A code list the key cannot take keeps the button shown.
    if (!StoreKey())
        return;
    CurrentKey = KeyCopies[hit];
    ShowKey();
}

void TSysButtonSetForm::Image1MouseMove(TObject*, TShiftState, int X, int Y) {
    Image1->SetCursor(FindKeyAt(KeyCopies, X, Y) >= 0 ? crHandPoint : crArrow);
}

void TSysButtonSetForm::Edit1Enter(TObject*) {
    SavedName = Edit1->Text();
}

void TSysButtonSetForm::Edit1Exit(TObject*) {
    if (Edit1->Text().IsEmpty())
        Edit1->SetText(SavedName);
}

void TSysButtonSetForm::Edit1Change(TObject*) {
    if (!filling_)
        Changed = 1;
}

// StoreKey reads the key-ID setting from BaseSet, not from the check box, so each click must be
// copied there.
void TSysButtonSetForm::CheckBox1Click(TObject*) {
    if (BaseSet == nullptr || filling_)
        return;
    BaseSet->KeyIdEnabled = CheckBox1->Checked() ? 1 : 0;
    BaseSet->Modified = 1;
    ApplyKeyIdMode();
}

void TSysButtonSetForm::CheckBox2Click(TObject*) {
    if (BaseSet == nullptr || filling_)
        return;
    BaseSet->Latching = CheckBox2->Checked() ? 1 : 0;
    BaseSet->Modified = 1;
}

void TSysButtonSetForm::ComboBox7Change(TObject*) {
    if (BaseSet == nullptr || filling_)
        return;
    BaseSet->KeyId = static_cast<uint16_t>(StrToIntDef(ComboBox7->Text(), 0));
    BaseSet->Modified = 1;
}

void TSysButtonSetForm::ComboBox8Change(TObject*) {
    if (BaseSet == nullptr || filling_)
        return;
    BaseSet->GroupNumber = static_cast<uint8_t>(StrToIntDef(ComboBox8->Text(), 0));
    BaseSet->Modified = 1;
}

// Only marks the change; the value stays in the combo until StoreKey reads it.
void TSysButtonSetForm::ComboBox9Change(TObject*) {
    if (BaseSet != nullptr && !filling_)
        BaseSet->Modified = 1;
}

void TSysButtonSetForm::StringGridDblClick(TObject*) {
    if (BaseSet != nullptr && Rows != nullptr && !CheckBox1->Checked())
        BaseSet->EditCodeRow(StringGrid, Rows);
}

void TSysButtonSetForm::StringGridDrawCell(TObject*, int ACol, int ARow, const TRect& Rect,
                                           TGridDrawState) {
    DrawCodeGridHeader(StringGrid, ACol, ARow, Rect);
}

void TSysButtonSetForm::BitBtn8Click(TObject*) {
    if (BaseSet == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    // Edits are tracked in two flags, BaseSet->Modified for the key settings and Changed for the
    // name and page; they are joined here.
    if (BaseSet->Modified != 0)
        Changed = 1;
    bool applied = false;
    if (Changed != 0) {
        // More codes than the key takes: refused, the dialog stays open.
        if (!StoreKey())
            return;
        ApplyKeys();
        // FormCloseQuery does not look at the modal result, so both flags must be clear or it
        // would ask about changes just applied.
        Changed = 0;
        BaseSet->Modified = 0;
        applied = true;
    }
    // mrOk tells the caller that keys were applied; OK without a change ends like a cancel.
    SetModalResult(applied ? mrOk : mrCancel);
}

void TSysButtonSetForm::BitBtn9Click(TObject*) {
    Close();
}

void TSysButtonSetForm::FormCloseQuery(TObject*, bool& CanClose) {
    // BaseSet is missing when FormShow found no keys, and then there is nothing to lose.
    if (BaseSet == nullptr)
        return;
    if (BaseSet->Modified != 0)
        Changed = 1;
    if (Changed == 0)
        return;
    CanClose = Application->MessageBox("已经修改了设置！，放弃吗？", "系统警告",
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TSysButtonSetForm::FormClose(TObject*, TCloseAction&) {
    FreeEdit();
}
