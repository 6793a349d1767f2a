// Arranging the selected objects of the active page: alignment to the reference
// object, spacing, centring on the page, lining up, snapping to the grid and
// joining buttons. Each command that acts is one undo step of moves.
#include "MainForm.h"

#include "DoRecords.h"
#include "FormObjectBaseClassV0100.h"
#include "KQBitmap.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
using Object = AllProjectObjectBaseClassV0100;

// The project's active container when it is a page, else that container's active
// child when that is a page.
FormObjectBaseClassV0100* ArrangedPage(ProjectObjectBaseClassV0100* project) {
    if (project == nullptr || project->ActiveItem == nullptr)
        return nullptr;
    Object* page = project->ActiveItem;
    // Looks one level down only; a page nested deeper is not found.
    if (page->ItemType != otForm)
        page = page->ActiveItem;
    if (page == nullptr || page->ItemType != otForm)
        return nullptr;
    return dynamic_cast<FormObjectBaseClassV0100*>(page);
}

// Returns the selected children in list order. A null page gives an empty vector, so the result of
// ArrangedPage can be passed in unchecked. The walk stops at ItemCount or at the end of the chain,
// whichever comes first.
std::vector<Object*> SelectedObjects(Object* page) {
    std::vector<Object*> selected;
    if (page == nullptr)
        return selected;
    Object* c = page->FirstItem;
    for (int i = 0; i < page->ItemCount && c != nullptr; ++i, c = c->NextItem)
        if (Object::IsSelectedPanelObject(c))
            selected.push_back(c);
    return selected;
}

// A spacing below 1 counts as 1: positions are divided by it.
int GridStep(uint16_t spacing) {
    return spacing < 1 ? 1 : spacing;
}

// Moves an object to a new place, recorded in the pending record.
void MoveTo(ProjectObjectBaseClassV0100* project, Object* object, int left, int top) {
    // Narrowed once up front so that the recorded position and the stored one are the same.
    const auto newLeft = static_cast<int16_t>(left);
    const auto newTop = static_cast<int16_t>(top);
    // Has to run before the fields are overwritten, because the old bounds are read from the
    // object itself. The caller must have opened the record with BeginDoRecord.
    project->AddDoBounds(object, object->Top, object->Left, object->Height, object->Width, newTop,
                         newLeft, object->Height, object->Width);
    object->Left = newLeft;
    object->Top = newTop;
    Object::InvalidatePage(object);
}

// The object stays where it is; its node records equal bounds.
void KeepPlace(ProjectObjectBaseClassV0100* project, Object* object) {
    project->AddDoBounds(object, object->Top, object->Left, object->Height, object->Width,
                         object->Top, object->Left, object->Height, object->Width);
}

// Moves the object when the new rectangle lies on the page; else keeps its place.
void MoveInside(ProjectObjectBaseClassV0100* project, Object* object, int left, int top) {
    // CheckBounds also refuses sizes under 12, so a very small object keeps its place whatever the
    // target is.
    if (VisibleObjectBaseClassV0100::CheckBounds(left, top, object->Width, object->Height))
        MoveTo(project, object, left, top);
    else
        KeepPlace(project, object);
}
} // namespace

// The end of every arrangement that acted.
static void FinishArrangement(TMainForm* form) {
    // Expects a record opened by BeginDoRecord and filled by the moves. The undo and redo state is
    // refreshed last, once the record has been committed.
    ProjectObjectBaseClassV0100* project = form->Project;
    project->Modified = 1;
    project->RefreshView();
    project->CommitDoRecord();
    form->RefreshUndoRedo();
}

// ---------------------------------------------------------------------------
// Alignment and spacing

void TMainForm::AlignSelection(int mode) {
    // Modes 0 to 2 match left edges, right edges and horizontal centres; modes 3 to 5 match top
    // edges, bottom edges and vertical centres. With a reference at 100 of width 60 and an object
    // of width 20, mode 1 gives 140 and mode 2 gives 120.
    if (Project == nullptr)
        return;
    std::vector<Object*> selected = SelectedObjects(ArrangedPage(Project));
    Object* reference = nullptr;
    int references = 0;
    for (Object* o : selected)
        if (o->SelectionAnchor) {
            reference = o;
            ++references;
        }
    // Exactly one anchor is needed, since with two there would be no single reference to align to.
    if (references != 1 || selected.size() < 2)
        return;

    // Opened only after all the checks, so a refused command leaves no pending record behind.
    Project->BeginDoRecord(DoMoveSize);
    const Object& r = *reference;
    for (Object* o : selected) {
        // The reference stays unmoved and unrecorded, so r keeps its values throughout the loop.
        if (o == reference)
            continue;
        int left = o->Left, top = o->Top;
        switch (mode) {
        case 0:
            left = r.Left;
            break;
        case 1:
            left = r.Left + r.Width - o->Width;
            break;
        case 2:
            left = r.Left + (r.Width - o->Width) / 2;
            break;
        case 3:
            top = r.Top;
            break;
        case 4:
            top = r.Top + r.Height - o->Height;
            break;
        case 5:
            top = r.Top + (r.Height - o->Height) / 2;
            break;
        default:
            break;
        }
        MoveInside(Project, o, left, top);
    }
    FinishArrangement(this);
}

