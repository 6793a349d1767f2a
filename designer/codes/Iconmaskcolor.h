// Picks the icon background colour to mask by clicking a pixel of the icon.
#pragma once

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"

class TIcomMaskColorForm : public TForm {
public:
    explicit TIcomMaskColorForm(TComponent* AOwner);
    ~TIcomMaskColorForm() override;
    const char* ClassName() const override { return "TIcomMaskColorForm"; }

    TPanel* Panel1;   // the chosen colour
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void ImageClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    // Set by the caller before every show; the dialog frees it when it closes.
    TPicture* Picture = nullptr;
    // Made on every show, freed when the dialog closes.
    TImage* PickImage = nullptr;
};

extern TIcomMaskColorForm* IcomMaskColorForm;
