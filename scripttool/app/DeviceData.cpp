/*
 * Translates between a code row's kind and channel and the target name shown for it, and between
 * relay state texts and numbers. Names are built from a normalised channel, and the way back
 * compares against those same built names, so both directions stay in step. The methods keep no
 * state of their own.
 */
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

namespace {
const char* const RelayTargetPrefix = "RELAY_";
} // namespace

AnsiString DeviceData::TargetName(uint8_t kind, uint8_t channel) const {
    // Normalising first means an out-of-range channel shows its default's name: serial channel 20
    // becomes 1, "COM_2".
    channel = NormaliseChannel(kind, channel);
    if (IsSerialKind(kind))
        return channel < 2 ? AnsiString(ComTargetNames[channel]) : "COM_" + IntToStr(channel + 1);
    if (IsIrKind(kind)) {
        if (channel == UserIrChannel)
            return UserIrTargetName;
        return channel == 0 ? AnsiString(IrTargetNames[0]) : "IR_" + IntToStr(channel + 1);
    }
    if (kind == KindRelay)
        return RelayTargetPrefix + IntToStr(channel + 1);
    return " ";
}

uint8_t DeviceData::NormaliseChannel(uint8_t kind, uint8_t channel) const {
    if (IsSerialKind(kind))
        return channel < SerialChannelCount ? channel : 1;
    // 255 lies far above the IR channel count but stands for the user output, so it must pass
    // unchanged.
    if (IsIrKind(kind))
        return channel < IrChannelCount || channel == UserIrChannel ? channel : 0;
    if (kind == KindRelay)
        return channel < RelayChannelCount ? channel : 0;
    return 0;
}

AnsiString DeviceData::TargetList() const {
    return AnsiString(ComTargetNames[0]) + "\r\n" + ComTargetNames[1] + "\r\n" + IrTargetNames[0] +
           "\r\n" + UserIrTargetName + "\r\n";
}

bool DeviceData::TargetFromName(const AnsiString& name, uint8_t& kind, uint8_t& channel) const {
    // A match always yields the code kind, so the name of a press or repeat row does not bring
    // that kind back.
    for (uint8_t c = 0; c < SerialChannelCount; ++c) {
        if (name == TargetName(KindSerialCode, c)) {
            kind = KindSerialCode;
            channel = c;
            return true;
        }
    }
    for (uint8_t c = 0; c < IrChannelCount; ++c) {
        if (name == TargetName(KindIrCode, c)) {
            kind = KindIrCode;
            channel = c;
            return true;
        }
    }
    // The loop above stops before channel 255, so this name needs its own test.
    if (name == UserIrTargetName) {
        kind = KindIrCode;
        channel = UserIrChannel;
        return true;
    }
    return false;
}

AnsiString DeviceData::RelayStateList() const {
    return "On\r\nOff\r\n";
}

AnsiString DeviceData::NormaliseRelayState(const AnsiString& text) const {
    // The match is exact: "on" or an empty text counts as "Off".
    return text == "On" ? "On" : "Off";
}

int DeviceData::RelayStateValue(const AnsiString& text) const {
    return NormaliseRelayState(text) == "On" ? 1 : 0;
}
