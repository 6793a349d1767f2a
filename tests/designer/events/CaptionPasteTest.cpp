// A long text pasted into a key's caption: the caption editor takes what fits its
// limit of 1,200 bytes, in whole characters, as it does for typing.
#include "EventsFixture.h"
#include "Gbk.h"
#include "Buttonset.h"
#include "Textinput.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
using CaptionPaste = EventsFixture;

// The head of a GBK text that fits the bytes, in whole characters.
AnsiString HeadOf(const AnsiString& text, int bytes) {
    int end = 0;
    while (end < text.Length()) {
        const int step = IsLeadByte(static_cast<unsigned char>(text[end + 1])) ? 2 : 1;
        if (end + step > bytes)
            break;
        end += step;
    }
    return text.SubString(1, end);
}

TEST_F(CaptionPaste, ALongPasteIntoAKeysCaptionKeepsWhatFits) {
    NewProjectWithPage();
    Object* key = Add("MMNewKeyStoke", 40, 60);
    ASSERT_NE(key, nullptr);
    // 21,000 characters with double-byte ones among them, so that the limit falls on one.
    QString pasted = QStringLiteral("xx");
    for (int i = 0; i < 20998; ++i)
        pasted += i % 3 == 1 ? QChar(0x6309) : QChar(u'a' + i % 26);
    const AnsiString whole = vcl::FromQString(pasted);
    const AnsiString expected = HeadOf(whole, 1200);
    ASSERT_EQ(expected.Length(), 1199);

    for (const char* how : {"into the empty field", "over a selection"}) {
        SCOPED_TRACE(how);
        const bool select = std::string(how) == "over a selection";
        QGuiApplication::clipboard()->setText(pasted);
        AnsiString inEditor;
        real::Later steps([] { return ShownAndActive(ButtonForm); },
                          [&] {
                              real::Later editing([] { return ShownAndActive(TextInputDialog); },
                                                  [&] {
                                                      real::Click(TextInputDialog->Memo1);
                                                      real::Key(Qt::Key_A, Qt::ControlModifier);
                                                      if (!select)
                                                          real::Key(Qt::Key_Delete);
                                                      real::Key(Qt::Key_V, Qt::ControlModifier);
                                                      inEditor = TextInputDialog->Memo1->Text();
                                                      // Typing fills the last byte, then takes
                                                      // nothing.
                                                      real::Type(QStringLiteral("bc"));
                                                      real::Click(TextInputDialog->BitBtn1);
                                                  });
                              real::DoubleClick(ButtonForm->Panel1,
                                                ButtonForm->Panel1->Widget()->rect().center());
                              real::Process(50);
                              EXPECT_TRUE(editing.Done());
                              real::Click(ButtonForm->BitBtn1);
                          });
        DoubleClickPage(key->Left + key->Width / 2, key->Top + key->Height / 2);
        real::Process(50);
        ASSERT_TRUE(steps.Done());
        EXPECT_EQ(inEditor, expected);
        EXPECT_EQ(key->Content, expected + "b");
    }
}
} // namespace
