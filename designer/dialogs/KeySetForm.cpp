/*
 * Builds and runs the dialog in which a key object with a released and a pressed look is edited,
 * and a derived dialog that adds a code list. The constructors make the controls and wire the
 * events; FormShow then creates the editing helper BaseSet and a work copy of the main form's
 * current object. Edits go to these two, and the object gets them when OK calls CommitEdit.
 * DialogModified and BaseSet->Modified together tell whether there is anything to commit or
 * discard. FormClose frees the session, so handlers that use BaseSet depend on FormShow having
 * run.
 */
#include "KeySetForm.h"

#include "MainForm.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"

#include "SysUtils.h"

#include <functional>
#include <iterator>
#include <vector>

namespace {
// Falls back to a system default while the option form does not exist, so a dialog can be shown
// without it; FormBack does the same.
TColor FormText() {
    return OptionForm != nullptr ? OptionForm->FormTextColor : clBlack;
}
TColor FormBack() {
    return OptionForm != nullptr ? OptionForm->FormColor : clBtnFace;
}
} // namespace

// The form is passed as owner and so frees the label with itself; the parent only decides where it
// is shown. The other Make helpers follow the same split, which is why the destructors delete no
// controls.
TLabel* TKeySetForm::MakeLabel(TWinControl* parent, const char* name, const char* caption, int x,
                               int y) {
    auto* l = new TLabel(this);
    l->SetName(name);
    l->SetParent(parent);
    l->SetCaption(caption);
    l->SetLeft(x);
    l->SetTop(y);
    return l;
}

TPanel* TKeySetForm::MakePanel(TWinControl* parent, const char* name, int x, int y, int w) {
    auto* p = new TPanel(this);
    p->SetName(name);
    p->SetParent(parent);
    p->SetBevelOuter(bvLowered);
    p->SetBounds(x, y, w, 18);
    // A click moves the focus to the panel, so an edit that had it is left and its exit handler
    // gets to store the text.
    p->OnClick = [p](TObject*) { p->SetFocus(); };
    return p;
}

TComboBox* TKeySetForm::MakeCombo(TWinControl* parent, const char* name, int x, int y, int w) {
    auto* c = new TComboBox(this);
    c->SetName(name);
    c->SetParent(parent);
    // The list style rules out typed text, so the change handlers only meet entries from the list.
    c->SetStyle(csDropDownList);
    c->SetBounds(x, y, w, 20);
    return c;
}

TEdit* TKeySetForm::MakeEdit(TWinControl* parent, const char* name, int x, int y, int w) {
    auto* e = new TEdit(this);
    e->SetName(name);
    e->SetParent(parent);
    e->SetBounds(x, y, w, 20);
    return e;
}

TGroupBox* TKeySetForm::MakeGroup(TWinControl* parent, const char* name, int x, int y, int w,
                                  int h) {
    auto* g = new TGroupBox(this);
    g->SetName(name);
    g->SetParent(parent);
    g->SetBounds(x, y, w, h);
    return g;
}

TBitBtn* TKeySetForm::MakeBitBtn(TWinControl* parent, const char* name, const char* caption, int x,
                                 int y, int w) {
    auto* b = new TBitBtn(this);
    b->SetName(name);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetBounds(x, y, w, 24);
    return b;
}

// The button stays invisible but is a full control: it can be wired to a command and handed to the
// code tab like the visible ones.
TButton* TKeySetForm::MakeHiddenButton(TWinControl* parent, const char* name, const char* caption) {
    auto* b = new TButton(this);
    b->SetName(name);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetVisible(false);
    return b;
}

