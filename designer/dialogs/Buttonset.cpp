#include "Buttonset.h"

#include "MainForm.h"
#include "Option.h"
#include "PanelObjects.h"
#include "ProjectObjectBaseClassV0100.h"

#include "SysUtils.h"

#include <functional>

TButtonForm* ButtonForm = nullptr;

namespace {
TColor FormText() {
    return OptionForm != nullptr ? OptionForm->FormTextColor : clBlack;
}
TColor FormBack() {
    return OptionForm != nullptr ? OptionForm->FormColor : clBtnFace;
}
} // namespace

TButtonForm::TButtonForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("ButtonForm");
    SetCaption("按钮设置");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(640);
    SetClientHeight(420);

    auto label = [this](TWinControl* parent, const char* name, const char* caption, int x, int y) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(parent);
        l->SetCaption(caption);
        l->SetLeft(x);
        l->SetTop(y);
        return l;
    };
    auto panel = [this](TWinControl* parent, const char* name, int x, int y, int w) {
        auto* p = new TPanel(this);
        p->SetName(name);
        p->SetParent(parent);
        p->SetBevelOuter(bvLowered);
        p->SetBounds(x, y, w, 18);
        p->OnClick = [p](TObject*) { p->SetFocus(); };
        return p;
    };
    auto combo = [this](TWinControl* parent, const char* name, int x, int y, int w) {
        auto* c = new TComboBox(this);
        c->SetName(name);
        c->SetParent(parent);
        c->SetStyle(csDropDownList);
        c->SetBounds(x, y, w, 20);
        return c;
    };
    auto edit = [this](TWinControl* parent, const char* name, int x, int y, int w) {
        auto* e = new TEdit(this);
        e->SetName(name);
        e->SetParent(parent);
        e->SetBounds(x, y, w, 20);
        return e;
    };
    auto group = [this](TWinControl* parent, const char* name, int x, int y, int w, int h) {
        auto* g = new TGroupBox(this);
        g->SetName(name);
        g->SetParent(parent);
        g->SetBounds(x, y, w, h);
        return g;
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

    PageControl1 = new TPageControl(this);
    PageControl1->SetName("PageControl1");
    PageControl1->SetParent(this);
    PageControl1->SetBounds(4, 4, 632, 372);
    PageControl1->SetOwnerDraw(true);
    auto sheet = [this](const char* name) {
        auto* s = new TTabSheet(this);
        s->SetName(name);
        s->SetPageControl(PageControl1);
        return s;
    };
    TabSheet1 = sheet("TabSheet1");
    TabSheet2 = sheet("TabSheet2");
    TabSheet3 = sheet("TabSheet3");

    // Look.
    Label16 = label(TabSheet1, "Label16", "名称：", 8, 10);
    Edit1 = edit(TabSheet1, "Edit1", 80, 6, 160);
    Label30 = label(TabSheet1, "Label30", "按下状态：", 256, 10);
    ComboBox6 = combo(TabSheet1, "ComboBox6", 330, 6, 80);
    GroupBox3 = group(TabSheet1, "GroupBox3", 420, 2, 200, 150);
    Label17 = label(GroupBox3, "Label17", "弹起状态", 8, 16);
    Image1 = new TImage(this);
    Image1->SetParent(GroupBox3);
    Image1->SetName("Image1");
    Image1->SetBounds(8, 32, 184, 48);
    Label18 = label(GroupBox3, "Label18", "按下状态", 8, 82);
    Image2 = new TImage(this);
    Image2->SetParent(GroupBox3);
    Image2->SetName("Image2");
    Image2->SetBounds(8, 98, 184, 48);
    GroupBox4 = group(TabSheet1, "GroupBox4", 4, 32, 410, 76);
    Label1 = label(GroupBox4, "Label1", "内容：", 8, 18);
    Panel1 = panel(GroupBox4, "Panel1", 80, 14, 320);
    Label2 = label(GroupBox4, "Label2", "对齐方式：", 8, 44);
    ComboBox1 = combo(GroupBox4, "ComboBox1", 80, 40, 110);
    Label3 = label(GroupBox4, "Label3", "字体：", 200, 44);
    Panel2 = panel(GroupBox4, "Panel2", 240, 40, 160);
    GroupBox1 = group(TabSheet1, "GroupBox1", 4, 112, 205, 176);
    GroupBox2 = group(TabSheet1, "GroupBox2", 212, 112, 205, 176);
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
        {{"Label31", "Label32"},
         {"Panel7", "Panel12"},
         "图标底色:",
         {&Label31, &Label32},
         {&Panel7, &Panel12}},
    };
    for (int look = 0; look < 2; ++look) {
        TGroupBox* box = look == 0 ? GroupBox1 : GroupBox2;
        for (int r = 0; r < 6; ++r) {
            *looks[r].labels[look] =
                label(box, looks[r].label[look], looks[r].caption, 8, 18 + 22 * r);
            *looks[r].panels[look] = panel(box, looks[r].panel[look], 84, 14 + 22 * r, 112);
        }
    }
    BitBtn3 = bitbtn(GroupBox1, "BitBtn3", "取消图标", 84, 146, 112);
    BitBtn4 = bitbtn(GroupBox2, "BitBtn4", "取消图标", 84, 146, 112);
    GroupBox5 = group(TabSheet1, "GroupBox5", 420, 156, 200, 132);
    Label7 = label(GroupBox5, "Label7", "按键风格：", 8, 18);
    ComboBox4 = combo(GroupBox5, "ComboBox4", 90, 14, 104);
    Label8 = label(GroupBox5, "Label8", "边框宽度：", 8, 46);
    ComboBox5 = combo(GroupBox5, "ComboBox5", 90, 42, 104);
    Label4 = label(GroupBox5, "Label4", "图标对齐方式：", 8, 74);
    ComboBox2 = combo(GroupBox5, "ComboBox2", 90, 70, 104);
    Label6 = label(GroupBox5, "Label6", "过滤图标底色：", 8, 102);
    ComboBox3 = combo(GroupBox5, "ComboBox3", 90, 98, 104);

    // Codes.
    Label21 = label(TabSheet2, "Label21", "页切换：", 8, 10);
    ComboBox16 = combo(TabSheet2, "ComboBox16", 70, 6, 200);
    StringGrid = new TStringGrid(this);
    StringGrid->SetName("StringGrid");
    StringGrid->SetParent(TabSheet2);
    StringGrid->SetBounds(8, 34, 430, 200);
    StringGrid->SetColCount(3);
    StringGrid->SetFixedCols(0);
    StringGrid->SetRowCount(2);
    StringGrid->SetDefaultRowHeight(18);
    StringGrid->SetScrollBars(ssVertical);
    TGridOptions options = StringGrid->Options();
    options << goRowSelect;
    StringGrid->SetOptions(options);
    BitBtn5 = bitbtn(TabSheet2, "BitBtn5", "照明码", 448, 34, 80);
    BitBtn6 = bitbtn(TabSheet2, "BitBtn6", "红外学习", 536, 34, 80);
    BitBtn7 = bitbtn(TabSheet2, "BitBtn7", "红外码文件", 448, 62, 80);
    BitBtn12 = bitbtn(TabSheet2, "BitBtn12", "红外码库", 536, 62, 80);
    BitBtn8 = bitbtn(TabSheet2, "BitBtn8", "延  迟", 448, 90, 80);
    BitBtn9 = bitbtn(TabSheet2, "BitBtn9", "按钮连接", 536, 90, 80);
    BitBtn10 = bitbtn(TabSheet2, "BitBtn10", "添加 CCF", 448, 118, 80);
    BitBtn11 = bitbtn(TabSheet2, "BitBtn11", "删 除", 536, 118, 80);
    MoveUp = bitbtn(TabSheet2, "MoveUp", "上移", 448, 146, 80);
    MoveDown = bitbtn(TabSheet2, "MoveDown", "下移", 536, 146, 80);
    Button1 = button(TabSheet2, "Button1", "代码库");
    Button8 = button(TabSheet2, "Button8", "代 码");
    Button10 = button(TabSheet2, "Button10", "打开宏");
    Button11 = button(TabSheet2, "Button11", "保存宏");
    Label33 = label(TabSheet2, "Label33", "按键ID", 8, 246);
    CheckBox1 = new TCheckBox(this);
    CheckBox1->SetName("CheckBox1");
    CheckBox1->SetParent(TabSheet2);
    CheckBox1->SetBounds(80, 244, 16, 17);
    ComboBox7 = combo(TabSheet2, "ComboBox7", 100, 242, 90);
    Label34 = label(TabSheet2, "Label34", "使用自锁功能", 210, 246);
    CheckBox2 = new TCheckBox(this);
    CheckBox2->SetName("CheckBox2");
    CheckBox2->SetParent(TabSheet2);
    CheckBox2->SetBounds(300, 244, 16, 17);
    Label35 = label(TabSheet2, "Label35", "分组号", 8, 276);
    ComboBox8 = combo(TabSheet2, "ComboBox8", 100, 272, 90);
    Label36 = label(TabSheet2, "Label36", "重复频率", 210, 276);
    ComboBox9 = combo(TabSheet2, "ComboBox9", 300, 272, 90);
    Label37 = label(TabSheet2, "Label37", "信号量", 8, 306);
    ComboBox10 = combo(TabSheet2, "ComboBox10", 100, 302, 90);
    Label38 = label(TabSheet2, "Label38", "按键值", 210, 306);
    ComboBox11 = combo(TabSheet2, "ComboBox11", 300, 302, 90);
    for (TControl* c : {static_cast<TControl*>(Label37), static_cast<TControl*>(ComboBox10),
                        static_cast<TControl*>(Label38), static_cast<TControl*>(ComboBox11)})
        c->SetVisible(false);

    // Position and size.
    GroupBox6 = group(TabSheet3, "GroupBox6", 8, 8, 300, 110);
    PositionImage = new TImage(this);
    PositionImage->SetName("PositionImage");
    PositionImage->SetParent(GroupBox6);
    PositionImage->SetBounds(8, 18, 110, 84);
    Label19 = label(GroupBox6, "Label19", "顶坐标：", 130, 30);
    Edit2 = edit(GroupBox6, "Edit2", 190, 26, 70);
    Label24 = label(GroupBox6, "Label24", "点", 266, 30);
    Label20 = label(GroupBox6, "Label20", "左坐标：", 130, 66);
    Edit3 = edit(GroupBox6, "Edit3", 190, 62, 70);
    Label25 = label(GroupBox6, "Label25", "点", 266, 66);
    GroupBox7 = group(TabSheet3, "GroupBox7", 316, 8, 300, 110);
    SizeImage = new TImage(this);
    SizeImage->SetName("SizeImage");
    SizeImage->SetParent(GroupBox7);
    SizeImage->SetBounds(8, 18, 110, 84);
    Label22 = label(GroupBox7, "Label22", "高度：", 130, 30);
    Edit4 = edit(GroupBox7, "Edit4", 190, 26, 70);
    Label28 = label(GroupBox7, "Label28", "点", 266, 30);
    Label23 = label(GroupBox7, "Label23", "宽度：", 130, 66);
    Edit5 = edit(GroupBox7, "Edit5", 190, 62, 70);
    Label29 = label(GroupBox7, "Label29", "点", 266, 66);

    BitBtn1 = bitbtn(this, "BitBtn1", "确认", 456, 386, 80);
    BitBtn1->SetDefault(true);
    BitBtn2 = bitbtn(this, "BitBtn2", "取消", 548, 386, 80);
    BitBtn2->SetCancel(true);

    CodeTab.Grid = StringGrid;
    CodeTab.VisibleCommands = {BitBtn5, BitBtn6, BitBtn7, BitBtn12, BitBtn8, BitBtn9, BitBtn10};
    CodeTab.AddCommands = {Button1,  Button8,  BitBtn5, BitBtn6, BitBtn7,
                           BitBtn12, BitBtn10, BitBtn8, BitBtn9, Button10};
    CodeTab.Delete = BitBtn11;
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
    CodeTab.RepeatLabel = Label36;
    CodeTab.RepeatCombo = ComboBox9;
    CodeTab.SemaphoreLabel = Label37;
    CodeTab.SemaphoreCombo = ComboBox10;
    CodeTab.KeyValueLabel = Label38;
    CodeTab.KeyValueCombo = ComboBox11;

    // Handlers.
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    Edit1->OnEnter = [this](TObject* s) { Edit1Enter(s); };
    Edit1->OnExit = [this](TObject* s) { Edit1Exit(s); };
    Panel1->OnDblClick = [this](TObject* s) { Panel1DblClick(s); };
    Panel2->OnDblClick = [this](TObject* s) { Panel2DblClick(s); };
    const std::pair<TPanel*, TLabel*> colours[8] = {
        {Panel3, Label5},  {Panel4, Label9},  {Panel5, Label10},  {Panel6, Label11},
        {Panel8, Label12}, {Panel9, Label13}, {Panel10, Label14}, {Panel11, Label15}};
    for (int i = 0; i < 8; ++i) {
        TPanel* p = colours[i].first;
        TLabel* l = colours[i].second;
        const bool pressed = i >= 4;
        p->OnDblClick = [this, p, l, pressed](TObject*) {
            if (BaseSet != nullptr)
                BaseSet->PickColor(p, l->Caption(), pressed);
        };
    }
    Panel7->OnDblClick = [this](TObject*) {
        if (BaseSet != nullptr && WorkCopy != nullptr && WorkCopy->IconPicture != nullptr)
            BaseSet->PickColor(Panel7, Label31->Caption(), false);
    };
    Panel12->OnDblClick = [this](TObject*) {
        if (BaseSet != nullptr && WorkCopy != nullptr && WorkCopy->PressedIconPicture != nullptr)
            BaseSet->PickColor(Panel12, Label32->Caption(), true);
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
    const std::pair<TComboBox*, TLabel*> choices[4] = {
        {ComboBox1, Label2}, {ComboBox2, Label4}, {ComboBox3, Label6}, {ComboBox5, Label8}};
    for (const auto& [c, l] : choices) {
        TComboBox* combo = c;
        TLabel* title = l;
        combo->OnChange = [this, combo, title](TObject*) {
            if (BaseSet != nullptr)
                BaseSet->ComboChange(title, combo);
        };
    }
    for (TComboBox* c :
         {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6, ComboBox8})
        c->OnClick = [c](TObject*) { c->SetFocus(); };
    ComboBox4->OnChange = [this](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->ShapeComboChange(ComboBox4, Label7->Caption());
    };
    ComboBox6->OnChange = [this](TObject* s) { ComboBox6Change(s); };
    ComboBox16->OnChange = [this](TObject* s) { ComboBox16Change(s); };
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
    auto addCommand = [this](TControl* control,
                             std::function<void(TBaseSet*, TStringGrid*, EditCtlCode*)> run) {
        control->OnClick = [this, run](TObject*) {
            if (BaseSet == nullptr)
                return;
            run(BaseSet, StringGrid, Rows);
            AfterAdd();
        };
    };
    addCommand(BitBtn5, [](TBaseSet* b, TStringGrid* g, EditCtlCode* r) { b->AddX10Row(g, r); });
    addCommand(BitBtn6,
               [](TBaseSet* b, TStringGrid* g, EditCtlCode* r) { b->AddLearnedIRRow(g, r); });
    addCommand(BitBtn7, [](TBaseSet* b, TStringGrid* g, EditCtlCode* r) { b->AddIRFileRow(g, r); });
    addCommand(BitBtn12,
               [](TBaseSet* b, TStringGrid* g, EditCtlCode* r) { b->AddIRLibraryRow(g, r); });
    addCommand(BitBtn10, [](TBaseSet* b, TStringGrid* g, EditCtlCode* r) { b->AddOBRURow(g, r); });
    addCommand(BitBtn8, [](TBaseSet* b, TStringGrid* g, EditCtlCode* r) { b->AddDelayRow(g, r); });
    addCommand(BitBtn9,
               [](TBaseSet* b, TStringGrid* g, EditCtlCode* r) { b->AddKeyLinkRow(g, r); });
    addCommand(Button1,
               [](TBaseSet* b, TStringGrid* g, EditCtlCode* r) { b->AddLibraryCodeRow(g, r); });
    addCommand(Button8, [](TBaseSet* b, TStringGrid* g, EditCtlCode* r) { b->AddCodeRow(g, r); });
    BitBtn11->OnClick = [this](TObject*) {
        if (BaseSet == nullptr)
            return;
        BaseSet->DeleteCodeRow(StringGrid, Rows);
        RefreshCodeGrid(BaseSet, CodeTab, true);
    };
    MoveUp->OnClick = [this](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->MoveCodeRowUp(StringGrid, Rows);
    };
    MoveDown->OnClick = [this](TObject*) {
        if (BaseSet != nullptr)
            BaseSet->MoveCodeRowDown(StringGrid, Rows);
    };
    StringGrid->OnDblClick = [this](TObject* s) { StringGridDblClick(s); };
    StringGrid->OnDrawCell = [this](TObject* s, int c, int r, const TRect& rect,
                                    TGridDrawState state) {
        StringGridDrawCell(s, c, r, rect, state);
    };
    CheckBox1->OnClick = [this](TObject*) {
        if (BaseSet == nullptr)
            return;
        BaseSet->KeyIdEnabled = CheckBox1->Checked() ? 1 : 0;
        BaseSet->Modified = 1;
        ApplyKeyIdOnly(BaseSet, CodeTab);
    };
    CheckBox2->OnClick = [this](TObject*) {
        if (BaseSet == nullptr)
            return;
        BaseSet->Latching = CheckBox2->Checked() ? 1 : 0;
        BaseSet->Modified = 1;
    };
    ComboBox7->OnChange = [this](TObject*) {
        if (BaseSet == nullptr)
            return;
        BaseSet->KeyId = static_cast<uint16_t>(StrToIntDef(ComboBox7->Text(), 0));
        BaseSet->Modified = 1;
    };
    auto byteCombo = [this](TComboBox* combo, std::function<uint8_t&(TBaseSet*)> field) {
        combo->OnChange = [this, combo, field](TObject*) {
            if (BaseSet == nullptr)
                return;
            field(BaseSet) = static_cast<uint8_t>(StrToIntDef(combo->Text(), 0));
            BaseSet->Modified = 1;
        };
    };
    byteCombo(ComboBox8, [](TBaseSet* b) -> uint8_t& { return b->GroupNumber; });
    byteCombo(ComboBox10, [](TBaseSet* b) -> uint8_t& { return b->Semaphore; });
    byteCombo(ComboBox11, [](TBaseSet* b) -> uint8_t& { return b->KeyValue; });
    ComboBox9->OnChange = [this](TObject*) {
        if (BaseSet == nullptr)
            return;
        BaseSet->RepeatRateText = ComboBox9->Text();
        BaseSet->Modified = 1;
    };
    PageControl1->OnDrawTab = [this](TObject* c, int i, const TRect& r, bool a) {
        PageControl1DrawTab(c, i, r, a);
    };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    FormCreate(this);
}

