// Bounds, caption, colours, frame and icon of an object, the bound rules and the
// colour conversions, and the environment block every object carries.
#pragma once

#include "AnsiString.h"

#include <array>
#include <cstdint>

class TFont;
class TCanvas;
class TComponent;
class TFontDialog;
class TOpenDialog;
class TSaveDialog;
class TTreeView;
class TForm;
class KQBitmap;
class KQOpenPictureDialog;
class TSubForm;
class TCanvas;
class TBitmap;
struct TRect;

// The colour every rendering fills its background with and that counts as transparent.
inline constexpr uint32_t TransparentKeyColor = 0x030103;

// Placement of a caption or an icon.
enum AlignKind : uint8_t {
    akCenter = 0,
    akLeft = 1,
    akRight = 2,
    akTop = 3,
    akBottom = 4,
    akLeftTop = 5,
    akRightTop = 6,
    akLeftBottom = 7,
    akRightBottom = 8,
};

// Frame of an object. 3 has no text and no frame.
enum ButtonShapeKind : int8_t {
    bsNoFrame = 0,
    bsRectangle = 1,
    bsRoundRect = 2,
    bsEllipse = 4,
    bsShadow = 5,
    bsThreeD = 6,
    bsHalfRound = 7,
    bsLowerHalfRound = 8,
    bsLeftHalfRound = 9,
    bsRightHalfRound = 10,
};

enum ShapeStyleKind : uint8_t {
    ssFlat = 0,
    ssDropShadow = 1,
};

// A rectangle in page coordinates; right and bottom as the layout computes them.
struct ObjectRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// Bevel tables over RRRGGGBB values: one step lighter, one step darker.
extern const std::array<uint8_t, 256> LightenTable;
extern const std::array<uint8_t, 256> DarkenTable;

// Level of every 3-bit (red, green) and 2-bit (blue) channel value, at the indices
// the RGB332 conversion uses.
extern const std::array<uint8_t, 256> ChannelLevelTable;

class VisibleObjectBaseClassV0100 {
public:
    VisibleObjectBaseClassV0100();
    ~VisibleObjectBaseClassV0100();
    VisibleObjectBaseClassV0100(const VisibleObjectBaseClassV0100&) = delete;
    VisibleObjectBaseClassV0100& operator=(const VisibleObjectBaseClassV0100&) = delete;

    // Property operations for the visible ids; false for any other id.
    bool ShowVisiblePropertiesResultString(uint16_t id, AnsiString& text);
    bool SetVisiblePropertiy(uint16_t id, const AnsiString& text);
    bool VisibleEditTypeSelect(uint16_t id, uint16_t& kind, AnsiString& choices, AnsiString& value);

    static AnsiString GetAlignName(int value);
    static uint8_t GetAlignKind(const AnsiString& text);
    static AnsiString GetShapeName(int value);

    // Bound rules against ScreenWidth, ScreenHeight and MinObjectTop. The values are
    // clamped as 32-bit numbers and only then narrowed.
    static bool CheckBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    int16_t GetValidLeft(int32_t left) const;
    int16_t GetValidTop(int32_t top) const;
    int16_t GetValidWidth(int32_t width) const;
    int16_t GetValidHeight(int32_t height) const;
    int16_t GetValidSmallWidth(int32_t width) const;
    int16_t GetValidSmallHeight(int32_t height) const;

    // Colour to draw for a stored colour value: in monochrome projects a value below
    // ColorCount (and below 256) is an index into the colour table; any other value
    // is a colour.
    uint32_t GetDrawColor(uint32_t value) const;
    static uint32_t ColorToRGB332(uint32_t value);
    // Fills the 4-connected area of `target` around (x, y) within columns 0..width-1
    // and rows 0..height-1 with `fill`; nothing when the seed is outside or not `target`.
    static void FloodFill(int x, int y, uint32_t fill, uint32_t target, TCanvas* canvas,
                          int width, int height);
    static uint32_t RGB332ToColor(uint32_t value);

    // Layout: drawn rectangle, inner area, caption and icon boxes for a caption of
    // the given text height and width; sizes the work bitmap to the object.
    void ComputeLayout(int textHeight, int textWidth);
    void ClampLayout();
    void ClampBoxes();
    // Half-width k and half-height h of the largest rectangle inside an ellipse of
    // half-width a and half-height b; 0 and 0 when none fits.
    static void FitRectInEllipse(int32_t a, int32_t b, int32_t& k, int32_t& h);

    // Frames (object coordinates).
    void DrawFrame(TCanvas* canvas, const TRect& objectRect, const TRect& drawnRect);
    static void DrawSymmetricRoundRect(TBitmap* target, int x, int y, int width, int height,
                                       int border, int radius, uint32_t borderColor,
                                       uint32_t fillColor);
    uint32_t GetShadeColor(uint32_t color) const;

