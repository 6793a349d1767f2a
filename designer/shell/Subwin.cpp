#include "Subwin.h"

#include "Kj.h"

TSubForm::TSubForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("SubForm");
    SetFormStyle(fsMDIChild);
    EditImage = new TImage(this);
    EditImage->SetName("EditImage");
    EditImage->SetParent(this);
    EditImage->SetLeft(0);
    EditImage->SetTop(0);
    Mouse = new KJ_Mouse();
    Mouse->Image = EditImage;
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

TSubForm::~TSubForm() {
    DoDestroy();
    delete Mouse;
    Mouse = nullptr;
    if (PageWindowRef != nullptr && *PageWindowRef == this)
        *PageWindowRef = nullptr;
}

void TSubForm::FormClose(TObject*, TCloseAction& Action) {
    if (PageWindowRef != nullptr)
        *PageWindowRef = nullptr;
    PageWindowRef = nullptr;
    Action = caFree;
}
