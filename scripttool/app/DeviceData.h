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

// Outputs the device-code tool bar can address: serial ports COM_1-COM_16, IR
// outputs IR_1-IR_8 and relays 1-8 (channels from 0).
constexpr uint8_t SerialChannelCount = 16;
constexpr uint8_t IrChannelCount = 8;
constexpr uint8_t RelayChannelCount = 8;
constexpr uint8_t UserIrChannel = 255;

bool IsSerialKind(uint8_t kind);
bool IsIrKind(uint8_t kind);

class DeviceData {
public:
    // The target column's text: "COM_n", "IR_n", "IR_USER", "RELAY_n", or " ".
    AnsiString TargetName(uint8_t kind, uint8_t channel) const;
    // Keeps every channel a command can make; others go to the kind's default.
    uint8_t NormaliseChannel(uint8_t kind, uint8_t channel) const;
    AnsiString TargetList() const;
    // The serial and IR names TargetName gives; false for any other text (relay
    // names too: no target makes a relay row), and the outputs are then unchanged.
    bool TargetFromName(const AnsiString& name, uint8_t& kind, uint8_t& channel) const;
    AnsiString RelayStateList() const;
    AnsiString NormaliseRelayState(const AnsiString& text) const;
    int RelayStateValue(const AnsiString& text) const;
};

extern DeviceData MyDeviceData;
