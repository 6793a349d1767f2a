// The property vocabulary: the title of every property id, and the texts and choice
// lists that the common property ids share.
#pragma once

#include "AnsiString.h"
#include "PropertiyEditData.h"

#include <cstdint>

struct PropertyTitleEntry {
    uint16_t Id;
    const char* Title;
};

// Every property id with its title, in rising id order.
inline constexpr int PropertyTitleCount = 82;
extern const PropertyTitleEntry PropertyTitleTable[PropertyTitleCount];

// Choice lists; items are separated by "\r\n".
inline constexpr const char* YesNoChoices = "是\r\n否";
inline constexpr const char* RepeatRateChoices = "无\r\n8次/秒\r\n4次/秒\r\n2次/秒\r\n1次/秒";
inline constexpr const char* TimeFormatChoices = "23:59:59\r\n23:59\r\n11:59AM";
inline constexpr const char* SystemStatusChoices =
    "电池电量\r\n系统时间\r\n系统日期\r\n设备名称\r\n页面号码\r\n发射图标";
inline constexpr const char* ColorCountChoices = "2\r\n4\r\n16\r\n256";

// The numbers first..last in decimal, each followed by "\r\n".
AnsiString NumberChoiceList(int first, int last);

// "是" or "否".
AnsiString YesNoText(uint32_t flag);
// 1 for "是", 0 for any other text.
uint8_t YesNoFlag(const AnsiString& text);

// Repeat rate: eighths of a second between repeats (0 none, 1, 2, 4 or 8).
AnsiString RepeatRateText(uint8_t rate);
uint8_t RepeatRateFromText(const AnsiString& text);
// Time format of a clock: 0 "23:59:59", 1 "23:59", 2 "11:59AM".
AnsiString TimeFormatText(uint8_t format);
// Status kind of a system status item, 0..5.
AnsiString SystemStatusText(uint8_t kind);
