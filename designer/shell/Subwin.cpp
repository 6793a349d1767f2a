/*
 * Turns mouse, keyboard and popup-menu input on one page's MDI child window into selection, moves,
 * resizes and layer changes of the page's objects. A press picks a mode, moves feed the same mouse
 * helper, and the release commits the result, so the three handlers must agree on the shared state
 * in the main window's MultiStruct. GroupMode 0 means a single object, GroupMode 1 without
 * HasSelection a rubber band, and both set a selected group. Object changes are bracketed by
 * BeginDoRecord and CommitDoRecord, with old values recorded before they are lost, and then the
 * project view is refreshed. Closing clears the page pointers and the mouse helper, which the
 * handlers test before they act.
 */
#include "Subwin.h"

#include "Cursorwin.h"
#include "DoRecords.h"
#include "FormObjectBaseClassV0100.h"
#include "IconObjects.h"
#include "Kj.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Screen.h"

using Object = AllProjectObjectBaseClassV0100;

namespace {

// Gives null both when there is no main window and when it has no project, so a caller with a
// non-null result may use MainForm without testing it again.
ProjectObjectBaseClassV0100* OpenProject() {
    return MainForm != nullptr ? MainForm->Project : nullptr;
}

// The children of a container that take part in selection (no fixed devices).
template <class F> void ForEachSelectable(Object* container, F f) {
    // A null container counts as empty, which lets callers pass ShownContainer() straight in.
    if (container == nullptr)
        return;
    // NextItem is read after f returns, so f must not unlink or delete the object it is given. It
    // cannot stop the walk either; a caller that is done early keeps its own flag.
    for (Object* c = container->FirstItem; c != nullptr; c = c->NextItem)
        if (c->ItemType != otFixedDevice)
            f(c);
}

} // namespace

// Builds the window in code: form properties, menu, image, then the event handlers that forward to
// the member functions.
TSubForm::TSubForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("SubForm");
    SetCaption("窗体");
    SetFormStyle(fsMDIChild);
    SetBorderStyle(bsSingle);
    TBorderIcons icons;
    icons << biSystemMenu << biMinimize;
    SetBorderIcons(icons);
    SetPosition(poDefaultPosOnly);
    TFont font;
    font.SetName("宋体");
    // A negative height gives the character height without the internal leading.
    font.SetHeight(-10);
    font.SetCharset(GB2312_CHARSET);
    SetFont(&font);

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName("PopupMenu1");
    PopupMenu1->OnPopup = [this](TObject* s) { PopupMenu1Popup(s); };
    // Creates one menu item and appends it, so the order of the calls below is the order in the
    // menu.
    auto item = [this](const char* name, const char* caption, int tag, TShortCut shortCut,
                       void (TSubForm::*handler)(TObject*)) {
        auto* m = new TMenuItem(this);
        m->SetName(name);
        m->SetCaption(caption);
        m->SetTag(tag);
        m->SetShortCut(shortCut);
        // Separators pass a null handler and get no OnClick.
        if (handler != nullptr)
            m->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        PopupMenu1->Items()->Add(m);
        return m;
    };
    N5 = item("N5", "显示在前面(&F)", 9, 0, &TSubForm::N5Click);
    N7 = item("N7", "显示正常(&N)", 0, 0, &TSubForm::N7Click);
    N6 = item("N6", "显示在后面(&B)", 9, 0, &TSubForm::N6Click);
    N4 = item("N4", "-", 0, 0, nullptr);
    // Copy, paste and delete act through the main window's clipboard commands.
    N1 = item("N1", "复制(&C)", 9, ShortCut('C', TShiftState() << ssCtrl), &TSubForm::N1Click);
    N2 = item("N2", "粘贴(&P)", 10, ShortCut('V', TShiftState() << ssCtrl), &TSubForm::N2Click);
    N3 = item("N3", "删除(&E)", 9, ShortCut(VK_DELETE, TShiftState()), &TSubForm::N3Click);
    N8 = item("N8", "-", 0, 0, nullptr);
    DeselectD1 = item("DeselectD1", "Deselect(&D)", 0, 0, &TSubForm::DeselectD1Click);
    // Nothing is selected in a new window: the selection commands start off.
    for (TMenuItem* m : {N5, N6, N1, N2, N3})
        m->SetEnabled(false);

    EditImage = new TImage(this);
    EditImage->SetName("EditImage");
    EditImage->SetParent(this);
    EditImage->SetLeft(0);
    EditImage->SetTop(0);
    EditImage->SetPopupMenu(PopupMenu1);
    EditImage->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        EditImageMouseDown(s, b, sh, x, y);
    };
    EditImage->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        EditImageMouseMove(s, sh, x, y);
    };
    EditImage->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        EditImageMouseUp(s, b, sh, x, y);
    };
    EditImage->OnDblClick = [this](TObject* s) { EditImageDblClick(s); };

    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnDblClick = [this](TObject* s) { FormDblClick(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnKeyUp = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyUp(s, k, sh); };
    OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FormMouseDown(s, b, sh, x, y);
    };
    OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
    OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FormMouseUp(s, b, sh, x, y);
    };
    // Comes last because it sizes EditImage and sets captions on the menu items, which must exist
    // by then.
    FormCreate(this);
}

// Mouse may already be null here, since FormClose deletes it too. The owner's pointer is cleared
// only while it still refers to this window, so a window that has since taken its place is not
// forgotten.
TSubForm::~TSubForm() {
    DoDestroy();
    EditImage->SetPopupMenu(nullptr);
    delete Mouse;
    Mouse = nullptr;
    if (PageWindowRef != nullptr && *PageWindowRef == this)
        *PageWindowRef = nullptr;
}

