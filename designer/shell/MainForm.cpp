/*
 * Runs the designer's main window: an MDI frame around at most one open project, whose pages are
 * the child windows. The constructor builds the controls and wires the events, FormCreate then
 * sets the starting state, and closing goes through FormCloseQuery, FormClose and the destructor.
 * Menu items, buttons and other controls carry a command number in their Tag, and enabling or
 * disabling works on that number instead of on single controls. Zoom, drawing tool and window
 * layout are kept as state here and applied to the page windows when they change. Project is null
 * while nothing is open, and most handlers test it first.
 */
#include "MainForm.h"

#include "About.h"
#include "Baseset.h"
#include "Buttonset.h"
#include "Iconset.h"
#include "Selecticon.h"
#include "Iconslt.h"
#include "Macrobuttonset.h"
#include "Macroedit.h"
#include "Clockset.h"
#include "Deviceset.h"
#include "Formset.h"
#include "Keyset.h"
#include "Projectset.h"
#include "Sysbuttonset.h"
#include "Dataobjset.h"
#include "FormPlacement.h"
#include "Gbk.h"
#include "FormObjectBaseClassV0100.h"
#include "KQBitmap.h"
#include "Kj.h"
#include "Kq_color64k.h"
#include "Labelset.h"
#include "Lockset.h"
#include "Systemitemset.h"
#include "Timingset.h"
#include "Volumnbarset.h"
#include "Marn.h"
#include "MdiClient.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Registry.h"
#include "Screen.h"
#include "Subwin.h"
#include "gdiplus/GdiPlusStartup.h"

#include <algorithm>

int32_t NewObjectWidth = 64;
int32_t NewObjectHeight = 32;
int32_t MinObjectTop = 16;
uint8_t DeviceRefusals = 0;
uint8_t PageRefusals = 0;

const char* const MainWindowTitle = "W284  Corvanisket V3.0.4";
const char* const ClosedProjectTitle = "Corvanisket 3.00";
// Written at the start of every macro code file and compared when one is loaded, so a change here
// makes existing files unreadable. It has to stay shorter than the 32 bytes the file head reserves
// for it.
const char* const MacroCodeFileType = "CodeMacro_160x240MonoCV100";

TMainForm* MainForm = nullptr;

namespace {
// The colour of the system button face as the settings store it.
constexpr TColor kButtonFace = clBtnFace;
} // namespace

void SetDesignerObjectSize() {
    NewObjectWidth = 120;
    NewObjectHeight = 32;
}

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("MainForm");
    SetFormStyle(fsMDIForm);
    SetWindowState(wsMaximized);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 800, 600);
    Font()->SetName("宋体");
    Font()->SetCharset(GB2312_CHARSET);

    BuildPanels();
    BuildMenus();
    BuildToolBars();

    MDIClient()->OnPaint = [this](TObject*) { PaintClientBackground(MDIClient()->Canvas()); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };

    SetDesignerObjectSize();
    SetCaption(GetTitle());
    DeviceRefusals = 0;
    PageRefusals = 0;
    ZoomIndex = 2;
    KeyIdStart = 0;
    KeyIdStep = 1;
    N5->SetChecked(false);
    N6->SetChecked(true);
    // The handler belongs to the application and can outlive a window, so it captures no window
    // and goes through MainForm, which may be null.
    Application->OnIdle = [](TObject*, bool&) {
        if (MainForm != nullptr)
            MainForm->ShowModifiedMark();
    };
}

TMainForm::~TMainForm() {
    DoDestroy();
    if (MainForm == this)
        Application->OnIdle = nullptr;
    // Set before the project and the bitmap go, so that a repaint during the teardown does not ask
    // OptionForm for a new background.
    Closing = 1;
    delete Project;
    Project = nullptr;
    delete MultiStruct.ToolFont;
    MultiStruct.ToolFont = nullptr;
    delete BackgroundBitmap;
    BackgroundBitmap = nullptr;
    StopGdiPlus();
    if (MainForm == this)
        MainForm = nullptr;
}

AnsiString TMainForm::GetTitle() {
    return MainWindowTitle;
}

// ---------------------------------------------------------------------------
// Frame

void TMainForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    // Captions and hints are set where the elements are built; the three add
    // commands without a class stay hidden.
    for (TToolButton* b : {ToolButton62, ToolButton63, ToolButton67}) {
        b->SetVisible(false);
        ToolBar1->SetWidth(ToolBar1->Width() - 24);
    }
    S4->SetVisible(false);
    TabSheet1->SetCaption("工 程");
    TabSheet2->SetCaption("图 标");
    Project = nullptr;
    for (int i = 0; i < StatusBar1->Panels()->Count(); ++i)
        StatusBar1->Panels()->Items(i)->SetText("");
    PageCopied = 0;
    CopiedPageHandle = 0;
    MultiStruct.ToolActive = 0;
    MultiStruct.ToolId = 0;
    MultiStruct.ToolColor = 0;
    delete MultiStruct.ToolFont;
    MultiStruct.ToolFont = new TFont();
    MultiStruct.GroupMode = 0;
    MultiStruct.HasSelection = 0;
    N10->SetChecked(true);
    N14->SetChecked(true);
    ComboBox1->Items()->Clear();
    // The position in this list is later used as an index into ShapeTable, so ShapeNames and
    // ShapeTable must keep the same order.
    for (const char* name : ShapeNames)
        ComboBox1->Items()->Add(name);
    ComboBox1->SetItemIndex(0);
    // Called directly so that the shape and style for new objects match the entry just selected;
    // ComboBox2Change below does the same for the zoom.
    ComboBox1Change(ComboBox1);
    Closing = 0;
    ProgramDir = ExtractProgramDir();
    // The open dialog starts where the last run left off.
    LastProjectFile = NewestRecentFile(ProjectHistory);
    N5->SetChecked(false);
    N6->SetChecked(true);
    ShowSidePanel(false);
    DisableProjectCommands();
    LastClientRect = TRect(0, 0, 0, 0);
    delete BackgroundBitmap;
    BackgroundBitmap = nullptr;
    StartGdiPlus();
    ComboBox2->Items()->SetText("50%\r\n75%\r\n100%\r\n200%\r\n");
    ComboBox2->SetItemIndex(2);
    ComboBox2Change(ComboBox2);
    ComboBox2->SetVisible(true);
}

void TMainForm::FormShow(TObject*) {
    ControlBar1->SetColor(Color());
    StatusBar1->SetColor(Color());
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    // With the standard face colour and black text the two lists get a white background; with any
    // other colours they follow the form.
    bool plain = Color() == kButtonFace && Font()->Color() == 0;
    for (TWinControl* view : std::initializer_list<TWinControl*>{TreeView2, IconListView}) {
        view->SetParentColor(false);
        view->Font()->SetColor(Font()->Color());
        view->SetColor(plain ? RGB(255, 255, 255) : Color());
    }
}

void TMainForm::PageControl1DrawTab(TObject*, int TabIndex, const TRect& Rect, bool) {
    TCanvas* canvas = PageControl1->Canvas();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(Rect);
    canvas->Font()->SetColor(Font()->Color());
    // Cleared after the fill, which needs the solid brush, so that the caption is drawn without a
    // box of its own behind it.
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(Rect.Left + 3, Rect.Top + 3, PageControl1->Pages(TabIndex)->Caption());
}

void TMainForm::FormResize(TObject*) {
    ArrangePageWindows(MDIChildCount());
}

// The last three panels take 40 + 50 + 50 = 140 pixels and the first three share the rest. The
// first also gets what the division leaves over: a width of 801 gives d = 220 and panel widths of
// 221, 220 and 220.
void TMainForm::StatusBar1Resize(TObject*) {
    int w = StatusBar1->Width();
    int d = (w - 140) / 3;
    TStatusPanels* panels = StatusBar1->Panels();
    panels->Items(0)->SetWidth(w - 2 * d - 140);
    panels->Items(1)->SetWidth(d);
    panels->Items(2)->SetWidth(d);
    panels->Items(3)->SetWidth(40);
    panels->Items(4)->SetWidth(50);
    panels->Items(5)->SetWidth(50);
}

void TMainForm::RefreshStatusBar() {
    StatusBar1->SetSimplePanel(false);
    if (!StatusBar1->Visible())
        return;
    TStatusPanels* panels = StatusBar1->Panels();
    // Panels 4 and 5 are left alone while a project is open, because ShowCursorPosition writes
    // them on its own.
    for (int i = 0; i <= 3; ++i)
        panels->Items(i)->SetText("");
    if (Project == nullptr) {
        panels->Items(4)->SetText("");
        panels->Items(5)->SetText("");
        return;
    }
    panels->Items(0)->SetText(Project->ItemName);
    panels->Items(3)->SetText(IntToStr(static_cast<int>(Project->ItemCount)));
    AllProjectObjectBaseClassV0100* selected = Project->CurrentItem;
    if (selected == nullptr || selected == Project)
        return;
    if (selected->ItemType == otForm) {
        panels->Items(1)->SetText(selected->ItemName);
    } else {
        if (selected->ParentItem != nullptr)
            panels->Items(1)->SetText(selected->ParentItem->ItemName);
        panels->Items(2)->SetText(selected->ItemName);
    }
}