    // Renderers into the work bitmap (object coordinates).
    void DrawObjectCanvas();
    void DrawObjectGdiPlus(uint8_t badgeKind, uint16_t number);
    void DrawClock();
    void DrawVolumeBar();
    void DrawTextLines();
    void DrawGlyph(const AnsiString& character);

    int16_t Top = 0;
    int16_t Left = 0;
    int16_t Height = 0;
    int16_t Width = 0;
    int16_t DrawTop = 0;
    int16_t DrawLeft = 0;
    int16_t DrawHeight = 0;
    int16_t DrawWidth = 0;
    int16_t InnerTop = 0;
    int16_t InnerLeft = 0;
    int16_t InnerHeight = 0;
    int16_t InnerWidth = 0;
    AnsiString Content;
    uint8_t CaptionAlign = 0;
    TFont* Font = nullptr; // owned
    uint32_t TitleColor = 0;
    uint32_t FillColor = 0;
    ObjectRect CaptionRect;
    KQBitmap* IconPicture = nullptr; // belongs to the icon image
    uint32_t IconHandle = 0;
    uint32_t IconBaseColor = 0;
    uint8_t IconAlign = 0;
    ObjectRect IconRect;
    int8_t Shape = 0;
    uint8_t CornerWidth = 0;
    uint8_t CornerHeight = 0;
    int8_t BorderWidth = 0;
    int8_t BorderSpacing = 0;
    uint32_t BorderColor = 0;
    uint8_t RoundBorder = 0;
    uint8_t UseTransparent = 0;
    int8_t Thickness = 0;
    uint32_t BackColor = 0;
    uint32_t HighlightColor = 0;
    uint32_t ShadowColor = 0;
    uint8_t ShapeStyle = 0;
    uint8_t ShadowDepth = 0;
    uint16_t ColorCount = 0;
    uint8_t Visible = 0;
    KQBitmap* PressedIconPicture = nullptr; // belongs to the icon image
    uint32_t PressedIconHandle = 0;
    uint32_t PressedIconBaseColor = 0;
    uint32_t PressedTitleColor = 0;
    uint32_t PressedBorderColor = 0;
    uint32_t PressedBackColor = 0;
    uint32_t PressedShadowColor = 0;
    uint32_t GridColor = 0;
    uint32_t BarColor = 0;
    uint8_t BarDirection = 0;
    uint8_t CanvasRenderEnabled = 0;
    uint32_t* ColorTablePtr = nullptr; // the project's colour table
    uint8_t FilterIconBaseColor = 0;
    uint8_t PressedState = 0;
    uint8_t DisplayLayer = 0;

    // Environment block (ObjectEnvironment): filled in the project by the main window
    // and copied by every new object. Objects never free what it points at, except the
    // project, which owns its work bitmap.
    TFontDialog* FontDialog = nullptr;
    TComponent* ColorDialog = nullptr;
    KQOpenPictureDialog* OpenPictureDialog = nullptr;
    TOpenDialog* OpenDialog = nullptr;
    TSaveDialog* SaveDialog = nullptr;
    TTreeView* ObjectTreeView = nullptr;
    KQBitmap* DrawBitmap = nullptr;
    KQBitmap* CurrentDrawTarget = nullptr;
    KQBitmap* CompositionBitmap = nullptr;
    TSubForm* PageWindow = nullptr;
    KQBitmap* WorkBitmap = nullptr;
    uint16_t ModelNumber = 0;
    TTreeView* ProjectTreeView = nullptr;
    TForm* SelectIconForm = nullptr;
    TForm* PropertyForm = nullptr;
    TForm* PrjSetForm = nullptr;
    TForm* DeviceForm = nullptr;
    TForm* SysButtonSetForm = nullptr;
    TForm* KeyForm = nullptr;
    TForm* FormSetForm = nullptr;
    TForm* ButtonForm = nullptr;
    TForm* LabelForm = nullptr;
    TForm* ClockSetForm = nullptr;
    TForm* TimingSetForm = nullptr;
    TForm* LockSetForm = nullptr;
    TForm* MacroButtonForm = nullptr;
    TForm* MacroEditForm = nullptr;
    TForm* IconSetForm = nullptr;
    TForm* IConSltForm = nullptr;
    TForm* DataObjForm = nullptr;
    TForm* VolumnBarlForm = nullptr;
    TForm* SystemItemSetForm = nullptr;

protected:
    // Frame, icon and caption shared by the renderers; `clock` takes the picture fallback.
    void RenderFrameAndIcon(bool clock, bool withIcon);
    void RenderCaption(bool always, uint8_t badgeKind, uint16_t number);

    // The colour of a caption font for a stored TitleColor.
    uint32_t GetFontColor(uint32_t titleColor) const;

private:
    // The released or, while PressedState is set, the pressed field of a colour pair.
    uint32_t& Addressed(uint32_t& released, uint32_t& pressed) {
        return PressedState ? pressed : released;
    }
};