void TSubForm::FormCreate(TObject*) {
    SetDoubleBuffered(true);
    // The drawing area is twice the page in both directions: a 320 by 240 screen gives a 640 by
    // 480 image. The mouse handlers therefore pass their coordinates through ScreenToPage before
    // comparing them with object positions.
    SetClientWidth(2 * ScreenWidth);
    SetClientHeight(2 * ScreenHeight);
    EditImage->SetBounds(0, 0, 2 * ScreenWidth, 2 * ScreenHeight);
    // An existing helper is kept, so running this again does not leak one.
    if (Mouse == nullptr)
        Mouse = new KJ_Mouse();
    Mouse->Image = EditImage;
    ShiftDown = 0;
    ButtonDown = 0;
    HitObject = 0;
    SkipMouseDown = 0;
    N1->SetCaption("复制(&C)");
    N2->SetCaption("粘贴(&P)");
    N3->SetCaption("删除(&E)");
    N5->SetCaption("显示在前面(&F)");
    N6->SetCaption("显示在后面(&B)");
    N7->SetCaption("显示正常(&N)");
    // The window is arranged after its client size is set.
    if (MainForm != nullptr)
        MainForm->ArrangePageWindow();
}

// ---------------------------------------------------------------------------------
// Helpers

Object* TSubForm::ShownContainer() {
    // Finds the object whose children are being edited. A form or system device that is the
    // project's active item is the container itself; for other types it is that item's own active
    // child. The result is null when a link is missing, when the child is the item itself, or when
    // the child has no active item.
    ProjectObjectBaseClassV0100* project = OpenProject();
    if (project == nullptr)
        return nullptr;
    Object* item = project->ActiveItem;
    if (item == nullptr || item->ActiveItem == nullptr)
        return nullptr;
    if (item->ItemType == otForm || item->ItemType == otSysDevice)
        return item;
    Object* container = item->ActiveItem;
    if (container == item || container->ActiveItem == nullptr)
        return nullptr;
    return container;
}

Object* TSubForm::FindObjectAt(Object* container, uint8_t layer, int x, int y) {
    return Object::FindObjectAtPoint(container, layer, x, y);
}

Object* TSubForm::ObjectAt(Object* container, int x, int y) {
    // Layers are tried front, normal, back, matching the values the popup menu assigns (1, 0, 2),
    // so the object in front wins where several cover the point.
    for (uint8_t layer : {1, 0, 2})
        if (Object* o = FindObjectAt(container, layer, x, y))
            return o;
    return nullptr;
}

// Tests two ranges whose ends both count; note that the second range is passed end first. It needs
// a1 <= a2. With 10 to 50 against 40 to 60 the first clause holds (10 < 40, 50 >= 40); against 0
// to 20 the second does (0 <= 10 <= 20); against 60 to 80 neither.
bool TSubForm::RangesOverlap(int a1, int a2, int bEnd, int bStart) {
    return (a1 < bStart && a2 >= bStart) || (bStart <= a1 && a1 <= bEnd);
}

// The root is left out because the result only serves to compare distances.
int TSubForm::DistanceSquared(int x1, int y1, int x2, int y2) {
    const int dx = x1 - x2, dy = y1 - y2;
    return dx * dx + dy * dy;
}

// A label the size of the whole screen acts as the page's background: a press on it starts a
// rubber band and the band does not select it, but a double click still opens its properties.
bool TSubForm::IsFullPageLabel(const Object* o) {
    return o != nullptr && o->ItemType == otLabel && o->Height == ScreenHeight &&
           o->Width == ScreenWidth;
}

// Makes the object current and calls ActivationItem down the chain, outermost ancestor first, for
// at most three ancestors. An object with a parent and grandparent gives two calls: grandparent
// with parent, then parent with object. One without a parent is passed to the project's active
// item instead.
void TSubForm::Activate(Object* object) {
    ProjectObjectBaseClassV0100* project = OpenProject();
    if (project == nullptr || object == nullptr)
        return;
    project->CurrentItem = object;
    Object* parent = object->ParentItem;
    Object* grand = parent != nullptr ? parent->ParentItem : nullptr;
    Object* great = grand != nullptr ? grand->ParentItem : nullptr;
    if (great != nullptr) {
        great->ActivationItem(grand);
        grand->ActivationItem(parent);
        parent->ActivationItem(object);
    } else if (grand != nullptr) {
        grand->ActivationItem(parent);
        parent->ActivationItem(object);
    } else if (parent != nullptr) {
        parent->ActivationItem(object);
    } else if (project->ActiveItem != nullptr) {
        project->ActiveItem->ActivationItem(object);
    }
}

// Rebuilds the used size of the normal and pressed icons of an object.
void TSubForm::RecountIconUsage(Object* object) {
    ProjectObjectBaseClassV0100* project = OpenProject();
    if (project == nullptr || object == nullptr)
        return;
    for (uint32_t handle : {object->IconHandle, object->PressedIconHandle}) {
        // Handle 0 means the object has no such icon.
        if (handle == 0)
            continue;
        Object* icon = project->FindObjectByHandle(handle);
        // The cast also skips a handle that resolves to nothing or to an object that is not an
        // icon image.
        if (auto* image = dynamic_cast<IconImageObjectBaseClassV0100*>(icon)) {
            // The old size is zeroed first so that the collection starts afresh and not from
            // figures taken before the object changed.
            image->UsedWidth = 0;
            image->UsedHeight = 0;
            project->CollectIconUsage(icon);
        }
    }
}

