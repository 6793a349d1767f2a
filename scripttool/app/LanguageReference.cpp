/*
 * Turns a roff manual page, held in the program as bytes, into HTML for the help window, or a
 * single line into plain text. ManPageHtml cuts the source into lines and feeds them in order to a
 * ManHtmlWriter, which acts on macro lines and puts text into the block that is open. ManInline
 * resolves the escapes inside a piece of text and tracks its font. The writer's flags remember
 * which blocks are open; Finish closes the rest and moves the text out, after which the writer is
 * spent.
 */
#include "LanguageReference.h"

#include <cstddef>
#include <vector>

extern const unsigned char LanguageReferenceBytes[];
extern const std::size_t LanguageReferenceBytesSize;

// The view points at static data, so it stays valid for the whole run. Its length comes from the
// size constant, so no closing zero is needed.
std::string_view LanguageReferenceSource() {
    return {reinterpret_cast<const char*>(LanguageReferenceBytes), LanguageReferenceBytesSize};
}

namespace {

// The characters the page names with \(xx or \[name], in UTF-8.
std::string_view ManSpecialCharacter(std::string_view name) {
    static const struct {
        std::string_view name;
        std::u8string_view text;
    } table[] = {
        {"->", u8"\u2192"}, {"<-", u8"\u2190"}, {"em", u8"\u2014"}, {"en", u8"\u2013"},
        {"aq", u8"'"},      {"dq", u8"\""},     {"lq", u8"\u201C"}, {"rq", u8"\u201D"},
        {"bu", u8"\u2022"}, {"mu", u8"\u00D7"}, {"<=", u8"\u2264"}, {">=", u8"\u2265"},
        {"ha", u8"^"},      {"ti", u8"~"},      {"rs", u8"\\"},     {"ga", u8"`"},
        {"hy", u8"-"},      {"co", u8"\u00A9"},
    };
    for (const auto& c : table)
        if (c.name == name)
            return {reinterpret_cast<const char*>(c.text.data()), c.text.size()};
    // An unknown name gives an empty view, so the character drops out of the text.
    return {};
}

void ManAppendEscaped(std::string& out, std::string_view text, bool html) {
    if (!html) {
        out.append(text);
        return;
    }
    // Going byte by byte keeps UTF-8 intact, as no byte of a multi-byte character equals one of
    // these ASCII signs.
    for (char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += ch;
        }
    }
}

// Text with roff's escapes resolved; in HTML, font changes become <b> and <i>.
class ManInline {
public:
    explicit ManInline(bool html) : html_(html) {}

    // Each case leaves i on the last character it used, and the loop steps past it. A lone
    // backslash at the end is kept as text. Cases that set i to the end or beyond rely on the
    // loop's test to stop.
    void Add(std::string_view text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char ch = text[i];
            if (ch != '\\' || i + 1 == text.size()) {
                ManAppendEscaped(out_, std::string_view(&ch, 1), html_);
                continue;
            }
            const char e = text[++i];
            switch (e) {
            case 'f': {
                std::string font;
                // The font is one letter as in \fB, two after a parenthesis as in \f(CW, or a name
                // in brackets as in \f[CW]. In \f(CW, i stands on the f, the name starts at i + 2,
                // and i + 3 is the W.
                if (i + 1 < text.size() && text[i + 1] == '(') {
                    font = std::string(text.substr(i + 2, 2));
                    i += 3;
                } else if (i + 1 < text.size() && text[i + 1] == '[') {
                    const size_t end = text.find(']', i + 2);
                    font = std::string(text.substr(i + 2, end == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : end - i - 2));
                    i = end == std::string_view::npos ? text.size() : end;
                } else if (i + 1 < text.size()) {
                    font = std::string(1, text[++i]);
                }
                Font(font);
                break;
            }
            case '(': {
                ManAppendEscaped(out_, ManSpecialCharacter(text.substr(i + 1, 2)), html_);
                i += 2;
                break;
            }
            case '[': {
                const size_t end = text.find(']', i + 1);
                if (end == std::string_view::npos) {
                    i = text.size();
                    break;
                }
                ManAppendEscaped(out_, ManSpecialCharacter(text.substr(i + 1, end - i - 1)), html_);
                i = end;
                break;
            }
            case '"':
                i = text.size();
                break;
            case '-':
                out_ += '-';
                break;
            case 'e':
            case '\\':
                out_ += '\\';
                break;
            case '&':
            case ')':
            case 'c':
                break;
            case ' ':
            case '~':
                out_ += html_ ? "&nbsp;" : " ";
                break;
            // An escape not known here loses its backslash and keeps its character.
            default:
                ManAppendEscaped(out_, std::string_view(&text[i], 1), html_);
            }
        }
    }
    // Ends the text in the regular font.
    std::string Take() {
        Font("R");
        return std::move(out_);
    }
    // Only bold and italic have tags; other names, such as CW or an empty one, count as regular.
    // Plain text ignores fonts altogether.
    void Font(std::string_view font) {
        if (!html_)
            return;
        if (font == "P")
            font = previous_;
        if (font != "B" && font != "I")
            font = "R";
        if (font == current_)
            return;
        if (current_ == "B")
            out_ += "</b>";
        else if (current_ == "I")
            out_ += "</i>";
        if (font == "B")
            out_ += "<b>";
        else if (font == "I")
            out_ += "<i>";
        previous_ = current_;
        current_ = std::string(font);
    }

