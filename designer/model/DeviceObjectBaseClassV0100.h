// The device: a controlled appliance holding its pages and its fixed keys.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// The device.
class DeviceObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    DeviceObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};
