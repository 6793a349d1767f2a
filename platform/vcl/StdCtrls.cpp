/*
 * Builds the basic controls (label, edit, memo, button, check box, radio button, combo box and
 * group box) on Qt widgets. Text changes between GBK bytes in AnsiString and Unicode in QString at
 * the getters and setters, and lengths, limits and selections are given in GBK bytes, which
 * ByteOffsetOf and CharOffsetOf map to Qt's character positions. A memo's line break counts as two
 * bytes, CR LF, though Qt holds one character. Widget signals first check InDestroy where they run
 * program handlers, and reach these through vcl::Dispatch.
 */
#include "StdCtrls.h"
#include "Forms.h"
#include "Gbk.h"
#include "MemoEditor.h"
#include "WidgetHost.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <algorithm>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QValidator>
#include <vector>

namespace {
// Refuses what the user types beyond a number of GBK bytes.
class ByteLimitValidator : public QValidator {
public:
    ByteLimitValidator(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int&) const override {
        // A limit of 4 admits four ASCII letters or two Chinese characters; 0 means no limit.
        // Invalid makes the line edit refuse the change.
        if (limit_ > 0 && vcl::FromQString(input).Length() > limit_)
            return Invalid;
        return Acceptable;
    }

private:
    int limit_;
};

// ASCII is one byte in GBK and skips the conversion; anything else is converted to be measured,
// and a Chinese character gives 2.
int GbkLength(QChar c) {
    if (c.unicode() < 0x80)
        return 1;
    return vcl::FromQString(QString(c)).Length();
}

// A memo's text as the library gives it: lines joined by CR LF.
QString ToCrLf(const QString& s) {
    QString r;
    // The extra sixteenth is room for the added CRs; a text with more breaks just reallocates.
    r.reserve(s.size() + s.size() / 16);
    for (QChar c : s) {
        if (c == QChar('\n'))
            r += QStringLiteral("\r\n");
        else
            r += c;
    }
    return r;
}

// Line breaks of any form as the single '\n' Qt's text editor keeps.
QString FromCrLf(const QString& s) {
    QString r;
    r.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        QChar c = s.at(i);
        if (c == QChar('\r')) {
            r += QChar('\n');
            // The LF of a CR LF pair is skipped, so "a\r\n\rb" becomes "a\n\nb".
            if (i + 1 < s.size() && s.at(i + 1) == QChar('\n'))
                ++i;
        } else {
            r += c;
        }
    }
    return r;
}

// The lines of a GBK text split as an edit control splits them.
std::vector<std::string> SplitLines(const std::string& s) {
    // The result has at least one entry: an empty text gives one empty line, and "a\r\n" gives "a"
    // and an empty line. TMemoStrings relies on this when it looks at the last line. Scanning
    // bytes works because a GBK trail byte is 0x40 or higher and so is never CR or LF.
    std::vector<std::string> lines;
    size_t i = 0;
    for (;;) {
        size_t j = i;
        while (j < s.size() && s[j] != '\r' && s[j] != '\n')
            ++j;
        lines.push_back(s.substr(i, j - i));
        if (j >= s.size())
            break;
        if (s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n')
            ++j;
        i = j + 1;
    }
    return lines;
}

// Puts breaks between lines and none after the last, so SplitLines gives the same list back as
// long as no line holds a break itself. A trailing empty line therefore becomes a trailing CR LF.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string r;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            r += "\r\n";
        r += lines[i];
    }
    return r;
}

// The combo box widget; it tells its control before the list drops down.
bool IsOwnerDraw(const TComboBox* c) {
    return c->Style() == csOwnerDrawFixed || c->Style() == csOwnerDrawVariable;
}

// Paints one owner-drawn item at a place of a painter.
void PaintComboItem(TComboBox* c, QPainter* painter, const QRect& r, int index,
                    TOwnerDrawState state) {
    // With no room to paint, the program's draw handler is not called either.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // The item is drawn into the control's own canvas image and then copied, so a draw handler
    // sees a rectangle starting at 0,0 whichever row it paints.
    c->PaintItem(index, r.width(), r.height(), state);
    if (auto* canvas = static_cast<TControlCanvas*>(c->Canvas()); !canvas->Image().isNull())
        painter->drawImage(r.topLeft(), canvas->Image());
}

// A QComboBox that runs OnDropDown, widens its list to fit the items and leaves the face of an
// owner-drawn box to the control.
class ComboWidget : public QComboBox, public vcl::HostedWidget {
public:
    void showPopup() override {
        if (auto* c = dynamic_cast<TComboBox*>(HostControl)) {
            // Runs before the list opens, so a handler can still fill the items that are about to
            // be shown and measured.
            if (c->OnDropDown)
                vcl::Dispatch([c] { c->OnDropDown(c); });
        }
        QComboBox::showPopup();
        // The list shows its longest item whole, beside its scroll bar.
        QAbstractItemView* list = view();
        const QFontMetrics metrics(list->font());
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(itemText(i)) + metrics.height());
        QWidget* popup = list->window();
        // What the popup needs beside the rows, such as frame and scroll bar. With a popup of 145
        // and a viewport of 125 this is 20, so a widest row of 180 makes the popup 200 wide.
        const int extra = popup->width() - list->viewport()->width();
        // The popup is only ever widened, and the box itself is left alone should the list have no
        // window of its own.
        if (popup != this && popup->width() < widest + extra) {
            popup->resize(widest + extra, popup->height());
            if (QScreen* screen = popup->screen()) {
                const QRect area = screen->availableGeometry();
                // QRect::right() is the last pixel inside, hence the +1. On a screen from 0 to
                // 1919, a popup at 1800 that is 200 wide moves to 1720. The left limit wins when
                // the popup is wider than the screen.
                if (popup->x() + popup->width() > area.right() + 1)
                    popup->move(std::max(area.left(), area.right() + 1 - popup->width()),
                                popup->y());
            }
        }
    }

