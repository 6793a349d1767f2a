// The drag cursor window: a translucent picture, cut to its shape, that follows the
// mouse while objects, icons or tree nodes are dragged, and the page window a drop
// would land in.
#pragma once

#include "Forms.h"
#include "GraphicControls.h"

#include <cstdint>
#include <vector>

class AllProjectObjectBaseClassV0100;
class KQBitmap;
class TSubForm;

// A page window with its rectangle in the main window's client coordinates.
struct DropTarget {
    TSubForm* Window = nullptr;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

class TCursorForm : public TForm {
public:
    explicit TCursorForm(TComponent* AOwner);
    ~TCursorForm() override;
    const char* ClassName() const override { return "TCursorForm"; }

    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

    // Shows the picture under the cursor; mode 1 icon list, 2 project tree, 3 page editor.
    void StartDrag(KQBitmap* picture, int mode, int hotX, int hotY);
    // Follows the screen cursor with the feedback of the mode.
    void TrackCursor();
    // Hides the window and forgets the drag.
    void EndDrag();
    // The page window a drop at the screen point lands in, or none.
    TSubForm* FindTargetAt(int screenX, int screenY);
    // The picture's rectangle in a window's client coordinates for the cursor at a
    // screen point.
    void ImageRectIn(TForm* window, int screenX, int screenY, TPoint& topLeft,
                     TPoint& bottomRight) const;
    // Whether the picture counts as over the window: it may hang over each edge by up
    // to 61 pixels.
    bool FitsWindow(TForm* window, const TPoint& topLeft, const TPoint& bottomRight) const;
    // Shifts a picture rectangle into the window's client area.
    void ClampImageRect(TPoint& topLeft, TPoint& bottomRight, TForm* window) const;
    // Shifts a drop point (page coordinates) so that the picture lies inside the window.
    void AdjustDropPoint(int& x, int& y, int screenX, int screenY, TForm* window) const;
    void ImageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // The pixels of a picture the window shows, as runs of one row each: per row from
    // the first to the last pixel that is not pure blue, without the blue ones between.
    static std::vector<TRect> PictureShape(TBitmap* picture);

    int32_t HotSpotX = 0;
    int32_t HotSpotY = 0;
    TImage* PictureImage = nullptr;
    TCursor NoCursor = crNo;
    TCursor MoveCursor = crSizeAll;
    TCursor HandCursor = crHandPoint;
    TCursor ArrowCursor = crArrow;
    int32_t TargetCount = 0;
    std::vector<DropTarget> Targets;
    // A drag source went down on something draggable; the drag starts when the mouse
    // has moved far enough.
    uint8_t Armed = 0;
    uint8_t Dragging = 0;
    uint8_t Mode = 0;
    AnsiString DropNodeText;
    int32_t DropState = 0;
    AllProjectObjectBaseClassV0100* DragIcon = nullptr;
    int32_t GridStepX = 1;
    int32_t GridStepY = 1;

    // Mode 2: the project-tree node under the screen point.
    void TreeFeedback(int screenX, int screenY);
    // Mode 1: the icon list or the page object under the screen point.
    void IconFeedback(int screenX, int screenY);
    // The page object a dropped icon lands on: the one FindObjectAtPoint gives in
    // front, then normal, then behind, unless it is a value bar, a status item or a
    // fixed device; none otherwise.
    static AllProjectObjectBaseClassV0100* DropObjectAt(TSubForm* window, int screenX, int screenY);
    // Gives the object at the screen point the dragged icon, as one undo step.
    void DropIcon(int screenX, int screenY);

private:
    void CollectTargets();
    // A window's client rectangle test against a picture rectangle, each failing edge
    // first moved inward by `slack`.
    bool Inside(TForm* window, const TPoint& topLeft, const TPoint& bottomRight, int slack) const;
};

extern TCursorForm* CursorForm;
