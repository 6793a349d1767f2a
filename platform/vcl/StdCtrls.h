// The standard controls: labels, edits, memos, buttons, check boxes, radio
// buttons, combo boxes and group boxes.
#pragma once

#include "Classes.h"
#include "ControlCanvas.h"
#include "Controls.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
namespace vcl {
class MemoEditor;
}
class QPushButton;
class QRadioButton;
class QString;

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TOwnerDrawStateItem {
    odSelected,
    odGrayed,
    odDisabled,
    odChecked,
    odFocused,
    odDefault,
    odHotLight,
    odInactive,
    odNoAccel,
    odNoFocusRect,
    odReserved1,
    odReserved2,
    odComboBoxEdit
};
typedef Set<TOwnerDrawStateItem, odSelected, odComboBoxEdit> TOwnerDrawState;
typedef std::function<void(TWinControl* Control, int Index, const TRect& Rect,
                           TOwnerDrawState State)>
    TDrawItemEvent;

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    const char* ClassName() const override { return "TLabel"; }

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool v);

protected:
    void SetTextRaw(const AnsiString& s) override;
    void ApplyColor() override;
    void ApplyFont() override;

private:
    void UpdateLabel();
    void AdjustSize();
    QLabel* label_;
    bool autoSize_ = true;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool transparent_ = false;
    bool showAccelChar_ = true;
};

// Selection positions and lengths count GBK bytes, as the library's edits do.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    const char* ClassName() const override { return "TEdit"; }

    // Limit in bytes for what the user types; 0 is no limit.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int v);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char c);
    int SelStart() const;
    void SetSelStart(int v);
    int SelLength() const;
    void SetSelLength(int v);
    AnsiString SelText() const;
    void SetSelText(const AnsiString& s);
    void SelectAll();
    void Clear() { SetText(""); }
    bool Modified() const { return modified_; }
    void SetModified(bool v) { modified_ = v; }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle v);
    // The whole text is selected when the edit is entered from the keyboard or by
    // the program, not by a click into it.
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool v) { autoSelect_ = v; }

    // Fires on every change of the text, also when the program sets it.
    TNotifyEvent OnChange;

protected:
    AnsiString GetText() const override;
    void SetTextRaw(const AnsiString& s) override;
    void ApplyColor() override;
    bool ClicksOnMouseUp() const override { return false; }
    void DoEnter() override;

private:
    QLineEdit* edit_;
    QObject* validator_ = nullptr;
    int maxLength_ = 0;
    bool readOnly_ = false;
    char passwordChar_ = 0;
    bool modified_ = false;
    bool autoSelect_ = true;
    TBorderStyle borderStyle_ = bsSingle;
};

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    const char* ClassName() const override { return "TMemo"; }

    // The lines; each change goes to the control at once.
    TStrings* Lines() const { return lines_.get(); }
    void SetLines(const TStrings* lines);
    // Limit in bytes for what the user types, pastes or drops; 0 is no limit.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int v);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool v) { wantReturns_ = v; }
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool v);
    // Horizontal alignment of every line.
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    // Byte positions; a line break counts two (CR LF).
    int SelStart() const;
    void SetSelStart(int v);
    int SelLength() const;
    void SetSelLength(int v);
    AnsiString SelText() const;
    void SetSelText(const AnsiString& s);
    void SelectAll();
    void Clear() { SetText(""); }

    TNotifyEvent OnChange;

protected:
    // For editors built on the memo with a text widget of their own.
    TMemo(TComponent* AOwner, vcl::MemoEditor* editor);
    QPlainTextEdit* Editor() const { return memo_; }

    AnsiString GetText() const override;
    void SetTextRaw(const AnsiString& s) override;
    void ApplyColor() override;
    bool WantsKey(WORD key) const override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    friend class TMemoStrings;
    void ApplyWrap();
    // The caret behind line index and its line break, scrolled into view.
    void CaretBehindLine(int index);
    QPlainTextEdit* memo_;
    std::unique_ptr<TStrings> lines_;
    int maxLength_ = 0;
    bool readOnly_ = false;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    bool wantReturns_ = true;
    bool wantTabs_ = false;
    TAlignment alignment_ = taLeftJustify;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    const char* ClassName() const override { return "TButton"; }

    // Clicking sets the form's ModalResult to this value (also 0), then fires OnClick.
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult v) { modalResult_ = v; }
    // Enter clicks the default button, Escape the cancel button.
    bool Default() const { return default_; }
    void SetDefault(bool v);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    void Click() override;

