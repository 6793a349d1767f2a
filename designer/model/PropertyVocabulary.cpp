/*
 * Translates property ids and small stored codes into the texts shown for them, and partly back
 * again. One title table serves both directions: it is searched by id or by title, and a miss in
 * either search is reported in a message box and answered with the undefined entry. The remaining
 * functions keep no state. Their texts have to match the header's choice lists character for
 * character, because the way back compares whole strings.
 */
#include "PropertyVocabulary.h"

#include "MakeFormProjectMethodsBaseClassV0100.h"

#include "Forms.h"

// Entry 0 has to stay ptUndefined, since its title is the answer for an unknown id. Titles must be
// unique, because the search by title stops at the first match. A new entry needs a higher
// PropertyTitleCount; a count larger than the list would leave entries with id 0 and a null title.
const PropertyTitleEntry PropertyTitleTable[PropertyTitleCount] = {
    {ptUndefined, "未定义"},
    {ptName, "名称"},
    {ptLocked, "锁定属性"},
    {ptEnabled, "对象使能"},
    {ptHandle, "句柄"},
    {ptPageSwitch, "页切换"},
    {ptParent, "父对象"},
    {ptTop, "顶坐标"},
    {ptLeft, "左坐标"},
    {ptHeight, "高度"},
    {ptWidth, "宽度"},
    {ptContent, "内容"},
    {ptAlignment, "对齐方式"},
    {ptFont, "字体"},
    {ptTitleColor, "标题颜色"},
    {ptBackgroundColor, "背景颜色"},
    {ptIcon, "图标"},
    {ptIconAlignment, "图标对齐方式"},
    {ptButtonShape, "按钮外形"},
    {ptBorderWidth, "边框宽度"},
    {ptBorderSpacing, "边框间隔"},
    {ptBorderColor, "边框颜色"},
    {ptRoundBorder, "圆角边框"},
    {ptTransparent, "使用透明"},
    {ptThickness, "厚度"},
    {ptThreeDStyle, "三维风格"},
    {ptBackColor, "背景色"},
    {ptHighlightColor, "反光颜色"},
    {ptShadowColor, "阴影颜色"},
    {ptVisible, "是否可视"},
    {ptChildCount, "子对象数量"},
    {ptRoot, "根属性"},
    {ptShapeStyle, "外形风格"},
    {ptIconBaseColor, "图标底色"},
    {ptGridColor, "网格色"},
    {ptDisplayPosition, "显示位置"},
    {ptValueDisplayMode, "数值显示方式"},
    {ptValueBarColor, "数值条颜色"},
    {ptMaxValue, "最大值"},
    {ptMinValue, "最小值"},
    {ptDisplayDirection, "显示方向"},
    {ptFeedbackId, "反馈ID"},
    {ptProjectFileName, "工程文件名"},
    {ptUserVersion, "用户版本号"},
    {ptScreenWidth, "屏幕宽度"},
    {ptScreenHeight, "屏幕高度"},
    {ptColorCount, "彩色数目"},
    {ptPalette, "配色表"},
    {ptStartPage, "开机页"},
    {ptGridSpacingX, "网格横向间隔"},
    {ptGridSpacingY, "网格纵向间隔"},
    {ptUseGridLines, "使用网格线"},
    {ptShowGrid, "显示网格"},
    {ptSnapToGrid, "按网格移动"},
    {ptUpCode, "弹起代码"},
    {ptDownCode, "按下代码"},
    {ptRepeatCode, "重复代码"},
    {ptDelayCode, "延迟代码"},
    {ptDelayTime, "延迟时间"},
    {ptGroupNumber, "分组号"},
    {ptLatching, "使用自锁功能"},
    {ptEventCodeTable, "事件代码表"},
    {ptRepeatRate, "重复频率"},
    {ptPressedState, "按下状态"},
    {ptFilterIconBaseColor, "过滤图标底色"},
    {ptTimeFormat, "时间显示格式"},
    {ptKeyId, "按键ID"},
    {ptDeviceAddress, "设备地址"},
    {ptPassword, "密码"},
    {ptKeyIdOnly, "按键ID Only"},
    {ptSystemStatus, "系统状态"},
    {ptSemaphore, "信号量"},
    {ptKeyValue, "按键值"},
    {ptDeviceId, "设备ID"},
    {ptPageId, "页ID"},
    {ptParity, "校验模式"},
    {ptStopBits, "停止位长度"},
    {ptDataBits, "数据位长度"},
    {ptBaudRate, "波特率"},
    {ptPortType, "接口类型"},
    {ptShowStatusBar, "显示状态条"},
    {ptShowSystemPage, "显示系统页"},
};