private:
    bool html_;
    std::string out_;
    std::string current_ = "R";
    std::string previous_ = "R";
};

// The arguments of a macro line: blank-separated, "double quoted" ones may hold blanks.
std::vector<std::string> ManArguments(std::string_view text) {
    std::vector<std::string> args;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i == text.size())
            break;
        std::string arg;
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        arg += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                arg += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ' ')
                arg += text[i++];
        }
        args.push_back(std::move(arg));
    }
    return args;
}

// The arguments in turn in two fonts (.BR, .IR, .RB ...), or all in one (.B, .I).
std::string ManFonts(const std::vector<std::string>& args, char first, char second, bool html) {
    ManInline text(html);
    for (size_t k = 0; k < args.size(); ++k) {
        text.Font(std::string(1, k % 2 == 0 ? first : second));
        text.Add(args[k]);
        if (first == second && k + 1 < args.size())
            text.Add(" ");
    }
    return text.Take();
}

// A paragraph, a list, its item and an example are each either open or not, so flags do; indents
// can nest and are counted in quotes_. Give Line the lines in order, then call Finish once.
class ManHtmlWriter {
public:
    void Line(std::string_view line) {
        if (line.starts_with(".\\\"") || line.starts_with("'\\\""))
            return;
        // Macros are handled inside an example too, or .EE could not end it. For ".SH NAME" end is
        // 3, so the name is SH and the arguments start at offset 4.
        if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
            size_t end = 1;
            while (end < line.size() && line[end] != ' ')
                ++end;
            const std::string_view name = line.substr(1, end - 1);
            Macro(name,
                  ManArguments(end < line.size() ? line.substr(end + 1) : std::string_view()));
            return;
        }
        // An example line keeps its line break, and an empty one stays a blank line instead of
        // starting a paragraph.
        if (example_) {
            ManInline text(true);
            text.Add(line);
            out_ += text.Take() + "\n";
            return;
        }
        if (line.empty()) {
            Paragraph();
            return;
        }
        ManInline text(true);
        text.Add(line);
        Text(text.Take());
    }
    std::string Finish() {
        CloseAll();
        return std::move(out_);
    }

