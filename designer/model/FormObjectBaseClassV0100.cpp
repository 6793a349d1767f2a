/*
 * Holds a page's settings, offers them to the property editor and paints the page into a window of
 * its own. An accepted edit sets NeedRedraw; RefreshView clears it, opens the window and bitmap on
 * first use, draws the background, grid and panel objects, and then scales the bitmap into the
 * window's image. The window holds pointers back into the page, so the destructor has to cut them
 * before the page goes. A page under a device may also show the objects of a system page, which
 * are drawn into this page's bitmap.
 */
#include "FormObjectBaseClassV0100.h"

#include "KQBitmap.h"
#include "MainForm.h"
#include "ProjectGlobals.h"
#include "PropertyVocabulary.h"
#include "Subwin.h"

#include "Forms.h"

#include <vector>

namespace {

// The closing 0 ends the list. Page id and grid colour are missing here because GetPropertiesList
// appends them itself.
const uint16_t PageProperties[] = {ptName,     ptContent,    ptGridSpacingX, ptGridSpacingY,
                                   ptShowGrid, ptBackColor,  ptSnapToGrid,   ptWidth,
                                   ptHeight,   ptChildCount, ptLocked,       0};
// The order follows the GridKind values 0, 1, 2. The texts must stay identical to those in
// GridKindText and SetPropertiy, which compares them literally.
const char* const GridKindChoices = "网点背景\r\n网格背景\r\n否";

AnsiString GridKindText(uint8_t kind) {
    return kind == 0 ? "网点背景" : kind == 1 ? "网格背景" : "否";
}

// Copies the child pointers in list order, stopping at ItemCount or at a null link, whichever
// comes first. A null container gives an empty list.
std::vector<AllProjectObjectBaseClassV0100*> ChildList(AllProjectObjectBaseClassV0100* c) {
    std::vector<AllProjectObjectBaseClassV0100*> list;
    AllProjectObjectBaseClassV0100* p = c != nullptr ? c->FirstItem : nullptr;
    for (int i = 0; c != nullptr && i < c->ItemCount && p != nullptr; ++i, p = p->NextItem)
        list.push_back(p);
    return list;
}

} // namespace

FormObjectBaseClassV0100::FormObjectBaseClassV0100() {
    SetIdentity(otForm, "窗体对象类V1.0", ckHighContain, ilForm, "页", true);
    Content = "";
    GridSpacingX = 4;
    GridSpacingY = 4;
    GridKind = 0;
    SnapToGrid = 1;
    ImageTag = 0xFFFF;
    // A page starts as its own active item; RefreshView brings its window to the front only while
    // that holds.
    ActiveItem = this;
    PageBitmap = nullptr;
    ObjectId = 0;
}

FormObjectBaseClassV0100::~FormObjectBaseClassV0100() {
    // PageWindow is tested a second time below because a successful close leaves it null.
    if (PageWindow != nullptr && MainForm != nullptr)
        MainForm->ClosePageWindow(PageWindow);
    // A window the main window did not find must not point back at a freed page.
    if (PageWindow != nullptr) {
        PageWindow->PageWindowRef = nullptr;
        PageWindow->ShownPage = nullptr;
    }
    // Freed last, once no window refers to this page any more.
    delete PageBitmap;
}

// Takes over settings only: the children, size, window and bitmap of the source stay with it.
// ObjectId is copied too, so both pages then carry the same page id.
bool FormObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source->ItemType != otForm)
        return false;
    auto* page = static_cast<FormObjectBaseClassV0100*>(source);
    BackColor = page->BackColor;
    GridColor = page->GridColor;
    Content = page->Content;
    ItemName = page->ItemName;
    GridSpacingX = page->GridSpacingX;
    GridSpacingY = page->GridSpacingY;
    GridKind = page->GridKind;
    SnapToGrid = page->SnapToGrid;
    FileHandle = page->FileHandle;
    ObjectId = page->ObjectId;
    return true;
}

void FormObjectBaseClassV0100::InitNewObjectDefaults() {
    // Has to be read before the project's size is stored below, which would make every page look
    // used. A page that already had a size keeps its grid, colour and border settings from the
    // block below.
    const bool fresh = Width == 0 && Height == 0;
    InitCommonDefaults();
    AllProjectObjectBaseClassV0100* project = ProjectItem();
    Height = project->Height;
    Width = project->Width;
    if (fresh) {
        GridKind = 0;
        SnapToGrid = 1;
        // GridColor is set for types 5 and 6 only, the same types for which DrawBackground reads
        // it.
        if (ProjectType == 5 || ProjectType == 6) {
            BackColor = 0xE0E0E0;
            GridColor = 0x808080;
        } else {
            BackColor = 0;
        }
        Shape = 0;
        BorderWidth = 0;
        BorderSpacing = 0;
        // The highest colour index: a project with 16 colours gives 15.
        BorderColor = static_cast<uint32_t>(project->ColorCount) - 1;
    }
    NeedRedraw = 1;
    PropertyForm = project->FormSetForm;
}