// The window is matched to the active page by text: its caption must equal the page's tree node
// text. If the active page is a panel object, its parent is compared instead.
bool TSubForm::IsActivePageWindow() {
    if (MainForm == nullptr)
        return false;
    Object* page = MainForm->GetActivePage();
    if (page == nullptr)
        return false;
    if (Object::GetPanelObjectKind(page) != 0)
        page = page->ParentItem;
    return page != nullptr && Caption() == page->TreeNodeText();
}

// Selects the tree node that belongs to this window when another page is active. The search stops
// at the first node whose text equals the caption, so of two nodes with the same text the earlier
// one is taken.
void TSubForm::SyncObjectList() {
    if (IsActivePageWindow() || MainForm == nullptr)
        return;
    TTreeView* tree = MainForm->TreeView1;
    TTreeNode* match = nullptr;
    for (int i = 0; i < tree->Items()->Count() && match == nullptr; ++i)
        if (tree->Items()->Item(i)->Text() == Caption())
            match = tree->Items()->Item(i);
    // Without a node there is no page to act on, so a pending hit is dropped and the release will
    // not treat it as a drag.
    if (match == nullptr) {
        HitObject = 0;
        return;
    }
    // Assigning the node only when it differs avoids a needless selection change in the tree.
    if (tree->Selected() != match)
        tree->SetSelected(match);
}

// The callers must have checked MainForm. The command is on only while something is selected and
// the active container is not a system device.
void TSubForm::RefreshSelectionCommands() {
    bool on = false;
    ProjectObjectBaseClassV0100* project = OpenProject();
    if (MainForm->MultiStruct.HasSelection && project != nullptr &&
        project->ActiveItem != nullptr && project->ActiveItem->ActiveItem != nullptr)
        on = project->ActiveItem->ActiveItem->ItemType != otSysDevice;
    MainForm->SetCommandEnabled(9, on);
    MainForm->RefreshEditCommands();
}

// Rebuilds the selection mode from the objects' own MultiSelected flags, after Shift-clicks have
// changed them one by one. No flag gives GroupMode 0 and HasSelection 0; two or more give 1 and 1,
// with LastSelected the last one in list order.
void TSubForm::RecountSelection() {
    TMultiStruct& ms = MainForm->MultiStruct;
    ms.GroupMode = 0;
    ms.HasSelection = 0;
    int count = 0;
    ForEachSelectable(ShownContainer(), [&](Object* c) {
        if (c->MultiSelected) {
            ms.GroupMode = 1;
            ms.HasSelection = 1;
            ms.LastSelected = c;
            ++count;
        }
    });
    // A group of one is turned into a single selection, so that its handles and the arrow keys
    // work on it.
    if (count == 1) {
        ms.HasSelection = 1;
        ms.GroupMode = 0;
        MainForm->CurrentObject = ms.LastSelected;
        MainForm->SetCurrentObject(ms.LastSelected);
        Activate(ms.LastSelected);
    }
}

// ---------------------------------------------------------------------------------
// Mouse

