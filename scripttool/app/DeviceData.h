// Code targets: the row kind and channel of a code row as the target name the
// key-code grid shows, and back; the pick lists of targets and relay states.
#pragma once

#include "AnsiString.h"

#include <cstdint>

// Row kinds of a code row.
enum : uint8_t {
    KindSerialPress = 0,
    KindSerialRepeat = 1,
    KindDelay = 2,
    KindSerialCode = 3,
    KindIrPress = 4,
    KindIrRepeat = 5,
    KindIrCode = 6,
    KindRelay = 7
};

extern const char* const ComTargetNames[2];
extern const char* const IrTargetNames[1];
extern const char* const UserIrTargetName;

bool IsSerialKind(uint8_t kind);
bool IsIrKind(uint8_t kind);

class DeviceData {
public:
    AnsiString TargetName(uint8_t kind, uint8_t channel) const;
    uint8_t NormaliseChannel(uint8_t kind, uint8_t channel) const;
    AnsiString TargetList() const;
    // False for a text that names no target; the outputs are then unchanged.
    bool TargetFromName(const AnsiString& name, uint8_t& kind, uint8_t& channel) const;
    AnsiString RelayStateList() const;
    AnsiString NormaliseRelayState(const AnsiString& text) const;
    int RelayStateValue(const AnsiString& text) const;
};

extern DeviceData MyDeviceData;
