// The main window's components: menus, tool bars, status bar, side panel,
// dialogs and image lists, with their captions, hints, shortcuts and command
// numbers.
#include "MainForm.h"
#include "PanelPictures.h"

#include "CommandGlyphs.h"
#include "MdiClient.h"

namespace {
// Member function pointer taken by the item and button helpers below. A null value means no click
// handler, as for menu headings and separator lines.
typedef void (TMainForm::*Handler)(TObject*);

} // namespace

// Creates the non-visual parts first, then the status bar, the side panel and the hidden controls.
// Each component gets the form as owner, so the form frees it. The image lists made here are used
// later in this method, by BuildTreeImages and by BuildToolBars, so this method has to run before
// BuildToolBars.
void TMainForm::BuildPanels() {
    SmallImageList = new TImageList(this);
    SmallImageList->SetName("SmallImageList");
    LargeImageList = new TImageList(this);
    LargeImageList->SetName("LargeImageList");
    // The size is set while the list is still empty, because changing the size of an image list
    // discards the pictures in it.
    LargeImageList->SetWidth(32);
    LargeImageList->SetHeight(32);
    TreeImageList = new TImageList(this);
    TreeImageList->SetName("TreeImageList");
    MainMenuImageList = new TImageList(this);
    MainMenuImageList->SetName("MainMenuImageList");
    SpeedToolBarImageList = new TImageList(this);
    SpeedToolBarImageList->SetName("SpeedToolBarImageList");
    MoveListViewIist = new TImageList(this);
    MoveListViewIist->SetName("MoveListViewIist");
    MoveListViewIist->SetWidth(32);
    MoveListViewIist->SetHeight(32);

    FontDialog = new TFontDialog(this);
    FontDialog->SetName("FontDialog");
    ColorDialog = new TColorDialog(this);
    ColorDialog->SetName("ColorDialog");
    OpenDialog = new TOpenDialog(this);
    OpenDialog->SetName("OpenDialog");
    SaveDialog = new TSaveDialog(this);
    SaveDialog->SetName("SaveDialog");
    OpenPictureDialog = new KQOpenPictureDialog(this);
    OpenPictureDialog->SetName("OpenPictureDialog");
    // The filter is a chain of label and pattern pairs split by bars; inside a pattern, semicolons
    // separate the extensions. The combined entry stands first because a dialog starts on its
    // first filter. A new format needs its own pair and a place in the combined pattern.
    OpenPictureDialog->SetFilter(
        "All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.gif;"
        "*.png;*.tif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps "
        "(*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles "
        "(*.wmf)|*.wmf|GIF Files (*.gif)|*.gif|PNG Files (*.png)|*.png|TIFF Files (*.tif)|*.tif");
    OpenPictureDialog2 = new TOpenPictureDialog(this);
    OpenPictureDialog2->SetName("OpenPictureDialog2");

    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetName("StatusBar1");
    StatusBar1->SetParent(this);
    struct PanelText {
        const char* text;
        TAlignment alignment;
    };
    // Panels are addressed by position, so the order of this list fixes their indexes: 0 is the
    // project name, 3 the right-aligned form total, 4 and 5 the X and Y positions. Inserting an
    // entry in the middle shifts the ones after it.
    for (const PanelText& p :
         {PanelText{"Project Name", taLeftJustify}, PanelText{"Form Name", taLeftJustify},
          PanelText{"Sub Form Name", taLeftJustify}, PanelText{"Total Form", taRightJustify},
          PanelText{"X-Posi", taLeftJustify}, PanelText{"Y-Posi", taLeftJustify}}) {
        TStatusPanel* panel = StatusBar1->Panels()->Add();
        panel->SetText(p.text);
        panel->SetAlignment(p.alignment);
    }
    // Attached after the panels are added, so a resize raised while the bar is being filled does
    // not reach StatusBar1Resize.
    StatusBar1->OnResize = [this](TObject* s) { StatusBar1Resize(s); };

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetCaption("");
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetParent(this);
    // Only the width of 208 lasts: alLeft then stretches the panel over the height of the form's
    // client area.
    Panel1->SetBounds(0, 0, 208, 400);
    Panel1->SetAlign(alLeft);
    PageControl1 = new TPageControl(this);
    PageControl1->SetName("PageControl1");
    PageControl1->SetParent(Panel1);
    PageControl1->SetAlign(alClient);
    // Owner drawing hands the painting of the tabs to PageControl1DrawTab; without the flag the
    // OnDrawTab event would not be raised.
    PageControl1->SetOwnerDraw(true);
    PageControl1->OnDrawTab = [this](TObject* c, int i, const TRect& r, bool a) {
        PageControl1DrawTab(c, i, r, a);
    };
    TabSheet1 = new TTabSheet(this);
    TabSheet1->SetName("TabSheet1");
    // Joining the page control is what turns a sheet into a page, and the order of joining is the
    // page order: TabSheet1 is page 0, TabSheet2 page 1.
    TabSheet1->SetPageControl(PageControl1);
    TabSheet2 = new TTabSheet(this);
    TabSheet2->SetName("TabSheet2");
    TabSheet2->SetPageControl(PageControl1);
    Splitter1 = new TSplitter(this);
    Splitter1->SetName("Splitter1");
    Splitter1->SetParent(this);
    // Controls aligned to the same side are ordered by their Left value. The panel covers 0 to
    // 207, so a splitter at 208 docks to its right and resizes the panel; left at 0 it could dock
    // on the wrong side.
    Splitter1->SetLeft(208);
    Splitter1->SetAlign(alLeft);

    TreeView2 = new TTreeView(this);
    TreeView2->SetName("TreeView2");
    TreeView2->SetParent(TabSheet1);
    TreeView2->SetAlign(alClient);
    // Read-only stops the user from editing node captions in place; code can still change them.
    TreeView2->SetReadOnly(true);
    // Keeps the selected node marked while another control has the focus.
    TreeView2->SetHideSelection(false);
    // With this set, the tree treats a node under a right click as the selected one, so a context
    // command sees the node that was clicked and not the previous selection.
    TreeView2->SetRightClickSelect(true);
    TreeView2->SetIndent(24);
    // Sizes and fills TreeImageList before the tree is given the list. The tree needs it complete
    // because nodes pick their pictures by index.
    BuildTreeImages();
    TreeView2->SetImages(TreeImageList);
    TreeView2->OnChange = [this](TObject* s, TTreeNode* n) { TreeView2Change(s, n); };
    TreeView2->OnClick = [this](TObject* s) { TreeView2Click(s); };
    TreeView2->OnDblClick = [this](TObject* s) { TreeView2DblClick(s); };
    // The allow flag is passed on by reference, so TreeView2Collapsing can refuse the collapse by
    // setting it to false.
    TreeView2->OnCollapsing = [this](TObject* s, TTreeNode* n, bool& allow) {
        TreeView2Collapsing(s, n, allow);
    };
    TreeView2->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        TreeView2MouseDown(s, b, sh, x, y);
    };
    TreeView2->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        TreeView2MouseMove(s, sh, x, y);
    };
    TreeView2->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        TreeView2MouseUp(s, b, sh, x, y);
    };

    IconListView = new TListView(this);
    IconListView->SetName("IconListView");
    IconListView->SetParent(TabSheet2);
    IconListView->SetAlign(alClient);
    IconListView->SetViewStyle(vsIcon);
    IconListView->SetReadOnly(true);
    // The icon view style draws from the large image list, here the one sized 32 x 32 above.
    IconListView->SetLargeImages(MoveListViewIist);
    IconListView->OnDblClick = [this](TObject* s) { IconListViewDblClick(s); };
    IconListView->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        IconListViewMouseDown(s, b, sh, x, y);
    };
    IconListView->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        IconListViewMouseMove(s, sh, x, y);
    };
    // A release goes to the same handler as one on the form itself. A control that took the mouse
    // down keeps the mouse captured, so this is also raised when the button is let go outside the
    // list. The coordinates are then relative to the list, not to the form, and the sender tells
    // the two apart.
    IconListView->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FormMouseUp(s, b, sh, x, y);
    };
    OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
    OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FormMouseUp(s, b, sh, x, y);
    };

    // This tree is built invisible and unaligned, so it takes no room from the side panel; its
    // selection changes go to TreeView1Change, not to the TreeView2 handlers.
    TreeView1 = new TTreeView(this);
    TreeView1->SetName("TreeView1");
    TreeView1->SetParent(this);
    TreeView1->SetVisible(false);
    TreeView1->OnChange = [this](TObject* s, TTreeNode* n) { TreeView1Change(s, n); };

    // Pictures kept hidden on the form.
    struct Hidden {
        // Address of the form's own pointer, so that the loop can store the new image in the
        // member. A plain TImage* here would receive only a copy of the still unset pointer.
        TImage** image;
        const char* name;
    };
    for (const Hidden& h : {Hidden{&SubSysBtnImage, "SubSysBtnImage"}, Hidden{&Image1, "Image1"},
                            Hidden{&Image2, "Image2"}, Hidden{&W284Panel, "W284Panel"},
                            Hidden{&V37Panel, "V37Panel"}}) {
        *h.image = new TImage(this);
        (*h.image)->SetName(h.name);
        (*h.image)->SetVisible(false);
        (*h.image)->SetParent(this);
    }
    // Has to follow the loop, which creates both images passed here.
    DrawPanelPictures(W284Panel, SubSysBtnImage);
}

