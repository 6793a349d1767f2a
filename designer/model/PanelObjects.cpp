#include "PanelObjects.h"

LabelObjectBaseClassV0100::LabelObjectBaseClassV0100() {
    SetIdentity(otLabel, "标签对象类V1.0", ckSecondarySingle, ilPanelObject, "Label", false);
}

void LabelObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = LabelForm;
}

KeystokeObjectBaseClassV0100::KeystokeObjectBaseClassV0100() {
    SetIdentity(otKeystoke, "按键对象类V1.0", ckSecondarySingle, ilPanelObject, "Key", false);
}

void KeystokeObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = ButtonForm;
}

TimeObjectBaseClassV0100::TimeObjectBaseClassV0100() {
    SetIdentity(otTime, "时间对象类V1.0", ckSecondarySingle, ilPanelObject, "Time", false);
}

void TimeObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = ClockSetForm;
}

TimingObjectBaseClassV0100::TimingObjectBaseClassV0100() {
    SetIdentity(otTiming, "定时对象类V1.0", ckSecondarySingle, ilPanelObject, "Timing", false);
}

void TimingObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = TimingSetForm;
}

LockObjectBaseClassV0100::LockObjectBaseClassV0100() {
    SetIdentity(otLock, "密码锁对象类V1.0", ckSecondarySingle, ilPanelObject, "Lock", false);
}

void LockObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = LockSetForm;
}

ButtonObjectBaseClassV0100::ButtonObjectBaseClassV0100() {
    SetIdentity(otButton, "按钮对象类V1.0", ckSecondarySingle, ilPanelObject, "Btn", false);
}

void ButtonObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = nullptr;
}

SysButtonObjectBaseClassV0100::SysButtonObjectBaseClassV0100() {
    SetIdentity(otSysButton, "系统按钮对象类V1.0", ckSecondarySingle, ilPanelObject, "SysBtn",
                false);
}

void SysButtonObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = nullptr;
}

DataObjectBaseClassV0100::DataObjectBaseClassV0100() {
    SetIdentity(otData, "数值显示对象类V1.0", ckSecondarySingle, ilPanelObject, "Data", false);
}

void DataObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = DataObjForm;
}

VolumeBarObjectClassV0100::VolumeBarObjectClassV0100() {
    SetIdentity(otVolumeBar, "数值条对象类V1.0", ckSecondarySingle, ilPanelObject, "VolumeBar",
                false);
}

void VolumeBarObjectClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = VolumnBarlForm;
}

SystemItemObjectBaseClassV0100::SystemItemObjectBaseClassV0100() {
    SetIdentity(otSystemItem, "系统状态对象类V1.0", ckSecondarySingle, ilPanelObject, "System Item",
                false);
}

void SystemItemObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = SystemItemSetForm;
}
