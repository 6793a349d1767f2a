// The open-picture dialog: an open dialog with a preview of the selected picture.
#pragma once

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "GraphicControls.h"
#include "StdCtrls.h"

class TOpenPictureDialog : public TOpenDialog {
public:
    explicit TOpenPictureDialog(TComponent* AOwner);
    ~TOpenPictureDialog() override;
    const char* ClassName() const override { return "TOpenPictureDialog"; }

    // The preview beside the file list: a label over a panel holding the image.
    TPanel* PicturePanel() const { return picturePanel_; }
    TLabel* PictureLabel() const { return pictureLabel_; }
    TPanel* PaintPanel() const { return paintPanel_; }
    TImage* ImageCtrl() const { return imageCtrl_; }

    // Runs whenever the selection changes, with FileName the selected file:
    // shows the picture (bitmap or JPEG) scaled into the image and its size in
    // the label; anything else leaves the preview empty.
    virtual void DoSelectionChange();

protected:
    void DialogOpening(QFileDialog& dialog) override;
    void DialogClosed(QFileDialog& dialog) override;

private:
    TPanel* picturePanel_;
    TLabel* pictureLabel_;
    TPanel* paintPanel_;
    TImage* imageCtrl_;
};