// Builds the main menu and the two popup menus. Items show in the order they are added, and a
// parent has to be made before its children because the returned pointer is passed on as their
// parent. A command that also has a tool button uses the same handler and tag there, so both
// places need changing together.
void TMainForm::BuildMenus() {
    MainMenu = new TMainMenu(this);
    MainMenu->SetName("MainMenu");
    // Makes one item, appends it to the parent and returns it. The defaults suit headings and
    // separators, which have no tag, handler or shortcut; a caption of a single dash gives a
    // separator line.
    auto item = [this](TMenuItem* parent, const char* name, const char* caption, int tag = 0,
                       Handler handler = nullptr, TShortCut shortCut = 0) {
        auto* m = new TMenuItem(this);
        m->SetName(name);
        m->SetCaption(caption);
        m->SetTag(tag);
        m->SetShortCut(shortCut);
        // Without this test a heading would get a click event that calls through a null member
        // pointer. The handler is captured by value because the event outlives this call.
        if (handler != nullptr)
            m->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        parent->Add(m);
        return m;
    };
    // The root item is not shown itself; its direct children are the headings on the menu bar.
    TMenuItem* root = MainMenu->Items();
    // The keys of a desktop editor; a focused control that takes one keeps it.
    auto ctrl = [](char key) { return static_cast<TShortCut>(scCtrl | key); };

    // The letter after the ampersand is the access key, so Alt+F opens this menu. It has to be
    // unique among the items at the same level to work with one key press.
    N1 = item(root, "N1", "文件(&F)");
    NewPrj = item(N1, "NewPrj", "新建工程(&N)", 1, &TMainForm::NewPrjClick, ctrl('N'));
    MMOpenProject =
        item(N1, "MMOpenProject", "打开工程(&O)", 1, &TMainForm::MMOpenProjectClick, ctrl('O'));
    MMSaveProject =
        item(N1, "MMSaveProject", "保存工程(&S)", 2, &TMainForm::MMSaveProjectClick, ctrl('S'));
    // Joining with scShift widens the value to int, hence the second cast. Ctrl+Shift+S becomes
    // 0x4000 + 0x2000 + 0x53 = 0x6053, distinct from the plain save shortcut.
    MMSaveAsProject =
        item(N1, "MMSaveAsProject", "另存工程为(&A)...", 2, &TMainForm::MMSaveAsProjectClick,
             static_cast<TShortCut>(ctrl('S') | scShift));
    MMCloseProject = item(N1, "MMCloseProject", "关闭工程(&C)", 2, &TMainForm::MMCloseProjectClick);
    N2 = item(N1, "N2", "-");
    // N30 and N31 become submenus by receiving children, so neither needs a handler.
    N30 = item(N1, "N30", "保存其它文件");
    N32 = item(N30, "N32", "页面文件(&O)", 3, &TMainForm::SaveFormClick);
    // Item names do not tell which handler runs: this one calls D3Click, shared with ToolButton8,
    // and N32 calls SaveFormClick, shared with ToolButton17. Look for the handler, not the name,
    // when tracing a command.
    N33 = item(N30, "N33", "设备文件(&D)", 21, &TMainForm::D3Click);
    N34 = item(N30, "N34", "图标库文件(&I)", 2, &TMainForm::I2Click);
    N35 = item(N30, "N35", "宏文件(&M)", 2, &TMainForm::N35Click);
    N31 = item(N1, "N31", "打开其它文件");
    N36 = item(N31, "N36", "页面文件(&L)", 5, &TMainForm::L1Click);
    R3 = item(N31, "R3", "设备文件(&R)", 16, &TMainForm::R2Click);
    N37 = item(N31, "N37", "图标库文件(&N)", 2, &TMainForm::N27Click);
    E5 = item(N31, "E5", "宏文件(&E)", 2, &TMainForm::E5Click);
    N11 = item(N1, "N11", "-");
    X1 = item(N1, "X1", "退出(&X)", 0, &TMainForm::X1Click);

    E1 = item(root, "E1", "添加(&T)");
    D2 = item(E1, "D2", "添加设备(&D)", 16, &TMainForm::D2Click);
    MMNewForm = item(E1, "MMNewForm", "添加页面(&F)", 5, &TMainForm::MMNewFormClick);
    // Tags are not unique. The items from here to the end of this menu all carry 6, so a tag
    // identifies a group and the handler identifies the command.
    MMNewKeyStoke = item(E1, "MMNewKeyStoke", "添加按钮(&B)", 6, &TMainForm::MMNewKeyStokeClick);
    MMNewLabel = item(E1, "MMNewLabel", "添加标签(&L)", 6, &TMainForm::MMNewLabelClick);
    MMNewTime = item(E1, "MMNewTime", "添加时钟(&C)", 6, &TMainForm::MMNewTimeClick);
    MMNewTiming = item(E1, "MMNewTiming", "添加定时器(&M)", 6, &TMainForm::MMNewTimingClick);
    MMNewLock = item(E1, "MMNewLock", "添加密码锁(K)", 6, &TMainForm::MMNewLockClick);
    V2 = item(E1, "V2", "添加数值显示(V)", 6, &TMainForm::V2Click);
    AddVolumnBar = item(E1, "AddVolumnBar", "添加柱状图(O)", 6, &TMainForm::AddVolumnBarClick);
    S4 = item(E1, "S4", "添加信号灯(S)", 6, &TMainForm::S4Click);

    E2 = item(root, "E2", "编辑(&E)");
    U1 = item(E2, "U1", "撤消(&U)", 7, &TMainForm::U1Click, ctrl('Z'));
    O1 = item(E2, "O1", "重做(&O)", 8, &TMainForm::O1Click, ctrl('Y'));
    N12 = item(E2, "N12", "-");
    // Copy and paste carry no shortcut in this menu; Ctrl+C and Ctrl+V are set on the popup items
    // further down.
    C2 = item(E2, "C2", "复制(&C)", 18, &TMainForm::C2Click);
    P1 = item(E2, "P1", "粘贴(&P)", 20, &TMainForm::P1Click);
    N13 = item(E2, "N13", "-");
    A2 = item(E2, "A2", "全选(&A)", 12, &TMainForm::A2Click);
    // Delete is also the shortcut of N18 in the tree's popup menu, which has a different handler
    // and tag: 19 here, 17 there.
    E3 = item(E2, "E3", "删除(&E)", 19, &TMainForm::E3Click, VK_DELETE);
    N15 = item(E2, "N15", "-");
    N26 = item(E2, "N26", "对齐网格(&G)", 23, &TMainForm::N26Click);
    N22 = item(E2, "N22", "横向居中(&H)", 23, &TMainForm::N22Click);
    N23 = item(E2, "N23", "纵向居中(&V)", 23, &TMainForm::N23Click);
    S1 = item(E2, "S1", "水平对齐(&S)", 23, &TMainForm::S1Click);
    Z1 = item(E2, "Z1", "垂直对齐(&Z)", 23, &TMainForm::Z1Click);
    K1 = item(E2, "K1", "按钮拼接(&D)", 23, &TMainForm::K1Click);

    D1 = item(root, "D1", "按钮设计(&D)");
    // Every command in this menu has tag 12, as does the select-all item A2 above.
    S2 = item(D1, "S2", "按钮外形(&O)", 12, &TMainForm::S2Click);
    S3 = item(D1, "S3", "按钮风格(&S)", 12, &TMainForm::S3Click);
    T1 = item(D1, "T1", "边框宽度(&W)", 12, &TMainForm::T1Click);
    N16 = item(D1, "N16", "-");
    C3 = item(D1, "C3", "标题颜色(&C)", 12, &TMainForm::C3Click);
    B1 = item(D1, "B1", "背景色(&B)", 12, &TMainForm::B1Click);
    R1 = item(D1, "R1", "边框颜色(&R)", 12, &TMainForm::R1Click);
    H1 = item(D1, "H1", "阴影颜色(&H)", 12, &TMainForm::H1Click);
    N20 = item(D1, "N20", "-");
    F1 = item(D1, "F1", "标题字体(&F)", 12, &TMainForm::F1Click);
    I1 = item(D1, "I1", "过滤图标底色(&I)", 12, &TMainForm::I1Click);
    P2 = item(D1, "P2", "按钮状态(&P)", 12, &TMainForm::P2Click);
    M1 = item(D1, "M1", "图标匹配(&M)", 12, &TMainForm::M1Click);

    L2 = item(root, "L2", "连接(&L)");
    // The function keys are used without a modifier, so the bare key code is the whole shortcut.
    N7 = item(L2, "N7", "编译工程(&C)", 2, &TMainForm::N7Click, VK_F1);
    N8 = item(L2, "N8", "下载工程(&D)", 0, &TMainForm::N8Click, VK_F2);

    V1 = item(root, "V1", "显示(&V)");
    N10 = item(V1, "N10", "工具栏(&T)", 0, &TMainForm::N10Click);
    N14 = item(V1, "N14", "状态栏(&S)", 0, &TMainForm::N14Click);
    N21 = item(V1, "N21", "-");
    G1 = item(V1, "G1", "显示页面背景网格(&G)", 0, &TMainForm::G1Click);
    // The item is created but hidden, so the G1 pointer stays valid for code that uses it.
    G1->SetVisible(false);
    L3 = item(V1, "L3", "关闭全部页面(&L)", 0, &TMainForm::L3Click);
    // The check marks start in line with the tool bars and the status bar, which are built
    // visible. Building either one hidden would need its mark cleared here.
    N10->SetChecked(true);
    N14->SetChecked(true);

    N3 = item(root, "N3", "窗口(&W)");
    N5 = item(N3, "N5", "平铺显示(&T)", 0, &TMainForm::N5Click);
    N6 = item(N3, "N6", "叠加显示(&C)", 0, &TMainForm::N6Click);

    N9 = item(root, "N9", "帮助(&H)");
    O3 = item(N9, "O3", "选项(&O)", 0, &TMainForm::O3Click);
    A3 = item(N9, "A3", "关于(&A)", 0, &TMainForm::A3Click);

    // Same values as ctrl('C') and ctrl('V') would give: 0x4043 and 0x4056.
    const TShortCut ctrlC = static_cast<TShortCut>(scCtrl | 'C');
    const TShortCut ctrlV = static_cast<TShortCut>(scCtrl | 'V');
    TreePopupMenu = new TPopupMenu(this);
    TreePopupMenu->SetName("TreePopupMenu");
    // The item helper serves popup menus as well, since it only needs a root item to add to.
    N4 = item(TreePopupMenu->Items(), "N4", "复制", 14, &TMainForm::N4Click, ctrlC);
    N17 = item(TreePopupMenu->Items(), "N17", "粘贴", 15, &TMainForm::N17Click, ctrlV);
    N18 = item(TreePopupMenu->Items(), "N18", "删除", 17, &TMainForm::N18Click, VK_DELETE);
    N24 = item(TreePopupMenu->Items(), "N24", "-");
    TreePopupMenu1 = new TPopupMenu(this);
    TreePopupMenu1->SetName("TreePopupMenu1");
    // An item can sit in only one menu, so the paste-only popup needs its own; it shares N17Click
    // and tag 15 with N17.
    N19 = item(TreePopupMenu1->Items(), "N19", "粘贴", 15, &TMainForm::N17Click, ctrlV);
}