// Modes 0 to 3 work along the horizontal axis and 4 to 7 along the vertical one. Within each group
// the first evens out the spacing, the second widens it by the grid spacing, the third narrows it
// by the same amount, and the fourth joins the objects edge to edge.
void TMainForm::SpaceSelection(int mode) {
    if (Project == nullptr)
        return;
    FormObjectBaseClassV0100* page = ArrangedPage(Project);
    std::vector<Object*> s = SelectedObjects(page);
    // At most the first 65 selected objects in list order take part. The cut comes before the
    // search for the anchor, so an anchor beyond it does not count.
    if (s.size() > 65)
        s.resize(65);
    Object* reference = nullptr;
    for (Object* o : s)
        if (o->SelectionAnchor) {
            if (reference != nullptr)
                return;
            reference = o;
        }
    const int n = static_cast<int>(s.size());
    // Also covers a missing page: its selection is empty, so page is not dereferenced further
    // down.
    if (n < 2)
        return;
    // Equal spacing holds the two outer objects fixed and needs no reference; the other modes are
    // measured from it.
    const bool equal = mode == 0 || mode == 4;
    if (!equal && reference == nullptr)
        return;

    // From here on the code sees one axis only: the lambdas pick Left and Width or Top and Height.
    const bool horizontal = mode < 4;
    auto nearEdge = [horizontal](const Object* o) { return horizontal ? o->Left : o->Top; };
    auto size = [horizontal](const Object* o) { return horizontal ? o->Width : o->Height; };
    auto farEdge = [&](const Object* o) { return nearEdge(o) + size(o); };
    auto centre = [&](const Object* o) { return nearEdge(o) + size(o) / 2; };

    // The first and the last object of the row, ties kept by a strictly better one.
    Object* first = s[0];
    Object* last = s[0];
    for (Object* o : s) {
        // The first object has the smallest near edge, and on a tie the smaller size. The last has
        // the largest far edge, and on a tie the larger near edge.
        if (nearEdge(o) < nearEdge(first) ||
            (nearEdge(o) == nearEdge(first) && size(o) < size(first)))
            first = o;
        if (farEdge(o) > farEdge(last) ||
            (farEdge(o) == farEdge(last) && nearEdge(o) > nearEdge(last)))
            last = o;
    }
    // One object can be both when it spans all the others, for example 0 to 200 around 50 to 80.
    // There is then no row to space.
    if (first == last)
        return;
    std::vector<Object*> order{first};
    std::vector<Object*> middle;
    for (Object* o : s)
        if (o != first && o != last)
            middle.push_back(o);
    // Objects with the same centre keep their list order, which makes the result repeatable.
    std::stable_sort(middle.begin(), middle.end(),
                     [&](const Object* a, const Object* b) { return centre(a) < centre(b); });
    order.insert(order.end(), middle.begin(), middle.end());
    order.push_back(last);
    // Stays -1 when there is no reference, which only the equal spacing modes allow, and they do
    // not use r.
    int r = -1;
    for (int i = 0; i < n; ++i)
        if (order[i] == reference)
            r = i;

    // New positions are collected here and applied at the end, so the calculations below read the
    // original places.
    std::vector<int> edge(n);
    for (int i = 0; i < n; ++i)
        edge[i] = nearEdge(order[i]);
    // Used without GridStep because nothing is divided by it; a spacing of 0 simply shifts
    // nothing.
    const int g = horizontal ? page->GridSpacingX : page->GridSpacingY;
    switch (mode % 4) {
    case 0: {
        // Without a middle object there is nothing to distribute, as both ends stay where they
        // are.
        if (n < 3)
            return;
        int sum = 0;
        for (int i = 1; i <= n - 2; ++i)
            sum += size(order[i]);
        const int e = farEdge(order[0]);
        const int start = nearEdge(order[n - 1]);
        // The outer objects touch or overlap, so there is no gap to share and the centres are
        // spaced evenly instead. With outer centres at 25 and 65 and one middle object of width
        // 10, the step is 20 and its edge becomes 25 + 20 - 5 = 40.
        if (e >= start) {
            const int c0 = centre(order[0]);
            const int span = centre(order[n - 1]) - c0;
            if (span < 0)
                return;
            const int step = span / (n - 1);
            for (int i = 1; i <= n - 2; ++i)
                edge[i] = c0 + i * step - size(order[i]) / 2;
        } else if (start - e >= sum) {
            // The middle objects fit, so the free space is split into n - 1 gaps. With e 10, start
            // 100 and sizes 20 and 30, free is 40 and the edges become 10 + 13 = 23 and 30 + 26 =
            // 56, leaving gaps of 13, 13 and 14.
            const int free = start - e - sum;
            int x = e;
            for (int i = 1; i <= n - 2; ++i) {
                // Multiplying before dividing keeps the rounding error below one pixel instead of
                // adding it up over the row.
                edge[i] = x + free * i / (n - 1);
                x += size(order[i]);
            }
        } else {
            // Too little room, so neighbours overlap by d. With e 10, start 50 and two objects of
            // 30, d is (60 - 40) / 3 = 6 and the edges are 4 and 28; the last overlap takes the
            // remainder and is 8.
            const int d = (sum - (start - e)) / (n - 1);
            int x = e - d;
            for (int i = 1; i <= n - 2; ++i) {
                edge[i] = x;
                x += size(order[i]) - d;
            }
        }
        break;
    }
    case 1:
        // Each object moves by its distance in places from the reference: with r = 1 and g = 8 the
        // shifts are -8, 0, 8 and so on. The reference gets 0.
        for (int i = 0; i < n; ++i)
            edge[i] += (i - r) * g;
        break;
    case 2:
        for (int i = 0; i < n; ++i)
            edge[i] -= (i - r) * g;
        break;
    case 3:
        // Both loops run outwards from the reference, because each edge is built on the neighbour
        // placed just before it. Towards the near side the object's own size counts, towards the
        // far side that of its neighbour.
        for (int i = r - 1; i >= 0; --i)
            edge[i] = edge[i + 1] - size(order[i]);
        for (int i = r + 1; i < n; ++i)
            edge[i] = edge[i - 1] + size(order[i - 1]);
        break;
    }

    Project->BeginDoRecord(DoMoveSize);
    for (int i = 0; i < n; ++i) {
        Object* o = order[i];
        // Checked object by object: one whose target is refused stays put while the rest still
        // move.
        MoveInside(Project, o, horizontal ? edge[i] : o->Left, horizontal ? o->Top : edge[i]);
    }
    FinishArrangement(this);
}

