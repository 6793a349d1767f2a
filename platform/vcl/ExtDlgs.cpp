/*
 * Adds a picture preview to the Qt file dialog, built from the library's own controls. The panel
 * belongs to this object and is only lent out: DialogOpening puts it into the Qt dialog's layout
 * and listens for selections, and DialogClosed takes it back, so the same panel serves each run. A
 * selection sets FileName first, then DoSelectionChange reads it and redraws the preview.
 */
#include "ExtDlgs.h"
#include "ExtCtrls.h"
#include "Gbk.h"
#include "GraphicControls.h"
#include "Jpeg.h"
#include "StdCtrls.h"
#include "SysUtils.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QWidget>
#include <algorithm>
#include <memory>

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner)
    : TOpenDialog(AOwner), picturePanel_(new TPanel(this)), pictureLabel_(new TLabel(this)),
      paintPanel_(new TPanel(this)), imageCtrl_(new TImage(this)) {
    SetFilter("All (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|JPEG Image File (*.jpg)|*.jpg|"
              "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
    picturePanel_->SetBounds(0, 0, 169, 200);
    picturePanel_->SetBevelOuter(bvNone);
    pictureLabel_->SetParent(picturePanel_);
    pictureLabel_->SetBounds(4, 4, 160, 13);
    paintPanel_->SetParent(picturePanel_);
    paintPanel_->SetBevelOuter(bvLowered);
    paintPanel_->SetBounds(4, 22, 160, 170);
    imageCtrl_->SetParent(paintPanel_);
    // One pixel in on each side, the image fills the 160 by 170 panel up to its lowered bevel.
    imageCtrl_->SetBounds(1, 1, 158, 168);
}

TOpenPictureDialog::~TOpenPictureDialog() = default;

void TOpenPictureDialog::DoSelectionChange() {
    AnsiString name = FileName();
    TBitmap* target = imageCtrl_->Picture()->Bitmap();
    // Cleared before any test, so that each early return below leaves an empty preview.
    pictureLabel_->SetCaption("");
    target->SetSize(0, 0);
    if (name.IsEmpty() || !FileExists(name) || DirectoryExists(name))
        return;
    std::unique_ptr<TGraphic> picture;
    AnsiString ext = ExtractFileExt(name).LowerCase();
    try {
        if (ext == ".bmp") {
            picture = std::make_unique<TBitmap>();
            picture->LoadFromFile(name);
        } else if (ext == ".jpg" || ext == ".jpeg") {
            picture = std::make_unique<TJPEGImage>();
            picture->LoadFromFile(name);
        }
    } catch (const Exception&) {
        // A file that fails to load counts as no picture, so selecting it raises no exception box.
        // Other extensions also leave the pointer null.
        picture.reset();
    }
    if (picture == nullptr || picture->Empty())
        return;
    pictureLabel_->SetCaption(IntToStr(picture->Width()) + " x " + IntToStr(picture->Height()));
    // Scaled into the image, keeping the proportions.
    int w = imageCtrl_->Width(), h = imageCtrl_->Height();
    // Never enlarges. In an image of 158 by 168, a 316 by 100 picture gets the scale min(1, 0.5,
    // 1.68) = 0.5, becomes 158 by 50 and is drawn at x 0, y 59.
    double scale = std::min(1.0, std::min(static_cast<double>(w) / picture->Width(),
                                          static_cast<double>(h) / picture->Height()));
    // At least one pixel each way: a 3000 by 2 picture would otherwise round down to height 0.
    int pw = std::max(1, static_cast<int>(picture->Width() * scale));
    int ph = std::max(1, static_cast<int>(picture->Height() * scale));
    target->SetSize(w, h);
    target->Canvas()->Brush()->SetColor(clBtnFace);
    target->Canvas()->FillRect(TRect(0, 0, w, h));
    int x = (w - pw) / 2, y = (h - ph) / 2;
    target->Canvas()->StretchDraw(TRect(x, y, x + pw, y + ph), picture.get());
    imageCtrl_->Invalidate();
}

void TOpenPictureDialog::DialogOpening(QFileDialog& dialog) {
    // A native dialog has no Qt layout to put the panel in, so this must come before layout() is
    // asked for.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Each showing starts with an empty preview until a file is selected.
    pictureLabel_->SetCaption("");
    imageCtrl_->Picture()->Bitmap()->SetSize(0, 0);
    imageCtrl_->Invalidate();
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    // Without a grid the dialog still runs, just with no preview.
    if (grid == nullptr)
        return;
    QWidget* preview = picturePanel_->Widget();
    // The panel keeps its designed size; a layout would squeeze it to nothing.
    preview->setMinimumSize(picturePanel_->Width(), picturePanel_->Height());
    // A new column after the last one, spanning all rows.
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    preview->show();
    // The preview is the context object of the connection, which lets DialogClosed remove it by
    // naming that receiver.
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [this](const QString& path) {
        vcl::Dispatch([this, path] {
            SetFileName(vcl::FromNativePath(path.toStdString()));
            DoSelectionChange();
        });
    });
}

void TOpenPictureDialog::DialogClosed(QFileDialog& dialog) {
    QWidget* preview = picturePanel_->Widget();
    QObject::disconnect(&dialog, nullptr, preview, nullptr);
    if (QLayout* layout = dialog.layout())
        layout->removeWidget(preview);
    preview->hide();
    // A Qt parent deletes its children, so the panel must be detached before the dialog goes.
    preview->setParent(nullptr);
}