void TSubForm::EditImageMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (MainForm == nullptr || Mouse == nullptr)
        return;
    const int x = MainForm->ScreenToPage(X), y = MainForm->ScreenToPage(Y);
    // The tree is brought to this page before the hit tests, because ShownContainer follows the
    // project's active item.
    if (!IsActivePageWindow())
        FormActivate(this);
    // Set by a double click. The press that follows is used up here once, so that it neither
    // changes the selection nor starts a drag.
    if (SkipMouseDown) {
        SkipMouseDown = 0;
        return;
    }
    if (Shift.Contains(ssDouble))
        return;
    // The clicked window becomes the active child; its handlers run only on a change.
    if (Visible() && Enabled() && MainForm->ActiveMDIChild() != this)
        SetFocus();
    // Kept in page coordinates for the release, which measures from this point to choose the
    // anchor of a group.
    DownX = x;
    DownY = y;
    Mouse->DownX = x;
    Mouse->DownY = y;
    Mouse->DownScreenPoint = ::Mouse->CursorPos();
    // A right press leaves the selection alone for the popup menu and clears the hit code, so no
    // handle counts as grabbed.
    if (Button == mbRight) {
        Mouse->HitCode = htNone;
        EditImage->SetCursor(crArrow);
        return;
    }
    ProjectObjectBaseClassV0100* project = OpenProject();
    if (project == nullptr)
        return;
    TMultiStruct& ms = MainForm->MultiStruct;
    // While a design tool is active, a press applies it to the object under the cursor and leaves
    // the selection as it is.
    if (ms.ToolActive) {
        Object* container = ShownContainer();
        if (container != nullptr && container->FirstItem != nullptr)
            if (Object* o = ObjectAt(container, x, y)) {
                Object::InvalidatePage(o);
                MainForm->ApplyDesignTool(o);
            }
        project->RefreshView();
        return;
    }
    if (project->CurrentItem != nullptr && project->CurrentItem->ItemType == otFixedDevice)
        SyncObjectList();
    ButtonDown = 1;
    // With Shift held nothing is selected yet: the release adds the object under the cursor.
    if (ShiftDown) {
        AddMode = 1;
        return;
    }
    Object* current = MainForm->CurrentObject;
    // The press acts on the handle or inside under it even when no move came
    // before it to test the cursor there.
    if (ms.GroupMode == 0 && current != nullptr && !Mouse->Tracking) {
        MainForm->SetCurrentObject(current);
        Mouse->UpdateCursor(x, y);
    }
    // The selected object keeps the press if the cursor is on one of its handles or inside it.
    // Otherwise the code goes on to look for another object or to start a band.
    if (ms.GroupMode == 0 && current != nullptr && Mouse->HitCode != htNone &&
        (current->MultiSelected || current->Active)) {
        MainForm->SetCurrentObject(current);
        HitObject = 1;
        Mouse->MouseDown(x, y);
        return;
    }
    Object* container = ShownContainer();
    Object* remembered = nullptr;
    if (ms.GroupMode == 1 && ms.HasSelection == 1) {
        ms.GroupDrag = 0;
        // The bounds start inverted, so the first member replaces them. Members at Left 10, Width
        // 30 and Left 50, Width 20 end up as 10 to 70.
        ms.GroupBounds[0] = ms.GroupBounds[1] = 2000;
        ms.GroupBounds[2] = ms.GroupBounds[3] = 0;
        int count = 0;
        ForEachSelectable(container, [&](Object* c) {
            if (!c->MultiSelected)
                return;
            ms.GroupBounds[0] = std::min<int32_t>(ms.GroupBounds[0], c->Left);
            ms.GroupBounds[1] = std::min<int32_t>(ms.GroupBounds[1], c->Top);
            ms.GroupBounds[2] = std::max<int32_t>(ms.GroupBounds[2], c->Left + c->Width);
            ms.GroupBounds[3] = std::max<int32_t>(ms.GroupBounds[3], c->Top + c->Height);
            // The press must fall inside a member's own box, right and bottom edges excluded; a
            // gap between members within the common bounds does not start a group drag.
            if (c->Left <= x && x < c->Left + c->Width && c->Top <= y && y < c->Top + c->Height)
                ms.GroupDrag = 1;
            remembered = c;
            ++count;
        });
        // Both mode flags stay 1 here, which makes the moves go to DragMove and the release to the
        // group branch. The start is snapped to the grid point the mouse helper returns.
        if (count >= 2 && ms.GroupDrag) {
            int sx = x, sy = y;
            Mouse->SnapPoint(sx, sy);
            ms.GroupDragStart[0] = sx;
            ms.GroupDragStart[1] = sy;
            return;
        }
        // What gets here is a group of one or a press beside the members. A lone member is kept
        // only if it was hit; otherwise the search below starts from nothing.
        if (!ms.GroupDrag)
            remembered = nullptr;
        ms.HasSelection = 0;
    }
    if (container == nullptr)
        return;
    Object* found = remembered;
    if (found == nullptr) {
        FullPageLabel = nullptr;
        found = ObjectAt(container, x, y);
        // The label is remembered for a double click, but the press is handled as one on the empty
        // page.
        if (IsFullPageLabel(found)) {
            FullPageLabel = found;
            found = nullptr;
        }
    }
    // The container stands in as the current object just long enough for Activate; the empty-page
    // branch below sets it back to null.
    MainForm->CurrentObject = found != nullptr ? found : container;
    HitObject = found != nullptr ? 1 : 0;
    Activate(MainForm->CurrentObject);
    project->RefreshView();
    if (found != nullptr) {
        ms.HasSelection = 1;
        ms.GroupMode = 0;
        ms.LastSelected = found;
        MainForm->SetCurrentObject(found);
        found->MultiSelected = 1;
        found->SelectionAnchor = 1;
    } else {
        // This pair of values selects the rubber band in the move and release handlers.
        ms.HasSelection = 0;
        ms.GroupMode = 1;
        ms.LastSelected = nullptr;
        MainForm->CurrentObject = nullptr;
        MainForm->SetCurrentObject(container);
        Mouse->BandStart(x, y);
    }
    // Sets how far the up arrow may take the object in FormKeyDown. With a title height of 20 a
    // label can go up to 0, while other objects stop at 20.
    if (project->CurrentItem != nullptr && ms.GroupMode == 0)
        MinObjectTop = project->CurrentItem->Description == "标签对象类V1.0"
                           ? 0
                           : ProjectObjectBaseClassV0100::GetPageTitleHeight();
    // The one member of a selected group (a pasted object) was selected before
    // the press: the press that makes it the single selection also grabs it.
    if (remembered != nullptr) {
        Mouse->UpdateCursor(x, y);
        if (Mouse->HitCode != htNone) {
            HitObject = 1;
            Mouse->MouseDown(x, y);
        }
    }
}

void TSubForm::EditImageMouseMove(TObject*, TShiftState Shift, int X, int Y) {
    if (MainForm == nullptr || Mouse == nullptr)
        return;
    const int x = MainForm->ScreenToPage(X), y = MainForm->ScreenToPage(Y);
    // A drag begun in the cursor window takes precedence, and its handler gets the raw
    // coordinates, not the converted ones.
    if (CursorForm != nullptr && CursorForm->Dragging &&
        (CursorForm->Mode == 1 || CursorForm->Mode == 2)) {
        CursorForm->ImageMouseMove(this, Shift, X, Y);
        return;
    }
    TMultiStruct& ms = MainForm->MultiStruct;
    if (!Shift.Contains(ssDouble) && !SkipMouseDown && IsActivePageWindow() && !ms.ToolActive) {
        if (AddMode) {
            Mouse->MouseMove(x, y);
        } else {
            // While no drag is being tracked, the helper is given the current object again before
            // it tests the cursor against it.
            if (MainForm->CurrentObject != nullptr && !Mouse->Tracking)
                MainForm->SetCurrentObject(MainForm->CurrentObject);
            if (ms.GroupMode == 0)
                Mouse->MouseMove(x, y);
            else if (ms.HasSelection == 0)
                Mouse->BandMove(x, y);
            else if (ms.GroupDrag == 1) {
                if (ShownContainer() != nullptr)
                    Mouse->DragMove(x, y);
            } else
                Mouse->BandMove(x, y);
        }
    }
    // The position display is updated even when the state above ignores the move.
    MainForm->ShowCursorPosition(x, y);
}

