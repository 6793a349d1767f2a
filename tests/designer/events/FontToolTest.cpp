// The font tool as a person uses it: the font picked in the real font dialog by
// clicks, applied by a click on a button, kept by the button and shown by its
// dialog.
#include "Buttonset.h"
#include "EventsFixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QListView>
#include <QPushButton>

namespace {
QFontDialog* FontDialogShown() {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

// Clicks the row of that text in whichever of the dialog's lists holds it.
bool ClickRow(QWidget* dialog, const QString& text) {
    for (QListView* list : dialog->findChildren<QListView*>()) {
        QAbstractItemModel* model = list->model();
        if (model == nullptr || model->rowCount() == 0)
            continue;
        const QModelIndexList found =
            model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        if (found.isEmpty())
            continue;
        list->scrollTo(found.first());
        real::Click(list->viewport(), list->visualRect(found.first()).center());
        return true;
    }
    return false;
}

using FontTool = EventsFixture;

TEST_F(FontTool, AFontPickedInTheDialogIsKeptAndShown) {
    NewProjectWithPage();
    Object* button = Add("MMNewKeyStoke", 40, 60);
    ASSERT_NE(button, nullptr);

    bool picked = false;
    real::Later pick([] { return FontDialogShown() != nullptr; },
                     [&] {
                         QFontDialog* d = FontDialogShown();
                         picked = ClickRow(d, QStringLiteral("DejaVu Sans")) &&
                                  ClickRow(d, QStringLiteral("Bold")) &&
                                  ClickRow(d, QStringLiteral("12"));
                         auto* box = d->findChild<QDialogButtonBox*>();
                         ASSERT_NE(box, nullptr);
                         real::Click(box->button(QDialogButtonBox::Ok),
                                     box->button(QDialogButtonBox::Ok)->rect().center());
                     });
    Choose("F1");
    ASSERT_TRUE(pick.Done());
    EXPECT_TRUE(picked);
    const int steps = UndoSteps();
    ClickPage(button->Left + button->Width / 2, button->Top + button->Height / 2);
    EXPECT_EQ(UndoSteps(), steps + 1);
    // The same command again puts the tool away.
    Choose("F1");
    EXPECT_EQ(button->Font->Name(), AnsiString("DejaVu Sans"));
    EXPECT_EQ(button->Font->Size(), 12);
    EXPECT_TRUE(button->Font->Style().Contains(fsBold));
    EXPECT_FALSE(button->Font->Style().Contains(fsItalic));

    AnsiString shown;
    real::Later read([] { return real::Shown<TButtonForm>() != nullptr; },
                     [&] {
                         shown = ButtonForm->Panel2->Caption();
                         real::Click(ButtonForm->BitBtn2);
                     });
    DoubleClickPage(button->Left + button->Width / 2, button->Top + button->Height / 2);
    ASSERT_TRUE(real::WaitUntil([&] { return read.Done() && !ButtonForm->Visible(); }));
    EXPECT_EQ(shown, AnsiString("DejaVu Sans [ 12 ]"));
    EXPECT_TRUE(boxes.Texts().empty());
}
} // namespace
