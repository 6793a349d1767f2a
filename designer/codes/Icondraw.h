// The icon painter: a pixel editor for the picture of one icon image. The caller
// hands it the icon's picture and name and, on result 1, takes back a new
// picture and the name.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"

#include <cstdint>

class KQBitmap;

class TIconDrawForm : public TForm {
public:
    explicit TIconDrawForm(TComponent* AOwner);
    ~TIconDrawForm() override;
    const char* ClassName() const override { return "TIconDrawForm"; }

    TEdit* Edit1; // the icon's name

    // In: the icon's picture (not owned). After result 1: the new picture, which the
    // caller owns from then on.
    KQBitmap* Picture = nullptr;
    // The canvas size in pixels.
    uint16_t CanvasWidth = 0;
    uint16_t CanvasHeight = 0;
};

extern TIconDrawForm* IconDrawForm;
