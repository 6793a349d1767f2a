/*
 * Builds a three-page dialog of look, codes, and position and size controls, and wires up only the
 * ways to close it. The constructor creates every control through small local helpers, each taking
 * a parent, a name and a place. Cancel leads to Close, and FormClose then releases the work copy,
 * the code rows and the BaseSet, leaving the pointers null.
 */
#include "Lampset.h"

#include "Baseset.h"

#include "ProjectObjectBaseClassV0100.h"

TLampForm* LampForm = nullptr;

TLampForm::TLampForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("LampForm");
    SetCaption("按钮设置");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(560);
    SetClientHeight(360);
    Font()->SetName("宋体");

    // In all these helpers the form is the owner, which frees the control, while the parent
    // decides where it appears; coordinates count from the parent's corner. A label gets no size,
    // only a position.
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
        return p;
    };
    // The drop-down list style lets the user pick an entry but not type one.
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
    auto group = [this](TWinControl* parent, const char* name, const char* caption, int x, int y,
                        int w, int h) {
        auto* g = new TGroupBox(this);
        g->SetName(name);
        g->SetParent(parent);
        g->SetCaption(caption);
        g->SetBounds(x, y, w, h);
        return g;
    };
    auto bitbtn = [this](TWinControl* parent, const char* name, const char* caption, int x, int y) {
        auto* b = new TBitBtn(this);
        b->SetName(name);
        b->SetParent(parent);
        b->SetCaption(caption);
        b->SetBounds(x, y, 80, 24);
        return b;
    };
    auto button = [this](TWinControl* parent, const char* name, const char* caption, int x, int y) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(parent);
        b->SetCaption(caption);
        b->SetBounds(x, y, 80, 24);
        return b;
    };
    auto image = [this](TWinControl* parent, const char* name, int x, int y) {
        auto* i = new TImage(this);
        i->SetName(name);
        i->SetParent(parent);
        i->SetBounds(x, y, 150, 40);
        return i;
    };

    PageControl1 = new TPageControl(this);
    PageControl1->SetName("PageControl1");
    PageControl1->SetParent(this);
    // Ends at 4 + 318 = 322, which leaves the strip below free for the two buttons at 328.
    PageControl1->SetBounds(4, 4, 552, 318);
    // SetPageControl makes the sheet a page of PageControl1, so the order of the calls below is
    // the order of the tabs.
    auto sheet = [this](const char* name, const char* caption) {
        auto* s = new TTabSheet(this);
        s->SetName(name);
        s->SetPageControl(PageControl1);
        s->SetCaption(caption);
        return s;
    };
    TabSheet1 = sheet("TabSheet1", "按钮设置");
    TabSheet2 = sheet("TabSheet2", "控制码");
    TabSheet3 = sheet("TabSheet3", "大小/位置");

    // Labels start 4 below the top of their field, here 10 against 6, so that the text lines up
    // with a box 20 high. Most rows below follow the same offset.
    Label16 = label(TabSheet1, "Label16", "名称：", 8, 10);
    Edit1 = edit(TabSheet1, "Edit1", 80, 6, 180);
    // From here on the controls of a group have that group as parent, so moving the group moves
    // them all and their own coordinates stay as they are.
    GroupBox4 = group(TabSheet1, "GroupBox4", "标题", 4, 32, 360, 76);
    Label1 = label(GroupBox4, "Label1", "内容：", 8, 18);
    Panel1 = panel(GroupBox4, "Panel1", 80, 14, 270);
    Label2 = label(GroupBox4, "Label2", "对齐方式：", 8, 44);
    ComboBox1 = combo(GroupBox4, "ComboBox1", 80, 40, 100);
    Label3 = label(GroupBox4, "Label3", "字体：", 190, 44);
    Panel2 = panel(GroupBox4, "Panel2", 230, 40, 120);
    GroupBox1 = group(TabSheet1, "GroupBox1", "弹起状态", 4, 112, 200, 110);
    Label5 = label(GroupBox1, "Label5", "字体颜色：", 8, 18);
    Panel3 = panel(GroupBox1, "Panel3", 84, 14, 108);
    Label9 = label(GroupBox1, "Label9", "边框颜色：", 8, 40);
    Panel4 = panel(GroupBox1, "Panel4", 84, 36, 108);
    Label10 = label(GroupBox1, "Label10", "背景颜色：", 8, 62);
    Panel5 = panel(GroupBox1, "Panel5", 84, 58, 108);
    Label11 = label(GroupBox1, "Label11", "阴影颜色：", 8, 84);
    Panel6 = panel(GroupBox1, "Panel6", 84, 80, 108);
    // Starts at 210, clear of GroupBox1, which ends at 4 + 200 = 204. Its bottom, 112 + 120 = 232,
    // is where the icon buttons begin.
    GroupBox5 = group(TabSheet1, "GroupBox5", "外形", 210, 112, 200, 120);
    Label7 = label(GroupBox5, "Label7", "按键风格：", 8, 18);
    ComboBox4 = combo(GroupBox5, "ComboBox4", 90, 14, 100);
    Label8 = label(GroupBox5, "Label8", "边框宽度：", 8, 44);
    ComboBox5 = combo(GroupBox5, "ComboBox5", 90, 40, 100);
    Label4 = label(GroupBox5, "Label4", "图标对齐方式：", 8, 70);
    ComboBox2 = combo(GroupBox5, "ComboBox2", 90, 66, 100);
    Label6 = label(GroupBox5, "Label6", "过滤图标底色：", 8, 96);
    ComboBox3 = combo(GroupBox5, "ComboBox3", 90, 92, 100);
    BitBtn3 = bitbtn(TabSheet1, "BitBtn3", "选择图标", 12, 232);
    BitBtn4 = bitbtn(TabSheet1, "BitBtn4", "取消图标", 100, 232);
    GroupBox3 = group(TabSheet1, "GroupBox3", "图样", 370, 2, 170, 106);
    // The two pictures are stacked: the first covers 16 to 56, the second 60 to 100, inside a
    // group 106 high.
    Image1 = image(GroupBox3, "Image1", 10, 16);
    Image2 = image(GroupBox3, "Image2", 10, 60);

    StringGrid = new TStringGrid(this);
    StringGrid->SetName("StringGrid");
    StringGrid->SetParent(TabSheet2);
    StringGrid->SetBounds(8, 8, 420, 220);
    StringGrid->SetColCount(3);
    // No fixed columns, so all three columns can scroll and be selected; the grid's fixed row is
    // left at its default.
    StringGrid->SetFixedCols(0);
    StringGrid->SetRowCount(2);
    // The button column stands to the right of the grid, which ends at 8 + 420 = 428. Buttons are
    // 24 high and placed 28 apart, leaving gaps of 4.
    Button1 = button(TabSheet2, "Button1", "代码库", 440, 8);
    Button8 = button(TabSheet2, "Button8", "代 码", 440, 36);
    Button10 = button(TabSheet2, "Button10", "打开宏", 440, 64);
    Button11 = button(TabSheet2, "Button11", "保存宏", 440, 92);
    MoveUp = bitbtn(TabSheet2, "MoveUp", "上移", 440, 120);
    MoveDown = bitbtn(TabSheet2, "MoveDown", "下移", 440, 148);
    Label33 = label(TabSheet2, "Label33", "按键ID", 8, 240);
    ComboBox7 = combo(TabSheet2, "ComboBox7", 80, 236, 90);

    GroupBox6 = group(TabSheet3, "GroupBox6", "位 置", 8, 8, 250, 90);
    Label19 = label(GroupBox6, "Label19", "顶坐标：", 12, 26);
    Edit2 = edit(GroupBox6, "Edit2", 80, 22, 80);
    Label20 = label(GroupBox6, "Label20", "左坐标：", 12, 58);
    Edit3 = edit(GroupBox6, "Edit3", 80, 54, 80);
    // Begins at 270, after the position group's right edge at 8 + 250 = 258.
    GroupBox7 = group(TabSheet3, "GroupBox7", "大 小", 270, 8, 250, 90);
    Label22 = label(GroupBox7, "Label22", "高度：", 12, 26);
    Edit4 = edit(GroupBox7, "Edit4", 80, 22, 80);
    Label23 = label(GroupBox7, "Label23", "宽度：", 12, 58);
    Edit5 = edit(GroupBox7, "Edit5", 80, 54, 80);

    // Parented to the form and not to a sheet, so both buttons stay visible whichever tab is open.
    BitBtn1 = bitbtn(this, "BitBtn1", "确认", 384, 328);
    BitBtn1->SetDefault(true);
    BitBtn2 = bitbtn(this, "BitBtn2", "取消", 472, 328);
    // Makes Esc act as a click on this button, so the key takes the same path through Close and
    // FormClose.
    BitBtn2->SetCancel(true);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

TLampForm::~TLampForm() {
    DoDestroy();
}

// Close triggers OnClose, so the cleanup in FormClose runs for this button as well as for the
// window's own close box.
void TLampForm::BitBtn2Click(TObject*) {
    Close();
}

// Each pointer is set to null after its release, so closing the form again finds nothing to free.
void TLampForm::FormClose(TObject*, TCloseAction&) {
    if (WorkCopy != nullptr)
        ProjectObjectBaseClassV0100::DeleteObjectByType(WorkCopy);
    WorkCopy = nullptr;
    // Rows stands for an array and needs delete[]; on a null pointer this does nothing, as does
    // the delete below.
    delete[] Rows;
    Rows = nullptr;
    // Needs the full class from Baseset.h, as this form's header only forward-declares it.
    delete BaseSet;
    BaseSet = nullptr;
}
