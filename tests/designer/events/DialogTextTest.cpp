// Dialogs as they are shown: every button lies inside the window, off its border,
// and every caption, label and value is whole at the program's fonts.
#include "Delayinput.h"
#include "EventsFixture.h"
#include "Macroedit.h"
#include "Selectkeylink.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>

namespace {
// The texts of the dialog that are not whole, and the buttons that touch or
// cross its border, one line each.
QStringList CutTexts(QWidget* dialog) {
    QStringList cut;
    const QRect inside = dialog->rect().adjusted(2, 2, -2, -2);
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(dialog) || b->text().isEmpty())
            continue;
        const QRect at(b->mapTo(dialog, QPoint(0, 0)), b->size());
        if (!inside.contains(at))
            cut << QStringLiteral("button %1 at the border").arg(b->text());
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        const QSize need =
            b->style()->sizeFromContents(QStyle::CT_PushButton, &option,
                                         b->fontMetrics().size(Qt::TextShowMnemonic, b->text()), b);
        if (need.width() - 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin) > b->width())
            cut << QStringLiteral("button %1 narrower than its caption").arg(b->text());
    }
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisibleTo(dialog) && !l->text().isEmpty() &&
            l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
            cut << QStringLiteral("label %1").arg(l->text());
    for (QTextEdit* e : dialog->findChildren<QTextEdit*>()) {
        const QSizeF text = e->document()->size();
        if (text.width() > e->viewport()->width() || text.height() > e->viewport()->height())
            cut << QStringLiteral("value %1").arg(e->toPlainText());
    }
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
                return form->Visible() && real::FocusWindow() == form->Widget()->windowHandle();
            },
            [&] {
                cut = CutTexts(form->Widget());
                real::Key(Qt::Key_Escape);
            });
        show();
        real::Process(50);
        EXPECT_TRUE(look.Done());
        return cut;
    }
};

TEST_F(DialogText, TheLibraryEditorsAndChoosersButtonsAndTextsAreWhole) {
    Object* macros = nullptr;
    for (Object* c : ChildrenOf(Project()))
        if (c->ItemType == otMacroDevice)
            macros = c;
    ASSERT_NE(macros, nullptr);
    for (TForm* form : std::initializer_list<TForm*>{MacroEditForm, SelectKeyLinkForm}) {
        ASSERT_NE(form, nullptr);
        Project()->CurrentItem = macros;
        const QStringList cut = CutIn(form, [form] { return form->ShowModal(); });
        EXPECT_TRUE(cut.isEmpty())
            << form->Name().c_str() << ": " << cut.join(QStringLiteral("; ")).toStdString();
    }
}

TEST_F(DialogText, TheDelayDialogsValueAndTextsAreWhole) {
    ASSERT_NE(DelayForm, nullptr);
    DelayForm->DelayTenths = 1;
    const QStringList cut = CutIn(DelayForm, [] { return DelayForm->ShowModal(); });
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
}
} // namespace