TKeySetForm::TKeySetForm(TComponent* AOwner, const KeySetNames& names) : TForm(AOwner) {
    SetName(names.Form);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // The lock's look tab holds one more row (page switch and password).
    const int dy = names.LookTabPages ? 28 : 0;
    // With the extra row dy is 28: the client height becomes 448, the page control 400 high, and
    // OK and Cancel move from 386 to 414. On the look tab the name row keeps its place and the
    // groups below it shift by dy; the position tab has no extra row and ignores it.
    SetClientWidth(640);
    SetClientHeight(420 + dy);

    PageControl1 = new TPageControl(this);
    PageControl1->SetName("PageControl1");
    PageControl1->SetParent(this);
    PageControl1->SetBounds(4, 4, 632, 372 + dy);
    // Owner drawing hands the tab captions to PageControl1DrawTab, which paints them in the form's
    // own colours.
    PageControl1->SetOwnerDraw(true);
    auto sheet = [this](const char* name) {
        auto* s = new TTabSheet(this);
        s->SetName(name);
        s->SetPageControl(PageControl1);
        return s;
    };
    TabSheet1 = sheet("TabSheet1");
    // Sheets appear in the order they are made, so the code tab has to be created between the
    // other two. Without it TabSheet2 stays null; TKeyCodeSetForm places its controls there and
    // therefore needs names with CodeTab set.
    if (names.CodeTab)
        TabSheet2 = sheet("TabSheet2");
    TabSheet3 = sheet("TabSheet3");

    // Look.
    Label16 = MakeLabel(TabSheet1, "Label16", "名称：", 8, 10);
    Edit1 = MakeEdit(TabSheet1, "Edit1", 80, 6, 160);
    Label30 = MakeLabel(TabSheet1, "Label30", "按下状态：", 256, 10);
    ComboBox6 = MakeCombo(TabSheet1, "ComboBox6", 330, 6, 80);
    PreviewGroup = MakeGroup(TabSheet1, names.PreviewGroup, 420, 2 + dy, 200, 150);
    ReleasedPreviewLabel = MakeLabel(PreviewGroup, names.ReleasedPreviewLabel, "弹起状态", 8, 16);
    Image1 = new TImage(this);
    Image1->SetParent(PreviewGroup);
    Image1->SetName("Image1");
    Image1->SetBounds(8, 32, 184, 48);
    PressedPreviewLabel = MakeLabel(PreviewGroup, names.PressedPreviewLabel, "按下状态", 8, 82);
    Image2 = new TImage(this);
    Image2->SetParent(PreviewGroup);
    Image2->SetName("Image2");
    Image2->SetBounds(8, 98, 184, 48);
    CaptionGroup = MakeGroup(TabSheet1, names.CaptionGroup, 4, 32 + dy, 410, 76);
    Label1 = MakeLabel(CaptionGroup, "Label1", "内容：", 8, 18);
    Panel1 = MakePanel(CaptionGroup, "Panel1", 80, 14, 320);
    Label2 = MakeLabel(CaptionGroup, "Label2", "对齐方式：", 8, 44);
    ComboBox1 = MakeCombo(CaptionGroup, "ComboBox1", 80, 40, 110);
    Label3 = MakeLabel(CaptionGroup, "Label3", "字体：", 200, 44);
    Panel2 = MakePanel(CaptionGroup, "Panel2", 240, 40, 160);
    ReleasedGroup = MakeGroup(TabSheet1, names.ReleasedGroup, 4, 112 + dy, 205, 176);
    PressedGroup = MakeGroup(TabSheet1, names.PressedGroup, 212, 112 + dy, 205, 176);
    // One row of the two look groups. In each pair index 0 is the released look and index 1 the
    // pressed one; labels and panels hold the addresses of the form's members, so the loop below
    // can fill them in.
    struct LookRow {
        const char* label[2];
        const char* panel[2];
        const char* caption;
        TLabel** labels[2];
        TPanel** panels[2];
    };
    const LookRow looks[6] = {
        {{"Label5", "Label12"},
         {"Panel3", "Panel8"},
         "字体颜色：",
         {&Label5, &Label12},
         {&Panel3, &Panel8}},
        {{"Label9", "Label13"},
         {"Panel4", "Panel9"},
         "边框颜色：",
         {&Label9, &Label13},
         {&Panel4, &Panel9}},
        {{"Label10", "Label14"},
         {"Panel5", "Panel10"},
         "背景颜色：",
         {&Label10, &Label14},
         {&Panel5, &Panel10}},
        {{"Label11", "Label15"},
         {"Panel6", "Panel11"},
         "阴影颜色：",
         {&Label11, &Label15},
         {&Panel6, &Panel11}},
        {{"Label26", "Label27"},
         {"Panel14", "Panel15"},
         "图标:",
         {&Label26, &Label27},
         {&Panel14, &Panel15}},
        {{names.ReleasedIconColorLabel, names.PressedIconColorLabel},
         {"Panel7", "Panel12"},
         "图标底色:",
         {&ReleasedIconColorLabel, &PressedIconColorLabel},
         {&Panel7, &Panel12}},
    };
    // Row r puts its label at 18 + 22 * r and its panel at 14 + 22 * r. The last row, r = 5, has
    // its panel at 124 with a height of 18, ending at 142, just above the icon button at 146. A
    // further row would need that button and the group height moved.
    for (int look = 0; look < 2; ++look) {
        TGroupBox* box = look == 0 ? ReleasedGroup : PressedGroup;
        for (int r = 0; r < 6; ++r) {
            *looks[r].labels[look] =
                MakeLabel(box, looks[r].label[look], looks[r].caption, 8, 18 + 22 * r);
            *looks[r].panels[look] = MakePanel(box, looks[r].panel[look], 84, 14 + 22 * r, 112);
        }
    }
    BitBtn3 = MakeBitBtn(ReleasedGroup, "BitBtn3", "取消图标", 84, 146, 112);
    BitBtn4 = MakeBitBtn(PressedGroup, "BitBtn4", "取消图标", 84, 146, 112);
    ShapeGroup = MakeGroup(TabSheet1, names.ShapeGroup, 420, 156 + dy, 200, 132);
    Label7 = MakeLabel(ShapeGroup, "Label7", "按键风格：", 8, 18);
    ComboBox4 = MakeCombo(ShapeGroup, "ComboBox4", 90, 14, 104);
    Label8 = MakeLabel(ShapeGroup, "Label8", "边框宽度：", 8, 46);
    ComboBox5 = MakeCombo(ShapeGroup, "ComboBox5", 90, 42, 104);
    Label4 = MakeLabel(ShapeGroup, "Label4", "图标对齐方式：", 8, 74);
    ComboBox2 = MakeCombo(ShapeGroup, "ComboBox2", 90, 70, 104);
    Label6 = MakeLabel(ShapeGroup, "Label6", "过滤图标底色：", 8, 102);
    ComboBox3 = MakeCombo(ShapeGroup, "ComboBox3", 90, 98, 104);

    // Position and size.
    PositionGroup = MakeGroup(TabSheet3, names.PositionGroup, 8, 8, 300, 110);
    PositionImage = new TImage(this);
    PositionImage->SetName("PositionImage");
    PositionImage->SetParent(PositionGroup);
    PositionImage->SetBounds(8, 18, 110, 84);
    Label19 = MakeLabel(PositionGroup, "Label19", "顶坐标：", 130, 30);
    Edit2 = MakeEdit(PositionGroup, "Edit2", 190, 26, 70);
    Label24 = MakeLabel(PositionGroup, "Label24", "点", 266, 30);
    Label20 = MakeLabel(PositionGroup, "Label20", "左坐标：", 130, 66);
    Edit3 = MakeEdit(PositionGroup, "Edit3", 190, 62, 70);
    Label25 = MakeLabel(PositionGroup, "Label25", "点", 266, 66);
    SizeGroup = MakeGroup(TabSheet3, names.SizeGroup, 316, 8, 300, 110);
    SizeImage = new TImage(this);
    SizeImage->SetName("SizeImage");
    SizeImage->SetParent(SizeGroup);
    SizeImage->SetBounds(8, 18, 110, 84);
    HeightLabel = MakeLabel(SizeGroup, names.HeightLabel, "高度：", 130, 30);
    Edit4 = MakeEdit(SizeGroup, "Edit4", 190, 26, 70);
    Label28 = MakeLabel(SizeGroup, "Label28", "点", 266, 30);
    Label23 = MakeLabel(SizeGroup, "Label23", "宽度：", 130, 66);
    Edit5 = MakeEdit(SizeGroup, "Edit5", 190, 62, 70);
    Label29 = MakeLabel(SizeGroup, "Label29", "点", 266, 66);

    // OK and Cancel have the form as parent, not a sheet, so they stay visible whichever tab is
    // open.
    BitBtn1 = MakeBitBtn(this, "BitBtn1", "确 认", 456, 386 + dy, 80);
    // As the default button it also answers Enter, which does not take the focus out of an edit.
    // The name's exit handler has then not run, which is why BitBtn1Click calls ApplyFocusedEdit.
    BitBtn1->SetDefault(true);
    BitBtn2 = MakeBitBtn(this, "BitBtn2", "取 消", 548, 386 + dy, 80);
    BitBtn2->SetCancel(true);

    // Handlers.
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    Edit1->OnEnter = [this](TObject* s) { Edit1Enter(s); };
    Edit1->OnExit = [this](TObject* s) { Edit1Exit(s); };
    Panel1->OnDblClick = [this](TObject* s) { Panel1DblClick(s); };
    Panel2->OnDblClick = [this](TObject* s) { Panel2DblClick(s); };
    // The first four pairs belong to the released look, the last four to the pressed one, so the
    // index alone gives the flag: i = 1 is Panel4 with false, i = 5 is Panel9 with true. A new
    // pair has to keep the halves equal or change the test against 4.
    const std::pair<TPanel*, TLabel*> colours[8] = {
        {Panel3, Label5},  {Panel4, Label9},  {Panel5, Label10},  {Panel6, Label11},
        {Panel8, Label12}, {Panel9, Label13}, {Panel10, Label14}, {Panel11, Label15}};
    for (int i = 0; i < 8; ++i) {
        TPanel* p = colours[i].first;
        TLabel* l = colours[i].second;
        const bool pressed = i >= 4;
        // The label's caption is read at the double click, not here, so a caption changed after
        // construction is the one passed on. BaseSet is tested for the same reason: it is still
        // null while the handlers are wired and becomes null again after FormClose.
        p->OnDblClick = [this, p, l, pressed](TObject*) {
            if (BaseSet != nullptr)
                BaseSet->PickColor(p, l->Caption(), pressed);
        };
    }
    // The icon background only matters while the look has an icon.
    Panel7->OnDblClick = [this](TObject*) {
        if (BaseSet != nullptr && WorkCopy != nullptr && WorkCopy->IconPicture != nullptr)
            BaseSet->PickColor(Panel7, ReleasedIconColorLabel->Caption(), false);
    };
    Panel12->OnDblClick = [this](TObject*) {
        if (BaseSet != nullptr && WorkCopy != nullptr && WorkCopy->PressedIconPicture != nullptr)
            BaseSet->PickColor(Panel12, PressedIconColorLabel->Caption(), true);
    };
    Panel14->OnDblClick = [this](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->PickIcon(Panel14, Panel7, false, Panel12);
    };
    Panel15->OnDblClick = [this](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->PickIcon(Panel15, Panel7, true, Panel12);
    };
    BitBtn3->OnClick = [this](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->DeleteIcon(Panel14, Panel7, false);
    };
    BitBtn4->OnClick = [this](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->DeleteIcon(Panel15, Panel12, true);
    };
    // Two combos are left out on purpose of this table: ComboBox4 reports through
    // ShapeComboChange, and ComboBox6 is kept by the form itself and read at OK.
    const std::pair<TComboBox*, TLabel*> choices[4] = {
        {ComboBox1, Label2}, {ComboBox2, Label4}, {ComboBox3, Label6}, {ComboBox5, Label8}};
    for (const auto& [c, l] : choices) {
        // The pair's names are structured bindings, which a lambda cannot capture before C++20, so
        // they are copied to plain locals first. The copies also keep the handler independent of
        // the table, which ends with the constructor.
        TComboBox* combo = c;
        TLabel* title = l;
        combo->OnChange = [this, combo, title](TObject*) {
            if (BaseSet != nullptr)
                BaseSet->ComboChange(title, combo);
        };
    }
    for (TComboBox* c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6})
        c->OnClick = [c](TObject*) { c->SetFocus(); };
    ComboBox4->OnChange = [this](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->ShapeComboChange(ComboBox4, Label7->Caption());
    };
    ComboBox6->OnChange = [this](TObject* s) { ComboBox6Change(s); };
    // The number tells BaseSet which value an edit holds: 0 top, 1 left, 2 height, 3 width, going
    // by the labels beside them. Edit4, for example, reports its changes as kind 2. Swapping two
    // edits here would send a value to the wrong property.
    const std::pair<TEdit*, int> numbers[4] = {{Edit2, 0}, {Edit3, 1}, {Edit4, 2}, {Edit5, 3}};
    for (const auto& [e, k] : numbers) {
        TEdit* ed = e;
        const int kind = k;
        ed->OnEnter = [this, ed](TObject*) {
            if (BaseSet != nullptr)
                BaseSet->NumberEditEnter(ed);
        };
        ed->OnKeyPress = [this, ed](TObject*, char& key) {
            if (BaseSet != nullptr)
                BaseSet->NumberEditKeyPress(ed, key);
        };
        ed->OnChange = [this, ed, kind](TObject*) {
            if (BaseSet != nullptr)
                BaseSet->NumberEditChange(ed, kind);
        };
        ed->OnExit = [this, ed, kind](TObject*) {
            if (BaseSet != nullptr)
                BaseSet->NumberEditExit(ed, kind);
        };
    }
    PageControl1->OnDrawTab = [this](TObject* c, int i, const TRect& r, bool a) {
        PageControl1DrawTab(c, i, r, a);
    };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// Covers a form destroyed without a close. After FormClose both pointers are null and this does
