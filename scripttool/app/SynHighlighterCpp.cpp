/*
 * Splits one script line at a time into tokens and gives each a colour attribute. SetLine stores
 * the line and finds the first token; the caller then reads the token and calls Next until GetEol
 * is true. The token is the span from tokenPos_ to run_. Only range_ carries over from line to
 * line, so the caller must set or reset it before SetLine and read it after the last token.
 */
#include "SynHighlighterCpp.h"

#include <cctype>
#include <cstring>

namespace {
const char* const HighlightKeyWords[] = {
    "end", "print", "on",   "goto",  "if",   "then",   "else",  "elif", "elseif", "endif", "for",
    "to",  "step",  "next", "while", "wend", "repeat", "until", "exit", "call",   "return"};
const char* const HighlightOperatorWords[] = {"and", "or",  "band", "bor", "xor", "not",
                                              "mod", "eqv", "nand", "nor", "xnor"};
const char* const HighlightBuiltinWords[] = {
    "SYSSOFTBUTTON",  "MEMREADBYTE",    "MEMREADWORD",    "MEMREADDWORD",   "MEMWRITEBYTE",
    "MEMWRITEWORD",   "MEMWRITEDWORD",  "UARTCOUNT",      "UARTREAD",       "UARTSENDBUF",
    "UARTCONFIG",     "SYSSETFEEDBACK", "SYSGETFEEDBACK", "IORELAY",        "GUIGETDEVICEID",
    "GUIGETPAGEID",   "GUIPAGEFLIP",    "RTCGETTIME",     "RTCSETTIME",     "RTCGETDATE",
    "RTCSETDATE",     "SYSFILEREAD",    "SYSFILEWRITE",   "SYSWAKEUP",      "IOGETIOSTATUS",
    "LEDFLASH",       "GUITEXT",        "NETRESET",       "NETCLOSE",       "NETOPEN",
    "NETWRITE",       "NETREAD",        "NETGETCRC",      "SYSSETFONTSIZE", "SYSSETBACKLIGHT",
    "SYSDELAYBUTTON", "NVRAMREAD",      "NVRAMWRITE",     "SYSENABLESLEEP", "SYSDISABLESLEEP"};

bool Letter(char c) {
    // Plain ASCII ranges, so bytes of two-byte characters are not letters and cannot become part
    // of a word.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool Digit(char c) {
    return c >= '0' && c <= '9';
}
bool HexDigit(char c) {
    return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool LeadByte(char c) {
    // A plain char may be signed, which would make these bytes negative and the range test fail.
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x81 && b <= 0xFE;
}
template <size_t N> bool InList(const char* const (&list)[N], const std::string& word) {
    for (const char* w : list)
        if (strcasecmp(w, word.c_str()) == 0)
            return true;
    return false;
}
} // namespace

TSynCppSyn::TSynCppSyn(TComponent* AOwner) : TSynCustomHighlighter(AOwner) {
    AsmAttri = AddAttribute("Assembler");
    CommentAttri = AddAttribute("Comment");
    CommentAttri->SetStyle(TFontStyles() << fsItalic);
    IdentifierAttri = AddAttribute("Identifier");
    InvalidAttri = AddAttribute("Illegal Char");
    KeyAttri = AddAttribute("Reserved Word");
    KeyAttri->SetStyle(TFontStyles() << fsBold);
    NumberAttri = AddAttribute("Number");
    CharAttri = AddAttribute("Character");
    FloatAttri = AddAttribute("Float");
    HexAttri = AddAttribute("Hexadecimal");
    OctalAttri = AddAttribute("Octal");
    SpaceAttri = AddAttribute("Space");
    SpaceAttri->SetForeground(clWindow);
    StringAttri = AddAttribute("String");
    SymbolAttri = AddAttribute("Symbol");
    DirecAttri = AddAttribute("Preprocessor");
}

// Whole words are compared without regard to case: "Print" is a key word, "MOD" an operator word,
// "uartread" a built-in name, and a word in none of the lists an identifier.
TtkTokenKind TSynCppSyn::WordKind(const std::string& word) {
    if (InList(HighlightKeyWords, word))
        return tkKey;
    if (InList(HighlightOperatorWords, word))
        return tkDirective;
    if (InList(HighlightBuiltinWords, word))
        return tkAsm;
    return tkIdentifier;
}

// Leaves range_ alone, so the first Next still sees a text continued from the line before.
void TSynCppSyn::SetLine(const AnsiString& line, int) {
    line_ = line.str();
    // The line ends at its first NUL, as the editor hands it over.
    const size_t nul = line_.find('\0');
    if (nul != std::string::npos)
        line_.resize(nul);
    run_ = 0;
    Next();
}

AnsiString TSynCppSyn::GetToken() const {
    return AnsiString(line_.substr(tokenPos_, run_ - tokenPos_));
}

void TSynCppSyn::Next() {
    tokenPos_ = static_cast<int>(run_);
    // An empty line skips this branch and reports its end with range_ unchanged, so a continued
    // text carries on across it.
    if (range_ == rsStringContinued && run_ < line_.size()) {
        StringProc(true);
        return;
    }
    const char c = At(run_);
    const auto b = static_cast<unsigned char>(c);
    // SetLine cut the line at its first NUL, so a zero here can only be At answering past the end.
    // run_ does not move, and further calls keep reporting the end.
    if (c == '\0') {
        tokenId_ = tkNull;
    } else if (c == '\n' || c == '\r') {
        ++run_;
        tokenId_ = tkSpace;
    } else if (b <= 32) {
        // Line breaks stop the run because each CR or LF is a token of its own.
        while (run_ < line_.size()) {
            const auto s = static_cast<unsigned char>(line_[run_]);
            if (s == 0 || s > 32 || s == '\n' || s == '\r')
                break;
            ++run_;
        }
        tokenId_ = tkSpace;
    } else if (Letter(c)) {
        WordProc();
    } else if (Digit(c) || (c == '.' && Digit(At(run_ + 1)))) {
        NumberProc();
    } else if (c == '"') {
        StringProc(false);
    } else if (c == '#' || c == '\'') {
        run_ = line_.size();
        tokenId_ = tkComment;
    } else if (c == '.') {
        // Three dots are one token, two dots are two. A dot before a digit, as in ".5", was
        // already taken as a number.
        run_ += At(run_ + 1) == '.' && At(run_ + 2) == '.' ? 3 : 1;
        tokenId_ = tkSymbol;
    } else if (std::strchr("!%&()*+,-:;<=>?[]^{}|~", c) != nullptr) {
        SymbolProc();
    } else {
        // Takes both bytes of a two-byte character, since the second may have the value of an
        // ASCII symbol. A lead byte that ends the line is taken alone.
        run_ += LeadByte(c) && run_ + 1 < line_.size() ? 2 : 1;
        tokenId_ = tkUnknown;
    }
}

void TSynCppSyn::WordProc() {
    while (Letter(At(run_)) || Digit(At(run_)))
        ++run_;
    tokenId_ = WordKind(line_.substr(tokenPos_, run_ - tokenPos_));
}

// Reads digits, then suffixes, then whatever still clings to the number, so a malformed number
// becomes one tkUnknown token. "0x1F" is hexadecimal, "017" octal, "1.5e-3" a float, while "0x",
// "089" and "12ab" are unknown.
void TSynCppSyn::NumberProc() {
    bool bad = false;
    TtkTokenKind kind = tkNumber;
    if (At(run_) == '0' && (At(run_ + 1) == 'x' || At(run_ + 1) == 'X')) {
        run_ += 2;
        const size_t digits = run_;
        while (HexDigit(At(run_)))
            ++run_;
        bad = run_ == digits;
        kind = tkHex;
    } else {
        const bool leadingZero = At(run_) == '0';
        bool eightOrNine = false, point = false, exponent = false;
        size_t digits = 0;
        for (;;) {
            const char c = At(run_);
            if (Digit(c)) {
                eightOrNine = eightOrNine || c == '8' || c == '9';
                ++digits;
                ++run_;
            } else if (c == '.' && !point && !exponent && At(run_ + 1) != '.') {
                point = true;
                // An exponent counts only when a digit follows, directly or after a sign. "1e"
                // therefore stops before the letter and is marked bad below.
                ++run_;
            } else if ((c == 'e' || c == 'E') && !exponent &&
                       (Digit(At(run_ + 1)) ||
                        ((At(run_ + 1) == '+' || At(run_ + 1) == '-') && Digit(At(run_ + 2))))) {
                exponent = true;
                // Steps over the letter and its sign, if there is one; the loop then reads the
                // exponent's digits.
                run_ += Digit(At(run_ + 1)) ? 1 : 2;
            } else {
                break;
            }
        }
        // The float test comes first, so "09.5" is a valid float although it starts with zero and
        // has a nine. A single "0" stays a plain number.
        if (point || exponent)
            kind = tkFloat;
        else if (leadingZero && digits > 1) {
            kind = tkOctal;
            bad = eightOrNine;
        }
    }
    // Each suffix letter may occur once, in either case: "10ul" is good, "10uu" is bad. An f turns
    // a decimal or octal number into a float; in hexadecimal it is a digit and was read above.
    bool u = false, l = false, f = false;
    for (;;) {
        const char c = At(run_);
        if (c == 'u' || c == 'U') {
            bad = bad || u;
            u = true;
        } else if (c == 'l' || c == 'L') {
            bad = bad || l;
            l = true;
        } else if ((c == 'f' || c == 'F') && kind != tkHex) {
            bad = bad || f;
            f = true;
            kind = tkFloat;
        } else {
            break;
        }
        ++run_;
    }
    if (Letter(At(run_)) || Digit(At(run_))) {
        bad = true;
        while (Letter(At(run_)) || Digit(At(run_)))
            ++run_;
    }
    tokenId_ = bad ? tkUnknown : kind;
}

void TSynCppSyn::StringProc(bool continued) {
    if (!continued)
        ++run_;
    // Cleared first, so only a backslash at the very end of the line continues the text. One that
    // lacks its closing quote simply ends with the line.
    range_ = rsUnKnown;
    tokenId_ = tkString;
    while (run_ < line_.size()) {
        const char c = line_[run_];
        if (c == '\\') {
            if (run_ + 1 == line_.size()) {
                ++run_;
                range_ = rsStringContinued;
                return;
            }
            const char n = line_[run_ + 1];
            // Skips an escaped quote or backslash whole, so it cannot close the text. Before other
            // characters only the backslash is skipped, which leaves a following lead byte to be
            // paired with its second byte.
            run_ += n == '"' || n == '\\' ? 2 : 1;
        } else if (c == '"') {
            ++run_;
            return;
        } else {
            // The second byte of a two-byte character can equal a backslash; reading it alone
            // would start a false escape.
            run_ += LeadByte(c) && run_ + 1 < line_.size() ? 2 : 1;
        }
    }
}

void TSynCppSyn::SymbolProc() {
    // Longer symbols must stand before their own beginnings: with ">>" ahead of ">>=", the text
    // ">>=" would split in two.
    static const char* const Multi[] = {">>=", "<<=", "...", "&&", "&=", "==", ">=", ">>",
                                        "<=",  "<<",  "--",  "-=", "->", "%=", "!=", "||",
                                        "|=",  "++",  "+=",  "*=", "^=", "::"};
    for (const char* m : Multi) {
        const size_t n = std::strlen(m);
        // compare clips at the line's end, so a symbol longer than the rest of the line does not
        // match.
        if (line_.compare(run_, n, m) == 0) {
            run_ += n;
            tokenId_ = tkSymbol;
            return;
        }
    }
    ++run_;
    tokenId_ = tkSymbol;
}

TSynHighlighterAttributes* TSynCppSyn::GetTokenAttribute() const {
    switch (tokenId_) {
    case tkAsm:
        return AsmAttri;
    case tkComment:
        return CommentAttri;
    case tkDirective:
        return DirecAttri;
    case tkIdentifier:
        return IdentifierAttri;
    case tkKey:
        return KeyAttri;
    case tkNumber:
        return NumberAttri;
    case tkSpace:
        return SpaceAttri;
    case tkString:
        return StringAttri;
    case tkSymbol:
        return SymbolAttri;
    case tkUnknown:
        return InvalidAttri;
    case tkChar:
        return CharAttri;
    case tkFloat:
        return FloatAttri;
    case tkHex:
        return HexAttri;
    case tkOctal:
        return OctalAttri;
    // Reached at the end of the line, where tkNull has no attribute; callers must expect null.
    default:
        return nullptr;
    }
}

TSynHighlighterAttributes* TSynCppSyn::GetDefaultAttribute(int index) const {
    switch (index) {
    case SYN_ATTR_COMMENT:
        return CommentAttri;
    case SYN_ATTR_IDENTIFIER:
        return IdentifierAttri;
    case SYN_ATTR_KEYWORD:
        return KeyAttri;
    case SYN_ATTR_STRING:
        return StringAttri;
    case SYN_ATTR_WHITESPACE:
        return SpaceAttri;
    case SYN_ATTR_SYMBOL:
        return SymbolAttri;
    default:
        return nullptr;
    }
}