TButtonForm::~TButtonForm() {
    DoDestroy();
    FreeEdit();
}

void TButtonForm::FreeEdit() {
    if (WorkCopy != nullptr)
        ProjectObjectBaseClassV0100::DeleteObjectByType(WorkCopy);
    WorkCopy = nullptr;
    delete[] Rows;
    Rows = nullptr;
    delete BaseSet;
    BaseSet = nullptr;
}

void TButtonForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    for (TControl* c : {static_cast<TControl*>(Label37), static_cast<TControl*>(ComboBox10),
                        static_cast<TControl*>(Label38), static_cast<TControl*>(ComboBox11)})
        c->SetVisible(true);
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    GroupBox3->SetCaption("图样");
    Label17->SetCaption("弹起状态");
    Label18->SetCaption("按下状态");
    GroupBox4->SetCaption("标题");
    GroupBox5->SetCaption("外形");
    GroupBox1->SetCaption("弹起状态");
    GroupBox2->SetCaption("按下状态");
    BitBtn3->SetCaption("取消图标");
    BitBtn4->SetCaption("取消图标");
    GroupBox6->SetCaption("位 置");
    GroupBox7->SetCaption("大 小");
    TabSheet1->SetCaption("按钮设置");
    TabSheet2->SetCaption("控制码");
    TabSheet3->SetCaption("大小/位置");
    BitBtn5->SetCaption("照明码");
    BitBtn6->SetCaption("红外学习");
    BitBtn7->SetCaption("红外码文件");
    BitBtn12->SetCaption("红外码库");
    BitBtn8->SetCaption("延  迟");
    BitBtn9->SetCaption("按钮连接");
    BitBtn10->SetCaption("添加 OBRU");
    BitBtn11->SetCaption("删 除");
    SetCaption("按钮设置");
    for (TLabel* l : {Label24, Label25, Label28, Label29})
        l->SetCaption("点");
    PageControl1->SetActivePageIndex(0);
    SetActiveControl(Edit1);
}