// The button numbers do not follow the modes: 47 takes mode 1 and 46 mode 2, and likewise 50 takes
// mode 4 and 49 mode 5.
void TMainForm::ToolButton45Click(TObject*) {
    AlignSelection(0);
}
void TMainForm::ToolButton47Click(TObject*) {
    AlignSelection(1);
}
void TMainForm::ToolButton46Click(TObject*) {
    AlignSelection(2);
}
void TMainForm::ToolButton48Click(TObject*) {
    AlignSelection(3);
}
void TMainForm::ToolButton50Click(TObject*) {
    AlignSelection(4);
}
void TMainForm::ToolButton49Click(TObject*) {
    AlignSelection(5);
}
void TMainForm::ToolButton51Click(TObject*) {
    SpaceSelection(0);
}
void TMainForm::ToolButton52Click(TObject*) {
    SpaceSelection(1);
}
void TMainForm::ToolButton53Click(TObject*) {
    SpaceSelection(2);
}
void TMainForm::ToolButton54Click(TObject*) {
    SpaceSelection(3);
}
// The vertical group starts here; each mode is its horizontal counterpart plus 4.
void TMainForm::ToolButton57Click(TObject*) {
    SpaceSelection(4);
}
void TMainForm::ToolButton58Click(TObject*) {
    SpaceSelection(5);
}
void TMainForm::ToolButton59Click(TObject*) {
    SpaceSelection(6);
}
void TMainForm::ToolButton60Click(TObject*) {
    SpaceSelection(7);
}

// ---------------------------------------------------------------------------
// The selection's box, centring and lining up