void TSubForm::EditImageMouseUp(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (MainForm == nullptr || Mouse == nullptr)
        return;
    const int x = MainForm->ScreenToPage(X), y = MainForm->ScreenToPage(Y);
    if (CursorForm != nullptr && CursorForm->Dragging &&
        (CursorForm->Mode == 1 || CursorForm->Mode == 2)) {
        CursorForm->ImageMouseUp(this, Button, Shift, X, Y);
        return;
    }
    // The release only looks at the flag; clearing it is left to the press handler.
    if (SkipMouseDown)
        return;
    TMultiStruct& ms = MainForm->MultiStruct;
    if (ms.ToolActive) {
        // A right click ends the tool and puts back the cursor saved when the window was
        // activated. A left release leaves the tool on for the next object.
        if (Button == mbRight) {
            MainForm->ReleaseToolButtons();
            EditImage->SetCursor(ms.SavedCursor);
            ms.ToolActive = 0;
        }
        return;
    }
    if (Button == mbRight)
        return;
    ProjectObjectBaseClassV0100* project = OpenProject();
    Object* container = ShownContainer();
    if (AddMode) {
        // If Shift was let go before the button, adding ends here and the mode is recounted. In
        // the opposite order FormKeyUp does that.
        if (!ShiftDown)
            AddMode = 0;
        if (AddMode) {
            if (Object* o = ObjectAt(container, x, y)) {
                // The page is invalidated only when the flag really changes. A Shift-click adds an
                // object but does not take a selected one out.
                if (!o->MultiSelected)
                    Object::InvalidatePage(o);
                o->MultiSelected = 1;
            }
            if (project != nullptr)
                project->RefreshView();
        } else {
            RecountSelection();
        }
        ButtonDown = 0;
        return;
    }
    ButtonDown = 0;
    ms.GroupDrag = 0;
    if (ms.GroupMode == 1 && ms.HasSelection == 1) {
        if (CursorForm == nullptr || !CursorForm->Visible())
            return;
        // DropDrag leaves the offset of the whole drag in DropOffset, which is then applied alike
        // to the selected objects.
        Mouse->DropDrag(x, y);
        if (!Mouse->Changed)
            return;
        const int dx = Mouse->DropOffset[0], dy = Mouse->DropOffset[1];
        if ((dx != 0 || dy != 0) && project != nullptr) {
            // All members share one record, so the group move is stored as a single step.
            project->BeginDoRecord(DoMoveSize);
            ForEachSelectable(container, [&](Object* c) {
                if (!c->MultiSelected)
                    return;
                // Old and new bounds are recorded before Top and Left are overwritten, in the
                // order top, left, height, width. With dx 5 and dy -3, an object at Top 20, Left
                // 30 is recorded as going to 17 and 35.
                project->AddDoBounds(c, c->Top, c->Left, c->Height, c->Width,
                                     static_cast<int16_t>(c->Top + dy),
                                     static_cast<int16_t>(c->Left + dx), c->Height, c->Width);
                Object::InvalidatePage(c);
                c->Top = static_cast<int16_t>(c->Top + dy);
                c->Left = static_cast<int16_t>(c->Left + dx);
                project->Modified = 1;
            });
            project->CommitDoRecord();
            MainForm->RefreshUndoRedo();
        }
        // The group's bounds move along with it; indexes 0 and 2 are horizontal, 1 and 3 vertical.
        ms.GroupBounds[0] += dx;
        ms.GroupBounds[2] += dx;
        ms.GroupBounds[1] += dy;
        ms.GroupBounds[3] += dy;
        if (project != nullptr)
            project->RefreshView();
    } else if (ms.GroupMode == 1 && ms.HasSelection == 0) {
        Mouse->BandEnd(x, y);
        const KJ_Rect band = Mouse->Band;
        int count = 0;
        // The band replaces the earlier selection: objects it touches are selected and the others
        // deselected, with repainting only where the flag changes. If it touches none,
        // HasSelection stays 0.
        ForEachSelectable(container, [&](Object* c) {
            if (IsFullPageLabel(c))
                return;
            if (RangesOverlap(band.Left, band.Right, c->Left + c->Width, c->Left) &&
                RangesOverlap(band.Top, band.Bottom, c->Top + c->Height, c->Top)) {
                if (!c->MultiSelected)
                    Object::InvalidatePage(c);
                c->MultiSelected = 1;
                ms.HasSelection = 1;
                ms.LastSelected = c;
                ++count;
            } else {
                if (c->MultiSelected)
                    Object::InvalidatePage(c);
                c->MultiSelected = 0;
            }
        });
        // One object becomes a single selection, as in RecountSelection.
        if (count == 1) {
            ms.HasSelection = 1;
            ms.GroupMode = 0;
            MainForm->CurrentObject = ms.LastSelected;
            MainForm->SetCurrentObject(ms.LastSelected);
            Activate(ms.LastSelected);
        } else if (count >= 2) {
            // The anchor is the member whose centre lies nearest to the press. From a press at
            // 10,10 a centre at 13,14 gives 25 and one at 20,10 gives 100, so the first wins; on a
            // tie the earlier one stays. The starting value is 2000 squared.
            int best = 4000000;
            Object* reference = nullptr;
            ForEachSelectable(container, [&](Object* c) {
                if (!c->MultiSelected)
                    return;
                const int d =
                    DistanceSquared(c->Left + c->Width / 2, c->Top + c->Height / 2, DownX, DownY);
                if (d < best) {
                    best = d;
                    reference = c;
                }
            });
            if (reference != nullptr)
                reference->SelectionAnchor = 1;
        }
        if (project != nullptr)
            project->RefreshView();
    } else if (ms.GroupMode == 0 && HitObject) {
        // The helper leaves the final rectangle in Rect and reports through Changed whether there
        // is anything to take over.
        Mouse->MouseUp(x, y);
        if (!Mouse->Changed)
            return;
        Mouse->Changed = 0;
        Object* o = MainForm->CurrentObject;
        KJ_Rect r = Mouse->Rect;
        // Right and Bottom belong to the rectangle, hence the + 1: Left 10 and Right 49 make a
        // width of 40. A result equal to the present bounds is not recorded.
        if (o != nullptr && project != nullptr &&
            !(o->Left == r.Left && o->Top == r.Top && o->Width == r.Right - r.Left + 1 &&
              o->Height == r.Bottom - r.Top + 1)) {
            project->BeginDoRecord(DoMoveSize);
            project->Modified = 1;
            // Dragging a handle past the opposite side turns the rectangle over; swapping keeps
            // width and height positive.
            if (r.Left > r.Right)
                std::swap(r.Left, r.Right);
            if (r.Top > r.Bottom)
                std::swap(r.Top, r.Bottom);
            const int16_t width = static_cast<int16_t>(r.Right - r.Left + 1);
            const int16_t height = static_cast<int16_t>(r.Bottom - r.Top + 1);
            project->AddDoBounds(o, o->Top, o->Left, o->Height, o->Width,
                                 static_cast<int16_t>(r.Top), static_cast<int16_t>(r.Left), height,
                                 width);
            project->CommitDoRecord();
            MainForm->RefreshUndoRedo();
            // Must be worked out before the new size is stored, or it would always be false.
            const bool resized = o->Width != width || o->Height != height;
            Object::InvalidatePage(o);
            o->Left = static_cast<int16_t>(r.Left);
            o->Top = static_cast<int16_t>(r.Top);
            o->Width = width;
            o->Height = height;
            // Only a new size needs the object drawn anew and its icon usage recounted; a plain
            // move does not.
            if (resized) {
                o->CanvasRenderEnabled = 1;
                RecountIconUsage(o);
            }
        }
        if (project != nullptr)
            project->RefreshView();
        HitObject = 0;
    }
    RefreshSelectionCommands();
}