// nothing. A virtual call would not reach a derived class from here, so the code rows are freed by
// TKeyCodeSetForm's own destructor.
TKeySetForm::~TKeySetForm() {
    FreeEdit();
}

// Ends the editing session. The work copy goes through DeleteObjectByType rather than a plain
// delete, as only its base pointer is held. Both pointers are set to null, so the calls from
// FormShow, FormClose and the destructor can follow one another in any number. EditedObject is
// borrowed from the main form and is not freed.
void TKeySetForm::FreeEdit() {
    if (WorkCopy != nullptr)
        ProjectObjectBaseClassV0100::DeleteObjectByType(WorkCopy);
    WorkCopy = nullptr;
    delete BaseSet;
    BaseSet = nullptr;
}

// Gives the groups and the two sheets their captions, which the constructor leaves unset, and
// replaces some it did set, such as the spaced texts on OK and Cancel. Labels used as property
// titles, such as Label16, are not touched here.
void TKeySetForm::SetLookTexts() {
    Font()->SetName("宋体");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    PreviewGroup->SetCaption("图样");
    ReleasedPreviewLabel->SetCaption("弹起状态");
    PressedPreviewLabel->SetCaption("按下状态");
    CaptionGroup->SetCaption("标题");
    ShapeGroup->SetCaption("外形");
    ReleasedGroup->SetCaption("弹起状态");
    PressedGroup->SetCaption("按下状态");
    BitBtn3->SetCaption("取消图标");
    BitBtn4->SetCaption("取消图标");
    PositionGroup->SetCaption("位 置");
    SizeGroup->SetCaption("大 小");
    TabSheet1->SetCaption("按钮设置");
    TabSheet3->SetCaption("大小/位置");
    for (TLabel* l : {Label24, Label25, Label28, Label29})
        l->SetCaption("点");
}

