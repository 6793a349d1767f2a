// The containers of the panel's hardware keys.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// The system device: 4 system buttons and 9 buttons.
class SysDeviceObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    SysDeviceObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The fixed device.
class FixedDeviceObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    FixedDeviceObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};