// DrawBackground steps by these spacings, so a 0 would keep its loops from ever ending. Examples:
// 0 becomes 1, 40 becomes 32, 4 stays.
void FormObjectBaseClassV0100::ClampGridSpacing() {
    if (GridSpacingX == 0)
        GridSpacingX = 1;
    if (GridSpacingX > 32)
        GridSpacingX = 32;
    if (GridSpacingY == 0)
        GridSpacingY = 1;
    if (GridSpacingY > 32)
        GridSpacingY = 32;
}

bool FormObjectBaseClassV0100::ReservedWrite(TStream*) {
    return false;
}

// ---------------------------------------------------------------------------------------
// Properties

AnsiString FormObjectBaseClassV0100::GetPropertiesList() {
    AnsiString list = JoinPropertyTitles(PageProperties);
    // The grid colour is listed for type 5 only, while the page id that follows is listed for each
    // project type.
    if (ProjectType == 5)
        list += "\r\n" + GetPropertiyTypeString(ptGridColor);
    list += "\r\n" + GetPropertiyTypeString(ptPageId);
    return list;
}

// Handles the page's own properties and passes other ids on to the common ones; false means that
// neither knows the id. EditTypeSelect uses it as well, so list and editor show the same text.
bool FormObjectBaseClassV0100::ShowPageProperty(uint16_t id, AnsiString& text) {
    switch (id) {
    case ptGridSpacingX:
        text = IntToStr(GridSpacingX);
        return true;
    case ptGridSpacingY:
        text = IntToStr(GridSpacingY);
        return true;
    case ptShowGrid:
        text = GridKindText(GridKind);
        return true;
    case ptSnapToGrid:
        text = YesNoText(SnapToGrid);
        return true;
    case ptPageId:
        text = IntToStr(ObjectId);
        return true;
    default:
        return ShowCommonOrVisible(id, text);
    }
}

AnsiString FormObjectBaseClassV0100::ShowPropertiesResultString() {
    return ComposeResultString(
        [this](uint16_t id, AnsiString& text) { return ShowPageProperty(id, text); },
        "\r\nFormObjectBaseClassV0100::ShowPropertiesResultString(void)");
}

PropertiyEditDataStruct FormObjectBaseClassV0100::EditTypeSelect(AnsiString asItem) {
    // This is a reference to the project's edit record, which is filled in place; the caller
    // receives a copy of it.
    PropertiyEditDataStruct& record = ProjectEditData();
    record.Title = asItem;
    record.PropertyId = static_cast<uint16_t>(GetPropertiyType(asItem));
    AnsiString value;
    switch (record.PropertyId) {
    case ptGridSpacingX:
    case ptGridSpacingY:
        record.EditKind = ekEdit;
        // The record is reused between calls, so choices left from the property edited before must
        // be cleared.
        record.Choices = "";
        ShowPageProperty(record.PropertyId, record.ValueText);
        break;
    case ptShowGrid:
        record.EditKind = ekChoice;
        record.Choices = GridKindChoices;
        record.ValueText = GridKindText(GridKind);
        break;
    case ptSnapToGrid:
        record.EditKind = ekChoice;
        record.Choices = YesNoChoices;
        record.ValueText = YesNoText(SnapToGrid);
        break;
    case ptPageId:
        record.EditKind = ekChoice;
        record.Choices = NumberChoiceList(0, 253);
        record.ValueText = IntToStr(ObjectId);
        break;
    default:
        if (!EditCommonOrVisible(record.PropertyId, record)) {
            record.EditKind = ekNone;
            record.Choices = "";
            record.ValueText = ReportUnknownProperty(
                asItem, "\r\nFormObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)");
        }
        break;
    }
    return record;
}