protected:
    // An owner-drawn box draws its face's item itself.
    void paintEvent(QPaintEvent* event) override {
        auto* c = dynamic_cast<TComboBox*>(HostControl);
        if (c == nullptr || !IsOwnerDraw(c)) {
            QComboBox::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The style supplies the frame and the arrow only; the item comes from PaintComboItem
        // below.
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxEditField, this);
        TOwnerDrawState state;
        // Tells a draw handler that it paints the face and not a row of the list.
        state << odComboBoxEdit;
        if (hasFocus())
            state << odSelected << odFocused;
        if (!isEnabled())
            state << odDisabled;
        // The index is -1 when nothing is selected, and draw handlers get it so.
        PaintComboItem(c, &painter, field, currentIndex(), state);
    }
};

// A Chinese character: its glyph may stand higher or lower than the font's line.
const QString kRowProbe = QStringLiteral(u"\u56fd");

// The rows of a box's list; an owner-drawn box draws them itself.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    ComboItemDelegate(TComboBox* combo, QObject* parent)
        : QStyledItemDelegate(parent), combo_(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The style is asked at each call, so one delegate serves the box through later changes of
        // style.
        if (!IsOwnerDraw(combo_)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        TOwnerDrawState state;
        if (option.state & QStyle::State_Selected)
            state << odSelected;
        if (option.state & QStyle::State_HasFocus)
            state << odFocused;
        PaintComboItem(combo_, painter, option.rect, index.row(), state);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (IsOwnerDraw(combo_)) {
            // Both owner-drawn styles give every row the same ItemHeight.
            size.setHeight(combo_->ItemHeight());
            return size;
        }
        // One blank pixel line above and below the text, so that rows never touch;
        // Chinese glyphs (of the Song face or a fallback face) may reach past the
        // font's ascent and descent.
        const QFontMetrics& fm = option.fontMetrics;
        // Ink above the baseline has a negative top. With ascent 12, descent 3 and ink from -13 to
        // 3, it reaches 1 pixel past the line on each side, so over is 1 and the row is at least
        // 15 + 2 + 2 = 19 high. The larger overhang is added twice, which gives both sides the
        // same room.
        const QRect ink = fm.boundingRect(kRowProbe);
        const int over = std::max({0, -ink.top() - fm.ascent(), ink.bottom() + 1 - fm.descent()});
        size.setHeight(std::max(size.height(), fm.height() + 2 * over + 2));
        return size;
    }

private:
    TComboBox* combo_;
};
} // namespace

// ---------------------------------------------------------------------------

int vcl::ByteOffsetOf(const QString& s, int pos, bool crlf) {
    // In "a国b" position 2 is byte offset 3. A position past the end gives the length of the whole
    // text.
    int bytes = 0;
    for (int i = 0; i < pos && i < s.size(); ++i)
        bytes += (crlf && s.at(i) == QChar('\n')) ? 2 : GbkLength(s.at(i));
    return bytes;
}

// The reverse of ByteOffsetOf. An offset inside a character moves on to the next one: in "国b" byte
// 1 gives position 1. An offset past the end gives the end.
int vcl::CharOffsetOf(const QString& s, int bytes, bool crlf) {
    int b = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (b >= bytes)
            return i;
        b += (crlf && s.at(i) == QChar('\n')) ? 2 : GbkLength(s.at(i));
    }
    return static_cast<int>(s.size());
}

AnsiString vcl::StripAccelChars(const AnsiString& caption) {
    std::string r;
    const std::string& s = caption.str();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            // A doubled marker stands for one visible &, and a single one vanishes: "Save &&
            // &Exit" becomes "Save & Exit". A lone & at the very end is dropped too.
            if (i + 1 < s.size() && s[i + 1] == '&') {
                r += '&';
                ++i;
            }
            continue;
        }
        r += s[i];
        // Keep the trail byte of a GBK character with its lead byte.
        if (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size())
            r += s[++i];
    }
    return AnsiString(r);
}

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* AOwner)
    : TControl(AOwner, new QLabel), label_(static_cast<QLabel*>(Widget())) {
    // Captions are shown as written; otherwise QLabel could take one with tags for rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setFocusPolicy(Qt::NoFocus);
    ApplyFont();
    ApplyColor();
    UpdateLabel();
}

void TLabel::SetTextRaw(const AnsiString& s) {
    TControl::SetTextRaw(s);
    UpdateLabel();
}

void TLabel::UpdateLabel() {
    AnsiString shown =
        showAccelChar_ ? vcl::StripAccelChars(TControl::GetText()) : TControl::GetText();
    // The label gets '\n' breaks, so CR LF in a caption makes one new line.
    label_->setText(FromCrLf(vcl::ToQString(shown)));
    Qt::Alignment a = alignment_ == taCenter         ? Qt::AlignHCenter
                      : alignment_ == taRightJustify ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    a |= layout_ == tlCenter   ? Qt::AlignVCenter
         : layout_ == tlBottom ? Qt::AlignBottom
                               : Qt::AlignTop;
    label_->setAlignment(a);
    label_->setWordWrap(wordWrap_);
    AdjustSize();
}

// With AutoSize the label takes the size of its text (a blank when empty); a
// right-aligned label keeps its right edge.
void TLabel::AdjustSize() {
    if (!autoSize_)
        return;
    QString text = label_->text();
    if (text.isEmpty())
        text = QStringLiteral(" ");
    QFontMetrics fm(label_->font());
    int flags = Qt::TextExpandTabs | (wordWrap_ ? Qt::TextWordWrap : 0);
    // When wrapping, the present width is the limit and only the height follows the text;
    // otherwise 1 << 20 stands for no limit. The minimum of 1 covers a label with no width yet.
    int limit = wordWrap_ ? std::max(1, Width()) : 1 << 20;
    QRect r = fm.boundingRect(QRect(0, 0, limit, 1 << 20), flags, text);
    int w = wordWrap_ ? Width() : r.width();
    int left = Left();
    // At Left 100 and Width 50, a text 70 wide moves Left to 80, and the right edge stays at 150.
    // This needs the old Width, so it comes before SetBounds.
    if (alignment_ == taRightJustify && !wordWrap_)
        left += Width() - w;
    SetBounds(left, Top(), w, r.height());
}

void TLabel::SetAutoSize(bool v) {
    autoSize_ = v;
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment v) {
    alignment_ = v;
    UpdateLabel();
}