namespace {
const char* const UnknownPropertySentence =
    "发现一个无法识别的属性类型，请通知软件供应商检查这个错误：";
} // namespace

// Searches from the front. For 36, which has no entry, the user sees the sentence followed by 36
// and the caller gets "未定义". The message box waits for the user, so don't probe for ids with this
// function.
AnsiString MakeFormProjectMethodsBaseClassV0100::GetPropertiyTypeString(uint16_t id) {
    for (const PropertyTitleEntry& entry : PropertyTitleTable)
        if (entry.Id == id)
            return entry.Title;
    Application->MessageBox(AnsiString(UnknownPropertySentence) + IntToStr(id) +
                                "\r\nMakeFormProjectMethodsBaseClassV0100::GetPropertiyTypeString",
                            "System Warning", MB_OK);
    return PropertyTitleTable[0].Title;
}

// The title "未定义" is itself in the table and gives ptUndefined without a message, so the return
// value alone doesn't tell it from an unknown title.
int MakeFormProjectMethodsBaseClassV0100::GetPropertiyType(const AnsiString& title) {
    for (const PropertyTitleEntry& entry : PropertyTitleTable)
        if (title == entry.Title)
            return entry.Id;
    Application->MessageBox(AnsiString(UnknownPropertySentence) + title +
                                "\r\nMakeFormProjectMethodsBaseClassV0100::GetPropertiyType",
                            "System\tWarning", MB_OK);
    return ptUndefined;
}

// The last number is followed by a separator too: 1 to 3 gives "1\r\n2\r\n3\r\n". The list is
// empty when first is greater than last.
AnsiString NumberChoiceList(int first, int last) {
    std::string list;
    for (int n = first; n <= last; ++n) {
        list += std::to_string(n);
        list += "\r\n";
    }
    return AnsiString(std::move(list));
}

// Any nonzero flag gives "是", so 5 comes back from YesNoFlag as 1.
AnsiString YesNoText(uint32_t flag) {
    return flag ? "是" : "否";
}

uint8_t YesNoFlag(const AnsiString& text) {
    return text == "是" ? 1 : 0;
}

// The text doesn't always identify the code: 3 and 4 share one, and everything from 5 up reads
// "1次/秒". A round trip through RepeatRateFromText turns 3 into 4 and 5 into 8.
AnsiString RepeatRateText(uint8_t rate) {
    switch (rate) {
    case 0:
        return "无";
    case 1:
        return "8次/秒";
    case 2:
        return "4次/秒";
    case 3:
    case 4:
        return "2次/秒";
    default:
        return "1次/秒";
    }
}

// The result counts eighths of a second: two repeats a second are half a second apart, hence 4.
// "无" and unknown texts give 0.
uint8_t RepeatRateFromText(const AnsiString& text) {
    if (text == "8次/秒")
        return 1;
    if (text == "4次/秒")
        return 2;
    if (text == "2次/秒")
        return 4;
    if (text == "1次/秒")
        return 8;
    return 0;
}

AnsiString TimeFormatText(uint8_t format) {
    switch (format) {
    case 1:
        return "23:59";
    case 2:
        return "11:59AM";
    default:
        return "23:59:59";
    }
}

AnsiString SystemStatusText(uint8_t kind) {
    static const char* const texts[6] = {"电池电量", "系统时间", "系统日期",
                                         "设备名称", "页面号码", "发射图标"};
    // A kind of 6 or more shows the first text instead of reading past the array.
    return kind < 6 ? texts[kind] : texts[0];
}