// Ties a title label to the control that shows its value. Callers pass null for the kinds of
// control the row does not have.
ControlMapEntry TKeySetForm::Entry(TLabel* title, TEdit* edit, TComboBox* combo,
                                   TPanel* panel) const {
    ControlMapEntry entry;
    entry.TitleHolder = title;
    entry.ValueEdit = edit;
    entry.ChoiceCombo = combo;
    entry.ValuePanel = panel;
    return entry;
}

// BaseSet must exist already, so this belongs in MapControls, which FormShow calls right after
// creating it. An entry's position in the list is its index in the map, so the order here has to
// match the object's property list. Two fixed entries, the form's own and 18 look entries give
// indexes 0 to 19 when there are no own entries and 0 to 21 when there are two; mapCount has to
// cover them.
void TKeySetForm::MapKeyControls(int mapCount, std::initializer_list<ControlMapEntry> ownEntries) {
    BaseSet->AllocControlMap(mapCount, true);
    std::vector<ControlMapEntry> normal = {Entry(Label30, nullptr, ComboBox6, nullptr),
                                           Entry(Label16, Edit1, nullptr, nullptr)};
    normal.insert(normal.end(), ownEntries);
    // Remembers where the look entries start, since the number of own entries varies: 2 without
    // any, 4 with two. The pressed entries below are placed relative to it.
    const size_t look = normal.size();
    const ControlMapEntry lookEntries[] = {
        Entry(Label1, nullptr, nullptr, Panel1),
        Entry(Label2, nullptr, ComboBox1, nullptr),
        Entry(Label3, nullptr, nullptr, Panel2),
        Entry(Label5, nullptr, nullptr, Panel3),
        Entry(Label26, nullptr, nullptr, Panel14),
        Entry(Label4, nullptr, ComboBox2, nullptr),
        Entry(Label6, nullptr, ComboBox3, nullptr),
        Entry(Label19, Edit2, nullptr, nullptr),
        Entry(Label20, Edit3, nullptr, nullptr),
        Entry(HeightLabel, Edit4, nullptr, nullptr),
        Entry(Label23, Edit5, nullptr, nullptr),
        Entry(Label7, nullptr, ComboBox4, nullptr),
        ControlMapEntry(),
        Entry(Label8, nullptr, ComboBox5, nullptr),
        Entry(Label9, nullptr, nullptr, Panel4),
        Entry(Label10, nullptr, nullptr, Panel5),
        Entry(Label11, nullptr, nullptr, Panel6),
        Entry(ReleasedIconColorLabel, nullptr, nullptr, Panel7),
    };
    normal.insert(normal.end(), std::begin(lookEntries), std::end(lookEntries));
    // Starts as empty entries of the same length, so a property with one value for both looks has
    // no pressed control. The offsets are positions in lookEntries: look + 3 is the font colour,
    // so Label12 with Panel8 pairs with Label5 with Panel3. The empty entry at offset 12 counts
    // too. Inserting or removing a look entry means changing the offsets after it.
    std::vector<ControlMapEntry> pressed(normal.size());
    pressed[look + 3] = Entry(Label12, nullptr, nullptr, Panel8);
    pressed[look + 4] = Entry(Label27, nullptr, nullptr, Panel15);
    pressed[look + 14] = Entry(Label13, nullptr, nullptr, Panel9);
    pressed[look + 15] = Entry(Label14, nullptr, nullptr, Panel10);
    pressed[look + 16] = Entry(Label15, nullptr, nullptr, Panel11);
    pressed[look + 17] = Entry(PressedIconColorLabel, nullptr, nullptr, Panel12);
    for (size_t i = 0; i < normal.size(); ++i)
        BaseSet->SetControlMapEntry(static_cast<int>(i), normal[i], &pressed[i]);
}

