// The icon library and the icon images it holds.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// The icon library.
class IconLibObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    IconLibObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The icon image.
class IconImageObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    IconImageObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};
