// The one converter between the system's GBK text and Unicode.
#pragma once

#include "AnsiString.h"

#include <string>
#include <string_view>

class QString;

namespace vcl {
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
QString ToQString(const AnsiString& s);
AnsiString FromQString(const QString& s);
// A file name of the system as a path on this machine (UTF-8, '/' separators).
std::string NativePath(const AnsiString& fileName);
AnsiString FromNativePath(const std::string& path);
} // namespace vcl