// Starts a fresh session each time the form is shown. Leftovers of an earlier one are freed first,
// since the pointers are about to be overwritten.
void TKeySetForm::FormShow(TObject*) {
    SetColor(FormBack());
    Font()->SetColor(FormText());
    if (TabsTakeFontColor())
        PageControl1->Font()->SetColor(Font()->Color());
    FreeCodes();
    FreeEdit();
    BaseSet = new TBaseSet;
    MapControls();
    // Set before NewWorkCopy so that an override can look at the object being edited. With no main
    // form or no current object it is null: BeginEdit and BeginCodes are skipped, and OK then only
    // cancels.
    EditedObject = MainForm != nullptr ? MainForm->CurrentObject : nullptr;
    WorkCopy = NewWorkCopy();
    if (EditedObject != nullptr) {
        BaseSet->BeginEdit(EditedObject, WorkCopy, Image1, Image2);
        BeginCodes();
    }
    // Runs before SavedName is taken and the flags are cleared, so events caused by the focus
    // change leave no trace in them.
    if (ShowResetsFocus()) {
        PageControl1->SetActivePageIndex(0);
        SetActiveControl(Edit1);
    }
    SavedName = Edit1->Text();
    // Both flags are cleared last. Filling the controls may run their change handlers, and
    // whatever those set must not count as an edit by the user.
    DialogModified = 0;
    BaseSet->Modified = 0;
}

void TKeySetForm::FormClose(TObject*, TCloseAction&) {
    FreeCodes();
    FreeEdit();
}

// Calls the exit handler by hand when the name still has the focus. The real exit that follows
// later finds the text equal to SavedName and does nothing, so the name is not stored twice.
void TKeySetForm::ApplyFocusedEdit() {
    if (ActiveControl() == Edit1)
        Edit1Exit(Edit1);
}

// Two separate answers: the return value says whether the dialog may close, applied says whether
// the object was changed. Without a code list there is nothing to refuse, so this returns true and
// passes null for the rows and the grid.
bool TKeySetForm::CommitEdit(uint8_t pressedState, bool& applied) {
    applied = BaseSet->Commit(DialogModified != 0, pressedState, nullptr, nullptr);
    return true;
}

