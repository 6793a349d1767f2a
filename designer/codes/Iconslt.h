// The icon library editor: the property dialog of the icon library. It edits
// working copies of the icons and applies them on OK as one undoable step.
#pragma once

#include "LibraryWork.h"

class KQBitmap;
class TIconBaseSet;

class TIConSltForm : public TLibraryEditForm {
public:
    explicit TIConSltForm(TComponent* AOwner);
    ~TIConSltForm() override;
    const char* ClassName() const override { return "TIConSltForm"; }

    void AddBtnClick(TObject* Sender) override;

    // A new working icon that owns the picture, with its list item.
    void AddIconFromPicture(KQBitmap* picture);
    void ApplyLibrary() override;

    // Made in FormShow, freed in FormClose.
    TIconBaseSet* BaseSet = nullptr;

protected:
    void ShowItems() override;
    void FillList() override;
    void ItemModified(AllProjectObjectBaseClassV0100* icon, TListItem* item) override;
    void FreeWork() override;
};

extern TIConSltForm* IConSltForm;
