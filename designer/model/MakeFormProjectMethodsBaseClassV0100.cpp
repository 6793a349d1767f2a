/*
 * Turns the title of an object back into its handle by parsing the hexadecimal digits in it. A
 * title without usable digits brings up a message box and yields 0.
 */
#include "MakeFormProjectMethodsBaseClassV0100.h"

#include "Forms.h"

#include <string>

namespace {
void ReportInvalidTitle(const AnsiString& title, const char* caption) {
    Application->MessageBox("这个内部使用的标题不合法，请通知软件供应商检查这个错误：" + title +
                                "\r\nMakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle",
                            caption, MB_OK);
}

bool MakeFormProjectMethodsBaseClassV0100IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
} // namespace

uint32_t MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(const AnsiString& title) {
    if (title.IsEmpty() || title == "0") {
        ReportInvalidTitle(title, "System Warning");
        return 0;
    }
    // The handle stands after the last " - [", so a name may itself contain "[".
    const std::string& s = title.str();
    size_t start = 0;
    size_t marker = s.rfind(" - [");
    if (marker != std::string::npos) {
        start = marker + 4;
    } else {
        size_t bracket = s.find('[');
        if (bracket != std::string::npos)
            start = bracket + 1;
    }
    // "Lamp [a] - [0000001F]" gives "0000001F" and so 31. Eight characters are taken at most,
    // which always fits 32 bits; "[1F]" is refused because its bracket is among them.
    AnsiString digits = AnsiString(s.substr(start, 8)).Trim();
    bool valid = !digits.IsEmpty();
    // Checked before std::stoul, which would throw without digits and would accept a sign or a 0x
    // prefix.
    for (char c : digits.str())
        valid = valid && MakeFormProjectMethodsBaseClassV0100IsHexDigit(c);
    if (!valid) {
        ReportInvalidTitle(title, "System\tWarning");
        return 0;
    }
    return static_cast<uint32_t>(std::stoul(digits.str(), nullptr, 16));
}