void TKeySetForm::BitBtn1Click(TObject*) {
    if (BaseSet == nullptr || EditedObject == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    // Item 0 gives 1; any other index, including -1 for no selection, gives 0.
    const uint8_t pressedState = ComboBox6->ItemIndex() == 0 ? 1 : 0;
    // Has to come before CommitEdit: a name still being typed sets DialogModified only here, and
    // the commit is told of changes through that flag.
    ApplyFocusedEdit();
    bool applied = false;
    // A refusal sets no modal result, so the dialog stays open with its edits and both flags as
    // they were.
    if (!CommitEdit(pressedState, applied))
        return;
    if (applied) {
        DialogModified = 0;
        SetModalResult(mrOk);
    } else {
        SetModalResult(mrCancel);
    }
}

// Closes without setting a result itself, so the request passes through FormCloseQuery, where
// pending changes are checked.
void TKeySetForm::BitBtn2Click(TObject*) {
    Close();
}

void TKeySetForm::FormCloseQuery(TObject*, bool& CanClose) {
    // After a successful OK the changes are already in the object, so there is nothing to discard.
    // Without a session there is nothing to check either, and CanClose keeps the value it came
    // with.
    if (BaseSet == nullptr || ModalResult() == mrOk)
        return;
    // Applied first so that a name typed but not yet left counts as a change when CanDiscard
    // decides.
    ApplyFocusedEdit();
    CanClose = BaseSet->CanDiscard(DialogModified != 0);
}

void TKeySetForm::Edit1Enter(TObject*) {
    SavedName = Edit1->Text();
}

void TKeySetForm::Edit1Exit(TObject*) {
    // Comparing with the text saved on entry keeps a mere visit to the edit from marking the
    // dialog as changed. If the name was "A" and is now "B", it is stored and flagged; a second
    // call then sees "B" on both sides and returns.
    if (WorkCopy == nullptr || Edit1->Text() == SavedName)
        return;
    // The label's caption serves as the property's name, so changing the text of Label16 also
    // changes which property is written.
    WorkCopy->SetPropertiy(Label16->Caption(), Edit1->Text());
    SavedName = Edit1->Text();
    DialogModified = 1;
}

void TKeySetForm::Panel1DblClick(TObject*) {
    // The work copy is needed as well as BaseSet, because the caption is edited with the copy's
    // font.
    if (BaseSet != nullptr && WorkCopy != nullptr)
        BaseSet->EditCaption(Panel1, Label1->Caption(), WorkCopy->Font);
}

void TKeySetForm::Panel2DblClick(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->PickFont(Panel2, Label3->Caption(), Panel1);
}

// Only notes the change. The chosen state is not written to the work copy; BitBtn1Click reads it
// from the combo and passes it to the commit.
void TKeySetForm::ComboBox6Change(TObject*) {
    DialogModified = 1;
}

// Fills the tab with the form's colour before writing the caption 3 pixels in from its corner. The
// active flag is ignored, so the selected tab is painted like the others.
void TKeySetForm::PageControl1DrawTab(TObject*, int TabIndex, const TRect& Rect, bool) {
    TCanvas* canvas = PageControl1->Canvas();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(Rect);
    canvas->Font()->SetColor(Font()->Color());
    canvas->TextOut(Rect.Left + 3, Rect.Top + 3, PageControl1->Pages(TabIndex)->Caption());
}

// ---------------------------------------------------------------------------

TKeyCodeSetForm::TKeyCodeSetForm(TComponent* AOwner, const KeySetNames& names, bool obruIsBitBtn10)
    : TKeySetForm(AOwner, names) {
    StringGrid = MakeCodeGrid(this, TabSheet2, 8, 34, 430, 200);
    BitBtn5 = MakeBitBtn(TabSheet2, "BitBtn5", "照明码", 448, 34, 80);
    BitBtn6 = MakeBitBtn(TabSheet2, "BitBtn6", "红外学习", 536, 34, 80);
    BitBtn7 = MakeBitBtn(TabSheet2, "BitBtn7", "红外码文件", 448, 62, 80);
    BitBtn12 = MakeBitBtn(TabSheet2, "BitBtn12", "红外码库", 536, 62, 80);
    BitBtn8 = MakeBitBtn(TabSheet2, "BitBtn8", "延  迟", 448, 90, 80);
    BitBtn9 = MakeBitBtn(TabSheet2, "BitBtn9", "按钮连接", 536, 90, 80);
    // The two buttons keep their places while their roles swap: with obruIsBitBtn10 the add is on
    // the left and the delete on the right, otherwise the reverse. SetCodeTexts later replaces the
    // captions and has to follow the same flag.
    BitBtn10 =
        MakeBitBtn(TabSheet2, "BitBtn10", obruIsBitBtn10 ? "添加 CCF" : "删 除", 448, 118, 80);
    BitBtn11 =
        MakeBitBtn(TabSheet2, "BitBtn11", obruIsBitBtn10 ? "删 除" : "添加 CCF", 536, 118, 80);
    MoveUp = MakeBitBtn(TabSheet2, "MoveUp", "上移", 448, 146, 80);
    MoveDown = MakeBitBtn(TabSheet2, "MoveDown", "下移", 536, 146, 80);
    // These four commands are wired below like the others but are not shown.
    Button1 = MakeHiddenButton(TabSheet2, "Button1", "代码库");
    Button8 = MakeHiddenButton(TabSheet2, "Button8", "代 码");
    Button10 = MakeHiddenButton(TabSheet2, "Button10", "打开宏");
    Button11 = MakeHiddenButton(TabSheet2, "Button11", "保存宏");
    Label33 = MakeLabel(TabSheet2, "Label33", "按键ID", 8, 246);
    CheckBox1 = new TCheckBox(this);
    CheckBox1->SetName("CheckBox1");
    CheckBox1->SetParent(TabSheet2);
    CheckBox1->SetBounds(80, 244, 16, 17);
    ComboBox7 = MakeCombo(TabSheet2, "ComboBox7", 100, 242, 90);
    Label34 = MakeLabel(TabSheet2, "Label34", "使用自锁功能", 210, 246);
    CheckBox2 = new TCheckBox(this);
    CheckBox2->SetName("CheckBox2");
    CheckBox2->SetParent(TabSheet2);
    CheckBox2->SetBounds(300, 244, 16, 17);
    Label35 = MakeLabel(TabSheet2, "Label35", "分组号", 8, 276);
    ComboBox8 = MakeCombo(TabSheet2, "ComboBox8", 100, 272, 90);
    ComboBox8->OnClick = [this](TObject*) { ComboBox8->SetFocus(); };

    // From here on the code goes by role, not by button name. With the flag false, obru is
    // BitBtn11 and remove is BitBtn10, so the lists and the wiring below need no further cases.
    TBitBtn* obru = obruIsBitBtn10 ? BitBtn10 : BitBtn11;
    TBitBtn* remove = obruIsBitBtn10 ? BitBtn11 : BitBtn10;
    ObruIsBitBtn10 = obruIsBitBtn10;
    CodeTab.Grid = StringGrid;
    // The hidden buttons are missing from this list but three of them appear in AddCommands, as
    // they add rows too; Button11 saves a macro and is kept apart as SaveMacro.
    CodeTab.VisibleCommands = {BitBtn5, BitBtn6, BitBtn7, BitBtn12, BitBtn8, BitBtn9, obru};
    CodeTab.AddCommands = {Button1,  Button8, BitBtn5, BitBtn6, BitBtn7,
                           BitBtn12, obru,    BitBtn8, BitBtn9, Button10};
    CodeTab.Delete = remove;
    CodeTab.MoveUp = MoveUp;
    CodeTab.MoveDown = MoveDown;
    CodeTab.SaveMacro = Button11;
    CodeTab.KeyIdLabel = Label33;
    CodeTab.KeyIdCheck = CheckBox1;
    CodeTab.KeyIdCombo = ComboBox7;
    CodeTab.LatchingLabel = Label34;
    CodeTab.LatchingCheck = CheckBox2;
    CodeTab.GroupLabel = Label35;
    CodeTab.GroupCombo = ComboBox8;

    const std::pair<TControl*, CodeRowCommand> adds[] = {
        {BitBtn5, &TBaseSet::AddX10Row},     {BitBtn6, &TBaseSet::AddLearnedIRRow},
        {BitBtn7, &TBaseSet::AddIRFileRow},  {BitBtn12, &TBaseSet::AddIRLibraryRow},
        {obru, &TBaseSet::AddOBRURow},       {BitBtn8, &TBaseSet::AddDelayRow},
        {BitBtn9, &TBaseSet::AddKeyLinkRow}, {Button1, &TBaseSet::AddLibraryCodeRow},
        {Button8, &TBaseSet::AddCodeRow}};
    // BaseSet and Rows are both still null at this point; FormShow creates them. Each add command
    // ends in AfterAdd, which brings the add buttons in line with the row limit.
    for (const auto& [control, run] : adds)
        WireCodeRowCommand(control, BaseSet, StringGrid, Rows, run, [this] { AfterAdd(); });
    // Besides the refresh, opening a macro sets DialogModified itself; no other row command wired
    // here does that in its callback.
    WireCodeRowCommand(Button10, BaseSet, StringGrid, Rows, &TBaseSet::OpenMacroFile, [this] {
        AfterAdd();
        DialogModified = 1;
    });
    Button11->OnClick = [this](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->SaveMacroFile(StringGrid, Rows);
    };
    // After a delete the refresh is given true directly, where AfterAdd asks CanAddRows: taking a
    // row away cannot fill the list.
    WireCodeRowCommand(remove, BaseSet, StringGrid, Rows, &TBaseSet::DeleteCodeRow,
                       [this] { RefreshCodeGrid(BaseSet, CodeTab, true); });
    WireCodeRowCommand(MoveUp, BaseSet, StringGrid, Rows, &TBaseSet::MoveCodeRowUp);
    WireCodeRowCommand(MoveDown, BaseSet, StringGrid, Rows, &TBaseSet::MoveCodeRowDown);
    StringGrid->OnDblClick = [this](TObject* s) { StringGridDblClick(s); };
    StringGrid->OnDrawCell = [this](TObject* s, int c, int r, const TRect& rect,
                                    TGridDrawState state) {
        StringGridDrawCell(s, c, r, rect, state);
    };
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    CheckBox2->OnClick = [this](TObject* s) { CheckBox2Click(s); };
    ComboBox7->OnChange = [this](TObject* s) { ComboBox7Change(s); };
    ComboBox8->OnChange = [this](TObject* s) { ComboBox8Change(s); };
}

// Needed here because the base destructor does not reach this class's FreeCodes. It runs first, so
// the rows go before the base frees BaseSet, the same order as in FormClose.
TKeyCodeSetForm::~TKeyCodeSetForm() {
    FreeCodes();
}

// FormShow calls this only when there is an edited object, which the last line relies on, and
// after BeginEdit. The array has a fixed size of CodeRowsAllocated, whatever number of codes the
// object holds. The previous array must have been freed by then, as Rows is simply overwritten.
void TKeyCodeSetForm::BeginCodes() {
    Rows = new EditCtlCode[CodeRowsAllocated];
    FillCodeTab(BaseSet, CodeTab, Rows);
    TBaseSet::SetLinkOwner(1, EditedObject->Handle);
}

// Deleting null is harmless and Rows is reset, so this may run again when a closed form is shown
// or destroyed.
void TKeyCodeSetForm::FreeCodes() {
    delete[] Rows;
    Rows = nullptr;
}

bool TKeyCodeSetForm::CommitEdit(uint8_t pressedState, bool& applied) {
    // More codes than the object takes: refused, the dialog stays open.
    if ((DialogModified != 0 || BaseSet->Modified != 0) && !BaseSet->CheckCodeRowCount(StringGrid))
        return false;
    applied = BaseSet->Commit(DialogModified != 0, pressedState, Rows, StringGrid);
    return true;
}

// Overwrites the captions the constructor gave the visible commands and names the code sheet,
// which had none. The constructor must have stored ObruIsBitBtn10 by then, or the add and delete
// texts could land on the wrong buttons.
void TKeyCodeSetForm::SetCodeTexts() {
    TabSheet2->SetCaption("控制码");
    BitBtn5->SetCaption("照明码");
    BitBtn6->SetCaption("红外学习");
    BitBtn7->SetCaption("红外码文件");
    BitBtn12->SetCaption("红外码库");
    BitBtn8->SetCaption("延  迟");
    BitBtn9->SetCaption("按钮连接");
    BitBtn10->SetCaption(ObruIsBitBtn10 ? "添加 OBRU" : "删 除");
    BitBtn11->SetCaption(ObruIsBitBtn10 ? "删 除" : "添加 OBRU");
}

// Passes on whether the grid still has room, so the add commands can be switched off at the limit.
void TKeyCodeSetForm::AfterAdd() {
    RefreshCodeGrid(BaseSet, CodeTab, TBaseSet::CanAddRows(StringGrid));
}

void TKeyCodeSetForm::StringGridDblClick(TObject*) {
    // Rows stays null when the dialog is shown without an edited object, even though BaseSet
    // exists, so both are tested.
    if (BaseSet != nullptr && Rows != nullptr)
        BaseSet->EditCodeRow(StringGrid, Rows);
}

void TKeyCodeSetForm::StringGridDrawCell(TObject*, int ACol, int ARow, const TRect& Rect,
                                         TGridDrawState) {
    DrawCodeGridHeader(StringGrid, ACol, ARow, Rect);
}

void TKeyCodeSetForm::CheckBox1Click(TObject*) {
    if (BaseSet == nullptr)
        return;
    // Stored before ApplyKeyIdOnly, which is handed BaseSet and the tab's controls to bring them
    // in line with the new setting.
    BaseSet->KeyIdEnabled = CheckBox1->Checked() ? 1 : 0;
    BaseSet->Modified = 1;
    ApplyKeyIdOnly(BaseSet, CodeTab);
}

void TKeyCodeSetForm::CheckBox2Click(TObject*) {
    if (BaseSet == nullptr)
        return;
    BaseSet->Latching = CheckBox2->Checked() ? 1 : 0;
    BaseSet->Modified = 1;
}

void TKeyCodeSetForm::ComboBox7Change(TObject*) {
    if (BaseSet == nullptr)
        return;
    // Text that is not a number gives 0. The cast keeps 16 bits, so the combo's entries have to
    // lie between 0 and 65535.
    BaseSet->KeyId = static_cast<uint16_t>(StrToIntDef(ComboBox7->Text(), 0));
    BaseSet->Modified = 1;
}

void TKeyCodeSetForm::ComboBox8Change(TObject*) {
    if (BaseSet == nullptr)
        return;
    // The group number has only 8 bits: entries must lie between 0 and 255, as 256 would be stored
    // as 0. Text that is not a number gives 0 here too.
    BaseSet->GroupNumber = static_cast<uint8_t>(StrToIntDef(ComboBox8->Text(), 0));
    BaseSet->Modified = 1;
}
