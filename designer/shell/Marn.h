// The hidden version screen.
#pragma once

#include "Forms.h"
#include "GraphicControls.h"

// Form with a single declared control, Image1; ClassName returns the class name as a literal.
class TMarnForm : public TForm {
public:
    explicit TMarnForm(TComponent* AOwner);
    ~TMarnForm() override;
    const char* ClassName() const override { return "TMarnForm"; }

    TImage* Image1;
};

extern TMarnForm* MarnForm;
