#include "IconObjects.h"

IconLibObjectBaseClassV0100::IconLibObjectBaseClassV0100() {
    SetIdentity(otIconLib, "系统图标库对象类V1.0", ckDeviceContain, ilDevice, "图标库", true);
}

void IconLibObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = IConSltForm;
}

IconImageObjectBaseClassV0100::IconImageObjectBaseClassV0100() {
    SetIdentity(otIconImage, "系统图标图像对象类V1.0", ckSecondarySingle, ilPanelObject, "图标",
                false);
}

void IconImageObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = IconSetForm;
}
