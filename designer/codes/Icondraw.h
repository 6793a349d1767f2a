// The icon painter: a pixel editor for the picture of one icon image. The caller
// hands it the icon's picture and name and, on result 1, takes back a new
// picture and the name.
#pragma once

#include "Buttons.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "ScrollBoxes.h"
#include "StaticTexts.h"
#include "StdCtrls.h"
#include "Timers.h"

#include <cstdint>
#include <memory>
#include <vector>

class KQBitmap;

class TIconDrawForm : public TForm {
public:
    explicit TIconDrawForm(TComponent* AOwner);
    ~TIconDrawForm() override;
    const char* ClassName() const override { return "TIconDrawForm"; }

    // Pure blue marks a transparent canvas pixel.
    static constexpr TColor Transparent = 0xFF0000;
    static constexpr int Zoom = 6;
    static constexpr int MaxSnapshots = 200;

    TScrollBox* ScrollBox;
    // Tools 1-11 and, as SpeedButton16, tool 12; colours 1-4 are SpeedButton12-15;
    // SpeedButton17 undoes, SpeedButton18 redoes.
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton2;
    TSpeedButton* SpeedButton3;
    TSpeedButton* SpeedButton4;
    TSpeedButton* SpeedButton5;
    TSpeedButton* SpeedButton6;
    TSpeedButton* SpeedButton7;
    TSpeedButton* SpeedButton8;
    TSpeedButton* SpeedButton9;
    TSpeedButton* SpeedButton10;
    TSpeedButton* SpeedButton11;
    TSpeedButton* SpeedButton12;
    TSpeedButton* SpeedButton13;
    TSpeedButton* SpeedButton14;
    TSpeedButton* SpeedButton15;
    TSpeedButton* SpeedButton16;
    TSpeedButton* SpeedButton17;
    TSpeedButton* SpeedButton18;
    TImageList* ImageList1; // tool glyphs
    TLabel* Label1;         // 名称
    TEdit* Edit1;           // the icon's name
    TLabel* Label2;         // X
    TLabel* Label3;         // Y
    TStaticText* StaticText1;
    TStaticText* StaticText2;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消
    TTimer* Timer1;   // marches the selection frame

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void SpeedButtonClick(TObject* Sender);
    void SpeedButton17Click(TObject* Sender);
    void SpeedButton18Click(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void Edit1Enter(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void GridMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void GridMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void GridMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // The zoomed view from the canvas: navy ground, one square per opaque pixel,
    // grey grid lines.
    void RedrawGrid();
    // The same for the cells of a rectangle of the zoomed view, drawn on it directly.
    void RedrawGridRegion(const TRect& viewRect);
    void DrawGridLines(TColor color);
    void ReleaseToolButtons();
    // The draw colour of colour index 1-4 (the project's colour of value index - 1).
    TColor DrawColor() const;
    void SetCell(const TPoint& corner, TColor color);
    void PaintAt(int X, int Y);
    void DrawShapePreview(bool inverting);
    void CommitShape();
    void FillAt(int X, int Y);
    void FloodFill(int x, int y, TColor oldColor, TColor newColor);
    void DrawSelectionFrame(bool phase, const TRect& rect);
    void EndSelection();
    void BeginMoveSelection(int X, int Y);
    void MoveSelection(int X, int Y);
    void DropSelection();
    void PushSnapshot();
    void RestoreSnapshot();
    void BuildResult();

    // In: the icon's picture (not owned). After result 1: the new picture, which the
    // caller owns from then on.
    KQBitmap* Picture = nullptr;
    // The canvas size in pixels; every show makes it 160 x 240.
    uint16_t CanvasWidth = 0;
    uint16_t CanvasHeight = 0;
    // The canvas, one pixel per icon pixel, and the zoomed view of it.
    std::unique_ptr<TBitmap> WorkBitmap;
    TImage* GridImage = nullptr;
    // The zoomed view is written here, kept from one redraw to the next.
    std::unique_ptr<TBitmap> GridView;

    uint8_t Tool = 0;
    uint8_t ColorIndex = 0;
    bool ButtonHeld = false;
    bool NoPreviewYet = false;
    // Cell corners in zoomed-view pixels; StartPoint is also the last painted cell.
    TPoint StartPoint;
    TPoint CurrentPoint;
    bool StrokeChanged = false;
    bool Modified = false;

    std::vector<std::unique_ptr<TBitmap>> Snapshots;
    uint16_t SnapshotCount = 0;
    uint16_t SnapshotIndex = 0;

    // The selection, in zoomed-view pixels: the corners of its outermost cells.
    TRect Selection;
    bool HasSelection = false;
    bool MovingSelection = false;
    bool BlinkPhase = false;
    int GrabX = 0;
    int GrabY = 0;
    // While a selection moves: its look on the view and the canvas pixels under it.
    std::unique_ptr<TBitmap> FloatView;
    std::unique_ptr<TBitmap> FloatPixels;
    // The selection's pixel rectangle when the move began (right and bottom exclusive).
    TRect StartPixelRect;

private:
    TCanvas* View() const;
    TColor CanvasPixel(int x, int y) const;
    bool InsideCanvas(int x, int y) const;
    TSpeedButton* ToolButton(int tool) const;
    TSpeedButton* ColorButton(int index) const;
    void UpdateGridCursor();
    void MakeColorGlyphs();
    // The selection's pixel rectangle (right and bottom exclusive).
    TRect SelectionPixels() const;
    void FreeView();
};

extern TIconDrawForm* IconDrawForm;
