#include "MacroObjects.h"

MacroDeviceObjectBaseClassV0100::MacroDeviceObjectBaseClassV0100() {
    SetIdentity(otMacroDevice, "系统设备宏对象类V1.0", ckDeviceContain, ilDevice, "设备宏", true);
}

void MacroDeviceObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = MacroEditForm;
}

MacroButtonObjectBaseClassV0100::MacroButtonObjectBaseClassV0100() {
    SetIdentity(otMacroButton, "宏按钮对象类V1.0", ckSecondarySingle, ilPanelObject, "宏定义",
                false);
    CreateKeyCodes();
}

void MacroButtonObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = MacroButtonForm;
}