void TButtonForm::FormShow(TObject*) {
    SetColor(FormBack());
    Font()->SetColor(FormText());
    PageControl1->Font()->SetColor(Font()->Color());
    FreeEdit();
    BaseSet = new TBaseSet;
    BaseSet->AllocControlMap(26, true);
    auto e = [](TLabel* title, TEdit* edit, TComboBox* combo, TPanel* panel) {
        ControlMapEntry entry;
        entry.TitleHolder = title;
        entry.ValueEdit = edit;
        entry.ChoiceCombo = combo;
        entry.ValuePanel = panel;
        return entry;
    };
    const ControlMapEntry none;
    const ControlMapEntry normal[21] = {
        e(Label30, nullptr, ComboBox6, nullptr),  e(Label16, Edit1, nullptr, nullptr),
        e(Label21, nullptr, ComboBox16, nullptr), e(Label1, nullptr, nullptr, Panel1),
        e(Label2, nullptr, ComboBox1, nullptr),   e(Label3, nullptr, nullptr, Panel2),
        e(Label5, nullptr, nullptr, Panel3),      e(Label26, nullptr, nullptr, Panel14),
        e(Label4, nullptr, ComboBox2, nullptr),   e(Label6, nullptr, ComboBox3, nullptr),
        e(Label19, Edit2, nullptr, nullptr),      e(Label20, Edit3, nullptr, nullptr),
        e(Label22, Edit4, nullptr, nullptr),      e(Label23, Edit5, nullptr, nullptr),
        e(Label7, nullptr, ComboBox4, nullptr),   none,
        e(Label8, nullptr, ComboBox5, nullptr),   e(Label9, nullptr, nullptr, Panel4),
        e(Label10, nullptr, nullptr, Panel5),     e(Label11, nullptr, nullptr, Panel6),
        e(Label31, nullptr, nullptr, Panel7)};
    const ControlMapEntry pressed[21] = {none,
                                         none,
                                         none,
                                         none,
                                         none,
                                         none,
                                         e(Label12, nullptr, nullptr, Panel8),
                                         e(Label27, nullptr, nullptr, Panel15),
                                         none,
                                         none,
                                         none,
                                         none,
                                         none,
                                         none,
                                         none,
                                         none,
                                         none,
                                         e(Label13, nullptr, nullptr, Panel9),
                                         e(Label14, nullptr, nullptr, Panel10),
                                         e(Label15, nullptr, nullptr, Panel11),
                                         e(Label32, nullptr, nullptr, Panel12)};
    for (int i = 0; i < 21; ++i)
        BaseSet->SetControlMapEntry(i, normal[i], &pressed[i]);
    EditedObject = MainForm != nullptr ? MainForm->CurrentObject : nullptr;
    WorkCopy = new KeystokeObjectBaseClassV0100();
    Rows = new EditCtlCode[CodeRowsAllocated];
    if (EditedObject != nullptr) {
        BaseSet->BeginEdit(EditedObject, WorkCopy, Image1, Image2);
        FillCodeTab(BaseSet, CodeTab, Rows);
        TBaseSet::SetLinkOwner(1, EditedObject->Handle);
    }
    SavedName = Edit1->Text();
    DialogModified = 0;
    BaseSet->Modified = 0;
}

