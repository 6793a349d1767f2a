// The page editor's mouse helper: the rectangle of the object being edited, the
// sizing handle under the cursor, grid snapping and the placing of a moved
// object. All coordinates are page coordinates.
#pragma once

#include "GraphicControls.h"

#include <cstdint>

class TSubForm;

// Handles of the edited rectangle, as HitTest answers them.
enum KJ_HitCode : uint8_t {
    htNone = 0,
    htTopLeft = 16,
    htBottomRight = 32,
    htTopRight = 48,
    htBottomLeft = 64,
    htLeft = 80,
    htRight = 96,
    htTop = 112,
    htBottom = 128,
    htInside = 144,
};

// A rectangle with inclusive right and bottom; -2000 in all four is none.
struct KJ_Rect {
    int32_t Left = -2000;
    int32_t Top = -2000;
    int32_t Right = -2000;
    int32_t Bottom = -2000;
};

class KJ_Mouse {
public:
    KJ_Mouse() = default;

    // Loads the edited rectangle, the grid (each step 1..32; 1 while the page of the
    // active window does not move by grid) and the minimum size (at least 3).
    void Setup(int left, int top, int right, int bottom, int gridX, int gridY, int minSize);
    // The point rounded down to the grid and kept inside the image.
    void SnapPoint(int& x, int& y) const;
    // The handle of Rect at a point.
    uint8_t HitTest(int x, int y) const;
    // HitCode and the image's cursor for a point; an object that cannot be sized
    // only moves.
    void UpdateCursor(int x, int y);
    // Edges that keep the minimum size and may pass the opposite edge.
    void SetLeftEdge(int x);
    void SetRightEdge(int x);
    void SetTopEdge(int y);
    void SetBottomEdge(int y);
    // Rect moved to the drop point, snapped and kept on the page.
    void PlaceAt(int x, int y);
    // Marks the page for redraw when the window is the active page window.
    void InvalidateIfActive();
    // An inverted dotted outline; drawing the same one again erases it.
    void DrawFrame(int x1, int y1, int x2, int y2);

    // One object: a resize by a handle or a move through the drag window.
    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    // The rubber band.
    void BandStart(int x, int y);
    void BandMove(int x, int y);
    void BandEnd(int x, int y);
    // Dragging the selected objects in the drag window.
    void DragMove(int x, int y);
    void BeginDragImage();
    void DropDrag(int x, int y);

    int32_t GrabX = 0;
    int32_t GrabY = 0;
    TImage* Image = nullptr; // the page window's EditImage
    KJ_Rect Rect;
    KJ_Rect Band;
    int32_t GridX = 4;
    int32_t GridY = 4;
    int32_t MinWidth = 11;
    int32_t MinHeight = 11;
    int32_t DownX = 0;
    int32_t DownY = 0;
    KJ_Rect DragBounds;
    uint8_t Changed = 0;
    int32_t DropOffset[2] = {};
    TPoint DownScreenPoint;
    uint8_t Tracking = 0;
    uint8_t HitCode = 0;

private:
    // The page window of the image, or none.
    TSubForm* Window() const;
    bool IsActiveWindow() const;
    static bool IsResizeCode(uint8_t code) { return code != htNone && code != htInside; }
    // The resized rectangle kept on the page with its minimum size.
    void KeepOnPage();
};
