/*
 * Keeps a highlighter's attributes and the editors that use it. A changed attribute fires
 * OnChange, which AddAttribute ties to AttributesChanged, and that colours every attached editor
 * again. Editors attach and detach through SetHighlighter, so whichever side is destroyed first,
 * the other drops its pointer.
 */
#include "SynEditHighlighter.h"

#include "SynEdit.h"

#include <algorithm>

void TSynHighlighterAttributes::SetForeground(TColor color) {
    // Setting the same colour again ends here, sparing each attached editor a full pass over its
    // text.
    if (color != foreground_) {
        foreground_ = color;
        Changed();
    }
}

void TSynHighlighterAttributes::SetBackground(TColor color) {
    if (color != background_) {
        background_ = color;
        Changed();
    }
}

void TSynHighlighterAttributes::SetStyle(const TFontStyles& style) {
    if (!(style == style_)) {
        style_ = style;
        Changed();
    }
}

void TSynHighlighterAttributes::Changed() {
    if (OnChange)
        OnChange();
}

TSynCustomHighlighter::TSynCustomHighlighter(TComponent* AOwner) : TComponent(AOwner) {}

TSynCustomHighlighter::~TSynCustomHighlighter() {
    // Works on a copy, because SetHighlighter(nullptr) calls Detach, which erases from editors_
    // during the loop.
    std::vector<TSynEdit*> editors = editors_;
    for (TSynEdit* editor : editors)
        editor->SetHighlighter(nullptr);
}

TSynHighlighterAttributes* TSynCustomHighlighter::Attribute(int index) const {
    return index >= 0 && index < AttrCount() ? attributes_[index].get() : nullptr;
}

TSynHighlighterAttributes* TSynCustomHighlighter::AddAttribute(const AnsiString& name) {
    attributes_.push_back(std::make_unique<TSynHighlighterAttributes>(name));
    // The pointer stays valid as the list grows, since the vector moves only the unique_ptr.
    TSynHighlighterAttributes* attribute = attributes_.back().get();
    attribute->OnChange = [this] { AttributesChanged(); };
    return attribute;
}

bool TSynCustomHighlighter::IsIdentChar(char c) const {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

AnsiString TSynCustomHighlighter::GetIdentChars() const {
    std::string chars;
    // Leaves out the zero byte and everything from 128 up; the default IsIdentChar yields 63
    // characters in ASCII order.
    for (int c = 1; c < 128; ++c)
        if (IsIdentChar(static_cast<char>(c)))
            chars += static_cast<char>(c);
    return AnsiString(chars);
}

TSynHighlighterCapabilities TSynCustomHighlighter::GetCapabilities() const {
    TSynHighlighterCapabilities caps;
    caps << hcUserSettings;
    return caps;
}

void TSynCustomHighlighter::Attach(TSynEdit* editor) {
    if (std::find(editors_.begin(), editors_.end(), editor) == editors_.end())
        editors_.push_back(editor);
}

void TSynCustomHighlighter::Detach(TSynEdit* editor) {
    editors_.erase(std::remove(editors_.begin(), editors_.end(), editor), editors_.end());
}

void TSynCustomHighlighter::AttributesChanged() {
    for (TSynEdit* editor : editors_)
        editor->Rehighlight();
}
