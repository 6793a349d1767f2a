/*
 * Provides the common property dialog for plain objects: it lays out the controls, edits a work
 * copy and commits or discards the result. FormShow makes a fresh BaseSet and work copy, lets the
 * derived form map its controls, and has BaseSet begin the edit. Handlers pass most changes to
 * BaseSet, while the name is written to the work copy directly. OK goes through Commit, other ways
 * of closing through CanDiscard, and FormClose frees both objects. A derived constructor must call
 * FormCreate once its own controls exist.
 */
#include "PlainObjectSet.h"

#include "Baseset.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "MainForm.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"

// With iconControls false, the icon row, its clear button and the icon background row are not
// created, and neither are their handlers. Code shared by both layouts has to allow for that, as
// SetTexts does.
TPlainObjectSetForm::TPlainObjectSetForm(TComponent* AOwner, const char* name, int clientWidth,
                                         int clientHeight, bool iconControls)
    : TForm(AOwner) {
    SetName(name);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(clientWidth);
    SetClientHeight(clientHeight);

    Label16 = MakeLabel(this, "Label16", "名称：", 12, 14);
    Edit1 = MakeEdit(this, "Edit1", 80, 10, 180);
    Edit1->OnEnter = [this](TObject* s) { Edit1Enter(s); };
    Edit1->OnExit = [this](TObject* s) { Edit1Exit(s); };

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetName("GroupBox1");
    GroupBox1->SetParent(this);
    GroupBox1->SetBounds(8, 40, 300, 130);
    Label1 = MakeLabel(GroupBox1, "Label1", "内容：", 8, 22);
    Label2 = MakeLabel(GroupBox1, "Label2", "对齐方式：", 8, 48);
    ComboBox1 = MakeCombo(GroupBox1, "ComboBox1", 90, 44, 200);
    Label3 = MakeLabel(GroupBox1, "Label3", "字体：", 8, 74);
    Panel2 = MakePanel(GroupBox1, "Panel2", 90, 70, 200);
    Label7 = MakeLabel(GroupBox1, "Label7", "字体颜色：", 8, 100);
    Panel16 = MakePanel(GroupBox1, "Panel16", 90, 96, 200);

    GroupBox2 = new TGroupBox(this);
    GroupBox2->SetName("GroupBox2");
    GroupBox2->SetParent(this);
    GroupBox2->SetBounds(8, 176, 300, 184);
    Label8 = MakeLabel(GroupBox2, "Label8", "外形：", 8, 22);
    ComboBox5 = MakeCombo(GroupBox2, "ComboBox5", 90, 18, 200);
    Label10 = MakeLabel(GroupBox2, "Label10", "背景颜色：", 8, 48);
    Panel5 = MakePanel(GroupBox2, "Panel5", 90, 44, 200);
    if (iconControls) {
        Label26 = MakeLabel(GroupBox2, "Label26", "图标:", 8, 74);
        Panel14 = MakePanel(GroupBox2, "Panel14", 90, 70, 110);
        BitBtn3 = new TBitBtn(this);
        BitBtn3->SetName("BitBtn3");
        BitBtn3->SetParent(GroupBox2);
        BitBtn3->SetBounds(210, 68, 80, 24);
    }
    // Positions are fixed, so without the icon controls the row at 74 simply stays empty.
    Label4 = MakeLabel(GroupBox2, "Label4", "图标对齐方式：", 8, 100);
    ComboBox2 = MakeCombo(GroupBox2, "ComboBox2", 90, 96, 200);
    Label6 = MakeLabel(GroupBox2, "Label6", "过滤图标底色：", 8, 126);
    ComboBox3 = MakeCombo(GroupBox2, "ComboBox3", 90, 122, 200);
    if (iconControls) {
        Label31 = MakeLabel(GroupBox2, "Label31", "图标底色:", 8, 152);
        Panel7 = MakePanel(GroupBox2, "Panel7", 90, 148, 200);
    }

    GroupBox6 = new TGroupBox(this);
    GroupBox6->SetName("GroupBox6");
    GroupBox6->SetParent(this);
    // The width leaves a margin of 8 on the right: for a client width of 632 it is 308, and 316 +
    // 308 = 624.
    GroupBox6->SetBounds(316, 40, clientWidth - 324, 100);
    PositionImage = new TImage(this);
    PositionImage->SetName("PositionImage");
    PositionImage->SetParent(GroupBox6);
    PositionImage->SetBounds(8, 18, 100, 74);
    Label19 = MakeLabel(GroupBox6, "Label19", "顶坐标：", 116, 26);
    Edit2 = MakeEdit(GroupBox6, "Edit2", 176, 22, 80);
    Label24 = MakeLabel(GroupBox6, "Label24", "点", 262, 26);
    Label20 = MakeLabel(GroupBox6, "Label20", "左坐标：", 116, 60);
    Edit3 = MakeEdit(GroupBox6, "Edit3", 176, 56, 80);
    Label25 = MakeLabel(GroupBox6, "Label25", "点", 262, 60);

    GroupBox7 = new TGroupBox(this);
    GroupBox7->SetName("GroupBox7");
    GroupBox7->SetParent(this);
    GroupBox7->SetBounds(316, 146, clientWidth - 324, 100);
    SizeImage = new TImage(this);
    SizeImage->SetName("SizeImage");
    SizeImage->SetParent(GroupBox7);
    SizeImage->SetBounds(8, 18, 100, 74);
    Label22 = MakeLabel(GroupBox7, "Label22", "高度：", 116, 26);
    Edit4 = MakeEdit(GroupBox7, "Edit4", 176, 22, 80);
    Label28 = MakeLabel(GroupBox7, "Label28", "点", 262, 26);
    Label23 = MakeLabel(GroupBox7, "Label23", "宽度：", 116, 60);
    Edit5 = MakeEdit(GroupBox7, "Edit5", 176, 56, 80);
    Label29 = MakeLabel(GroupBox7, "Label29", "点", 262, 60);

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(316, 256, clientWidth - 324, 64);

    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    // Both buttons are placed from the lower right corner. At 632 by 370 they start at 448 and
    // 540, and end at 336 + 26 = 362, 8 above the edge.
    BitBtn1->SetBounds(clientWidth - 184, clientHeight - 34, 80, 26);
    BitBtn1->SetDefault(true);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(clientWidth - 92, clientHeight - 34, 80, 26);
    BitBtn2->SetCancel(true);

    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    if (iconControls) {
        BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
        Panel7->OnDblClick = [this](TObject* s) { Panel7DblClick(s); };
        FocusOnClick(Panel7);
        FocusOnClick(Panel14);
        // Passes the icon background panel along with the icon panel, as BitBtn3Click does when it
        // removes the icon.
        Panel14->OnDblClick = [this](TObject*) {
            if (BaseSet != nullptr)
                BaseSet->PickIcon(Panel14, Panel7, false);
        };
    }
    Panel2->OnDblClick = [this](TObject* s) { Panel2DblClick(s); };
    Panel5->OnDblClick = [this](TObject* s) { Panel5DblClick(s); };
    Panel16->OnDblClick = [this](TObject* s) { Panel16DblClick(s); };
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    ComboBox2->OnChange = [this](TObject* s) { ComboBox2Change(s); };
    ComboBox3->OnChange = [this](TObject* s) { ComboBox3Change(s); };
    ComboBox5->OnChange = [this](TObject* s) { ComboBox5Change(s); };
    for (TWinControl* c : std::initializer_list<TWinControl*>{Panel2, Panel5, Panel16, ComboBox1,
                                                              ComboBox2, ComboBox3, ComboBox5})
        FocusOnClick(c);
    // The second argument tells BaseSet which value the field holds: 0 top, 1 left, 4 height, 5
    // width.
    WireNumberEdit(Edit2, 0);
    WireNumberEdit(Edit3, 1);
    WireNumberEdit(Edit4, 4);
    WireNumberEdit(Edit5, 5);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// Covers a form destroyed without being closed. FormClose sets both pointers to null, so nothing
// is freed twice.
TPlainObjectSetForm::~TPlainObjectSetForm() {
    delete BaseSet;
    if (WorkCopy != nullptr)
        ProjectObjectBaseClassV0100::DeleteObjectByType(WorkCopy);
}

// As in the other Make helpers, the form owns the control and frees it, and the position counts
// from the parent's corner.
TLabel* TPlainObjectSetForm::MakeLabel(TWinControl* parent, const char* name, const char* caption,
                                       int left, int top) {
    auto* l = new TLabel(this);
    l->SetName(name);
    l->SetParent(parent);
    l->SetCaption(caption);
    l->SetLeft(left);
    l->SetTop(top);
    return l;
}

TEdit* TPlainObjectSetForm::MakeEdit(TWinControl* parent, const char* name, int left, int top,
                                     int width) {
    auto* e = new TEdit(this);
    e->SetName(name);
    e->SetParent(parent);
    e->SetBounds(left, top, width, 20);
    return e;
}

TComboBox* TPlainObjectSetForm::MakeCombo(TWinControl* parent, const char* name, int left, int top,
                                          int width) {
    auto* c = new TComboBox(this);
    c->SetName(name);
    c->SetParent(parent);
    // Limits the user to the listed choices; free text cannot be typed.
    c->SetStyle(csDropDownList);
    c->SetBounds(left, top, width, 20);
    return c;
}

TPanel* TPlainObjectSetForm::MakePanel(TWinControl* parent, const char* name, int left, int top,
                                       int width) {
    auto* p = new TPanel(this);
    p->SetName(name);
    p->SetParent(parent);
    p->SetBevelOuter(bvLowered);
    p->SetBounds(left, top, width, 20);
    return p;
}

// Handlers are wired once but BaseSet is replaced on each show and null after closing. They
// therefore capture the form and test its current BaseSet on every event, rather than keeping a
// pointer to one that may be gone.
void TPlainObjectSetForm::WireNumberEdit(TEdit* edit, int kind) {
    edit->OnEnter = [this, edit](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->NumberEditEnter(edit);
    };
    edit->OnKeyPress = [this, edit](TObject*, char& key) {
        if (BaseSet != nullptr)
            BaseSet->NumberEditKeyPress(edit, key);
    };
    edit->OnChange = [this, edit, kind](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->NumberEditChange(edit, kind);
    };
    edit->OnExit = [this, edit, kind](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->NumberEditExit(edit, kind);
    };
}

// Gives focus to controls such as panels that do not take it on a click by themselves. The field
// that had focus then gets its exit event and stores its text before anything else is edited.
void TPlainObjectSetForm::FocusOnClick(TWinControl* control) {
    control->OnClick = [control](TObject*) { control->SetFocus(); };
}

void TPlainObjectSetForm::SetTexts() {
    Font()->SetName("宋体");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    GroupBox2->SetCaption("外形");
    GroupBox6->SetCaption("位 置");
    GroupBox1->SetCaption("标题");
    GroupBox7->SetCaption("大 小");
    for (TLabel* l : {Label24, Label25, Label28, Label29})
        l->SetCaption("点");
    // Null when the form was built without icon controls.
    if (BitBtn3 != nullptr)
        BitBtn3->SetCaption("取消图标");
}

// Runs SetTexts as a virtual call, so it belongs in the derived constructor, where the derived
// version is already in effect.
void TPlainObjectSetForm::FormCreate(TObject*) {
    SetTexts();
    if (MainForm != nullptr)
        MainForm->DrawPositionSizeDiagrams(PositionImage, SizeImage);
}

void TPlainObjectSetForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    // Replaces a BaseSet left from an earlier show; MapControls writes its entries into the new
    // one, so it must exist first.
    delete BaseSet;
    BaseSet = new TBaseSet;
    MapControls();
    EditedObject = MainForm != nullptr ? MainForm->CurrentObject : nullptr;
    if (WorkCopy != nullptr)
        ProjectObjectBaseClassV0100::DeleteObjectByType(WorkCopy);
    WorkCopy = NewWorkCopy();
    // With no current object the dialog still opens, but nothing is loaded and OK ends as a
    // cancel.
    if (EditedObject != nullptr)
        BaseSet->BeginEdit(EditedObject, WorkCopy, Image1, nullptr);
    SetActiveControl(Edit1);
    Edit1->SetSelStart(0);
    // Taken after BeginEdit, so that Edit1Exit compares against the name as loaded.
    SavedName = Edit1->Text();
    // Both flags are cleared last, so anything raised while the controls were being filled does
    // not count as a user edit.
    DialogModified = 0;
    BaseSet->Modified = 0;
}