// Builds nine bars inside ControlBar1. Each is made by bar, filled by button and separator, and
// closed by fit. The bars are created in the order 2, 3, 1, 4, 6, 5, 7, 8, 9, so their numbers do
// not give their sequence. Needs SpeedToolBarImageList from BuildPanels.
void TMainForm::BuildToolBars() {
    // Set before the first picture is added, and equal to the 16 x 16 bitmaps that glyph draws.
    SpeedToolBarImageList->SetWidth(16);
    SpeedToolBarImageList->SetHeight(16);
    ControlBar1 = new TControlBar(this);
    ControlBar1->SetName("ControlBar1");
    ControlBar1->SetParent(this);
    ControlBar1->SetAlign(alTop);

    // Draws one command picture, appends it to the shared list and returns its index. The ground
    // is first filled with the key colour, which AddMasked turns transparent, so any part of a
    // picture drawn in that colour would vanish too. The list keeps its own copy, so the local
    // bitmap may go out of scope.
    auto glyph = [this](CommandGlyph picture) {
        TBitmap bmp;
        bmp.SetSize(16, 16);
        TCanvas* c = bmp.Canvas();
        c->Brush()->SetColor(CommandGlyphKey);
        c->FillRect(TRect(0, 0, 16, 16));
        DrawCommandGlyph(c, picture);
        return SpeedToolBarImageList->AddMasked(&bmp, CommandGlyphKey);
    };
    // Makes an empty bar. Buttons of 24 x 22 leave a margin around the 16 x 16 pictures, and fit
    // later reads the same two sizes back from the bar.
    auto bar = [this](const char* name) {
        auto* t = new TToolBar(this);
        t->SetName(name);
        t->SetParent(ControlBar1);
        t->SetButtonWidth(24);
        t->SetButtonHeight(22);
        // The buttons are given no caption, so the hint is the only text that names a command.
        t->SetShowHint(true);
        t->SetImages(SpeedToolBarImageList);
        return t;
    };
    // Capturing glyph by reference is sound only because button is used inside this method and not
    // stored. The click event below does outlive the method, so it copies this and the handler
    // instead.
    auto button = [this, &glyph](TToolBar* t, const char* name, const char* hint, int tag,
                                 Handler handler, CommandGlyph picture) {
        auto* b = new TToolButton(this);
        b->SetName(name);
        b->SetHint(hint);
        b->SetTag(tag);
        b->SetImageIndex(glyph(picture));
        if (handler != nullptr)
            b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        // The parent is set last, so the bar receives a button that already has its image and
        // event.
        b->SetParent(t);
        return b;
    };
    // Makes a gap, or a visible line with tbsDivider. The style is set before the parent so that
    // the bar does not first lay it out as a normal button. It uses no picture and so takes no
    // index in the image list.
    auto separator = [this](TToolBar* t, const char* name, int tag = 0,
                            TToolButtonStyle style = tbsSeparator) {
        auto* b = new TToolButton(this);
        b->SetName(name);
        b->SetStyle(style);
        b->SetTag(tag);
        b->SetParent(t);
        return b;
    };
    // A bar is as wide as its controls were designed.
    auto fit = [](TToolBar* t) {
        // Adds up the widths of the controls now on the bar, so fit has to be called after the
        // last one is added. ToolBar2 has four buttons, giving 4 x 24 = 96 wide and 22 high.
        int w = 0;
        for (int i = 0; i < t->ControlCount(); ++i) {
            TControl* c = t->Controls(i);
            auto* b = dynamic_cast<TToolButton*>(c);
            // A failed cast means the control is not a tool button, such as a combo box, and its
            // own width counts. Separators and dividers also keep their own width; an ordinary
            // button counts as the bar's button width, whatever its current Width says.
            w += b == nullptr                                               ? c->Width()
                 : (b->Style() == tbsSeparator || b->Style() == tbsDivider) ? b->Width()
                                                                            : t->ButtonWidth();
        }
        t->SetWidth(w);
        t->SetHeight(t->ButtonHeight());
    };

    // These four buttons repeat project commands of the file menu with the same handlers and tags.
    ToolBar2 = bar("ToolBar2");
    ToolButton1 =
        button(ToolBar2, "ToolButton1", "新建工程", 1, &TMainForm::NewPrjClick, cgNewProject);
    ToolButton3 = button(ToolBar2, "ToolButton3", "打开工程", 1, &TMainForm::MMOpenProjectClick,
                         cgOpenProject);
    ToolButton4 = button(ToolBar2, "ToolButton4", "保存工程", 2, &TMainForm::MMSaveProjectClick,
                         cgSaveProject);
    ToolButton5 = button(ToolBar2, "ToolButton5", "关闭工程", 2, &TMainForm::MMCloseProjectClick,
                         cgCloseProject);
    fit(ToolBar2);

    ToolBar3 = bar("ToolBar3");
    ToolButton7 =
        button(ToolBar3, "ToolButton7", "打开设备", 16, &TMainForm::R2Click, cgOpenDevice);
    ToolButton8 =
        button(ToolBar3, "ToolButton8", "保存设备", 21, &TMainForm::D3Click, cgSaveDevice);
    ToolButton9 = separator(ToolBar3, "ToolButton9");
    ToolButton18 = button(ToolBar3, "ToolButton18", "打开页面", 5, &TMainForm::L1Click, cgOpenPage);
    ToolButton17 =
        button(ToolBar3, "ToolButton17", "保存页面", 3, &TMainForm::SaveFormClick, cgSavePage);
    fit(ToolBar3);

    ToolBar1 = bar("ToolBar1");
    ToolButton6 = button(ToolBar1, "ToolButton6", "添加设备", 16, &TMainForm::D2Click, cgAddDevice);
    ToolButton2 =
        button(ToolBar1, "ToolButton2", "添加页面", 5, &TMainForm::MMNewFormClick, cgAddPage);
    ToolButton10 = separator(ToolBar1, "ToolButton10");
    ToolButton19 = button(ToolBar1, "ToolButton19", "添加按钮", 6, &TMainForm::MMNewKeyStokeClick,
                          cgAddButton);
    ToolButton20 =
        button(ToolBar1, "ToolButton20", "添加标签", 6, &TMainForm::MMNewLabelClick, cgAddLabel);
    ToolButton21 =
        button(ToolBar1, "ToolButton21", "添加时钟", 6, &TMainForm::MMNewTimeClick, cgAddClock);
    ToolButton22 =
        button(ToolBar1, "ToolButton22", "添加定时器", 6, &TMainForm::MMNewTimingClick, cgAddTimer);
    ToolButton23 =
        button(ToolBar1, "ToolButton23", "添加密码锁", 6, &TMainForm::MMNewLockClick, cgAddLock);
    // This button and the two after it have no counterpart in the menus, so this bar is where
    // their handlers are attached.
    ToolButton61 = button(ToolBar1, "ToolButton61", "添加系统状态", 6,
                          &TMainForm::ToolButton61Click, cgAddStatus);
    ToolButton62 =
        button(ToolBar1, "ToolButton62", "添加视频", 6, &TMainForm::ToolButton62Click, cgAddVideo);
    ToolButton63 = button(ToolBar1, "ToolButton63", "添加滑动条", 6, &TMainForm::ToolButton63Click,
                          cgAddSlider);
    ToolButton64 = separator(ToolBar1, "ToolButton64");
    ToolButton65 =
        button(ToolBar1, "ToolButton65", "添加数值显示", 6, &TMainForm::V2Click, cgAddNumber);
    ToolButton66 =
        button(ToolBar1, "ToolButton66", "添加柱状图", 6, &TMainForm::AddVolumnBarClick, cgAddBar);
    ToolButton67 =
        button(ToolBar1, "ToolButton67", "添加信号灯", 6, &TMainForm::S4Click, cgAddLamp);
    fit(ToolBar1);

    ToolBar4 = bar("ToolBar4");
    ToolButton24 = button(ToolBar4, "ToolButton24", "撤消", 7, &TMainForm::U1Click, cgUndo);
    ToolButton25 = button(ToolBar4, "ToolButton25", "重做", 8, &TMainForm::O1Click, cgRedo);
    fit(ToolBar4);

    ToolBar6 = bar("ToolBar6");
    ComboBox1 = new TComboBox(this);
    ComboBox1->SetName("ComboBox1");
    ComboBox1->SetStyle(csDropDownList);
    // The width is set before fit runs, because it becomes the width of the whole bar: 120. The
    // drop-down list style lets the user pick an entry but not type one.
    ComboBox1->SetBounds(0, 0, 120, 22);
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    ComboBox1->OnEnter = [this](TObject* s) { ComboBox1Enter(s); };
    ComboBox1->SetParent(ToolBar6);
    fit(ToolBar6);

    ToolBar5 = bar("ToolBar5");
    ToolButton26 =
        button(ToolBar5, "ToolButton26", "标题颜色", 12, &TMainForm::C3Click, cgTitleColour);
    ToolButton27 =
        button(ToolBar5, "ToolButton27", "背景色", 12, &TMainForm::B1Click, cgBackColour);
    ToolButton28 =
        button(ToolBar5, "ToolButton28", "边框颜色", 12, &TMainForm::R1Click, cgBorderColour);
    ToolButton29 =
        button(ToolBar5, "ToolButton29", "阴影颜色", 12, &TMainForm::H1Click, cgShadowColour);
    ToolButton30 = separator(ToolBar5, "ToolButton30");
    ToolButton31 = button(ToolBar5, "ToolButton31", "按钮外形", 12, &TMainForm::S2Click, cgShape);
    ToolButton32 = button(ToolBar5, "ToolButton32", "按钮风格", 12, &TMainForm::S3Click, cgStyle);
    ToolButton33 =
        button(ToolBar5, "ToolButton33", "边框宽度", 12, &TMainForm::T1Click, cgBorderWidth);
    ToolButton34 = separator(ToolBar5, "ToolButton34");
    ToolButton35 = button(ToolBar5, "ToolButton35", "标题字体", 12, &TMainForm::F1Click, cgFont);
    ToolButton36 =
        button(ToolBar5, "ToolButton36", "过滤图标底色", 12, &TMainForm::I1Click, cgFilterIcon);
    ToolButton37 =
        button(ToolBar5, "ToolButton37", "按钮按下/弹起", 12, &TMainForm::P2Click, cgPressed);
    ToolButton11 = separator(ToolBar5, "ToolButton11");
    ToolButton12 =
        button(ToolBar5, "ToolButton12", "图标匹配", 12, &TMainForm::M1Click, cgIconMatch);
    ToolButton40 = separator(ToolBar5, "ToolButton40");
    // Like the other buttons here it has tag 12, but no menu item shares its handler.
    ToolButton43 =
        button(ToolBar5, "ToolButton43", "按键ID", 12, &TMainForm::ToolButton43Click, cgKeyId);
    fit(ToolBar5);

    ToolBar7 = bar("ToolBar7");
    ToolButton16 = button(ToolBar7, "ToolButton16", "拷贝", 18, &TMainForm::C2Click, cgCopy);
    ToolButton38 = button(ToolBar7, "ToolButton38", "粘贴", 20, &TMainForm::P1Click, cgPaste);
    ToolButton39 = button(ToolBar7, "ToolButton39", "删除", 19, &TMainForm::E3Click, cgDelete);
    ToolButton44 = separator(ToolBar7, "ToolButton44");
    ComboBox2 = new TComboBox(this);
    ComboBox2->SetName("ComboBox2");
    ComboBox2->SetStyle(csDropDownList);
    ComboBox2->SetBounds(0, 0, 64, 22);
    // Carries the same tag as the alignment buttons after it, so it belongs to their command
    // group.
    ComboBox2->SetTag(23);
    ComboBox2->OnChange = [this](TObject* s) { ComboBox2Change(s); };
    ComboBox2->SetParent(ToolBar7);
    ToolButton41 =
        button(ToolBar7, "ToolButton41", "纵向居中", 23, &TMainForm::N23Click, cgCentreVertical);
    ToolButton42 =
        button(ToolBar7, "ToolButton42", "横向居中", 23, &TMainForm::N22Click, cgCentreHorizontal);
    ToolButton13 =
        button(ToolBar7, "ToolButton13", "水平对齐", 23, &TMainForm::S1Click, cgAlignHorizontal);
    ToolButton14 =
        button(ToolBar7, "ToolButton14", "垂直对齐", 23, &TMainForm::Z1Click, cgAlignVertical);
    ToolButton15 =
        button(ToolBar7, "ToolButton15", "对齐网格", 23, &TMainForm::N26Click, cgSnapToGrid);
    // Eight buttons and the combo box give 8 x 24 + 64 = 256, plus the width of the one separator.
    fit(ToolBar7);

    ToolBar8 = bar("ToolBar8");
    ToolButton45 = button(ToolBar8, "ToolButton45", "向左对齐", 23, &TMainForm::ToolButton45Click,
                          cgAlignLeft);
    ToolButton46 = button(ToolBar8, "ToolButton46", "水平中心对齐", 23,
                          &TMainForm::ToolButton46Click, cgAlignCentre);
    ToolButton47 = button(ToolBar8, "ToolButton47", "向右对齐", 23, &TMainForm::ToolButton47Click,
                          cgAlignRight);
    // The divider takes tag 23 like its neighbours, while the plain separators on other bars keep
    // 0.
    ToolButton56 = separator(ToolBar8, "ToolButton56", 23, tbsDivider);
    ToolButton48 =
        button(ToolBar8, "ToolButton48", "向上对齐", 23, &TMainForm::ToolButton48Click, cgAlignTop);
    ToolButton49 = button(ToolBar8, "ToolButton49", "垂直中心对齐", 23,
                          &TMainForm::ToolButton49Click, cgAlignMiddle);
    ToolButton50 = button(ToolBar8, "ToolButton50", "向下对齐", 23, &TMainForm::ToolButton50Click,
                          cgAlignBottom);
    fit(ToolBar8);

    ToolBar9 = bar("ToolBar9");
    ToolButton51 = button(ToolBar9, "ToolButton51", "平均水平距离", 23,
                          &TMainForm::ToolButton51Click, cgSpaceEqualH);
    ToolButton52 = button(ToolBar9, "ToolButton52", "增加水平距离", 23,
                          &TMainForm::ToolButton52Click, cgSpaceMoreH);
    ToolButton53 = button(ToolBar9, "ToolButton53", "减小水平距离", 23,
                          &TMainForm::ToolButton53Click, cgSpaceLessH);
    ToolButton54 = button(ToolBar9, "ToolButton54", "移去水平距离", 23,
                          &TMainForm::ToolButton54Click, cgSpaceNoneH);
    ToolButton55 = separator(ToolBar9, "ToolButton55", 23, tbsDivider);
    ToolButton57 = button(ToolBar9, "ToolButton57", "平均垂直距离", 23,
                          &TMainForm::ToolButton57Click, cgSpaceEqualV);
    ToolButton58 = button(ToolBar9, "ToolButton58", "增加垂直距离", 23,
                          &TMainForm::ToolButton58Click, cgSpaceMoreV);
    ToolButton59 = button(ToolBar9, "ToolButton59", "减小垂直距离", 23,
                          &TMainForm::ToolButton59Click, cgSpaceLessV);
    ToolButton60 = button(ToolBar9, "ToolButton60", "移去垂直距离", 23,
                          &TMainForm::ToolButton60Click, cgSpaceNoneV);
    fit(ToolBar9);
}