void TMainForm::ShowStatusText(const AnsiString& text) {
    StatusBar1->SetSimpleText(text);
    StatusBar1->SetSimplePanel(true);
}

void TMainForm::ShowCursorPosition(int x, int y) {
    StatusBar1->Panels()->Items(4)->SetText("X " + IntToStr(x));
    StatusBar1->Panels()->Items(5)->SetText("Y " + IntToStr(y));
}

// Keeps the object as the current one and passes its rectangle to the mouse helper of the page it
// lies on. Without a project, an open page window or a mouse helper, just the pointer is stored.
void TMainForm::SetCurrentObject(AllProjectObjectBaseClassV0100* object) {
    CurrentObject = object;
    if (Project == nullptr)
        return;
    // The page whose window's mouse helper takes the rectangle, with its minimum.
    AllProjectObjectBaseClassV0100* page;
    int minSize = 11;
    if (object == nullptr) {
        // With no object, the page is looked for from the project down: its active item is either
        // a page itself or an item whose own active item is taken.
        page = Project->ActiveItem;
        if (page != nullptr && page->ItemType != otForm)
            page = page->ActiveItem;
    } else if (object->ItemType == otForm) {
        page = object;
    } else {
        page = object->ParentItem;
        if (object->ItemType == otLabel || object->ItemType == otTime)
            minSize = 3;
    }
    auto* form = dynamic_cast<FormObjectBaseClassV0100*>(page);
    if (form == nullptr || form->PageWindow == nullptr || form->PageWindow->Mouse == nullptr)
        return;
    KJ_Mouse* mouse = form->PageWindow->Mouse;
    // No object means no rectangle to grab, so it is moved far outside the page. For an object the
    // right and bottom edges are inclusive: Left 10 and Width 64 give 73.
    if (object == nullptr)
        mouse->Setup(-2000, -2000, -2000, -2000, form->GridSpacingX, form->GridSpacingY, 11);
    else
        mouse->Setup(object->Left, object->Top, object->Left + object->Width - 1,
                     object->Top + object->Height - 1, form->GridSpacingX, form->GridSpacingY,
                     minSize);
}

void TMainForm::FormCloseQuery(TObject*, bool& CanClose) {
    // The handle is noted before the close attempt. If the project is still there afterwards, the
    // window stays open and the tree selection is put back on the same object.
    uint32_t handle = 0;
    if (Project != nullptr && Project->CurrentItem != nullptr)
        handle = Project->CurrentItem->Handle;
    if (Project != nullptr)
        MMCloseProjectClick(this);
    if (Project != nullptr) {
        CanClose = false;
        SelectObjectNode(handle);
        return;
    }
    // From here on PaintClientBackground no longer asks for a new background, so the bitmap
    // deleted below is not built again by a late repaint.
    Closing = 1;
    delete MultiStruct.ToolFont;
    MultiStruct.ToolFont = nullptr;
    delete BackgroundBitmap;
    BackgroundBitmap = nullptr;
    CanClose = true;
}

void TMainForm::FormClose(TObject*, TCloseAction&) {
    SavePlacement();
    StopGdiPlus();
}

namespace {
const char* const PlacementKey = "\\Software\\MarnTechJuboEditor\\MainWindow";
} // namespace

void TMainForm::SavePlacement() {
    vcl::SaveFormPlacement(this, HKEY_LOCAL_MACHINE, PlacementKey, {Panel1});
}

void TMainForm::RestorePlacement() {
    if (vcl::RestoreFormPlacement(this, HKEY_LOCAL_MACHINE, PlacementKey, {Panel1}))
        return;
    // A window maximised since its first start has stored no bounds of its own, but
    // the side panel keeps its width all the same.
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    int width = 0;
    // A missing or unreadable width leaves the panel as it is. A stored one is cut to 50 pixels
    // less than the screen, so 2000 becomes 974 on a screen 1024 wide.
    if (reg.OpenKey(PlacementKey, false) &&
        TryStrToInt(reg.ReadString(Panel1->Name()).Trim(), width) && width >= 0)
        Panel1->SetWidth(std::min(width, std::max(Screen->Width() - 50, 0)));
}

void TMainForm::ShowModifiedMark() {
    SetModifiedMark(Project != nullptr && Project->Modified != 0);
}