private:
    void Macro(std::string_view name, const std::vector<std::string>& args) {
        auto joined = [&] {
            std::string all;
            for (const std::string& a : args)
                all += (all.empty() ? "" : " ") + a;
            ManInline text(true);
            text.Add(all);
            return text.Take();
        };
        if (name == "TH") {
            CloseAll();
            std::string title = args.empty() ? std::string() : args[0];
            if (args.size() > 1)
                title += "(" + args[1] + ")";
            ManInline text(true);
            text.Add(title);
            out_ += "<h1>" + text.Take() + "</h1>\n";
        } else if (name == "SH" || name == "SS") {
            CloseAll();
            const char* h = name == "SH" ? "h2" : "h3";
            out_ += std::string("<") + h + ">" + joined() + "</" + h + ">\n";
        } else if (name == "PP" || name == "LP" || name == "P" || name == "sp") {
            Paragraph();
        } else if (name == "TP") {
            // The tag is the next text; Text makes it the term and opens the item.
            CloseText();
            OpenList();
            tagNext_ = true;
        } else if (name == "IP") {
            // Unlike with TP, the tag is on the macro line itself; without one the term stays
            // empty.
            CloseText();
            OpenList();
            out_ += "<dt>";
            if (!args.empty()) {
                ManInline text(true);
                text.Add(args[0]);
                out_ += text.Take();
            }
            out_ += "</dt><dd>";
            inItem_ = true;
        } else if (name == "RS") {
            CloseText();
            out_ += "<blockquote>";
            ++quotes_;
        } else if (name == "RE") {
            CloseText();
            // An RE without an RS is passed over, so the count can't go below 0.
            if (quotes_ > 0) {
                out_ += "</blockquote>";
                --quotes_;
            }
        } else if (name == "EX" || name == "nf") {
            CloseText();
            out_ += "<pre>";
            example_ = true;
        } else if (name == "EE" || name == "fi") {
            if (example_) {
                // Takes off the break that the last example line added.
                if (out_.ends_with("\n"))
                    out_.pop_back();
                out_ += "</pre>\n";
            }
            example_ = false;
        } else if (name == "br") {
            if (!example_)
                out_ += "<br>";
        } else if (name.size() == 1 && (name == "B" || name == "I")) {
            Text(ManFonts(args, name[0], name[0], true));
        } else if (name.size() == 2 &&
                   std::string_view("BIR").find(name[0]) != std::string_view::npos &&
                   std::string_view("BIR").find(name[1]) != std::string_view::npos) {
            Text(ManFonts(args, name[0], name[1], true));
        }
    }
    // Text goes into the open item or paragraph; elsewhere it opens a paragraph. The line break
    // keeps the words of two source lines apart.
    void Text(const std::string& html) {
        if (tagNext_) {
            out_ += "<dt>" + html + "</dt><dd>";
            tagNext_ = false;
            inItem_ = true;
            return;
        }
        if (!inItem_ && !inPara_) {
            out_ += "<p>";
            inPara_ = true;
        }
        out_ += html + "\n";
    }
    // An open list is kept, so that tags in a row share one.
    void OpenList() {
        if (inItem_) {
            out_ += "</dd>";
            inItem_ = false;
        }
        if (!inList_) {
            out_ += "<dl>";
            inList_ = true;
        }
    }
    void CloseText() {
        if (inPara_) {
            out_ += "</p>\n";
            inPara_ = false;
        }
    }
    // Ends an open list as well, so the next text starts a paragraph of its own, and forgets a tag
    // still awaited.
    void Paragraph() {
        CloseText();
        if (inItem_) {
            out_ += "</dd>";
            inItem_ = false;
        }
        if (inList_) {
            out_ += "</dl>\n";
            inList_ = false;
        }
        tagNext_ = false;
    }
    // The example goes first, as it can lie inside an item or an indent; then the list, then the
    // indents.
    void CloseAll() {
        if (example_)
            Macro("EE", {});
        Paragraph();
        while (quotes_ > 0) {
            out_ += "</blockquote>";
            --quotes_;
        }
    }

    std::string out_;
    bool inPara_ = false, inList_ = false, inItem_ = false, tagNext_ = false, example_ = false;
    int quotes_ = 0;
};

} // namespace

std::string ManPlainText(std::string_view line) {
    ManInline text(false);
    text.Add(line);
    return text.Take();
}

QString ManPageHtml(std::string_view source) {
    ManHtmlWriter writer;
    size_t start = 0;
    // A last line without a break is still read, and a break at the very end adds no empty line.
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        writer.Line(source.substr(start, end - start));
        start = end + 1;
    }
    return QString::fromUtf8(writer.Finish());
}