// Draws the tree's pictures in code. Each is appended in turn, so a picture's index equals the
// loop counter as long as the list starts empty, as it does when BuildPanels calls this.
void TMainForm::BuildTreeImages() {
    // 0 system or fixed device, 1 project, 2 page, 3 device, 4 macro device,
    // 5 unused, 6 icon library; 16 x 16 on a transparent key.
    TreeImageList->SetWidth(16);
    TreeImageList->SetHeight(16);
    // None of the pictures below paints with this colour, so only the untouched ground turns
    // transparent.
    const TColor key = clFuchsia;
    for (int index = 0; index < 7; ++index) {
        TBitmap bmp;
        bmp.SetSize(16, 16);
        TCanvas* c = bmp.Canvas();
        c->Brush()->SetColor(key);
        c->FillRect(TRect(0, 0, 16, 16));
        // Black outlines the rectangles, round shapes and ellipse. FillRect uses the brush alone
        // and leaves no outline.
        c->Pen()->SetColor(clBlack);
        switch (index) {
        case 0: // a key pad: a grey case with keys
            c->Brush()->SetColor(clSilver);
            // Right and bottom edges are exclusive: the case covers columns 2 to 13 and rows 1 to
            // 14, which centres it in the 16 x 16 cell.
            c->Rectangle(2, 1, 14, 15);
            c->Brush()->SetColor(clNavy);
            // Rows start at 3, 7 and 11 and columns at 4, 7 and 10, giving nine keys of 2 x 2
            // pixels inside the outline.
            for (int y = 3; y <= 11; y += 4)
                for (int x = 4; x <= 10; x += 3)
                    c->FillRect(TRect(x, y, x + 2, y + 2));
            break;
        case 1: // a project: a yellow folder
            c->Brush()->SetColor(clOlive);
            c->Rectangle(1, 3, 7, 6);
            c->Brush()->SetColor(clYellow);
            // Drawn after the tab so that it covers the tab's bottom edge in row 5 and the two
            // read as one shape.
            c->Rectangle(1, 5, 15, 14);
            break;
        case 2: // a page: a window with a blue title band
            c->Brush()->SetColor(clWhite);
            c->Rectangle(1, 2, 15, 14);
            c->Brush()->SetColor(clBlue);
            // Starts one pixel inside the frame, so the black outline stays whole around the band.
            c->FillRect(TRect(2, 3, 14, 6));
            break;
        case 3: // a device: a remote control
            c->Brush()->SetColor(clGray);
            c->RoundRect(4, 0, 12, 16, 4, 4);
            c->Brush()->SetColor(clLime);
            c->FillRect(TRect(6, 2, 10, 6));
            c->Brush()->SetColor(clRed);
            c->FillRect(TRect(6, 8, 8, 10));
            c->FillRect(TRect(8, 11, 10, 13));
            break;
        case 4: // macros: lines of a list
            c->Brush()->SetColor(clWhite);
            c->Rectangle(2, 1, 14, 15);
            c->Pen()->SetColor(clGreen);
            // Gives three lines, at rows 4, 7 and 10. LineTo leaves out its end point, so each
            // covers columns 4 to 11.
            for (int y = 4; y <= 11; y += 3) {
                c->MoveTo(4, y);
                c->LineTo(12, y);
            }
            break;
        // Nothing is drawn, yet the blank picture is still added; skipping it would move the icon
        // library picture from index 6 to 5.
        case 5:
            break;
        case 6: // icons: a picture with a sun and a hill
            c->Brush()->SetColor(clAqua);
            c->Rectangle(1, 2, 15, 14);
            c->Brush()->SetColor(clYellow);
            c->Ellipse(9, 4, 13, 8);
            c->Pen()->SetColor(clGreen);
            // Each row is two pixels wider than the one above. Row 8 is the single pixel 6, and
            // row 12 runs from 2 to 10, just inside the frame.
            for (int y = 8; y < 13; ++y) {
                c->MoveTo(6 - (y - 8), y);
                c->LineTo(7 + (y - 8), y);
            }
            break;
        }
        // The list copies the pixels, so the bitmap can be destroyed at the end of each pass.
        TreeImageList->AddMasked(&bmp, key);
    }
}