void TLabel::SetLayout(TTextLayout v) {
    layout_ = v;
    UpdateLabel();
}

void TLabel::SetWordWrap(bool v) {
    wordWrap_ = v;
    UpdateLabel();
}

void TLabel::SetTransparent(bool v) {
    transparent_ = v;
    ApplyColor();
}

void TLabel::SetShowAccelChar(bool v) {
    showAccelChar_ = v;
    UpdateLabel();
}

void TLabel::ApplyColor() {
    TControl::ApplyColor();
    // A transparent label simply does not fill its background, and what lies behind shows through.
    // It follows the base class's pass so that this setting has the last word.
    label_->setAutoFillBackground(!transparent_);
}

void TLabel::ApplyFont() {
    TControl::ApplyFont();
    // Another font changes the extent of the text.
    AdjustSize();
}

// ---------------------------------------------------------------------------
// TEdit

namespace {
// The edit selects its text on entry itself, before OnEnter runs (TEdit::DoEnter);
// Qt's own selection on a Tab, after it, would undo a caret that OnEnter placed.
class EntryLineEdit : public QLineEdit {
protected:
    void focusInEvent(QFocusEvent* e) override {
        // A click keeps its real reason, as the mouse places the caret then.
        if (e->reason() == Qt::MouseFocusReason) {
            QLineEdit::focusInEvent(e);
            return;
        }
        // QLineEdit selects everything for Tab, Backtab and shortcut reasons; under
        // OtherFocusReason it leaves the selection as it is.
        QFocusEvent entered(QEvent::FocusIn, Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&entered);
    }
};
} // namespace

TEdit::TEdit(TComponent* AOwner)
    : TWinControl(AOwner, new EntryLineEdit), edit_(static_cast<QLineEdit*>(Widget())) {
    SetBounds(0, 0, 121, 21);
    SetColor(clWindow);
    ApplyFont();
    // textChanged also comes when the program sets the text, so OnChange runs then too.
    QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] {
        if (!InDestroy() && OnChange)
            vcl::Dispatch([this] { OnChange(this); });
    });
    // textEdited does not come from setText, so assigning the text does not mark the edit as
    // modified.
    QObject::connect(edit_, &QLineEdit::textEdited, edit_, [this] { modified_ = true; });
}

AnsiString TEdit::GetText() const {
    return vcl::FromQString(edit_->text());
}

void TEdit::SetTextRaw(const AnsiString& s) {
    edit_->setText(vcl::ToQString(s));
}

void TEdit::ApplyColor() {
    QPalette pal = edit_->palette();
    // Base is the palette role that a line edit fills its field with.
    pal.setColor(QPalette::Base, vcl::detail::ColorToQColor(Color()));
    edit_->setPalette(pal);
}

void TEdit::SetMaxLength(int v) {
    maxLength_ = v < 0 ? 0 : v;
    // The line edit does not own its validator, so the previous one is deleted here. Qt's own
    // maximum length would count characters, whereas MaxLength counts GBK bytes; a negative value
    // counts as 0, no limit.
    delete validator_;
    validator_ = nullptr;
    if (maxLength_ > 0) {
        auto* validator = new ByteLimitValidator(maxLength_, edit_);
        validator_ = validator;
        edit_->setValidator(validator);
    } else {
        edit_->setValidator(nullptr);
    }
}

void TEdit::SetReadOnly(bool v) {
    readOnly_ = v;
    edit_->setReadOnly(v);
}

