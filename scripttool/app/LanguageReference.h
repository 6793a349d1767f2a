// The script language's reference: the man page FQScript-language(7) as it is
// installed, compiled into the tool, and its rendering for the help window.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// The page's roff source (UTF-8).
std::string_view LanguageReferenceSource();
// A line of the page as a reader sees it: escapes resolved, font changes dropped.
std::string ManPlainText(std::string_view line);
// The page as rich text (HTML) for a text browser.
QString ManPageHtml(std::string_view source);