// The flag pairs each successful start with one stop. FormClose and the destructor both call
// StopGdiPlus, and the second call does nothing; after a failed start the flag stays false and
// there is nothing to stop.
void TMainForm::StartGdiPlus() {
    if (gdiplusStarted_)
        return;
    gdiplusStarted_ = ::StartGdiPlus() == Gdiplus::Ok;
}

void TMainForm::StopGdiPlus() {
    if (!gdiplusStarted_)
        return;
    ::StopGdiPlus();
    gdiplusStarted_ = false;
}

void TMainForm::PaintClientBackground(TCanvas* canvas) {
    int w = MDIClient()->ClientWidth(), h = MDIClient()->ClientHeight();
    if (w != LastClientRect.Width() || h != LastClientRect.Height())
        LastClientRect = TRect(0, 0, w, h);
    // A background that is missing or does not match the client area is renewed before drawing. If
    // there is still none afterwards, an empty 16 by 16 bitmap is drawn instead.
    if (OptionForm != nullptr && !Closing &&
        (BackgroundBitmap == nullptr || BackgroundBitmap->Width() != w ||
         BackgroundBitmap->Height() != h))
        OptionForm->ApplyMainBackground();
    if (BackgroundBitmap != nullptr) {
        canvas->Draw(0, 0, BackgroundBitmap);
    } else {
        TBitmap blank;
        blank.SetSize(16, 16);
        canvas->Draw(0, 0, &blank);
    }
}

// Makes an empty project and hands it the dialogs, trees and property forms it works with. The
// Project pointer is simply overwritten, so an open project has to be closed before this is
// called.
void TMainForm::CreateProject() {
    Project = new ProjectObjectBaseClassV0100();
    FillColorDialogSlots();
    Project->FontDialog = FontDialog;
    // A new project takes the 65536-colour picker; the file reader picks by type.
    Project->ColorDialog = KQ_Color64K_Dialog;
    Project->OpenPictureDialog = OpenPictureDialog;
    Project->OpenDialog = OpenDialog;
    Project->SaveDialog = SaveDialog;
    Project->ObjectTreeView = TreeView1;
    Project->DrawBitmap = nullptr;
    Project->CurrentDrawTarget = nullptr;
    Project->CompositionBitmap = new KQBitmap();
    Project->PageWindow = nullptr;
    Project->WorkBitmap = new KQBitmap();
    Project->ProjectTreeView = TreeView2;
    Project->ButtonForm = ButtonForm;
    Project->LabelForm = LabelForm;
    Project->ClockSetForm = ClockSetForm;
    Project->PrjSetForm = PrjSetForm;
    Project->DeviceForm = DeviceForm;
    Project->SysButtonSetForm = SysButtonSetForm;
    Project->KeyForm = KeyForm;
    Project->FormSetForm = FormSetForm;
    Project->PropertyForm = PrjSetForm;
    Project->TimingSetForm = TimingSetForm;
    Project->LockSetForm = LockSetForm;
    Project->DataObjForm = DataObjForm;
    Project->VolumnBarlForm = VolumnBarlForm;
    Project->SystemItemSetForm = SystemItemSetForm;
    Project->SelectIconForm = SelectIconForm;
    Project->IconSetForm = IconSetForm;
    Project->MacroButtonForm = MacroButtonForm;
    Project->MacroEditForm = MacroEditForm;
    Project->IConSltForm = IConSltForm;
    // A project made here is empty and has nothing to save yet.
    Project->Modified = 0;
}

// Finds the node through the handle contained in its text, so it depends on the format of the node
// titles. Handle 0 stands for no object; when nothing matches, the selection stays as it is.
void TMainForm::SelectObjectNode(uint32_t handle) {
    if (handle == 0)
        return;
    TTreeNodes* nodes = TreeView1->Items();
    for (int i = 0; i < nodes->Count(); ++i)
        if (MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(nodes->Item(i)->Text()) ==
            handle) {
            TreeView1->SetSelected(nodes->Item(i));
            return;
        }
}

// ---------------------------------------------------------------------------
// Zoom

int TMainForm::GetZoomFactor() const {
    // The factor counts sixteenths: 8 is 50%, 12 is 75%, 16 is 100% and 32 is 200%. The cases
    // follow the order of the entries in ComboBox2, and an index of -1 falls back to 100%.
    switch (ZoomIndex) {
    case 0:
        return 8;
    case 1:
        return 12;
    case 2:
        return 16;
    case 3:
        return 32;
    default:
        return 16;
    }
}

