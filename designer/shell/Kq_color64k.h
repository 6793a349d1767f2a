// The 65536-colour picker: a hue and brightness map, eight basic colours and a
// shade list; the chosen colour (or the transparent key colour) is left in the
// value of the project's edit record.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "StdCtrls.h"

#include <cstdint>

class ProjectObjectBaseClassV0100;

class TKQ_Color64K_Dialog : public TForm {
public:
    explicit TKQ_Color64K_Dialog(TComponent* AOwner);
    ~TKQ_Color64K_Dialog() override;
    const char* ClassName() const override { return "TKQ_Color64K_Dialog"; }

    TPanel* Panel1;
    TImage* Image1; // hue and brightness map, 192 x 128
    TImage* Image3; // basic colours
    TImage* Image4; // shade list, 4 x 8 cells of 16 x 20
    TPanel* Panel2;
    TImage* Image2; // the colour under the cursor
    TImage* Image5; // the chosen colour
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
    TButton* Button1; // Ok
    TButton* Button2; // Transparent Color
    TButton* Button3; // Cancel

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormPaint(TObject* Sender);
    void Image1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void Image1Click(TObject* Sender);
    void Image1DblClick(TObject* Sender);
    void Image3MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void Image3Click(TObject* Sender);
    void Image3DblClick(TObject* Sender);
    void Image4MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void Image4Click(TObject* Sender);
    void Image4DblClick(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);

    // The eight basic colours of Image3, as platform colour values.
    static const TColor BasicColors[8];

    uint8_t Painted = 0;
    ProjectObjectBaseClassV0100* Project = nullptr;

private:
    void BuildMap();
    // The shade list of a colour: the colour, then one 5-bit unit darker per cell.
    void DrawShades(TColor colour);
    // The preview shows the colour and the component readouts follow it.
    void ShowPreview(TColor colour);
    TColor PreviewColor();
    void Choose();
    void Answer(uint32_t value);
};

extern TKQ_Color64K_Dialog* KQ_Color64K_Dialog;