void TSubForm::ShowPropertyForm(Object* object, bool panelObject) {
    ProjectObjectBaseClassV0100* project = OpenProject();
    if (object == nullptr || object->PropertyForm == nullptr || project == nullptr)
        return;
    // The modal dialog runs its own message loop, during which the project may be closed or
    // replaced. The object could then be gone, so the project is compared before the object is
    // touched. Result 1 is the OK button.
    if (object->PropertyForm->ShowModal() != 1 || OpenProject() != project)
        return;
    object->CanvasRenderEnabled = 1;
    object->RefreshView();
    // A panel object is drawn within its parents, so up to two levels above it are marked for
    // rendering as well.
    if (panelObject && object->ParentItem != nullptr) {
        object->ParentItem->CanvasRenderEnabled = 1;
        if (object->ParentItem->ParentItem != nullptr)
            object->ParentItem->ParentItem->CanvasRenderEnabled = 1;
    }
    project->Modified = 1;
    project->RefreshView();
    // The dialog may have renamed the object the status bar names.
    MainForm->RefreshStatusBar();
}

void TSubForm::EditImageDblClick(TObject*) {
    if (MainForm == nullptr || Mouse == nullptr)
        return;
    if (!IsActivePageWindow())
        FormActivate(this);
    // The press before this treated the label as background and left no current object; the double
    // click is meant for the label itself.
    if (FullPageLabel != nullptr)
        MainForm->CurrentObject = FullPageLabel;
    if (MainForm->MultiStruct.ToolActive)
        return;
    // Ends a drag the first press may have begun, before the dialog takes over the mouse.
    Mouse->Tracking = 0;
    SkipMouseDown = 1;
    ProjectObjectBaseClassV0100* project = OpenProject();
    if (project == nullptr)
        return;
    Object* current = MainForm->CurrentObject;
    // With no object hit, the properties of the project's current item are shown.
    if (current == nullptr || current->ItemType == otForm) {
        if (project->CurrentItem != nullptr)
            ShowPropertyForm(project->CurrentItem, false);
        return;
    }
    FullPageLabel = nullptr;
    ShowPropertyForm(current, true);
}

// A press on the form beside the image leaves the same state as one on an empty spot of the page:
// the page activated, no current object, ready for a band.
void TSubForm::FormMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int, int) {
    ProjectObjectBaseClassV0100* project = OpenProject();
    if (Button == mbRight || Shift.Contains(ssDouble) || project == nullptr)
        return;
    Object* container = project->ActiveItem;
    Object* page = container != nullptr ? container->ActiveItem : nullptr;
    if (page == nullptr || page->FirstItem == nullptr)
        return;
    MainForm->CurrentObject = page;
    Activate(page);
    MainForm->CurrentObject = nullptr;
    MainForm->SetCurrentObject(page);
    MainForm->MultiStruct.HasSelection = 0;
    MainForm->MultiStruct.GroupMode = 1;
    MainForm->MultiStruct.LastSelected = nullptr;
    if (project->CurrentItem != nullptr && project->CurrentItem->ItemType == otSysDevice)
        MainForm->SetCommandEnabled(9, false);
    MainForm->RefreshEditCommands();
}