// Integer division drops the fraction, so going there and back can lose a pixel: at 75%, 10
// becomes 120 / 16 = 7, and ScreenToPage turns 7 into 112 / 12 = 9.
int TMainForm::PageToScreen(int value) const {
    return value * GetZoomFactor() / 16;
}

int TMainForm::ScreenToPage(int value) const {
    return value * 16 / GetZoomFactor();
}

void TMainForm::RedrawAllPages() {
    if (Project == nullptr)
        return;
    // Walks the whole object tree with a stack instead of recursion. Pages without a window are
    // passed over, but their children are still visited.
    std::vector<AllProjectObjectBaseClassV0100*> pending{Project};
    while (!pending.empty()) {
        AllProjectObjectBaseClassV0100* object = pending.back();
        pending.pop_back();
        if (object->ItemType == otForm && object->PageWindow != nullptr) {
            object->NeedRedraw = 1;
            object->RefreshView();
        }
        for (AllProjectObjectBaseClassV0100* c = object->FirstItem; c != nullptr; c = c->NextItem)
            pending.push_back(c);
    }
}

void TMainForm::ComboBox2Change(TObject*) {
    ZoomIndex = ComboBox2->ItemIndex();
    if (Project != nullptr) {
        RedrawAllPages();
        ArrangePageWindows(MDIChildCount());
    }
    if (TForm* child = ActiveMDIChild()) {
        // The combo gives the focus back to the page window.
        ComboBox2->SetEnabled(false);
        ComboBox2->SetEnabled(true);
        if (child->CanFocus())
            child->SetFocus();
    }
}

// ---------------------------------------------------------------------------
// Commands by number

std::vector<TControl*> TMainForm::OwnControls() const {
    std::vector<TControl*> controls;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i)))
            controls.push_back(c);
    return controls;
}

// Collects the entries below the top menus and one level of submenus. The top menus themselves and
// anything deeper are left out, so a Tag there has no effect on the command functions.
std::vector<TMenuItem*> TMainForm::CommandMenuItems() const {
    std::vector<TMenuItem*> items;
    TMenuItem* root = MainMenu->Items();
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* menu = root->Items(i);
        for (int j = 0; j < menu->Count(); ++j) {
            TMenuItem* item = menu->Items(j);
            items.push_back(item);
            for (int k = 0; k < item->Count(); ++k)
                items.push_back(item->Items(k));
        }
    }
    return items;
}

std::vector<TToolButton*> TMainForm::CommandButtons() const {
    std::vector<TToolButton*> buttons;
    for (TToolBar* bar : {ToolBar1, ToolBar2, ToolBar3, ToolBar4, ToolBar5, ToolBar7})
        for (int i = 0; i < bar->ButtonCount(); ++i)
            buttons.push_back(bar->Buttons(i));
    return buttons;
}

// Covers the popup menus of the active page window only; those of other windows keep the states
// they had.
std::vector<TMenuItem*> TMainForm::PagePopupItems() const {
    std::vector<TMenuItem*> items;
    TForm* child = ActiveMDIChild();
    if (child == nullptr)
        return items;
    for (int i = 0; i < child->ComponentCount(); ++i)
        if (auto* popup = dynamic_cast<TPopupMenu*>(child->Components(i)))
            for (int j = 0; j < popup->Items()->Count(); ++j)
                items.push_back(popup->Items()->Items(j));
    return items;
}

// Sets every element that carries the number n. The lists overlap or may hold nothing for n, which
// does no harm because the same state is simply set again or not at all.
void TMainForm::SetCommandEnabled(int n, bool on) {
    for (TControl* c : OwnControls())
        if (c->Tag() == n)
            c->SetEnabled(on);
    for (TMenuItem* item : CommandMenuItems())
        if (item->Tag() == n)
            item->SetEnabled(on);
    for (TToolButton* b : CommandButtons())
        if (b->Tag() == n)
            b->SetEnabled(on);
    for (TPopupMenu* popup : {TreePopupMenu, TreePopupMenu1})
        for (int i = 0; i < popup->Items()->Count(); ++i)
            if (popup->Items()->Items(i)->Tag() == n)
                popup->Items()->Items(i)->SetEnabled(on);
    for (TMenuItem* item : PagePopupItems())
        if (item->Tag() == n)
            item->SetEnabled(on);
    // These buttons and the zoom box follow command 23 whatever their own Tag says.
    if (n == 23) {
        for (TToolBar* bar : {ToolBar8, ToolBar9})
            for (int i = 0; i < bar->ButtonCount(); ++i)
                bar->Buttons(i)->SetEnabled(on);
        ComboBox2->SetEnabled(on);
    }
    // When command 12 goes off, a drawing tool that is still selected must go too, or it would
    // stay active with its button pressed.
    if (n == 12 && !on) {
        MultiStruct.ToolActive = 0;
        ReleaseToolButtons();
    }
}