bool TMainForm::GetSelectionBounds(TRect& bounds, int& count) {
    // Returns false without a page, leaving bounds unwritten, and false for an empty selection. On
    // success Right and Bottom lie just past the last pixel, so their difference from Left and Top
    // is the size of the box.
    count = 0;
    FormObjectBaseClassV0100* page = ArrangedPage(Project);
    if (page == nullptr)
        return false;
    // Starts inverted so that the first object replaces the far edges and the minimum picks up its
    // near ones.
    bounds = TRect(500, 500, 0, 0);
    for (Object* o : SelectedObjects(page)) {
        bounds.Left = std::min<int>(bounds.Left, o->Left);
        bounds.Top = std::min<int>(bounds.Top, o->Top);
        bounds.Right = std::max<int>(bounds.Right, o->Left + o->Width);
        bounds.Bottom = std::max<int>(bounds.Bottom, o->Top + o->Height);
        ++count;
    }
    return count > 0;
}

// Moves the selection as a group, keeping the distances between its objects unless the grid
// changes them. On a page 320 wide a box of 100 gets d = 110, and an object 20 inside the box
// lands at 130.
void TMainForm::CentreHorizontally() {
    TRect box;
    int count = 0;
    if (Project == nullptr || !GetSelectionBounds(box, count))
        return;
    FormObjectBaseClassV0100* page = ArrangedPage(Project);
    const int d = (page->Width - (box.Right - box.Left)) / 2;
    const int gx = GridStep(page->GridSpacingX);
    Project->BeginDoRecord(DoMoveSize);
    for (Object* o : SelectedObjects(page)) {
        int left = o->Left - box.Left + d;
        // Each object is rounded on its own towards 0: 130 on a grid of 8 becomes 128. Distances
        // within the group can therefore change by less than one grid step.
        if (page->SnapToGrid)
            left = left / gx * gx;
        MoveTo(Project, o, left, o->Top);
    }
    FinishArrangement(this);
}

void TMainForm::CentreVertically() {
    TRect box;
    int count = 0;
    if (Project == nullptr || !GetSelectionBounds(box, count))
        return;
    FormObjectBaseClassV0100* page = ArrangedPage(Project);
    const int t = ProjectObjectBaseClassV0100::GetPageTitleHeight();
    // Centres within the area below the page title. With a height of 240, a title of 20 and a box
    // of 100, d is 60 and the box starts at 80, leaving 60 above and below it.
    const int d = (page->Height - (box.Bottom - box.Top) - t) / 2;
    const int gy = GridStep(page->GridSpacingY);
    Project->BeginDoRecord(DoMoveSize);
    for (Object* o : SelectedObjects(page)) {
        int top = o->Top - box.Top + d + t;
        if (page->SnapToGrid)
            top = top / gy * gy;
        MoveTo(Project, o, o->Left, top);
    }
    FinishArrangement(this);
}

void TMainForm::N22Click(TObject*) {
    CentreHorizontally();
}

void TMainForm::N23Click(TObject*) {
    CentreVertically();
}

// Puts the vertical centres of the selected objects on the middle line of their common box, so
// they form a row. With a box from 10 to 70, an object of height 20 gets top 10 + (30 - 10) = 30.
void TMainForm::S1Click(TObject*) {
    TRect box;
    int count = 0;
    if (Project == nullptr || !GetSelectionBounds(box, count) || count < 2)
        return;
    const int half = (box.Bottom - box.Top) / 2;
    Project->BeginDoRecord(DoMoveSize);
    // The box was measured before the first move, so all objects are placed against the same line.
    for (Object* o : SelectedObjects(ArrangedPage(Project)))
        MoveTo(Project, o, o->Left, box.Top + (half - o->Height / 2));
    FinishArrangement(this);
}

// The counterpart of S1Click for a column: horizontal centres go to the middle of the box and the
// tops stay.
void TMainForm::Z1Click(TObject*) {
    TRect box;
    int count = 0;
    if (Project == nullptr || !GetSelectionBounds(box, count) || count < 2)
        return;
    const int half = (box.Right - box.Left) / 2;
    Project->BeginDoRecord(DoMoveSize);
    for (Object* o : SelectedObjects(ArrangedPage(Project)))
        MoveTo(Project, o, box.Left + (half - o->Width / 2), o->Top);
    FinishArrangement(this);
}

// ---------------------------------------------------------------------------
// Snapping and joining

void TMainForm::N26Click(TObject*) {
    // Snaps whether or not the page's SnapToGrid is set. The page needs no null test of its own,
    // because a null page yields an empty selection.
    FormObjectBaseClassV0100* page = ArrangedPage(Project);
    std::vector<Object*> selected = SelectedObjects(page);
    if (selected.empty())
        return;
    const int gx = GridStep(page->GridSpacingX);
    const int gy = GridStep(page->GridSpacingY);
    Project->BeginDoRecord(DoMoveSize);
    // Integer division drops the remainder, so 37 on a grid of 8 moves to 32. Sizes are not
    // changed.
    for (Object* o : selected)
        MoveTo(Project, o, o->Left / gx * gx, o->Top / gy * gy);
    FinishArrangement(this);
}

