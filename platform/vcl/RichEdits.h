// The rich-edit box of the class library, as far as the programs use it: a
// multi-line text box with the memo's lines, text and change event.
#pragma once

#include "StdCtrls.h"

class TRichEdit : public TMemo {
public:
    explicit TRichEdit(TComponent* AOwner) : TMemo(AOwner) {}
    const char* ClassName() const override { return "TRichEdit"; }
};
