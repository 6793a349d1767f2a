#include "DeviceData.h"

DeviceData MyDeviceData;

const char* const ComTargetNames[2] = {"COM_1", "COM_2"};
const char* const IrTargetNames[1] = {"IR_1"};
const char* const UserIrTargetName = "IR_USER";

bool IsSerialKind(uint8_t kind) {
    return kind == KindSerialPress || kind == KindSerialRepeat || kind == KindSerialCode;
}

bool IsIrKind(uint8_t kind) {
    return kind == KindIrPress || kind == KindIrRepeat || kind == KindIrCode;
}

AnsiString DeviceData::TargetName(uint8_t kind, uint8_t channel) const {
    if (IsSerialKind(kind))
        return ComTargetNames[channel > 1 ? 1 : channel];
    if (IsIrKind(kind))
        return channel == 255 ? UserIrTargetName : IrTargetNames[0];
    return " ";
}

uint8_t DeviceData::NormaliseChannel(uint8_t kind, uint8_t channel) const {
    if (IsSerialKind(kind))
        return channel > 1 ? 1 : channel;
    if (IsIrKind(kind))
        return channel == 255 ? 255 : 0;
    return 0;
}

AnsiString DeviceData::TargetList() const {
    return AnsiString(ComTargetNames[0]) + "\r\n" + ComTargetNames[1] + "\r\n" + IrTargetNames[0] +
           "\r\n" + UserIrTargetName + "\r\n";
}

bool DeviceData::TargetFromName(const AnsiString& name, uint8_t& kind, uint8_t& channel) const {
    for (uint8_t c = 0; c < 2; ++c) {
        if (name == ComTargetNames[c]) {
            kind = KindSerialCode;
            channel = c;
            return true;
        }
    }
    if (name == IrTargetNames[0]) {
        kind = KindIrCode;
        channel = 0;
        return true;
    }
    if (name == UserIrTargetName) {
        kind = KindIrCode;
        channel = 255;
        return true;
    }
    return false;
}

AnsiString DeviceData::RelayStateList() const {
    return "On\r\nOff\r\n";
}

AnsiString DeviceData::NormaliseRelayState(const AnsiString& text) const {
    return text == "On" ? "On" : "Off";
}

int DeviceData::RelayStateValue(const AnsiString& text) const {
    return NormaliseRelayState(text) == "On" ? 1 : 0;
}
