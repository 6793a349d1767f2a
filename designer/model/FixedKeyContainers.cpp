#include "FixedKeyContainers.h"

SysDeviceObjectBaseClassV0100::SysDeviceObjectBaseClassV0100() {
    SetIdentity(otSysDevice, "系统设备对象类V1.0", ckDeviceContain, ilDevice, "固定按键", true);
}

void SysDeviceObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = SysButtonSetForm;
}

FixedDeviceObjectBaseClassV0100::FixedDeviceObjectBaseClassV0100() {
    SetIdentity(otFixedDevice, "固定设备对象类V1.0", ckDeviceContain, ilDevice, "系统固定按键",
                true);
}

void FixedDeviceObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = KeyForm;
}