void TSubForm::FormDblClick(TObject*) {
    ProjectObjectBaseClassV0100* project = OpenProject();
    if (project == nullptr || project->CurrentItem == nullptr ||
        project->CurrentItem->PropertyForm == nullptr)
        return;
    // The project is looked up again because it may have been closed while the dialog was open.
    if (project->CurrentItem->PropertyForm->ShowModal() == 1 && OpenProject() != nullptr)
        MainForm->RefreshStatusBar();
}

void TSubForm::FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
    if (CursorForm != nullptr)
        CursorForm->ImageMouseMove(Sender, Shift, X, Y);
}

void TSubForm::FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (CursorForm != nullptr && CursorForm->Dragging)
        CursorForm->ImageMouseUp(Sender, Button, Shift, X, Y);
}

// ---------------------------------------------------------------------------------
// Keyboard

void TSubForm::FormKeyDown(TObject*, WORD& Key, TShiftState) {
    if (MainForm == nullptr || MainForm->MultiStruct.ToolActive)
        return;
    // Noted before the selection is tested, so that Shift works with nothing selected yet.
    if (Key == VK_SHIFT)
        ShiftDown = 1;
    TMultiStruct& ms = MainForm->MultiStruct;
    Object* o = MainForm->CurrentObject;
    ProjectObjectBaseClassV0100* project = OpenProject();
    // The arrow keys move a single selected object; a group does not react to them.
    if (ms.GroupMode != 0 || ms.HasSelection != 1 || o == nullptr || project == nullptr)
        return;
    const int16_t oldTop = o->Top, oldLeft = o->Left;
    int16_t top = oldTop, left = oldLeft;
    // Each key press moves by one unit and stops at the page edge. With a ScreenHeight of 240 and
    // a Height of 40, Top goes from 199 to 200 and then stays, since 200 + 40 >= 240.
    switch (Key) {
    case VK_UP:
        if (top <= MinObjectTop)
            return;
        --top;
        break;
    case VK_DOWN:
        if (top + o->Height >= ScreenHeight)
            return;
        ++top;
        break;
    case VK_LEFT:
        if (left < 1)
            return;
        --left;
        break;
    case VK_RIGHT:
        if (left + o->Width >= ScreenWidth)
            return;
        ++left;
        break;
    default:
        return;
    }
    // Only an actual move is recorded and marks the project modified.
    project->BeginDoRecord(DoMoveSize);
    project->Modified = 1;
    o->Top = top;
    o->Left = left;
    project->AddDoBounds(o, oldTop, oldLeft, o->Height, o->Width, top, left, o->Height, o->Width);
    project->CommitDoRecord();
    MainForm->RefreshUndoRedo();
    // The size is unchanged, so no new rendering is asked for.
    o->CanvasRenderEnabled = 0;
    RecountIconUsage(o);
    Object::InvalidatePage(o);
    // The flag is held only for this refresh and cleared again, so that no drag is left pending
    // for a later release.
    HitObject = 1;
    project->RefreshView();
    HitObject = 0;
}

void TSubForm::FormKeyUp(TObject*, WORD&, TShiftState) {
    // Ends Shift-adding when the button is already up. If it is still down, AddMode stays on and
    // the release finishes the job, because ShiftDown is cleared below.
    if (MainForm != nullptr && ButtonDown == 0 && AddMode) {
        RecountSelection();
        AddMode = 0;
    }
    ShiftDown = 0;
}

// ---------------------------------------------------------------------------------
// Popup menu

void TSubForm::PopupMenu1Popup(TObject*) {
    PopupObject = nullptr;
    // With several objects selected, the last one in list order becomes the menu's target.
    ForEachSelectable(ShownContainer(), [&](Object* c) {
        if (c->MultiSelected || c->Active)
            PopupObject = c;
    });
    DeselectD1->SetEnabled(PopupObject != nullptr);
    const bool overlaps = SelectedObjectOverlaps();
    // Front and back make a difference only for an object that overlaps another; going back to
    // normal is offered whenever its layer is not 0.
    N5->SetEnabled(overlaps);
    N6->SetEnabled(overlaps);
    N7->SetEnabled(PopupObject != nullptr && PopupObject->DisplayLayer != 0);
    N5->SetChecked(false);
    N6->SetChecked(false);
    N7->SetChecked(false);
    if (PopupObject != nullptr) {
        if (PopupObject->DisplayLayer == 1)
            N5->SetChecked(true);
        else if (PopupObject->DisplayLayer == 2)
            N6->SetChecked(true);
        else
            N7->SetChecked(true);
    }
}

