// The one converter between the system's GBK text and Unicode.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <string>
#include <string_view>

class QString;

namespace vcl {
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
QString ToQString(const AnsiString& s);
AnsiString FromQString(const QString& s);
// A file name of the system as a path on this machine (UTF-8, '/' separators) and
// back. A path is bytes: every byte with no GBK form (no UTF-8, a character GBK
// lacks) and the backslash keep a code of their own in the name, so that
// NativePath(FromNativePath(p)) == p for every p.
std::string NativePath(const AnsiString& fileName);
AnsiString FromNativePath(const std::string& path);
// Text on this machine's side: UTF-8, with the bytes of a name as NativePath gives them.
std::string NativeText(const AnsiString& text);
// The length of the UTF-8 character at text[at]; 0 where none starts.
size_t Utf8CharLength(std::string_view text, size_t at);
} // namespace vcl