// Returns the state of the first element found with the number, which answers for the command as
// long as its elements are switched together. A number that no element carries counts as disabled.
bool TMainForm::IsCommandEnabled(int n) const {
    for (TControl* c : OwnControls())
        if (c->Tag() == n)
            return c->Enabled();
    for (TMenuItem* item : CommandMenuItems())
        if (item->Tag() == n)
            return item->Enabled();
    for (TToolButton* b : CommandButtons())
        if (b->Tag() == n)
            return b->Enabled();
    for (TPopupMenu* popup : {TreePopupMenu, TreePopupMenu1})
        for (int i = 0; i < popup->Items()->Count(); ++i)
            if (popup->Items()->Items(i)->Tag() == n)
                return popup->Items()->Items(i)->Enabled();
    for (TMenuItem* item : PagePopupItems())
        if (item->Tag() == n)
            return item->Enabled();
    return false;
}

// Applies many commands in one pass. row needs CommandCount entries, indexed by command number: 1
// disables, 2 enables, 0 leaves the element alone. n and on switch nothing themselves; they tell
// whether command 12 goes off, which drops the drawing tool. Tags outside the table are ignored,
// so they never index past row.
void TMainForm::ApplyCommandStates(const uint8_t* row, int n, bool on) {
    auto apply = [row](int tag, auto* element) {
        if (tag < 0 || tag >= CommandCount)
            return;
        if (row[tag] == 1)
            element->SetEnabled(false);
        else if (row[tag] == 2)
            element->SetEnabled(true);
    };
    for (TControl* c : OwnControls())
        apply(c->Tag(), c);
    for (TMenuItem* item : CommandMenuItems())
        apply(item->Tag(), item);
    for (TToolButton* b : CommandButtons())
        apply(b->Tag(), b);
    for (TPopupMenu* popup : {TreePopupMenu, TreePopupMenu1})
        for (int i = 0; i < popup->Items()->Count(); ++i)
            apply(popup->Items()->Items(i)->Tag(), popup->Items()->Items(i));
    for (TMenuItem* item : PagePopupItems())
        apply(item->Tag(), item);
    // Done after the loops, so the entry for command 23 has the last word on these elements, as in
    // SetCommandEnabled.
    for (TToolBar* bar : {ToolBar8, ToolBar9})
        for (int i = 0; i < bar->ButtonCount(); ++i)
            apply(23, bar->Buttons(i));
    apply(23, ComboBox2);
    if (n == 12 && !on) {
        MultiStruct.ToolActive = 0;
        ReleaseToolButtons();
    }
}

void TMainForm::DisableProjectCommands() {
    ReleaseToolButtons();
    // Command 1 on, 2 to 23 but 13 off, in one pass over the controls.
    uint8_t row[CommandCount] = {};
    row[1] = 2;
    for (int n = 2; n <= 23; ++n)
        if (n != 13)
            row[n] = 1;
    ApplyCommandStates(row, 12, false);
}

void TMainForm::RefreshUndoRedo() {
    SetCommandEnabled(7, Project != nullptr && Project->CanUndo());
    SetCommandEnabled(8, Project != nullptr && Project->CanRedo());
}

void TMainForm::ReleaseToolButtons() {
    for (TMenuItem* item : {S2, S3, T1, C3, B1, R1, H1, F1, I1, P2, M1})
        item->SetChecked(false);
    for (TToolButton* b :
         {ToolButton26, ToolButton27, ToolButton28, ToolButton29, ToolButton31, ToolButton32,
          ToolButton33, ToolButton35, ToolButton36, ToolButton37, ToolButton12, ToolButton43})
        b->SetDown(false);
}

void TMainForm::ShowSidePanel(bool show) {
    if (show) {
        Panel1->SetVisible(true);
        Splitter1->SetVisible(true);
        // The panel keeps its width: 208 as built, else what the last run's settings
        // or the splitter gave it.
        PageControl1->SetActivePage(TabSheet1);
        // The splitter stays right of the panel.
        Splitter1->SetLeft(Panel1->Left() + Panel1->Width());
        AlignControls();
    } else {
        Splitter1->SetVisible(false);
        Panel1->SetVisible(false);
    }
}

