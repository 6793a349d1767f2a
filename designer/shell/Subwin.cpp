#include "Subwin.h"

TSubForm::TSubForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("SubForm");
    SetFormStyle(fsMDIChild);
    EditImage = new TImage(this);
    EditImage->SetName("EditImage");
    EditImage->SetParent(this);
    EditImage->SetLeft(0);
    EditImage->SetTop(0);
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

TSubForm::~TSubForm() {
    DoDestroy();
    if (PageWindowRef != nullptr && *PageWindowRef == this)
        *PageWindowRef = nullptr;
}

void TSubForm::FormClose(TObject*, TCloseAction& Action) {
    if (PageWindowRef != nullptr)
        *PageWindowRef = nullptr;
    PageWindowRef = nullptr;
    Action = caFree;
}
