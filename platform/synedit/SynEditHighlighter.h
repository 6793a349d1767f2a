// The highlighter interface of the SynEdit editor pack: a highlighter splits a
// line into tokens, gives each token kind an attribute and hands a line state
// ("range") from one line to the next.
#pragma once

#include "AnsiString.h"
#include "Controls.h"
#include "Graphics.h"

#include <functional>
#include <memory>
#include <vector>

class TSynEdit;

// Colour and style of one token kind. clNone leaves the editor's colour.
class TSynHighlighterAttributes {
public:
    explicit TSynHighlighterAttributes(const AnsiString& name) : name_(name) {}

    AnsiString Name() const { return name_; }
    TColor Foreground() const { return foreground_; }
    void SetForeground(TColor color);
    TColor Background() const { return background_; }
    void SetBackground(TColor color);
    TFontStyles Style() const { return style_; }
    void SetStyle(const TFontStyles& style);

    std::function<void()> OnChange;

private:
    void Changed();
    AnsiString name_;
    TColor foreground_ = clNone;
    TColor background_ = clNone;
    TFontStyles style_;
};

// The indexes GetDefaultAttribute answers for.
enum {
    SYN_ATTR_COMMENT = 0,
    SYN_ATTR_IDENTIFIER = 1,
    SYN_ATTR_KEYWORD = 2,
    SYN_ATTR_STRING = 3,
    SYN_ATTR_WHITESPACE = 4,
    SYN_ATTR_SYMBOL = 5
};

// What a highlighter can do.
enum TSynHighlighterCapability { hcUserSettings, hcRegistry };
typedef Set<TSynHighlighterCapability, hcUserSettings, hcRegistry> TSynHighlighterCapabilities;

class TSynCustomHighlighter : public TComponent {
public:
    explicit TSynCustomHighlighter(TComponent* AOwner);
    ~TSynCustomHighlighter() override;
    const char* ClassName() const override { return "TSynCustomHighlighter"; }

    int AttrCount() const { return static_cast<int>(attributes_.size()); }
    TSynHighlighterAttributes* Attribute(int index) const;

    // Scans a line (GBK bytes); the first token is ready afterwards.
    virtual void SetLine(const AnsiString& line, int lineNumber) = 0;
    virtual void Next() = 0;
    virtual bool GetEol() const = 0;
    // The current token's text and its 0-based byte position in the line.
    virtual AnsiString GetToken() const = 0;
    virtual int GetTokenPos() const = 0;
    virtual int GetTokenID() const = 0;
    int GetTokenKind() const { return GetTokenID(); }
    virtual TSynHighlighterAttributes* GetTokenAttribute() const = 0;
    virtual TSynHighlighterAttributes* GetDefaultAttribute(int index) const = 0;
    virtual int GetRange() const { return 0; }
    virtual void SetRange(int) {}
    virtual void ResetRange() {}
    virtual bool IsIdentChar(char c) const;
    // The identifier characters as one text.
    AnsiString GetIdentChars() const;
    virtual TSynHighlighterCapabilities GetCapabilities() const;

protected:
    // Takes the attribute into the list (in creation order) and watches it.
    TSynHighlighterAttributes* AddAttribute(const AnsiString& name);

private:
    friend class TSynEdit;
    void Attach(TSynEdit* editor);
    void Detach(TSynEdit* editor);
    void AttributesChanged();

    std::vector<std::unique_ptr<TSynHighlighterAttributes>> attributes_;
    std::vector<TSynEdit*> editors_;
};