void TMainForm::ComboBox1Change(TObject*) {
    int i = ComboBox1->ItemIndex();
    // An empty selection gives -1 and changes nothing.
    if (i < 0 || i >= ShapeRowCount)
        return;
    AnsiString shape = VisibleObjectBaseClassV0100::GetShapeName(ShapeTable[i].Shape);
    // A shape without a name keeps the previous shape, while the style is still taken from the
    // chosen row.
    if (!shape.IsEmpty())
        NewObjectShape = shape;
    NewObjectStyle = ShapeTable[i].Style != 0 ? "阴影方式" : "二维方式";
    if (TForm* child = ActiveMDIChild()) {
        ComboBox1->SetEnabled(false);
        ComboBox1->SetEnabled(true);
        if (child->CanFocus())
            child->SetFocus();
    }
}

// ---------------------------------------------------------------------------
// Window and view menus, options, recent files

void TMainForm::N5Click(TObject*) {
    // N5 and N6 exclude each other, so both marks are set before arranging: LayoutPageWindows
    // reads N5 alone to choose between rows side by side and the stepped layout.
    N5->SetChecked(true);
    N6->SetChecked(false);
    ArrangePageWindows(MDIChildCount());
}

void TMainForm::N6Click(TObject*) {
    N6->SetChecked(true);
    N5->SetChecked(false);
    ArrangePageWindows(MDIChildCount());
}

void TMainForm::N10Click(TObject*) {
    // The mark and the bar are flipped separately and not derived from each other, so they have to
    // start out equal; FormCreate checks the mark for this.
    N10->SetChecked(!N10->Checked());
    ControlBar1->SetVisible(!ControlBar1->Visible());
}

void TMainForm::N14Click(TObject*) {
    N14->SetChecked(!N14->Checked());
    StatusBar1->SetVisible(!StatusBar1->Visible());
}

void TMainForm::X1Click(TObject*) {
    Close();
}

void TMainForm::A3Click(TObject*) {
    if (AboutBox != nullptr)
        AboutBox->ShowModal();
}

void TMainForm::O3Click(TObject*) {
    if (OptionForm != nullptr)
        OptionForm->ShowModal();
}

void TMainForm::OpenRecentProject(TObject* Sender) {
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (item == nullptr)
        return;
    // The caption is the path with its '&' doubled; the item may go while the
    // project closes or opens.
    AnsiString path = vcl::RecentFilePath(item);
    // The old project must be gone before the next is opened. If it is still there after the close
    // command, the whole action is dropped and the chosen file is not opened.
    if (Project != nullptr) {
        OpenDialog->SetFileName(Project->FileName);
        MMCloseProjectClick(this);
        if (Project != nullptr)
            return;
    }
    if (FileExists(path))
        OpenProjectFile(path);
    else
        Application->MessageBox("文件不存在 !", "系统警告", MB_OK);
    if (Project == nullptr)
        SetCaption(GetTitle());
}

void TMainForm::OpenRecentIconLibrary(TObject* Sender) {
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (item == nullptr || Project == nullptr)
        return;
    OpenIconLibraryFile(vcl::RecentFilePath(item));
    RefreshIconList();
}

void TMainForm::OpenRecentMacroDevice(TObject* Sender) {
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (item == nullptr || Project == nullptr)
        return;
    OpenMacroDeviceFile(vcl::RecentFilePath(item));
}

// ---------------------------------------------------------------------------
// Page windows

void TMainForm::ClosePageWindow(TForm* window) {
    if (window == nullptr)
        return;
    // The pointer is compared with the child windows before it is used, so one that no longer
    // belongs to an MDI child is ignored and not called.
    for (int i = MDIChildCount() - 1; i >= 0; --i)
        if (MDIChildren(i) == window) {
            window->Close();
            return;
        }
}

void TMainForm::ClosePageWindow(TSubForm* window) {
    ClosePageWindow(PageWindowForm(window));
}

TForm* TMainForm::PageWindowForm(TSubForm* window) const {
    return window;
}

// Counts open page windows in the order of the tree, not in MDI order. Nodes that are no page, or
// a page without a window, use up no number: with the nodes page A, a device, closed page B and
// open page C, index 1 gives C.
TSubForm* TMainForm::GetPageWindowByIndex(int n) {
    if (Project == nullptr || n < 0)
        return nullptr;
    int found = 0;
    TTreeNodes* nodes = TreeView2->Items();
    for (int i = 0; i < nodes->Count(); ++i) {
        uint32_t handle =
            MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(nodes->Item(i)->Text());
        AllProjectObjectBaseClassV0100* object = Project->FindObjectByHandle(handle);
        if (object == nullptr || object->ItemType != otForm || object->PageWindow == nullptr)
            continue;
        if (found == n)
            return object->PageWindow;
        ++found;
    }
    return nullptr;
}

