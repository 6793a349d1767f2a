// The page editing window: one child window per open page, showing the page's picture.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"

class FormObjectBaseClassV0100;
class KJ_Mouse;

class TSubForm : public TForm {
public:
    explicit TSubForm(TComponent* AOwner);
    ~TSubForm() override;
    const char* ClassName() const override { return "TSubForm"; }

    TImage* EditImage;

    // Clears the page's window field and frees the window.
    void FormClose(TObject* Sender, TCloseAction& Action);

    // The page's field that holds this window, and the page shown.
    TSubForm** PageWindowRef = nullptr;
    FormObjectBaseClassV0100* ShownPage = nullptr;
    // The mouse helper bound to EditImage, owned by the window.
    KJ_Mouse* Mouse = nullptr;
};
