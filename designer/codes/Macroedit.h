// The macro library editor: the property dialog of the macro device. It edits
// working copies of the macros and applies them on OK as one undoable step.
#pragma once

#include "LibraryWork.h"

#include "GraphicControls.h"

class TMacroBaseSet;

class TMacroEditForm : public TLibraryEditForm {
public:
    explicit TMacroEditForm(TComponent* AOwner);
    ~TMacroEditForm() override;
    const char* ClassName() const override { return "TMacroEditForm"; }

    TImage* IconImage; // the picture of every macro item, never shown

    void AddBtnClick(TObject* Sender) override;
    void ApplyLibrary() override;

    // Made in FormShow, freed in FormClose.
    TMacroBaseSet* BaseSet = nullptr;

protected:
    void ShowItems() override;
    void FillList() override;
    void FreeWork() override;

private:
    void DrawMacroPicture();
};

extern TMacroEditForm* MacroEditForm;