void TButtonForm::FormClose(TObject*, TCloseAction&) {
    FreeEdit();
}

void TButtonForm::ApplyFocusedName() {
    if (ActiveControl() == Edit1)
        Edit1Exit(Edit1);
}

void TButtonForm::BitBtn1Click(TObject*) {
    if (BaseSet == nullptr || EditedObject == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    const uint8_t pressedState = ComboBox6->ItemIndex() == 0 ? 1 : 0;
    ApplyFocusedName();
    // More codes than the object takes: refused, the dialog stays open.
    if ((DialogModified != 0 || BaseSet->Modified != 0) && !BaseSet->CheckCodeRowCount(StringGrid))
        return;
    if (BaseSet->Commit(DialogModified != 0, pressedState, Rows, StringGrid)) {
        DialogModified = 0;
        SetModalResult(mrOk);
    } else {
        SetModalResult(mrCancel);
    }
}

void TButtonForm::BitBtn2Click(TObject*) {
    Close();
}

void TButtonForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (BaseSet == nullptr || ModalResult() == mrOk)
        return;
    ApplyFocusedName();
    CanClose = BaseSet->CanDiscard(DialogModified != 0);
}

void TButtonForm::Edit1Enter(TObject*) {
    SavedName = Edit1->Text();
}

