// Dialogs opened again take typing at once: the keys typed go into the field
// the dialog starts in, at the first opening and at every later one, however
// the dialog was closed before.
#include "EventsFixture.h"
#include "Irlearn.h"
#include "Labelset.h"
#include "Prontoccf.h"
#include "Textinput.h"

namespace {
using DialogFocus = EventsFixture;

// Two modal levels are nested: the outer steps run inside the label dialog, and each of their two
// passes opens the caption editor over it with steps of its own. The captions are collected inside
// and checked after both dialogs are closed.
TEST_F(DialogFocus, TheCaptionEditorTakesTypingAtEveryOpening) {
    NewProjectWithPage();
    Object* label = Add("MMNewLabel", 40, 60);
    ASSERT_NE(label, nullptr);
    std::vector<QString> captions;
    real::Later inLabel([] { return ShownAndActive(LabelForm); },
                        [&] {
                            for (int opening = 1; opening <= 2; ++opening) {
                                const QString typed = QStringLiteral("Z%1").arg(opening);
                                // Set up anew in each pass and before the double click, because
                                // the editor is already closed again when that call returns.
                                real::Later inEditor([] { return ShownAndActive(TextInputDialog); },
                                                     [&] {
                                                         real::Type(typed);
                                                         // Closed by its button, which takes the
                                                         // focus.
                                                         real::Click(TextInputDialog->BitBtn1);
                                                     });
                                real::DoubleClick(LabelForm->Panel1,
                                                  LabelForm->Panel1->Widget()->rect().center());
                                real::Process(50);
                                EXPECT_TRUE(inEditor.Done()) << "opening " << opening;
                                // Read from the label dialog's panel once the editor has closed,
                                // so it shows what the editor handed back, not what was typed into
                                // it.
                                captions.push_back(Shown(LabelForm->Panel1->Text().c_str()));
                            }
                            real::Click(LabelForm->BitBtn2);
                        });
    // Meant for the label dialog's own close question: the captions were changed, and it is left
    // by its cancel button.
    boxes.Answer(QStringLiteral("是"));
    DoubleClickPage(label->Left + label->Width / 2, label->Top + label->Height / 2);
    real::Process(50);
    ASSERT_TRUE(inLabel.Done());
    // Guards the indexing below, should the outer steps have stopped early.
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_TRUE(captions[0].contains(QStringLiteral("Z1"))) << captions[0].toStdString();
    // The second editor starts with the caption of the first, so both texts have to be there; Z2
    // alone would mean that the old caption was lost.
    EXPECT_TRUE(captions[1].contains(QStringLiteral("Z1")) &&
                captions[1].contains(QStringLiteral("Z2")))
        << captions[1].toStdString();
    EXPECT_FALSE(LabelForm->Visible());
}

// Typing starts without a click into any field, so the text arrives only if the dialog itself put
// the focus there.
TEST_F(DialogFocus, TheHexCodeAndLearningDialogsTakeTheNameAtEveryOpening) {
    // The forms can be stored directly here, as the table is built inside the test, after SetUp
    // has created them.
    const struct {
        const char* name;
        TForm* form;
        TControl* field;
        // Clears the field as the callers do before showing.
        std::function<void()> prepare;
        TControl* cancel;
    } cases[] = {
        {"hex code input", ProntoCCFForm, ProntoCCFForm->Edit1,
         [] {
             ProntoCCFForm->Edit1->SetText("");
             ProntoCCFForm->Memo1->SetText("");
         },
         ProntoCCFForm->BitBtn2},
        {"IR learning", IRLearnForm, IRLearnForm->IRNameInput,
         [] {
             IRLearnForm->IRNameInput->SetText("");
             IRLearnForm->IRPrompt->SetText("");
             IRLearnForm->EditMode = 0;
         },
         IRLearnForm->BitBtn5},
    };
    for (const auto& c : cases) {
        for (int opening = 1; opening <= 2; ++opening) {
            // Repeated for each opening; otherwise the second one could start with the "ab" of the
            // first and the exact comparison would not hold.
            c.prepare();
            // Fresh in each pass, so the text read at the first opening cannot make the second one
            // pass.
            QString typed;
            real::Later inside([&] { return ShownAndActive(c.form); },
                               [&] {
                                   real::Type(QStringLiteral("ab"));
                                   typed = TextOf(c.field);
                                   // The cancel button takes the focus as it closes.
                                   real::Click(c.cancel);
                               });
            // The typed name counts as a change, so each cancel asks once and needs its own
            // answer.
            boxes.Answer(QStringLiteral("是"));
            c.form->ShowModal();
            real::Process(50);
            ASSERT_TRUE(inside.Done()) << c.name;
            EXPECT_EQ(typed, QStringLiteral("ab")) << c.name << ", opening " << opening;
            EXPECT_FALSE(c.form->Visible()) << c.name;
        }
    }
}
} // namespace
