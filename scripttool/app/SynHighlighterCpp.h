// The script language's highlighter: statement words, word operators, built-in
// names, numbers, texts (continued over a line end by a trailing backslash),
// comments and symbols.
#pragma once

#include "SynEditHighlighter.h"

#include <string>

enum TtkTokenKind {
    tkAsm,
    tkComment,
    tkDirective,
    tkIdentifier,
    tkKey,
    tkNull,
    tkNumber,
    tkSpace,
    tkString,
    tkSymbol,
    tkUnknown,
    tkChar,
    tkFloat,
    tkHex,
    tkOctal
};

// Line states: normal, and inside a text continued from the previous line.
enum { rsUnKnown = 0, rsStringContinued = 10 };

class TSynCppSyn : public TSynCustomHighlighter {
public:
    explicit TSynCppSyn(TComponent* AOwner);
    const char* ClassName() const override { return "TSynCppSyn"; }

    TSynHighlighterAttributes* AsmAttri;
    TSynHighlighterAttributes* CommentAttri;
    TSynHighlighterAttributes* IdentifierAttri;
    TSynHighlighterAttributes* InvalidAttri;
    TSynHighlighterAttributes* KeyAttri;
    TSynHighlighterAttributes* NumberAttri;
    TSynHighlighterAttributes* CharAttri;
    TSynHighlighterAttributes* FloatAttri;
    TSynHighlighterAttributes* HexAttri;
    TSynHighlighterAttributes* OctalAttri;
    TSynHighlighterAttributes* SpaceAttri;
    TSynHighlighterAttributes* StringAttri;
    TSynHighlighterAttributes* SymbolAttri;
    TSynHighlighterAttributes* DirecAttri;

    void SetLine(const AnsiString& line, int lineNumber) override;
    void Next() override;
    bool GetEol() const override { return tokenId_ == tkNull; }
    AnsiString GetToken() const override;
    int GetTokenPos() const override { return tokenPos_; }
    int GetTokenID() const override { return tokenId_; }
    TSynHighlighterAttributes* GetTokenAttribute() const override;
    TSynHighlighterAttributes* GetDefaultAttribute(int index) const override;
    int GetRange() const override { return range_; }
    void SetRange(int range) override { range_ = range; }
    void ResetRange() override { range_ = rsUnKnown; }

    // The token kind of a word by the three word lists (case does not matter).
    static TtkTokenKind WordKind(const std::string& word);

private:
    char At(size_t i) const { return i < line_.size() ? line_[i] : '\0'; }
    void WordProc();
    void NumberProc();
    void StringProc(bool continued);
    void SymbolProc();

    std::string line_;
    size_t run_ = 0;
    int tokenPos_ = 0;
    TtkTokenKind tokenId_ = tkNull;
    int range_ = rsUnKnown;
};