protected:
    TButton(TComponent* AOwner, QPushButton* button);
    AnsiString GetText() const override;
    void SetTextRaw(const AnsiString& s) override;
    bool ClicksOnMouseUp() const override { return false; }
    bool ClicksOnEnter() const override { return true; }
    QPushButton* Button() const { return button_; }

private:
    friend class TForm;
    // Draws the button as the form's default one, or not.
    void ShowAsDefault(bool v);

    QPushButton* button_;
    TModalResult modalResult_ = mrNone;
    bool default_ = false;
    bool cancel_ = false;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    const char* ClassName() const override { return "TCheckBox"; }

    bool Checked() const { return state_ == cbChecked; }
    // A change fires OnClick, as a click of the user does.
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState v);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool v);

protected:
    AnsiString GetText() const override;
    void SetTextRaw(const AnsiString& s) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    QCheckBox* box_;
    TCheckBoxState state_ = cbUnchecked;
    bool allowGrayed_ = false;
};

// Radio buttons with the same parent are exclusive.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    const char* ClassName() const override { return "TRadioButton"; }

    bool Checked() const { return checked_; }
    // Checking fires OnClick and unchecks the siblings; unchecking fires nothing.
    void SetChecked(bool v);

protected:
    AnsiString GetText() const override;
    void SetTextRaw(const AnsiString& s) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    QRadioButton* radio_;
    bool checked_ = false;
};

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    const char* ClassName() const override { return "TComboBox"; }

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle v);
    TStrings* Items() const { return items_.get(); }
    void SetItems(const TStrings* items);
    int ItemIndex() const;
    // Fires no event, as in the library.
    void SetItemIndex(int v);
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int v);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int v);
    bool DroppedDown() const;
    void SetDroppedDown(bool v);
    void Clear();
    int SelStart() const;
    void SetSelStart(int v);
    int SelLength() const;
    void SetSelLength(int v);
    void SelectAll();

    // Owner-drawn styles: every item (the list's rows and the closed box's face)
    // is drawn on Canvas by DrawItem, ItemHeight pixels high.
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int v);
    TCanvas* Canvas() { return &canvas_; }
    // With the canvas prepared (the control's font; highlight colours when
    // selected): OnDrawItem, or else the rectangle filled and the item's text
    // drawn 2 pixels in from its left edge, as the library does.
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    // Draws one item as the list shows it into a fresh canvas of the rectangle's size.
    void PaintItem(int index, int width, int height, TOwnerDrawState state);
    TDrawItemEvent OnDrawItem;

    // Only a choice or an edit of the user fires OnChange (after OnClick for a choice).
    TNotifyEvent OnChange;
    // When set, a choice of the user fires OnSelect instead of OnChange.
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;

protected:
    AnsiString GetText() const override;
    void SetTextRaw(const AnsiString& s) override;
    void ApplyColor() override;
    bool ClicksOnMouseUp() const override { return false; }
    // The edit of a drop-down selects its text as a single-line edit does.
    void DoEnter() override;

private:
    void UserChose(int index);
    QComboBox* combo_;
    std::unique_ptr<TStrings> items_;
    TComboBoxStyle style_ = csDropDown;
    int dropDownCount_ = 8;
    int maxLength_ = 0;
    int itemHeight_ = 16;
    TControlCanvas canvas_;
    friend class TComboBoxStrings;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    const char* ClassName() const override { return "TGroupBox"; }

protected:
    AnsiString GetText() const override;
    void SetTextRaw(const AnsiString& s) override;
    void AdjustClientRect(int& left, int& top, int& right, int& bottom) const override;

private:
    QGroupBox* group_;
};

namespace vcl {
// Byte offset in the GBK form of s of character position pos; with crlf every
// line break counts two bytes.
int ByteOffsetOf(const QString& s, int pos, bool crlf = false);
// The character position of a byte offset (rounded up to a character boundary).
int CharOffsetOf(const QString& s, int bytes, bool crlf = false);
// A caption with the library's accelerator marks removed ("&&" is one '&').
AnsiString StripAccelChars(const AnsiString& caption);
} // namespace vcl