void TPlainObjectSetForm::FormClose(TObject*, TCloseAction&) {
    if (WorkCopy != nullptr)
        ProjectObjectBaseClassV0100::DeleteObjectByType(WorkCopy);
    WorkCopy = nullptr;
    delete BaseSet;
    BaseSet = nullptr;
}

// Pressing Enter or Esc triggers a button without moving the focus, so the name field has had no
// exit event yet. Calling its handler here keeps the last typed name from being missed.
void TPlainObjectSetForm::ApplyFocusedName() {
    if (ActiveControl() == Edit1)
        Edit1Exit(Edit1);
}

void TPlainObjectSetForm::BitBtn1Click(TObject*) {
    if (BaseSet == nullptr || EditedObject == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    ApplyFocusedName();
    // The name was applied just above, so DialogModified already includes it. A false result ends
    // the dialog as cancelled, which sends it through the discard check in FormCloseQuery.
    if (BaseSet->Commit(DialogModified != 0, 0, nullptr, nullptr)) {
        DialogModified = 0;
        SetModalResult(mrOk);
    } else {
        SetModalResult(mrCancel);
    }
}

void TPlainObjectSetForm::BitBtn2Click(TObject*) {
    Close();
}

void TPlainObjectSetForm::FormCloseQuery(TObject*, bool& CanClose) {
    // After a successful commit there is nothing left to ask, and CanClose keeps the value it came
    // with.
    if (BaseSet == nullptr || ModalResult() == mrOk)
        return;
    // An unsaved name has to raise DialogModified before the flag is passed on below.
    ApplyFocusedName();
    CanClose = BaseSet->CanDiscard(DialogModified != 0);
}

void TPlainObjectSetForm::Edit1Enter(TObject*) {
    SavedName = Edit1->Text();
}

void TPlainObjectSetForm::Edit1Exit(TObject*) {
    // Writes only a real change. If the name goes from A to B, the first call stores B and
    // remembers it, so a second call from ApplyFocusedName finds them equal and returns.
    if (WorkCopy == nullptr || Edit1->Text() == SavedName)
        return;
    WorkCopy->SetPropertiy(Label16->Caption(), Edit1->Text());
    SavedName = Edit1->Text();
    DialogModified = 1;
}

void TPlainObjectSetForm::Panel2DblClick(TObject*) {
    // The caption panel comes from the derived form through CaptionPanel, since this class creates
    // none.
    if (BaseSet != nullptr)
        BaseSet->PickFont(Panel2, Label3->Caption(), CaptionPanel());
}

void TPlainObjectSetForm::Panel5DblClick(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->PickColor(Panel5, Label10->Caption(), false);
}

void TPlainObjectSetForm::Panel7DblClick(TObject*) {
    // The icon background color can be picked only while the work copy has an icon.
    if (BaseSet != nullptr && WorkCopy != nullptr && WorkCopy->IconPicture != nullptr)
        BaseSet->PickColor(Panel7, Label31->Caption(), false);
}

void TPlainObjectSetForm::Panel16DblClick(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->PickColor(Panel16, Label7->Caption(), false);
}

void TPlainObjectSetForm::BitBtn3Click(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->DeleteIcon(Panel14, Panel7, false);
}

// Each combo is handed over with the label that titles it; the pair has to match the one set in
// MapControls.
void TPlainObjectSetForm::ComboBox1Change(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->ComboChange(Label2, ComboBox1);
}

void TPlainObjectSetForm::ComboBox2Change(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->ComboChange(ComboBox2Title(), ComboBox2);
}

void TPlainObjectSetForm::ComboBox3Change(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->ComboChange(Label6, ComboBox3);
}

void TPlainObjectSetForm::ComboBox5Change(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->ComboChange(Label8, ComboBox5);
}