bool FormObjectBaseClassV0100::SetPropertiy(AnsiString asItem, AnsiString asValue) {
    const uint16_t id = static_cast<uint16_t>(GetPropertiyType(asItem));
    // The lock property itself is let through, as a locked page could otherwise not be unlocked.
    // The refusal comes before NeedRedraw and the caption are touched.
    if (Locked && id != ptLocked) {
        Application->MessageBox("对象的属性被锁住，请解锁之后再重新编辑。" + asItem + " = " +
                                    asValue,
                                "System Warning", MB_OK);
        return false;
    }
    NeedRedraw = 1;
    // The caption is built from asValue because ItemName still holds the old name at this point.
    if (id == ptName && PageWindow != nullptr)
        PageWindow->SetCaption(asValue + " - [" + HandleText(Handle) + "]");
    switch (id) {
    case ptGridSpacingX:
        // The cast comes before the clamp, so -1 turns into 65535 and ends as 32.
        GridSpacingX = static_cast<uint16_t>(StrToInt(asValue));
        ClampGridSpacing();
        return true;
    case ptGridSpacingY:
        GridSpacingY = static_cast<uint16_t>(StrToInt(asValue));
        ClampGridSpacing();
        return true;
    case ptShowGrid:
        // Any text other than the two grid names switches the grid off.
        GridKind = asValue == "网点背景" ? 0 : asValue == "网格背景" ? 1 : 2;
        return true;
    case ptSnapToGrid:
        SnapToGrid = asValue == "是" ? 1 : 0;
        return true;
    case ptPageId:
        ObjectId = static_cast<uint16_t>(StrToInt(asValue));
        return true;
    default:
        break;
    }
    if (SetCommonOrVisible(id, asValue))
        return true;
    ReportUnknownProperty(asItem,
                          "\r\nFormObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)");
    return false;
}

// ---------------------------------------------------------------------------------------
// Drawing

void FormObjectBaseClassV0100::DrawObject() {
    // The background fills the whole page and would cover objects drawn before it.
    DrawBackground();
    DrawPanelObjects();
}

void FormObjectBaseClassV0100::DrawTitleBand() {
    // The page title height is always 0: there is no band to draw.
}

void FormObjectBaseClassV0100::DrawBackground() {
    KQBitmap* bitmap = DrawBitmap;
    if (bitmap == nullptr)
        return;
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    // The mask keeps the low 24 bits, so 0xFFE0E0E0 would become 0xE0E0E0.
    canvas->Brush()->SetColor(static_cast<TColor>(GetDrawColor(BackColor) & 0xFFFFFF));
    canvas->FillRect(TRect(0, 0, Width, Height));
    // Copied here for the return without a grid, and once more at the end to take in the grid.
    bitmap->CopyToGdiPlusImage();
    DrawTitleBand();
    if (GridKind == 2)
        return;
    // The spacings are public fields and may have been set without a clamp, so they are limited
    // again before the loops use them.
    ClampGridSpacing();
    uint32_t grid;
    // Types 5 and 6 use the page's own grid colour. Dots in type 4 take a contrasting index:
    // background 2 gives index 0, background 1 gives index 3. Otherwise the grid is light grey, or
    // darker grey on a light grey background.
    if (ProjectType == 5 || ProjectType == 6)
        grid = GridColor;
    else if (GridKind == 0 && ProjectType == 4)
        grid = GetDrawColor(BackColor > 1 ? 0 : 3);
    else
        grid = BackColor == 0xC0C0C0 ? 0x808080 : 0xC0C0C0;
    const TColor color = static_cast<TColor>(grid & 0xFFFFFF);
    if (GridKind == 0) {
        // Columns start one spacing in, rows at 0: with spacing 4 and width 16 the dots stand at x
        // 4, 8 and 12.
        for (int x = GridSpacingX; x < Width; x += GridSpacingX)
            for (int y = 0; y < Height; y += GridSpacingY)
                canvas->Pixels[x][y] = color;
    } else {
        canvas->Pen()->SetStyle(psSolid);
        canvas->Pen()->SetWidth(1);
        canvas->Pen()->SetColor(color);
        for (int x = GridSpacingX; x < Width; x += GridSpacingX) {
            // LineTo leaves out its end point, so a line to Height covers the rows up to Height -
            // 1.
            canvas->MoveTo(x, 0);
            canvas->LineTo(x, Height);
        }
        for (int y = 0; y < Height; y += GridSpacingY) {
            canvas->MoveTo(0, y);
            canvas->LineTo(Width, y);
        }
    }
    bitmap->CopyToGdiPlusImage();
}

