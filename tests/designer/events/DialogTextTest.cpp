// Dialogs as they are shown: every button lies inside the window, off its border,
// and every caption, label and value is whole at the program's fonts.
#include "Delayinput.h"
#include "EventsFixture.h"
#include "Lockset.h"
#include "Macroedit.h"
#include "Selectkeylink.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextEdit>

namespace {
// The texts of the dialog that are not whole, and the buttons that touch or
// cross its border, one line each.
QStringList CutTexts(QWidget* dialog) {
    QStringList cut;
    // Leaves two pixels free on each side: a button starting at x = 2 is inside, one starting at x
    // = 1 is reported.
    const QRect inside = dialog->rect().adjusted(2, 2, -2, -2);
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        // Hidden buttons and those with only an icon have no caption to cut, so they are left out
        // of the border check too.
        if (!b->isVisibleTo(dialog) || b->text().isEmpty())
            continue;
        // A button may sit in a nested panel, where its own position is relative to that panel;
        // mapTo brings it into the dialog's coordinates.
        const QRect at(b->mapTo(dialog, QPoint(0, 0)), b->size());
        if (!inside.contains(at))
            cut << QStringLiteral("button %1 at the border").arg(b->text());
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        // The size the style would like for this caption and icon, margins included.
        // TextShowMnemonic keeps the & of a shortcut from being measured as a character.
        const QSize need =
            b->style()->sizeFromContents(QStyle::CT_PushButton, &option,
                                         b->fontMetrics().size(Qt::TextShowMnemonic, b->text()), b);
        // The style's margins may be given up, the caption may not. With a wanted width of 80 and
        // a margin of 6 the limit is 68: a button 70 wide passes, one 66 wide is reported.
        if (need.width() - 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin) > b->width())
            cut << QStringLiteral("button %1 narrower than its caption").arg(b->text());
    }
    // Measures the text as a single line against the room inside the label's frame.
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisibleTo(dialog) && !l->text().isEmpty() &&
            l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
            cut << QStringLiteral("label %1").arg(l->text());
    // A rich text document knows its laid-out size in pixels, so it can be compared with the
    // viewport directly.
    for (QTextEdit* e : dialog->findChildren<QTextEdit*>()) {
        const QSizeF text = e->document()->size();
        if (text.width() > e->viewport()->width() || text.height() > e->viewport()->height())
            cut << QStringLiteral("value %1").arg(e->toPlainText());
    }
    // The document of a plain text edit gives its height in lines, not pixels, so the font is
    // measured instead. This treats the value as one line, with the document margin added on both
    // sides.
    for (QPlainTextEdit* e : dialog->findChildren<QPlainTextEdit*>()) {
        const QFontMetrics fm(e->font());
        const int margin = static_cast<int>(2 * e->document()->documentMargin());
        if (fm.horizontalAdvance(e->toPlainText()) + margin > e->viewport()->width() ||
            fm.height() + margin > e->viewport()->height())
            cut << QStringLiteral("value %1").arg(e->toPlainText());
    }
    return cut;
}

class DialogText : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        NewProjectWithPage();
    }
    // Shows the form modally; inside, notes what is cut and closes it by Escape.
    QStringList CutIn(TForm* form, const std::function<int()>& show) {
        QStringList cut;
        real::Later look(
            [form] {
                // Waiting for the keyboard focus as well as for visibility makes sure that Escape
                // reaches this window and not the one below it.
                return form->Visible() && real::FocusWindow() == form->Widget()->windowHandle();
            },
            [&] {
                cut = CutTexts(form->Widget());
                real::Key(Qt::Key_Escape);
            });
        show();
        real::Process(50);
        // An EXPECT, since the function returns a value and an ASSERT would not compile here.
        EXPECT_TRUE(look.Done());
        return cut;
    }
};

TEST_F(DialogText, TheLibraryEditorsAndChoosersButtonsAndTextsAreWhole) {
    Object* macros = nullptr;
    // The project's own children are searched by type, so the test does not depend on the item's
    // place in the list.
    for (Object* c : ChildrenOf(Project()))
        if (c->ItemType == otMacroDevice)
            macros = c;
    ASSERT_NE(macros, nullptr);
    for (TForm* form : std::initializer_list<TForm*>{MacroEditForm, SelectKeyLinkForm}) {
        ASSERT_NE(form, nullptr);
        // Set before each form is shown, so that the second does not depend on what the first left
        // as the current item.
        Project()->CurrentItem = macros;
        const QStringList cut = CutIn(form, [form] { return form->ShowModal(); });
        EXPECT_TRUE(cut.isEmpty())
            << form->Name().c_str() << ": " << cut.join(QStringLiteral("; ")).toStdString();
    }
}

TEST_F(DialogText, TheDelayDialogsValueAndTextsAreWhole) {
    ASSERT_NE(DelayForm, nullptr);
    // A known value to measure: one tenth, which the field shows as 0.1.
    DelayForm->DelayTenths = 1;
    const QStringList cut = CutIn(DelayForm, [] { return DelayForm->ShowModal(); });
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
}