bool TSubForm::SelectedObjectOverlaps() {
    Object* container = ShownContainer();
    int count = 0;
    Object* selected = nullptr;
    ForEachSelectable(container, [&](Object* c) {
        if (c->MultiSelected || c->Active) {
            selected = c;
            ++count;
        }
    });
    // The test needs exactly one selected object; for none or several the answer is false.
    if (count != 1)
        return false;
    PopupObject = selected;
    const int T = selected->Top, B = T + selected->Height;
    const int L = selected->Left, R = L + selected->Width;
    bool overlaps = false;
    ForEachSelectable(container, [&](Object* c) {
        // Once an overlap is found, the rest of the walk does nothing. The object is kept from
        // matching itself by its handle.
        if (overlaps || c->Handle == selected->Handle)
            return;
        const int t = c->Top, b = t + c->Height, l = c->Left, r = l + c->Width;
        // Horizontally, touching sides do not count: for a selected range of 10 to 50, an object
        // starting at 40 overlaps and one starting at 50 does not. Vertically the edges do count,
        // so with a bottom of 20 an object starting at 20 passes.
        const bool horizontal = (l < L && L < r) || (L <= l && l < R);
        const bool vertical = (T <= t && t <= B) || (T <= b && b <= B) || (t <= T && b >= B);
        overlaps = horizontal && vertical;
    });
    return overlaps;
}

// Sets the popup target's layer, 1 for front, 0 for normal and 2 for back, as a recorded property
// change.
void TSubForm::SetDisplayLayer(int layer) {
    ProjectObjectBaseClassV0100* project = OpenProject();
    if (project == nullptr || PopupObject == nullptr)
        return;
    PropertiyEditDataStruct edit = PopupObject->EditTypeSelect("显示位置");
    // The edit record of this read-only property carries no value; undo needs the old one.
    if (edit.ValueText.IsEmpty())
        edit.ValueText = IntToStr(PopupObject->DisplayLayer);
    project->BeginDoRecord(DoChangeObjects);
    // The old value goes into the record before the property is set; the other way round, undo
    // would have nothing to return to.
    project->BeginPropertyDoRecord(edit, PopupObject);
    project->SetPropertiyWithDo(edit, PopupObject, IntToStr(layer));
    project->CommitDoRecord();
    MainForm->RefreshUndoRedo();
    project->Modified = 1;
    Object::InvalidatePage(PopupObject);
    project->RefreshView();
}

void TSubForm::N5Click(TObject*) {
    SetDisplayLayer(1);
}

void TSubForm::N7Click(TObject*) {
    SetDisplayLayer(0);
}

void TSubForm::N6Click(TObject*) {
    SetDisplayLayer(2);
}

void TSubForm::DeselectD1Click(TObject*) {
    // Deselecting uses the same clearing as leaving the window, though the window stays active.
    FormDeactivate(this);
}

// ---------------------------------------------------------------------------------
// Activation and closing

void TSubForm::FormActivate(TObject*) {
    if (MainForm == nullptr || MainForm->Closing)
        return;
    SyncObjectList();
    // The present cursor is saved before the hand replaces it; ending the tool or leaving the
    // window restores it.
    if (MainForm->MultiStruct.ToolActive) {
        MainForm->MultiStruct.SavedCursor = static_cast<int16_t>(EditImage->Cursor());
        EditImage->SetCursor(crHandPoint);
    } else {
        EditImage->SetCursor(crArrow);
    }
    MainForm->RefreshEditCommands();
}

void TSubForm::FormDeactivate(TObject*) {
    // A closed window has no PageWindowRef or Mouse any more, so a late deactivation does nothing.
    // During a drag from the cursor window the selection is kept.
    if (MainForm == nullptr || MainForm->Closing || PageWindowRef == nullptr ||
        *PageWindowRef == nullptr || Mouse == nullptr ||
        (CursorForm != nullptr && CursorForm->Dragging))
        return;
    if (MainForm->MultiStruct.ToolActive)
        EditImage->SetCursor(MainForm->MultiStruct.SavedCursor);
    Mouse->Setup(-2000, -2000, -2000, -2000, 1, 1, 11);
    HitObject = 0;
    if (ShownPage == nullptr)
        return;
    // Walks the list directly and not through ForEachSelectable, because fixed devices and their
    // children must lose their selection too.
    for (Object* c = ShownPage->FirstItem; c != nullptr; c = c->NextItem) {
        auto clear = [](Object* o) {
            if (o->MultiSelected || o->Active) {
                o->MultiSelected = 0;
                o->Active = 0;
                Object::InvalidatePage(o);
            }
        };
        clear(c);
        if (c->ItemType == otFixedDevice)
            for (Object* k = c->FirstItem; k != nullptr; k = k->NextItem)
                clear(k);
    }
    ShownPage->MultiSelected = 0;
    ShownPage->Active = 0;
    ShownPage->RefreshView();
}

void TSubForm::FormClose(TObject*, TCloseAction& Action) {
    // The owner's pointer is cleared through the reference before the reference itself is dropped;
    // after that the destructor has nothing left to clear.
    if (PageWindowRef != nullptr)
        *PageWindowRef = nullptr;
    PageWindowRef = nullptr;
    // Not while the project itself is going away.
    auto* project = dynamic_cast<ProjectObjectBaseClassV0100*>(
        static_cast<Object*>(MainForm != nullptr ? MainForm->Project : nullptr));
    // The tree moves to the page's parent, and this must happen while ShownPage is still set.
    if (project != nullptr && ShownPage != nullptr && ShownPage->ParentItem != nullptr)
        project->SelectTreeNode(ShownPage->ParentItem->Handle, 0);
    // The page no longer knows the window: the window forgets the page.
    ShownPage = nullptr;
    // Set to null as well as deleted, so that events arriving before the form is freed are ignored
    // and the destructor's own delete has no effect.
    delete Mouse;
    Mouse = nullptr;
    // The form is destroyed after this handler returns, not merely hidden.
    Action = caFree;
}
