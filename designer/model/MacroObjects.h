// The macro device and the macro definitions it holds.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// The macro device.
class MacroDeviceObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    MacroDeviceObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The macro definition.
class MacroButtonObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    MacroButtonObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};