namespace {
// The icon an object shows and the colour of the icon's background: the pressed ones
// for an operable object that shows its pressed look.
KQBitmap* ShownIcon(const Object* object, uint32_t& background) {
    const bool pressed = Object::GetPanelObjectKind(object) == 2 && object->PressedState != 0;
    background = pressed ? object->PressedIconBaseColor : object->IconBaseColor;
    return pressed ? object->PressedIconPicture : object->IconPicture;
}

// Masked to 24 bits so that it can be compared with a background colour masked in the same way.
uint32_t PixelAt(KQBitmap* picture, int x, int y) {
    return static_cast<uint32_t>(static_cast<TColor>(picture->Canvas()->Pixels[x][y])) & 0xFFFFFF;
}
} // namespace

// Counts the background pixels at the start of the top row; other rows are not looked at. No
// object, no picture or a row made up entirely of background gives 0.
int TMainForm::MeasureIconLeftInset(AllProjectObjectBaseClassV0100* object) {
    uint32_t background = 0;
    KQBitmap* picture = object != nullptr ? ShownIcon(object, background) : nullptr;
    if (picture == nullptr || picture->Empty())
        return 0;
    // The stored background may be an index into the colour table, so it is resolved before being
    // compared with real pixels.
    background = object->GetDrawColor(background) & 0xFFFFFF;
    for (int x = 0; x < picture->Width(); ++x)
        if (PixelAt(picture, x, 0) != background)
            return x;
    return 0;
}

// The same count going down one edge column, the rightmost if rightColumn is set and otherwise the
// leftmost.
int TMainForm::MeasureIconTopInset(AllProjectObjectBaseClassV0100* object, bool rightColumn) {
    uint32_t background = 0;
    KQBitmap* picture = object != nullptr ? ShownIcon(object, background) : nullptr;
    if (picture == nullptr || picture->Empty())
        return 0;
    background = object->GetDrawColor(background) & 0xFFFFFF;
    const int x = rightColumn ? picture->Width() - 1 : 0;
    for (int y = 0; y < picture->Height(); ++y)
        if (PixelAt(picture, x, y) != background)
            return y;
    return 0;
}

void TMainForm::K1Click(TObject*) {
    FormObjectBaseClassV0100* page = ArrangedPage(Project);
    std::vector<Object*> selected = SelectedObjects(page);
    const int n = static_cast<int>(selected.size());
    if (n < 2)
        return;
    struct Box {
        int16_t Left, Top, Right, Bottom, Width, Height;
    };
    // Snapshot of the bounds before joining. It decides which objects count as neighbours and
    // later supplies the old values for the undo record. Right and Bottom are the last covered
    // pixels here, unlike in GetSelectionBounds.
    std::vector<Box> before(n);
    for (int i = 0; i < n; ++i) {
        const Object* o = selected[i];
        before[i] = {o->Left,
                     o->Top,
                     static_cast<int16_t>(o->Left + o->Width - 1),
                     static_cast<int16_t>(o->Top + o->Height - 1),
                     o->Width,
                     o->Height};
    }
    for (int i = 0; i < n; ++i) {
        Object* a = selected[i];
        for (int j = 0; j < n; ++j) {
            if (j == i)
                continue;
            Object* b = selected[j];
            // Less than 8 pixels either way counts as adjacent. With b from 10 and 50 wide, its
            // Right is 59; an object at 64 is 5 away and moves to 59, sharing b's last column.
            if (std::abs(before[i].Left - before[j].Right) < 8) {
                a->Left = before[j].Right;
                a->Top = static_cast<int16_t>(b->Top + MeasureIconTopInset(a, false) -
                                              MeasureIconTopInset(b, true));
            }
            if (std::abs(before[i].Top - before[j].Bottom) < 8) {
                a->Top = before[j].Bottom;
                a->Left = static_cast<int16_t>(a->Left + MeasureIconLeftInset(a) -
                                               MeasureIconLeftInset(b));
            }
        }
    }
    // The fields were already changed above, so the old bounds come from the snapshot and MoveTo
    // cannot be used. Every selected object gets a node, including those that found no neighbour.
    Project->BeginDoRecord(DoMoveSize);
    for (int i = 0; i < n; ++i) {
        Object* o = selected[i];
        Project->AddDoBounds(o, before[i].Top, before[i].Left, before[i].Height, before[i].Width,
                             o->Top, o->Left, o->Height, o->Width);
        Object::InvalidatePage(o);
    }
    FinishArrangement(this);
}
