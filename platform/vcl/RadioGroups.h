// The radio group: a captioned frame for radio buttons. The designer places its
// radio buttons over the group itself, so the group keeps no items of its own.
#pragma once

#include "StdCtrls.h"

class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(TComponent* AOwner) : TGroupBox(AOwner) {}
    const char* ClassName() const override { return "TRadioGroup"; }
};
