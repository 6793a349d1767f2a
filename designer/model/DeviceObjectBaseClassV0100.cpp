#include "DeviceObjectBaseClassV0100.h"

DeviceObjectBaseClassV0100::DeviceObjectBaseClassV0100() {
    SetIdentity(otDevice, "设备对象类V1.0", ckDeviceContain, ilDevice, "设备", true);
    KeyValue = 0xFFFF;
}

void DeviceObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = DeviceForm;
}