void TButtonForm::Edit1Exit(TObject*) {
    if (WorkCopy == nullptr || Edit1->Text() == SavedName)
        return;
    WorkCopy->SetPropertiy(Label16->Caption(), Edit1->Text());
    SavedName = Edit1->Text();
    DialogModified = 1;
}

void TButtonForm::Panel1DblClick(TObject*) {
    if (BaseSet != nullptr && WorkCopy != nullptr)
        BaseSet->EditCaption(Panel1, Label1->Caption(), WorkCopy->Font);
}

void TButtonForm::Panel2DblClick(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->PickFont(Panel2, Label3->Caption(), Panel1);
}

void TButtonForm::ComboBox6Change(TObject*) {
    DialogModified = 1;
}

void TButtonForm::ComboBox16Change(TObject*) {
    DialogModified = 1;
    if (WorkCopy != nullptr)
        WorkCopy->SetPropertiy(Label21->Caption(), ComboBox16->Text());
}

void TButtonForm::AfterAdd() {
    RefreshCodeGrid(BaseSet, CodeTab, TBaseSet::CanAddRows(StringGrid));
}

void TButtonForm::StringGridDblClick(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->EditCodeRow(StringGrid, Rows);
}

void TButtonForm::StringGridDrawCell(TObject*, int ACol, int ARow, const TRect& Rect,
                                     TGridDrawState) {
    if (ARow != 0)
        return;
    TCanvas* canvas = StringGrid->Canvas();
    canvas->Brush()->SetColor(FormBack());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(Rect);
    canvas->Font()->SetColor(FormText());
    const AnsiString text = StringGrid->Cells(ACol, ARow);
    const int w = canvas->TextWidth(text);
    const int x = w < Rect.Width() ? (Rect.Width() - w) / 2 : 0;
    canvas->TextOut(Rect.Left + x, Rect.Top + 2, text);
}

void TButtonForm::PageControl1DrawTab(TObject*, int TabIndex, const TRect& Rect, bool) {
    TCanvas* canvas = PageControl1->Canvas();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(Rect);
    canvas->Font()->SetColor(Font()->Color());
    canvas->TextOut(Rect.Left + 3, Rect.Top + 3, PageControl1->Pages(TabIndex)->Caption());
}
