// The property dialog of one icon image: its name and its picture.
#pragma once

#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"

class IconImageObjectBaseClassV0100;
class KQBitmap;

class TIconSetForm : public TForm {
public:
    explicit TIconSetForm(TComponent* AOwner);
    ~TIconSetForm() override;
    const char* ClassName() const override { return "TIconSetForm"; }

    TLabel* Label1;       // 名称
    TEdit* Edit1;         // the name
    TSpeedButton* SpdBtn; // the 64 x 64 preview; picks a picture file
    TLabel* Label2;       // height*width of the picture
    TBitBtn* BitBtn1;     // 确认
    TBitBtn* BitBtn2;     // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void Edit1Enter(TObject* Sender);
    void Edit1Exit(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void Edit1KeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void SpdBtnClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);

    // The picture scaled into a 64 x 64 glyph on the button face colour.
    void ShowPreview();
    // A picture file becomes the dialog's picture; false when it cannot be read. A
    // missing file changes nothing and counts as success.
    bool LoadPicture(const AnsiString& fileName);

    // The icon being edited (the project's selected object at show time).
    IconImageObjectBaseClassV0100* Icon = nullptr;
    // The dialog's own copy of the picture, or null.
    KQBitmap* Picture = nullptr;
    AnsiString RememberedName;
    bool Modified = false;

private:
    bool NameDiffers() const;
    void FreePicture();
};

extern TIconSetForm* IconSetForm;
