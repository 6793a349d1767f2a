// The pictures of the main window's tool buttons.
#pragma once

#include "Graphics.h"

// The colour that stands for transparent pixels in the pictures.
constexpr TColor CommandGlyphKey = clFuchsia;

enum CommandGlyph {
    cgNewProject,
    cgOpenProject,
    cgSaveProject,
    cgCloseProject,
    cgOpenDevice,
    cgSaveDevice,
    cgOpenPage,
    cgSavePage,
    cgAddDevice,
    cgAddPage,
    cgAddButton,
    cgAddLabel,
    cgAddClock,
    cgAddTimer,
    cgAddLock,
    cgAddStatus,
    cgAddVideo,
    cgAddSlider,
    cgAddNumber,
    cgAddBar,
    cgAddLamp,
    cgUndo,
    cgRedo,
    cgTitleColour,
    cgBackColour,
    cgBorderColour,
    cgShadowColour,
    cgShape,
    cgStyle,
    cgBorderWidth,
    cgFont,
    cgFilterIcon,
    cgPressed,
    cgIconMatch,
    cgKeyId,
    cgCopy,
    cgPaste,
    cgDelete,
    cgCentreVertical,
    cgCentreHorizontal,
    cgAlignHorizontal,
    cgAlignVertical,
    cgSnapToGrid,
    cgAlignLeft,
    cgAlignCentre,
    cgAlignRight,
    cgAlignTop,
    cgAlignMiddle,
    cgAlignBottom,
    cgSpaceEqualH,
    cgSpaceMoreH,
    cgSpaceLessH,
    cgSpaceNoneH,
    cgSpaceEqualV,
    cgSpaceMoreV,
    cgSpaceLessV,
    cgSpaceNoneV,
    CommandGlyphCount
};

// Draws a picture onto a 16 x 16 canvas already filled with CommandGlyphKey.
void DrawCommandGlyph(TCanvas* canvas, CommandGlyph glyph);
