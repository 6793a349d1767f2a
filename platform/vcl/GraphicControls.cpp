/*
 * Two controls that keep their pixels in an off-screen bitmap and copy it to their widget at the
 * top-left corner, unscaled. Drawing and painting are separate steps: a change to the picture or
 * surface fires OnChange, which invalidates the control, and the later paint event does the
 * copying. The paint box also draws during that event, so a flag mutes its OnChange meanwhile.
 */
#include "GraphicControls.h"

#include <QWidget>
#include "WidgetHost.h"

#include <QImage>
#include <QPainter>

TImage::TImage(TComponent* AOwner)
    : TControl(AOwner, new vcl::PaintHost<QWidget>), picture_(std::make_unique<TPicture>()) {
    SetBounds(0, 0, 105, 105);
    // Like every control of the library it hears the mouse move with no button down.
    Widget()->setMouseTracking(true);
    picture_->OnChange = [this](TObject*) { Invalidate(); };
}

TImage::~TImage() {
    // The handler captures this, and the picture outlives this destructor's body, so it is
    // unhooked first.
    picture_->OnChange = nullptr;
}

TCanvas* TImage::Canvas() {
    // Tested before Bitmap() is called, since that call itself creates the graphic; an existing
    // bitmap keeps its size.
    if (picture_->Graphic() == nullptr) {
        TBitmap* bitmap = picture_->Bitmap();
        bitmap->SetSize(Width(), Height());
    }
    return picture_->Bitmap()->Canvas();
}

void TImage::SetTransparent(bool v) {
    if (v == transparent_)
        return;
    transparent_ = v;
    Invalidate();
}

void TImage::WidgetPainted(QPaintEvent*) {
    auto* bitmap = dynamic_cast<TBitmap*>(picture_->Graphic());
    if (bitmap == nullptr || bitmap->Empty())
        return;
    QPainter p(Widget());
    if (!transparent_) {
        p.drawImage(0, 0, bitmap->Surface());
        return;
    }
    // Works on a converted copy, so the bitmap keeps its pixels and the copy gains an alpha
    // channel to clear.
    QImage image = bitmap->Surface().convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1) | 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    p.drawImage(0, 0, image);
}

TPaintBox::TPaintBox(TComponent* AOwner)
    : TControl(AOwner, new vcl::PaintHost<QWidget>), surface_(std::make_unique<TBitmap>()) {
    SetBounds(0, 0, 105, 105);
    Widget()->setMouseTracking(true);
    surface_->OnChange = [this](TObject*) {
        if (!painting_)
            Invalidate();
    };
}

TPaintBox::~TPaintBox() {
    surface_->OnChange = nullptr;
}

void TPaintBox::SyncSurface() {
    int w = std::max(Width(), 0), h = std::max(Height(), 0);
    if (w == surface_->Width() && h == surface_->Height())
        return;
    int oldW = surface_->Width(), oldH = surface_->Height();
    // Canvas() may be called from within OnPaint, so the old flag is restored rather than cleared.
    bool was = painting_;
    painting_ = true;
    surface_->SetSize(w, h);
    TCanvas* c = surface_->Canvas();
    TBrush keep;
    keep.Assign(c->Brush());
    c->Brush()->SetColor(Color());
    // Growing from 100x50 to 120x80 fills columns 100 to 119, then rows 50 to 79.
    c->FillRect(TRect(oldW, 0, w, h));
    c->FillRect(TRect(0, oldH, w, h));
    c->SetBrush(&keep);
    painting_ = was;
}

TCanvas* TPaintBox::Canvas() {
    SyncSurface();
    return surface_->Canvas();
}

void TPaintBox::WidgetPainted(QPaintEvent*) {
    SyncSurface();
    if (OnPaint) {
        // As the library paints: the control's font and colour, the background
        // left to the parent (here: the control's colour), then OnPaint.
        struct Painting {
            bool& flag;
            explicit Painting(bool& f) : flag(f) { flag = true; }
            ~Painting() { flag = false; }
        } guard(painting_);
        // Runs at each paint, so a handler starts on a blank background; without one, earlier
        // drawing stays.
        TCanvas* c = surface_->Canvas();
        c->SetFont(Font());
        c->Brush()->SetColor(Color());
        c->FillRect(TRect(0, 0, surface_->Width(), surface_->Height()));
        OnPaint(this);
    }
    if (surface_->Empty())
        return;
    QPainter p(Widget());
    p.drawImage(0, 0, surface_->Surface());
}