void TEdit::SetPasswordChar(char c) {
    passwordChar_ = c;
    // The widget only learns whether the text is hidden; the mask character it draws comes from
    // the style.
    edit_->setEchoMode(c != 0 ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::SetBorderStyle(TBorderStyle v) {
    borderStyle_ = v;
    edit_->setFrame(v != bsNone);
}

int TEdit::SelStart() const {
    // Qt reports -1 as the selection's start when nothing is selected, so the caret stands in.
    int pos = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    return vcl::ByteOffsetOf(edit_->text(), pos);
}

void TEdit::SetSelStart(int v) {
    // Moving the start drops the selection, so a caller sets SelStart first and SelLength after
    // it.
    edit_->deselect();
    edit_->setCursorPosition(vcl::CharOffsetOf(edit_->text(), v < 0 ? 0 : v));
}

int TEdit::SelLength() const {
    if (!edit_->hasSelectedText())
        return 0;
    QString t = edit_->text();
    int start = edit_->selectionStart();
    // The difference of two byte offsets counts wide characters in full: a selected "国a" gives 3.
    return vcl::ByteOffsetOf(t, start + edit_->selectionLength()) - vcl::ByteOffsetOf(t, start);
}

// Keeps SelStart and moves the end. A negative length selects nothing, and one past the end stops
// there, as CharOffsetOf does.
void TEdit::SetSelLength(int v) {
    QString t = edit_->text();
    int startBytes = SelStart();
    int start = vcl::CharOffsetOf(t, startBytes);
    int end = vcl::CharOffsetOf(t, startBytes + (v < 0 ? 0 : v));
    edit_->setSelection(start, end - start);
}

AnsiString TEdit::SelText() const {
    return vcl::FromQString(edit_->selectedText());
}

void TEdit::SetSelText(const AnsiString& s) {
    // QLineEdit::insert replaces the selection, or inserts at the caret when there is none, and
    // the validator checks the result.
    edit_->insert(vcl::ToQString(s));
}

void TEdit::SelectAll() {
    edit_->selectAll();
}

void TEdit::DoEnter() {
    // After a click the caret stays where the mouse put it.
    if (autoSelect_ && !EnteredByMouse())
        edit_->selectAll();
    TWinControl::DoEnter();
}

// ---------------------------------------------------------------------------
// TMemo

// The memo's lines; the last line counts only when it holds text.
class TMemoStrings : public TStrings {
public:
    // Stores no lines itself. Each call splits the memo's present text, and the writing calls set
    // the joined result back, so the list cannot fall out of step with what the user types.
    explicit TMemoStrings(TMemo* memo) : memo_(memo) {}

    // Inserting "a" at 0 into an empty memo puts it before the one empty physical line, so the
    // text becomes "a\r\n" and the count is 1. Into "a" without a final break, inserting "b" at 1
    // appends it and gives "a\r\nb".
    void Insert(int index, const AnsiString& s) override {
        std::vector<std::string> lines = Physical();
        int count = GetCount();
        if (index < 0 || index > count)
            ListIndexError(index);
        if (index < static_cast<int>(lines.size()))
            lines.insert(lines.begin() + index, s.str());
        else
            lines.push_back(s.str());
        // Replaces the whole text and with it the caret's place, so the caret is set after this.
        memo_->SetText(AnsiString(JoinLines(lines)));
        // The caret follows the inserted line, which shows it.
        memo_->CaretBehindLine(index);
    }
    // With the lines "a" and "b", Delete(0) leaves "b", and Delete(1) leaves "a\r\n" with a count
    // of 1.
    void Delete(int index) override {
        std::vector<std::string> lines = Physical();
        if (index < 0 || index >= GetCount())
            ListIndexError(index);
        // The last line loses its text; the break before it stays, as in the library.
        if (index + 1 < static_cast<int>(lines.size()))
            lines.erase(lines.begin() + index);
        else
            lines[static_cast<size_t>(index)].clear();
        memo_->SetText(AnsiString(JoinLines(lines)));
    }
    void Clear() override { memo_->SetText(""); }

protected:
    AnsiString Get(int index) const override {
        if (index < 0 || index >= GetCount())
            ListIndexError(index);
        return AnsiString(Physical()[static_cast<size_t>(index)]);
    }
    void Put(int index, const AnsiString& s) override {
        std::vector<std::string> lines = Physical();
        // An empty last line is not counted, so it cannot be written to either.
        if (index < 0 || index >= GetCount())
            ListIndexError(index);
        lines[static_cast<size_t>(index)] = s.str();
        memo_->SetText(AnsiString(JoinLines(lines)));
    }
    int GetCount() const override {
        std::vector<std::string> lines = Physical();
        int n = static_cast<int>(lines.size());
        // "a\r\n" splits into "a" and an empty line and counts as 1. SplitLines returns at least
        // one entry, so back() exists.
        if (lines.back().empty())
            --n;
        return n;
    }
    void SetTextStr(const AnsiString& text) override { memo_->SetText(text); }

private:
    std::vector<std::string> Physical() const { return SplitLines(memo_->Text().str()); }
    TMemo* memo_;
};

namespace {
bool HasData(const QMimeData* source) {
    return source != nullptr && !source->formats().isEmpty();
}
} // namespace

bool vcl::MemoEditor::canInsertFromMimeData(const QMimeData* source) const {
    return HasData(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

namespace {
// GBK bytes of a text, a line break counting two.
int MemoBytes(const QString& text) {
    // "a\n国" gives 1 + 2 + 2 = 5.
    return vcl::FromQString(ToCrLf(text)).Length();
}

// The longest head of text whose bytes fit into room, in whole characters.
QString FittingHead(const QString& text, int room) {
    // With room for 3 bytes, "a国b" gives "a国". It stops at the first character that does not fit,
    // even if a shorter one follows.
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        qsizetype next = end + 1;
        // A surrogate pair is measured and taken as one, so the cut never leaves half a character.
        if (text.at(end).isHighSurrogate() && next < text.size() && text.at(next).isLowSurrogate())
            ++next;
        const QStringView one = QStringView(text).mid(end, next - end);
        const int bytes = one == u"\n"      ? 2
                          : one.size() == 1 ? GbkLength(one.at(0))
                                            : vcl::FromQString(one.toString()).Length();
        if (used + bytes > room)
            break;
        used += bytes;
        end = next;
    }
    return text.left(end);
}
} // namespace

void vcl::MemoEditor::insertFromMimeData(const QMimeData* source) {
    if (!HasData(source))
        return;
    // Without a limit, or without text to measure, Qt's own insertion does the work.
    if (byteLimit_ <= 0 || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QTextCursor caret = textCursor();
    QString selected = caret.selectedText();
    // QTextCursor gives paragraph breaks as U+2029; as '\n' they are counted as two bytes like the
    // others.
    selected.replace(QChar(0x2029), QChar('\n'));
    // The insertion replaces the selection, so its bytes count as free: limit 10, text 8 and 3
    // selected leave room for 5. The result can be negative when the text is already over the
    // limit, hence the max below.
    const int room = byteLimit_ - (MemoBytes(toPlainText()) - MemoBytes(selected));
    const QString head = FittingHead(FromCrLf(source->text()), std::max(room, 0));
    // Nothing fits: the selection stays.
    if (head.isEmpty())
        return;
    QMimeData fitting;
    // A new object with only the fitting text, because Qt inserts whatever the source it is given
    // offers.
    fitting.setText(head);
    QPlainTextEdit::insertFromMimeData(&fitting);
}

namespace {
// The memo's editor draws its caret in the column before the character it
// stands in front of, in the gap between characters, as the system's edit
// controls do; Qt's own caret inverts the first column of the character, which
// cuts a stroke that starts there (the 0 of a field opened with the caret at
// its start).
class MemoEdit : public vcl::MemoEditor {
public:
    MemoEdit() {
        // Width 0 hides Qt's own caret, and paintEvent draws this one instead.
        setCursorWidth(0);
        QObject::connect(&blink_, &QTimer::timeout, this, [this] {
            on_ = !on_;
            viewport()->update(caret_);
        });
        QObject::connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { Restart(); });
        QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] { Restart(); });
        // A dy other than 0 means that the text scrolled, and the caret's rectangle has to be
        // worked out again.
        QObject::connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
            if (dy != 0)
                Restart();
        });
    }

protected:
    void focusInEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusInEvent(e);
        Restart();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusOutEvent(e);
        blink_.stop();
        on_ = false;
        viewport()->update(caret_);
    }
    void resizeEvent(QResizeEvent* e) override {
        QPlainTextEdit::resizeEvent(e);
        // A new width can wrap the lines differently and so move the caret.
        Restart();
    }
    void paintEvent(QPaintEvent* e) override {
        QPlainTextEdit::paintEvent(e);
        // A read-only memo lacks the TextEditable flag and shows no caret.
        if (!on_ || !hasFocus() || !(textInteractionFlags() & Qt::TextEditable))
            return;
        QPainter painter(viewport());
        painter.fillRect(caret_, palette().text());
    }

