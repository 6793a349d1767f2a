// The panel objects: what a page shows and the hardware keys of the panel.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// The label.
class LabelObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    LabelObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The touch button.
class KeystokeObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    KeystokeObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The clock.
class TimeObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    TimeObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The timer.
class TimingObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    TimingObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The password lock.
class LockObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    LockObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The hardware key.
class ButtonObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    ButtonObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The system key.
class SysButtonObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    SysButtonObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The numeric display.
class DataObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    DataObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};

// The value bar.
class VolumeBarObjectClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    VolumeBarObjectClassV0100();
    void InitNewObjectDefaults() override;
};

// The system status item.
class SystemItemObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    SystemItemObjectBaseClassV0100();
    void InitNewObjectDefaults() override;
};