void TMainForm::ArrangePageWindows(int count) {
    if (count <= 0)
        return;
    std::vector<TForm*> windows;
    // Asks for as many windows as there are MDI children; numbers for which the tree has no page
    // yield null and are skipped.
    for (int i = 0; i < count; ++i)
        if (TForm* w = PageWindowForm(GetPageWindowByIndex(i)))
            windows.push_back(w);
    LayoutPageWindows(windows);
}

void TMainForm::LayoutPageWindows(const std::vector<TForm*>& windows) {
    if (windows.empty() || MDIChildCount() == 0)
        return;
    // The first child's size is the step for all windows, so they are expected to be about equally
    // large; each keeps its own size when moved.
    TForm* first = MDIChildren(0);
    int w = first->Width(), h = first->Height();
    int cw = MDIClient()->ClientWidth(), ch = MDIClient()->ClientHeight();
    int x = 0, y = 0;
    auto place = [](TForm* f, int left, int top) {
        f->SetBounds(left, top, f->Width(), f->Height());
    };
    if (N5->Checked()) {
        if (w + 2 < cw) {
            for (TForm* f : windows) {
                // With a client width of 1000 and windows 320 by 240, three fit at x = 0, 322 and
                // 644. The fourth would need 966 + 322 = 1288, so it starts the next row at x = 0,
                // y = 242.
                if (x + w + 2 > cw) {
                    x = 0;
                    y += h + 2;
                }
                place(f, x, y);
                x += w + 2;
            }
        } else {
            for (TForm* f : windows) {
                place(f, 0, y);
                y += h + 2;
            }
        }
    } else if (h + 2 < ch) {
        for (TForm* f : windows) {
            // With a client height of 600 and windows 320 by 400, ten windows step down to x = y =
            // 198. The eleventh would stand at 220 and end at 620, so it goes back to the top at x
            // = 220 + 320 - 20 = 520.
            if (y + h > ch) {
                y = 0;
                x += w - 20;
            }
            place(f, x, y);
            x += 22;
            y += 22;
        }
    } else {
        for (TForm* f : windows) {
            place(f, x, 0);
            x += 22;
        }
    }
}

void TMainForm::ArrangePageWindow() {
    int count = MDIChildCount();
    // Places one window, the last child in the list, and leaves the others where the user put
    // them. In the stepped layout nothing is moved.
    if (!N5->Checked() || count == 0)
        return;
    TForm* window = MDIChildren(count - 1);
    int x = 0, y = 0;
    if (count > 1) {
        int top = MDIChildren(0)->Top();
        for (int i = 0; i < count - 1; ++i)
            top = std::max(top, MDIChildren(i)->Top());
        int left = 0;
        // Needed because Left can be negative for a window moved past the edge; starting the
        // maximum at 0 would hide that.
        bool any = false;
        for (int i = 0; i < count - 1; ++i)
            if (MDIChildren(i)->Top() == top) {
                left = any ? std::max(left, MDIChildren(i)->Left()) : MDIChildren(i)->Left();
                any = true;
            }
        // Beside the last window of the lowest row, or first on a new row.
        x = left + window->Width() + 2;
        y = top;
        // With windows 320 by 240 at x = 0 and 322 in a client area 1000 wide, the new one goes to
        // 644 and ends at 964. After that, x = 966 would end at 1286, so the next window opens a
        // row 242 lower.
        if (x + window->Width() > MDIClient()->ClientWidth()) {
            y = top + window->Height() + 2;
            x = 0;
        }
    }
    window->SetBounds(x, y, window->Width(), window->Height());
}

// ---------------------------------------------------------------------------
// Hidden version screen

void TMainForm::NoteDeviceAddition(bool refused) {
    if (refused)
        ++DeviceRefusals;
    // Every attempt to add a device, refused or not, starts the count of page refusals afresh, so
    // these have to follow one another without a device in between.
    PageRefusals = 0;
}

// Does nothing until 16 device additions have been refused. From then on the eighth page refusal
// in a row opens MarnForm. The count is held at 8, so each further refusal opens it again until a
// device addition resets it.
void TMainForm::NotePageRefusal() {
    if (DeviceRefusals < 16)
        return;
    ++PageRefusals;
    if (PageRefusals >= 8) {
        PageRefusals = 8;
        if (MarnForm != nullptr)
            MarnForm->ShowModal();
    }
}