private:
    // The caret shows at once where it moved to, then blinks.
    void Restart() {
        // The old place is repainted before caret_ changes and the new one at the end; without the
        // first update the old caret would stay on the screen.
        viewport()->update(caret_);
        const QRect at = cursorRect();
        // One pixel wide, just left of Qt's cursor: a cursor at x 40 gives column 39.
        caret_ = QRect(at.left() - 1, at.top(), 1, at.height());
        on_ = true;
        // The flash time covers a whole cycle of on and off, so 1000 ms means a switch every 500.
        // With 0 or less the caret stays on without blinking.
        const int flash = QApplication::cursorFlashTime();
        if (flash > 0 && hasFocus())
            blink_.start(flash / 2);
        else
            blink_.stop();
        viewport()->update(caret_);
    }

    QTimer blink_;
    QRect caret_;
    bool on_ = false;
};
} // namespace

TMemo::TMemo(TComponent* AOwner) : TMemo(AOwner, new MemoEdit) {}

TMemo::TMemo(TComponent* AOwner, vcl::MemoEditor* editor)
    : TWinControl(AOwner, editor), memo_(editor), lines_(std::make_unique<TMemoStrings>(this)) {
    SetBounds(0, 0, 185, 89);
    SetColor(clWindow);
    ApplyFont();
    // Tab leaves the memo until SetWantTabs(true) reverses this.
    memo_->setTabChangesFocus(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ApplyWrap();
    // In a Qt scroll area the mouse events go to the viewport, so WidgetEvent would miss them if
    // only the outer widget were watched.
    WatchWidget(memo_->viewport());
    QObject::connect(memo_, &QPlainTextEdit::textChanged, memo_, [this] {
        if (!InDestroy() && OnChange)
            vcl::Dispatch([this] { OnChange(this); });
    });
}

TMemo::~TMemo() = default;

void TMemo::CaretBehindLine(int index) {
    QTextDocument* doc = memo_->document();
    // Each line is one block, so block index + 1 starts right behind the line. If there is none,
    // the line was the last and the caret goes to the end of the text.
    QTextBlock next = doc->findBlockByNumber(index + 1);
    QTextCursor caret(doc);
    if (next.isValid()) {
        caret.setPosition(next.position());
    } else {
        caret.movePosition(QTextCursor::End);
    }
    memo_->setTextCursor(caret);
    memo_->ensureCursorVisible();
}

void TMemo::SetLines(const TStrings* lines) {
    // Null leaves the text as it is.
    if (lines != nullptr)
        SetText(lines->Text());
}

AnsiString TMemo::GetText() const {
    return vcl::FromQString(ToCrLf(memo_->toPlainText()));
}

void TMemo::SetTextRaw(const AnsiString& s) {
    // setPlainText also clears the undo history and puts the caret back at the start.
    memo_->setPlainText(FromCrLf(vcl::ToQString(s)));
}

void TMemo::ApplyColor() {
    QPalette pal = memo_->palette();
    pal.setColor(QPalette::Base, vcl::detail::ColorToQColor(Color()));
    memo_->setPalette(pal);
}

void TMemo::SetMaxLength(int v) {
    maxLength_ = v < 0 ? 0 : v;
    // memo_ was set from a MemoEditor in the constructor, so the downcast holds. The editor
    // applies the limit to pasted text, and WidgetEvent to typed keys.
    static_cast<vcl::MemoEditor*>(memo_)->SetByteLimit(maxLength_);
}

void TMemo::SetReadOnly(bool v) {
    readOnly_ = v;
    memo_->setReadOnly(v);
}

void TMemo::SetScrollBars(TScrollStyle v) {
    scrollBars_ = v;
    bool vertical = v == ssVertical || v == ssBoth;
    bool horizontal = v == ssHorizontal || v == ssBoth;
    memo_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
    // The bars decide on wrapping together with WordWrap.
    ApplyWrap();
}

void TMemo::SetWordWrap(bool v) {
    wordWrap_ = v;
    ApplyWrap();
}

// A horizontal scroll bar turns wrapping off, as in the library.
void TMemo::ApplyWrap() {
    bool horizontal = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    memo_->setLineWrapMode(wordWrap_ && !horizontal ? QPlainTextEdit::WidgetWidth
                                                    : QPlainTextEdit::NoWrap);
}

void TMemo::SetWantTabs(bool v) {
    wantTabs_ = v;
    memo_->setTabChangesFocus(!v);
}

void TMemo::SetAlignment(TAlignment v) {
    alignment_ = v;
    // Starts from the document's present option, so that its other settings survive.
    QTextOption option = memo_->document()->defaultTextOption();
    option.setAlignment(v == taCenter         ? Qt::AlignHCenter
                        : v == taRightJustify ? Qt::AlignRight
                                              : Qt::AlignLeft);
    memo_->document()->setDefaultTextOption(option);
}

bool TMemo::WantsKey(WORD key) const {
    if (key == VK_RETURN)
        return wantReturns_;
    if (key == VK_TAB)
        return wantTabs_;
    return false;
}

bool TMemo::WidgetEvent(QObject* watched, QEvent* event) {
    if (watched == Widget() && event->type() == QEvent::KeyPress && maxLength_ > 0) {
        auto* ke = static_cast<QKeyEvent*>(event);
        QString text = ke->text();
        // Tells keys that add text from the rest: arrow keys carry no text, and Backspace, Delete
        // and Ctrl combinations carry control characters. CR is let in because Return adds a line
        // break.
        bool typed = !text.isEmpty() &&
                     (text.at(0).unicode() >= 0x20 || text.at(0) == QChar('\r')) &&
                     text.at(0).unicode() != 0x7F;
        if (typed) {
            int added = text.at(0) == QChar('\r') ? 2 : vcl::FromQString(text).Length();
            // Typing replaces the selection, so its bytes are taken off. With MaxLength 10 and 9
            // bytes of text, a letter makes 10 and passes, while Return makes 11 and is refused.
            if (Text().Length() - SelLength() + added > maxLength_) {
                // Returning true keeps the key from the editor, and accepting it keeps it from
                // going on to the parent.
                event->accept();
                return true;
            }
        }
    }
    return TWinControl::WidgetEvent(watched, event);
}

int TMemo::SelStart() const {
    QTextCursor c = memo_->textCursor();
    // A block break is one position in the document and one '\n' in the plain text, so cursor
    // positions index the text directly. Without a selection, selectionStart() is the caret.
    return vcl::ByteOffsetOf(memo_->toPlainText(), c.selectionStart(), true);
}

void TMemo::SetSelStart(int v) {
    QTextCursor c = memo_->textCursor();
    // Setting the position without KeepAnchor also drops the selection. In "a\r\nb" offset 3 is
    // position 2, the "b".
    c.setPosition(vcl::CharOffsetOf(memo_->toPlainText(), v < 0 ? 0 : v, true));
    memo_->setTextCursor(c);
}

int TMemo::SelLength() const {
    QTextCursor c = memo_->textCursor();
    QString t = memo_->toPlainText();
    // Selecting all of "a\r\nb" gives 4, with the break as two bytes.
    return vcl::ByteOffsetOf(t, c.selectionEnd(), true) -
           vcl::ByteOffsetOf(t, c.selectionStart(), true);
}

void TMemo::SetSelLength(int v) {
    QString t = memo_->toPlainText();
    QTextCursor c = memo_->textCursor();
    int startBytes = SelStart();
    int start = vcl::CharOffsetOf(t, startBytes, true);
    int end = vcl::CharOffsetOf(t, startBytes + (v < 0 ? 0 : v), true);
    // The first call places the anchor and the second stretches the selection from it, so the
    // caret ends up behind the selected text.
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    memo_->setTextCursor(c);
}

AnsiString TMemo::SelText() const {
    QString s = memo_->textCursor().selectedText();
    s.replace(QChar(0x2029), QChar('\n'));
    return vcl::FromQString(ToCrLf(s));
}

void TMemo::SetSelText(const AnsiString& s) {
    // textCursor() returns a copy, but insertText edits the document itself and replaces what is
    // selected.
    memo_->textCursor().insertText(FromCrLf(vcl::ToQString(s)));
}

void TMemo::SelectAll() {
    memo_->selectAll();
}

// ---------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* AOwner) : TButton(AOwner, new QPushButton) {}

TButton::TButton(TComponent* AOwner, QPushButton* button)
    : TWinControl(AOwner, button), button_(button) {
    // Otherwise Qt would make a button in a dialog the default one as it gets the focus;
    // SetDefault and ShowAsDefault decide that here.
    button_->setAutoDefault(false);
    SetBounds(0, 0, 75, 25);
    ApplyFont();
    QObject::connect(button_, &QPushButton::clicked, button_, [this] {
        if (!InDestroy())
            vcl::Dispatch([this] { Click(); });
    });
}

AnsiString TButton::GetText() const {
    return vcl::FromQString(button_->text());
}

void TButton::SetTextRaw(const AnsiString& s) {
    button_->setText(vcl::ToQString(s));
}

// The default button is drawn so unless another button has the focus.
void TButton::SetDefault(bool v) {
    default_ = v;
    QWidget* focus = button_->window()->focusWidget();
    auto* focused =
        focus != nullptr ? dynamic_cast<TButton*>(vcl::ControlOfWidget(focus)) : nullptr;
    // If a TButton has the focus, this one is drawn as default only if it is that button; with the
    // focus elsewhere, v decides. The property in default_ keeps v either way.
    ShowAsDefault(focused == nullptr ? v : focused == this);
}

void TButton::ShowAsDefault(bool v) {
    button_->setDefault(v);
}

void TButton::Click() {
    // The result is set before the base class's Click, so code that runs from there finds it in
    // place and can still change it.
    if (TForm* form = GetParentForm(this))
        form->SetModalResult(modalResult_);
    TWinControl::Click();
}

// ---------------------------------------------------------------------------
// TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner)
    : TWinControl(AOwner, new QCheckBox), box_(static_cast<QCheckBox*>(Widget())) {
    SetBounds(0, 0, 97, 17);
    ApplyFont();
    ApplyColor();
    // clicked comes from the user's clicks and not from setCheckState, so SetState calls Click
    // itself and neither way clicks twice. state_ is updated first, for handlers that read it.
    QObject::connect(box_, &QCheckBox::clicked, box_, [this] {
        if (InDestroy())
            return;
        switch (box_->checkState()) {
        case Qt::Checked:
            state_ = cbChecked;
            break;
        case Qt::PartiallyChecked:
            state_ = cbGrayed;
            break;
        default:
            state_ = cbUnchecked;
            break;
        }
        vcl::Dispatch([this] { Click(); });
    });
}

AnsiString TCheckBox::GetText() const {
    return vcl::FromQString(box_->text());
}

void TCheckBox::SetTextRaw(const AnsiString& s) {
    box_->setText(vcl::ToQString(s));
}

void TCheckBox::SetState(TCheckBoxState v) {
    // Setting the present state does nothing; a real change counts as a click, even when the
    // program makes it.
    if (v == state_)
        return;
    state_ = v;
    box_->setCheckState(v == cbChecked  ? Qt::Checked
                        : v == cbGrayed ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
    Click();
}

void TCheckBox::SetAllowGrayed(bool v) {
    allowGrayed_ = v;
    box_->setTristate(v);
}

// ---------------------------------------------------------------------------
// TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner)
    : TWinControl(AOwner, new QRadioButton), radio_(static_cast<QRadioButton*>(Widget())) {
    // SetChecked keeps the buttons of one parent exclusive. Qt's own grouping would refuse to
    // uncheck the checked button, which SetChecked(false) has to do.
    radio_->setAutoExclusive(false);
    SetBounds(0, 0, 113, 17);
    ApplyFont();
    ApplyColor();
    QObject::connect(radio_, &QRadioButton::clicked, radio_, [this](bool checked) {
        if (InDestroy())
            return;
        if (!checked) {
            // A click on the checked button leaves it checked.
            radio_->setChecked(true);
            return;
        }
        vcl::Dispatch([this] {
            // Clearing the field first gets SetChecked(true) past its early return, so that it
            // unchecks the others and calls Click.
            checked_ = false;
            SetChecked(true);
        });
    });
}

AnsiString TRadioButton::GetText() const {
    return vcl::FromQString(radio_->text());
}

void TRadioButton::SetTextRaw(const AnsiString& s) {
    radio_->setText(vcl::ToQString(s));
}

void TRadioButton::SetChecked(bool v) {
    if (v == checked_)
        return;
    checked_ = v;
    radio_->setChecked(v);
    // Unchecking ends here. The calls made for the other buttons below therefore go no deeper, and
    // only the newly checked button clicks.
    if (!v)
        return;
    if (TWinControl* p = Parent())
        for (int i = 0; i < p->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRadioButton*>(p->Controls(i)); r != nullptr && r != this)
                r->SetChecked(false);
    Click();
}

// ---------------------------------------------------------------------------
// TComboBox

// The combo's items, kept in the widget.
class TComboBoxStrings : public TStrings {
public:
    explicit TComboBoxStrings(TComboBox* combo) : combo_(combo) {}

    void Insert(int index, const AnsiString& s) override {
        QComboBox* w = combo_->combo_;
        if (index < 0 || index > w->count())
            ListIndexError(index);
        int before = w->currentIndex();
        // Qt's automatic selection would overwrite typed text: with "ab" typed into an empty box,
        // inserting "x" would show "x". The text is kept here and put back below.
        QString edit = w->isEditable() ? w->currentText() : QString();
        w->insertItem(index, vcl::ToQString(s));
        // Qt selects the first item put into an empty list; the library does not.
        if (before < 0 && w->currentIndex() >= 0) {
            w->setCurrentIndex(-1);
            if (w->isEditable())
                w->setEditText(edit);
        }
    }
    void Delete(int index) override {
        QComboBox* w = combo_->combo_;
        if (index < 0 || index >= w->count())
            ListIndexError(index);
        w->removeItem(index);
    }
    void Clear() override {
        QComboBox* w = combo_->combo_;
        w->clear();
        if (w->isEditable())
            w->setEditText(QString());
    }

protected:
    AnsiString Get(int index) const override {
        QComboBox* w = combo_->combo_;
        if (index < 0 || index >= w->count())
            ListIndexError(index);
        return vcl::FromQString(w->itemText(index));
    }
    void Put(int index, const AnsiString& s) override {
        QComboBox* w = combo_->combo_;
        if (index < 0 || index >= w->count())
            ListIndexError(index);
        w->setItemText(index, vcl::ToQString(s));
    }
    int GetCount() const override { return combo_->combo_->count(); }
    void* GetObject(int index) const override {
        QComboBox* w = combo_->combo_;
        if (index < 0 || index >= w->count())
            ListIndexError(index);
        // The pointer is stored as a number in the item's data, so it goes when the item is
        // removed. An item without one gives null. The object itself is not owned here.
        return reinterpret_cast<void*>(static_cast<uintptr_t>(w->itemData(index).toULongLong()));
    }
    void PutObject(int index, void* object) override {
        QComboBox* w = combo_->combo_;
        if (index < 0 || index >= w->count())
            ListIndexError(index);
        w->setItemData(index,
                       QVariant(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(object))));
    }

private:
    TComboBox* combo_;
};

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner, new ComboWidget), combo_(static_cast<QComboBox*>(Widget())),
      items_(std::make_unique<TComboBoxStrings>(this)) {
    // Otherwise Return in the edit field would add the typed text to the list.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMaxVisibleItems(dropDownCount_);
    SetBounds(0, 0, 145, 21);
    SetColor(clWindow);
    ApplyFont();
    // activated comes from the user's choices, also when the same item is picked again, and not
    // from SetItemIndex.
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) {
        if (!InDestroy())
            vcl::Dispatch([this, index] { UserChose(index); });
    });
    // setItemDelegate does not take ownership; the widget deletes the delegate as its parent.
    combo_->setItemDelegate(new ComboItemDelegate(this, combo_));
    // A new QComboBox is not editable, so this call creates the edit field and connects it.
    SetStyle(csDropDown);
}

