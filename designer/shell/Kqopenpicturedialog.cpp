/*
 * Previews the selected picture file by loading it through GDI+, naming its format, writing its
 * size in the label and drawing it into the dialog's preview image. GDI+ is started in the
 * constructor and shut down in the destructor, so the flat calls in DoSelectionChange work only
 * while the dialog exists. Each selection loads its own image object and releases it before
 * returning.
 */
#include "Kqopenpicturedialog.h"

#include "ExtCtrls.h"
#include "Forms.h"
#include "Gbk.h"
#include "GraphicControls.h"
#include "StdCtrls.h"
#include "gdiplus/GdiPlusFlat.h"

#include <QString>
#include <string>

using namespace Gdiplus;

namespace {
const GdiplusStartupInput kStartupInput;
ULONG_PTR g_kqopenpicturedialogToken = 0;

// Compares the identifier with each table entry in turn; both bitmap identifiers give "BMP". An
// unlisted one gives an empty name, which DoSelectionChange treats as a picture it does not
// preview.
const char* FormatNameOf(const GUID& raw) {
    struct Name {
        const GUID* format;
        const char* name;
    };
    static const Name kNames[] = {
        {&ImageFormatMemoryBMP, "BMP"}, {&ImageFormatBMP, "BMP"},   {&ImageFormatEMF, "EMF"},
        {&ImageFormatWMF, "WMF"},       {&ImageFormatJPEG, "JPEG"}, {&ImageFormatPNG, "PNG"},
        {&ImageFormatGIF, "GIF"},       {&ImageFormatTIFF, "TIFF"}, {&ImageFormatEXIF, "EXIF"},
        {&ImageFormatIcon, "ICON"},
    };
    for (const Name& n : kNames)
        if (IsEqualGUID(*n.format, raw))
            return n.name;
    return "";
}
} // namespace

KQOpenPictureDialog::KQOpenPictureDialog(TComponent* AOwner) : TOpenPictureDialog(AOwner) {
    FormatName = "";
    GdiplusStartup(&g_kqopenpicturedialogToken, &kStartupInput, nullptr);
    SetFilter("All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.gif;*.png;*.tif)|*.jpg;*.jpeg;*.bmp;"
              "*.ico;*.emf;*.wmf;*.gif;*.png;*.tif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File "
              "(*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles "
              "(*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|GIF Files (*.gif)|*.gif|PNG Files "
              "(*.png)|*.png|TIFF Files (*.tif)|*.tif");
}

KQOpenPictureDialog::~KQOpenPictureDialog() {
    GdiplusShutdown(g_kqopenpicturedialogToken);
}

void KQOpenPictureDialog::DoSelectionChange() {
    AnsiString name = FileName();
    // Passing through a folder or typing an incomplete name ends here, with the label, preview and
    // FormatName of the last picture unchanged.
    if (name.IsEmpty() || DirectoryExists(name) || !FileExists(name))
        return;
    // The name as UTF-16, as long as it is.
    std::u16string wide = QString::fromStdString(vcl::NativePath(name)).toStdU16String();
    GpImage* image = nullptr;
    if (GdipLoadImageFromFile(wide.c_str(), &image) != Ok || image == nullptr)
        return;
    // Starting from the undefined format means a failed query finds no name and takes the same way
    // out as an unknown format.
    GUID raw = ImageFormatUndefined;
    GdipGetImageRawFormat(image, &raw);
    FormatName = FormatNameOf(raw);
    if (FormatName.IsEmpty()) {
        // GDI+ keeps the file open as long as the image object lives, so this early return has to
        // release it too.
        GdipDisposeImage(image);
        return;
    }
    UINT width = 0, height = 0;
    GdipGetImageWidth(image, &width);
    GdipGetImageHeight(image, &height);
    AnsiString caption =
        IntToStr(static_cast<int>(width)) + " * " + IntToStr(static_cast<int>(height));
    PixelFormat format = 0;
    GdipGetImagePixelFormat(image, &format);
    // Only the alpha mark in the label depends on this: a 640 by 480 picture in 32bppARGB gives
    // "640 * 480 (Alpha)". A format not listed raises a message, and the preview is still drawn.
    switch (format) {
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB:
    case PixelFormat64bppARGB:
    case PixelFormat64bppPARGB:
    case PixelFormat48bppRGB:
    case PixelFormatMax:
        caption += " (Alpha)";
        break;
    case PixelFormat1bppIndexed:
    case PixelFormat4bppIndexed:
    case PixelFormat8bppIndexed:
    case PixelFormat16bppGrayScale:
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat16bppARGB1555:
    case PixelFormat24bppRGB:
    case PixelFormat32bppRGB:
        break;
    default:
        ShowMessage("Err PixelFoemat:" + IntToHex(format, 8));
        break;
    }
    PictureLabel()->SetCaption(caption);

    // The preview fills its panel, made square and centred.
    TImage* preview = ImageCtrl();
    TPanel* panel = PaintPanel();
    int side = panel->ClientWidth();
    // The side is the panel's width: in a panel 180 wide and 200 high the square is 180 with its
    // top at 10. The picture is stretched to the square, so its proportions are not kept.
    preview->SetBounds(0, (panel->ClientHeight() - side) / 2, side, side);
    TBitmap* bitmap = preview->Picture()->Bitmap();
    bitmap->SetSize(side, side);
    // Both start as null so that the release below can skip whichever was not created.
    GpGraphics* graphics = nullptr;
    GpSolidFill* brush = nullptr;
    if (GdipCreateFromHDC(bitmap->Canvas()->Handle(), &graphics) == Ok) {
        // The opaque grey goes down before the picture, so it shows through transparent parts and
        // covers what an earlier preview left in the bitmap.
        if (GdipCreateSolidFill(0xFFC0C0C0, &brush) == Ok)
            GdipFillRectangleI(graphics, brush, 0, 0, side, side);
        GdipDrawImageRectI(graphics, image, 0, 0, side, side);
    }
    preview->Invalidate();
    if (brush != nullptr)
        GdipDeleteBrush(brush);
    if (graphics != nullptr)
        GdipDeleteGraphics(graphics);
    GdipDisposeImage(image);
}