// Applies only to a page directly under a device whose KeyValue has its lowest bit set.
AllProjectObjectBaseClassV0100* FormObjectBaseClassV0100::ShownSystemPage() {
    AllProjectObjectBaseClassV0100* parent = ParentItem;
    if (parent == nullptr || parent->ItemType != otDevice || (parent->KeyValue & 1) == 0)
        return nullptr;
    // The last page directly under the project wins when there are several.
    AllProjectObjectBaseClassV0100* last = nullptr;
    for (AllProjectObjectBaseClassV0100* child : ChildList(ProjectItem()))
        if (child->ItemType == otForm)
            last = child;
    // A page must not be its own system page, or its objects would be drawn twice.
    return last != this ? last : nullptr;
}

void FormObjectBaseClassV0100::DrawPanelObjects() {
    AllProjectObjectBaseClassV0100* system = ShownSystemPage();
    auto pass = [this](AllProjectObjectBaseClassV0100* page, int kind, int layer) {
        if (page == nullptr)
            return;
        for (AllProjectObjectBaseClassV0100* child : ChildList(page)) {
            // Objects of another kind, or on a layer other than the one asked for, are passed
            // over; a layer outside 0 to 2 is therefore not drawn at all.
            if (GetPanelObjectKind(child) != kind || child->DisplayLayer != layer)
                continue;
            if (page == this) {
                child->DrawObject();
            } else {
                // An object of the system page belongs to another bitmap. It borrows this page's
                // for one drawing and gets its own back, so that its home page still draws
                // correctly.
                KQBitmap* kept = child->DrawBitmap;
                child->DrawBitmap = DrawBitmap;
                child->DrawObject();
                child->DrawBitmap = kept;
            }
        }
    };
    // Later drawing covers earlier, so layer 2 lies at the bottom, then 0, with 1 on top.
    static const int Layers[3] = {2, 0, 1};
    // Kind 1 alternates between both pages within each layer. Kind 2 follows after all of it,
    // first this page's objects and then the system page's, which end up on top.
    for (int layer : Layers) {
        pass(this, 1, layer);
        pass(system, 1, layer);
    }
    for (int layer : Layers)
        pass(this, 2, layer);
    for (int layer : Layers)
        pass(system, 2, layer);
}

// ---------------------------------------------------------------------------------------
// Refreshing

void FormObjectBaseClassV0100::SetWindowCaption() {
    if (PageWindow != nullptr)
        PageWindow->SetCaption(ItemName + " - [" + HandleText(Handle) + "]");
}

bool FormObjectBaseClassV0100::RefreshView() {
    if (NeedRedraw == 0)
        return true;
    // Cleared before drawing, so that a request raised while drawing survives for the next call.
    NeedRedraw = 0;
    if (PageWindow == nullptr) {
        PageWindow = new TSubForm(Application);
        // The window gets the address of the member itself, not a copy of the pointer; the
        // destructor resets this link if the window is still open.
        PageWindow->PageWindowRef = &PageWindow;
        PageWindow->ShownPage = this;
        // The bitmap outlives its window and is used again when the page is reopened.
        if (PageBitmap == nullptr)
            PageBitmap = new KQBitmap(ScreenWidth, ScreenHeight, Gdiplus::PixelFormat32bppARGB);
        DrawBitmap = PageBitmap;
        SetWindowCaption();
        // Hands window and bitmap to the children present when the window is opened.
        for (AllProjectObjectBaseClassV0100* child : ChildList(this)) {
            child->PageWindow = PageWindow;
            child->DrawBitmap = DrawBitmap;
        }
    }
    if (Active && ActiveItem == this) {
        SetWindowCaption();
        // A window that is already active is left alone, so a redraw does not move the focus
        // again.
        if (!PageWindow->Active()) {
            PageWindow->Show();
            PageWindow->SetFocus();
        }
    }
    DrawObject();
    // Without a main window there is no zoom and the page is shown at its own size.
    const int w = MainForm != nullptr ? MainForm->PageToScreen(ScreenWidth) : ScreenWidth;
    const int h = MainForm != nullptr ? MainForm->PageToScreen(ScreenHeight) : ScreenHeight;
    PageWindow->SetClientWidth(w);
    PageWindow->SetClientHeight(h);
    TImage* image = PageWindow->EditImage;
    image->SetWidth(w);
    image->SetHeight(h);
    image->Picture()->Bitmap()->SetSize(w, h);
    if (DrawBitmap != nullptr) {
        // At equal size the bitmap is painted directly; otherwise it is stretched, as when a
        // screen width of 800 is shown as 1600.
        if (w == ScreenWidth && h == ScreenHeight)
            DrawBitmap->PaintTo(0, 0, static_cast<TObject*>(image));
        else
            DrawBitmap->PaintTo(TRect(0, 0, w, h), static_cast<TObject*>(image));
    }
    PageWindow->Refresh();
    return true;
}