void TComboBox::SetItemHeight(int v) {
    if (v <= 0)
        return;
    itemHeight_ = v;
    combo_->update();
}

// A program's handler replaces the default drawing completely. The default fills the rectangle
// with the brush set by PaintItem and writes the text; index -1, the face of a box with no
// selection, stays blank.
void TComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    canvas_.FillRect(Rect);
    if (Index >= 0 && Index < combo_->count())
        canvas_.TextOut(Rect.Left + 2, Rect.Top, items_->Strings(Index));
}

void TComboBox::PaintItem(int index, int width, int height, TOwnerDrawState state) {
    const bool selected = state.Contains(odSelected);
    canvas_.BeginPaint(width, height, selected ? clHighlight : Color());
    // Font and brush are set anew for each item, so changes a handler made for one row do not
    // reach the next. The highlight colour has to follow Assign, which would overwrite it.
    canvas_.Font()->Assign(*Font());
    canvas_.Brush()->SetStyle(bsSolid);
    canvas_.Brush()->SetColor(selected ? clHighlight : Color());
    if (selected)
        canvas_.Font()->SetColor(clHighlightText);
    // The lambda holds references and PaintComboItem reads the image right afterwards, so this
    // relies on Dispatch running the call before it returns.
    vcl::Dispatch([&] { DrawItem(index, TRect(0, 0, width, height), state); });
}

