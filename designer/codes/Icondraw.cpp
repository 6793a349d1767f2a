#include "Icondraw.h"

TIconDrawForm* IconDrawForm = nullptr;

TIconDrawForm::TIconDrawForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("IconDrawForm");
    SetCaption("图标编辑");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(688);
    SetClientHeight(447);
    Font()->SetName("宋体");
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(this);
}

TIconDrawForm::~TIconDrawForm() {
    DoDestroy();
    if (IconDrawForm == this)
        IconDrawForm = nullptr;
}
