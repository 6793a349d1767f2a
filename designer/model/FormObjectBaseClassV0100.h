// The page: one screen of the panel, holding its panel objects.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// The page.
class FormObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    FormObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};