// The choices of a drop-down list that its field cannot show whole.
QStringList CutChoices(QComboBox* combo) {
    // Asks the style where the text goes, because the arrow and frame take part of the combo's
    // width.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.frame = true;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    QStringList cut;
    // Keeps four pixels in reserve: in a field 100 wide a choice of 96 still fits and one of 97 is
    // reported.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->fontMetrics().horizontalAdvance(combo->itemText(i)) > field.width() - 4)
            cut << combo->itemText(i);
    return cut;
}

TEST_F(DialogText, TheLockDialogsPageSwitchShowsEveryPageWhole) {
    // A second page of the device: the lock on it can switch to the first.
    FormObjectBaseClassV0100* first = page;
    Choose("MMNewForm");
    // The fixture's page is moved on to the new one, as Add and DoubleClickPage work on whatever
    // page points to.
    page = dynamic_cast<FormObjectBaseClassV0100*>(
        Project()->ActiveItem != nullptr ? Project()->ActiveItem->ActiveItem : nullptr);
    // A page equal to the first would mean that the command added none.
    ASSERT_TRUE(page != nullptr && page != first && page->PageWindow != nullptr);
    ASSERT_TRUE(real::WaitUntil([this] { return PageWindow()->Widget()->isVisible(); }));
    Object* lock = Add("MMNewLock", 40, 60);
    ASSERT_NE(lock, nullptr);
    QStringList cut;
    // Counted so that an empty list, which has nothing to cut, cannot pass for a good one.
    int choices = 0;
    real::Later look(
        [] {
            return LockSetForm->Visible() &&
                   real::FocusWindow() == LockSetForm->Widget()->windowHandle();
        },
        [&] {
            auto* combo = qobject_cast<QComboBox*>(LockSetForm->ComboBox16->Widget());
            ASSERT_NE(combo, nullptr);
            choices = combo->count();
            cut = CutChoices(combo);
            real::Key(Qt::Key_Escape);
        });
    DoubleClickPage(lock->Left + lock->Width / 2, lock->Top + lock->Height / 2);
    real::Process(50);
    ASSERT_TRUE(look.Done());
    EXPECT_GT(choices, 9);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
}

// The columns of a memo in which its blinking caret shows, and whether any of
// them holds a pixel of the text when the caret is off.
struct CaretColumns {
    std::vector<int> columns;
    bool overText = false;
};
// Compares two pictures of the memo taken in different blink phases; the columns in which they
// differ are the caret's.
CaretColumns CaretOf(QPlainTextEdit* memo) {
    CaretColumns result;
    const QImage first = memo->viewport()->grab().toImage();
    QImage second;
    // Grabs again until the picture changes. If it stays the same for the whole wait, the empty
    // result reports that no caret blinks.
    if (!real::WaitUntil(
            [&] {
                second = memo->viewport()->grab().toImage();
                return second != first;
            },
            3000))
        return result;
    const QRgb background = memo->palette().base().color().rgb();
    // Counts the pixels of one column that are darker than middle grey.
    auto dark = [](const QImage& image, int x) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return n;
    };
    int firstDark = 0, secondDark = 0;
    for (int x = 0; x < first.width(); ++x) {
        firstDark += dark(first, x);
        secondDark += dark(second, x);
    }
    // The caret adds dark pixels, so the picture with fewer of them is the one without it. With 55
    // dark pixels in the first and 40 in the second, the second is taken.
    const QImage& off = firstDark <= secondDark ? first : second;
    for (int x = 0; x < first.width(); ++x) {
        bool differs = false;
        for (int y = 0; y < first.height() && !differs; ++y)
            differs = first.pixel(x, y) != second.pixel(x, y);
        if (!differs)
            continue;
        result.columns.push_back(x);
        // With the caret gone, a pixel that is not background belongs to the text, including the
        // pale edges of smoothed letters that the dark count passes over.
        for (int y = 0; y < off.height(); ++y)
            result.overText = result.overText || off.pixel(x, y) != background;
    }
    return result;
}

TEST_F(DialogText, TheDelayFieldsCaretStandsBesideItsTextNotOverIt) {
    ASSERT_NE(DelayForm, nullptr);
    DelayForm->DelayTenths = 1;
    CaretColumns caret;
    QString shown;
    real::Later look([] { return ShownAndActive(DelayForm); },
                     [&] {
                         auto* memo = qobject_cast<QPlainTextEdit*>(DelayForm->Memo1->Widget());
                         ASSERT_NE(memo, nullptr);
                         shown = memo->toPlainText();
                         caret = CaretOf(memo);
                         real::Key(Qt::Key_Escape);
                     });
    DelayForm->ShowModal();
    real::Process(50);
    ASSERT_TRUE(look.Done());
    EXPECT_EQ(shown, QStringLiteral("0.1"));
    // Checked along with overText, which would also be false if no caret had been found.
    EXPECT_FALSE(caret.columns.empty()) << "the caret does not blink";
    EXPECT_FALSE(caret.overText) << "the caret covers a column of the text";
}
} // namespace
