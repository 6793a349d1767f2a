// The palette colour picker: a grid of the project's palette that pops up at the
// mouse and leaves the chosen index (or the transparent key colour) in the value
// of the project's edit record.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"

#include <cstdint>

class ProjectObjectBaseClassV0100;

// Grid size of the last show; the last row is the transparent row.
extern int32_t PaletteColumns;
extern int32_t PaletteRows;
// Image1's canvas.
extern TCanvas* PaletteCanvas;

class TzrColorDialog : public TForm {
public:
    explicit TzrColorDialog(TComponent* AOwner);
    ~TzrColorDialog() override;
    const char* ClassName() const override { return "TzrColorDialog"; }

    TPanel* Panel1;
    TImage* Image1;

    void FormShow(TObject* Sender);
    void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Image1DblClick(TObject* Sender);

    // The answer for a point of the image: a palette index or the transparent key colour.
    uint32_t ValueAt(int x, int y) const;

    // Set by the caller: offer the row "透明".
    uint8_t ShowTransparent = 0;
    ProjectObjectBaseClassV0100* Project = nullptr;

private:
    // Rows the colour cells and, when shown, the transparent row take.
    int ShownRows() const { return ShowTransparent ? PaletteRows : PaletteRows - 1; }
    void DrawGrid();
    void DrawTransparentRow(int inset);
    void MarkCell(int index);
};

extern TzrColorDialog* zrColorDialog;