TComboBox::~TComboBox() = default;

void TComboBox::SetStyle(TComboBoxStyle v) {
    style_ = v;
    bool editable = v == csDropDown || v == csSimple;
    // A change between csDropDown and csSimple, or among the list styles, keeps the widget as it
    // is.
    if (editable == combo_->isEditable())
        return;
    combo_->setEditable(editable);
    // Making the box editable creates a new line edit, so its connection, event watch and length
    // limit have to be set up each time.
    if (QLineEdit* edit = combo_->lineEdit()) {
        QObject::connect(edit, &QLineEdit::textEdited, combo_, [this] {
            if (!InDestroy() && OnChange)
                vcl::Dispatch([this] { OnChange(this); });
        });
        WatchWidget(edit);
        SetMaxLength(maxLength_);
    }
    ApplyColor();
}

void TComboBox::SetItems(const TStrings* items) {
    if (items != nullptr)
        items_->Assign(*items);
}

int TComboBox::ItemIndex() const {
    const int index = combo_->currentIndex();
    if (!combo_->isEditable())
        return index;
    // Typed text selects the item it equals, or none.
    const QString typed = combo_->currentText();
    // The current item is tried first, so of two equal items the chosen one is reported; findText
    // would give the first.
    if (index >= 0 && combo_->itemText(index) == typed)
        return index;
    return combo_->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TComboBox::SetItemIndex(int v) {
    // Any index outside the list means no selection.
    if (v < 0 || v >= combo_->count())
        v = -1;
    if (v == combo_->currentIndex())
        return;
    combo_->setCurrentIndex(v);
    if (v < 0 && combo_->isEditable())
        combo_->setEditText(QString());
}

void TComboBox::SetDropDownCount(int v) {
    dropDownCount_ = v;
    // Qt gets at least 1, while the property keeps the value as given.
    combo_->setMaxVisibleItems(v > 0 ? v : 1);
}

void TComboBox::SetMaxLength(int v) {
    maxLength_ = v < 0 ? 0 : v;
    // A list style has no edit field; the limit is then only stored, and SetStyle applies it when
    // a field is created.
    if (QLineEdit* edit = combo_->lineEdit())
        edit->setValidator(maxLength_ > 0 ? new ByteLimitValidator(maxLength_, edit) : nullptr);
}

bool TComboBox::DroppedDown() const {
    return combo_->view() != nullptr && combo_->view()->isVisible();
}

// showPopup is virtual, so opening the list from the program runs OnDropDown too.
void TComboBox::SetDroppedDown(bool v) {
    if (v)
        combo_->showPopup();
    else
        combo_->hidePopup();
}

void TComboBox::Clear() {
    items_->Clear();
    SetItemIndex(-1);
}

int TComboBox::SelStart() const {
    QLineEdit* e = combo_->lineEdit();
    // The selection properties belong to the edit field: without one the getters give 0 and the
    // setters do nothing.
    if (e == nullptr)
        return 0;
    int pos = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    return vcl::ByteOffsetOf(e->text(), pos);
}

void TComboBox::SetSelStart(int v) {
    if (QLineEdit* e = combo_->lineEdit()) {
        e->deselect();
        e->setCursorPosition(vcl::CharOffsetOf(e->text(), v < 0 ? 0 : v));
    }
}

int TComboBox::SelLength() const {
    QLineEdit* e = combo_->lineEdit();
    if (e == nullptr || !e->hasSelectedText())
        return 0;
    int start = e->selectionStart();
    // Counted in GBK bytes as in TEdit, so a selected Chinese character gives 2.
    return vcl::ByteOffsetOf(e->text(), start + e->selectionLength()) -
           vcl::ByteOffsetOf(e->text(), start);
}

void TComboBox::SetSelLength(int v) {
    if (QLineEdit* e = combo_->lineEdit()) {
        int startBytes = SelStart();
        int start = vcl::CharOffsetOf(e->text(), startBytes);
        int end = vcl::CharOffsetOf(e->text(), startBytes + (v < 0 ? 0 : v));
        e->setSelection(start, end - start);
    }
}

void TComboBox::SelectAll() {
    if (QLineEdit* e = combo_->lineEdit())
        e->selectAll();
}

void TComboBox::DoEnter() {
    // As in TEdit, a click keeps its caret. SelectAll does nothing in the list styles.
    if (!EnteredByMouse())
        SelectAll();
    TWinControl::DoEnter();
}

AnsiString TComboBox::GetText() const {
    // An editable box gives what its field shows, which need not be an item; a list gives the
    // selected item, or an empty text.
    if (combo_->isEditable())
        return vcl::FromQString(combo_->currentText());
    return combo_->currentIndex() >= 0 ? vcl::FromQString(combo_->itemText(combo_->currentIndex()))
                                       : AnsiString();
}

// A drop-down list selects the item of that text; an edit takes the text.
void TComboBox::SetTextRaw(const AnsiString& s) {
    if (combo_->isEditable()) {
        combo_->setEditText(vcl::ToQString(s));
        return;
    }
    int index = combo_->findText(vcl::ToQString(s), Qt::MatchExactly);
    // IndexOf of the list is a second try after the exact match. If it finds nothing either, the
    // selection stays.
    if (index < 0)
        index = items_->IndexOf(s);
    if (index >= 0)
        combo_->setCurrentIndex(index);
}

void TComboBox::ApplyColor() {
    QPalette pal = combo_->palette();
    QColor c = vcl::detail::ColorToQColor(Color());
    pal.setColor(QPalette::Base, c);
    combo_->setPalette(pal);
}

// A choice of the user: OnClick, then OnSelect or else OnChange.
void TComboBox::UserChose(int) {
    Click();
    // Click runs program code, which may have begun to destroy the box, so this is asked again
    // before the next handler.
    if (InDestroy())
        return;
    if (OnSelect)
        OnSelect(this);
    else if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner)
    : TWinControl(AOwner, new QGroupBox), group_(static_cast<QGroupBox*>(Widget())) {
    // The box only frames its children and is no stop for Tab itself.
    SetTabStop(false);
    SetBounds(0, 0, 185, 105);
    ApplyFont();
    ApplyColor();
}

AnsiString TGroupBox::GetText() const {
    return vcl::FromQString(group_->title());
}

void TGroupBox::SetTextRaw(const AnsiString& s) {
    group_->setTitle(vcl::ToQString(s));
}

// Aligned children stay below the caption and inside the frame.
void TGroupBox::AdjustClientRect(int& left, int& top, int& right, int& bottom) const {
    // The margins are taken off the rectangle passed in: with a font 15 high, 0, 0, 185, 105
    // becomes 2, 17, 183, 103.
    QFontMetrics fm(group_->font());
    top += fm.height() + 2;
    left += 2;
    right -= 2;
    bottom -= 2;
}
