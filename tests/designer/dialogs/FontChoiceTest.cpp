// A font chosen in the real font dialog: the family, size and style the person
// picked are what the object keeps, saves and shows.
#include "DialogsFixture.h"

#include "Buttonset.h"
#include "Delayinput.h"
#include "Dialogs.h"
#include "Hooks.h"
#include "Startup.h"
#include "StreamBytes.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QTimer>
#include <QTranslator>
#include <functional>

namespace {
// The font dialog is the platform's own for the test's length.
class RealFontDialog {
public:
    RealFontDialog() : saved_(vcl::SetFontDialogHook(nullptr)) {}
    ~RealFontDialog() { vcl::SetFontDialogHook(std::move(saved_)); }
    RealFontDialog(const RealFontDialog&) = delete;
    RealFontDialog& operator=(const RealFontDialog&) = delete;

    // Once the dialog is up: the family, style and size picked as a person does,
    // then OK. Records the family the dialog opened with.
    void PickWhenShown(const QString& family, const QString& style, int points) {
        QTimer::singleShot(0, [this, family, style, points] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no font dialog shown";
            openedWith = dialog->currentFont().family();
            dialog->setCurrentFont(QFontDatabase::font(family, style, points));
            dialog->accept();
        });
    }
    // Once the dialog is up: OK without touching anything.
    void AcceptWhenShown() {
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no font dialog shown";
            dialog->accept();
        });
    }
    QString openedWith;

private:
    vcl::FontDialogHook saved_;
};

TEST(FontDialogChoice, TheFontTakesTheFamilyStyleAndSizeChosen) {
    struct Case {
        const char* start;
        const char* family;
        const char* style;
        const char* name;
        bool bold, italic;
    } cases[] = {
        {"MS Sans Serif", "DejaVu Sans", "Bold", "DejaVu Sans", true, false},
        {"MS Sans Serif", "DejaVu Serif", "Italic", "DejaVu Serif", false, true},
        {"MS Sans Serif", "AR PL UMing CN", "Light", "AR PL UMing CN", false, false},
        // The Song face stands in for the system's Song names and keeps them.
        {"宋体", "AR PL UMing CN", "Light", "宋体", false, false},
        {"宋体", "DejaVu Sans", "Bold", "DejaVu Sans", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        RealFontDialog real;
        TComponent owner(nullptr);
        auto* dialog = new TFontDialog(&owner);
        dialog->Font()->SetName(c.start);
        dialog->Font()->SetSize(9);
        real.PickWhenShown(c.family, c.style, 12);
        ASSERT_TRUE(dialog->Execute());
        EXPECT_EQ(dialog->Font()->Name(), AnsiString(c.name));
        EXPECT_EQ(dialog->Font()->Size(), 12);
        EXPECT_EQ(dialog->Font()->Style().Contains(fsBold), c.bold);
        EXPECT_EQ(dialog->Font()->Style().Contains(fsItalic), c.italic);
    }
}

// The dialog in the program's language: the style lists still find the font's face.
TEST(FontDialogChoice, OkWithoutAChangeKeepsTheFont) {
    ASSERT_TRUE(LoadQtTranslations());
    // A name drawn by another face takes the name of the face the dialog showed.
    struct Case {
        const char* name;
        int size;
        bool bold, italic;
        const char* kept;
    } cases[] = {
        {"MS Sans Serif", 8, false, false, "DejaVu Sans"},
        {"DejaVu Sans", 12, true, false, "DejaVu Sans"},
        {"DejaVu Serif", 10, false, true, "DejaVu Serif"},
        {"宋体", 9, false, false, "宋体"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RealFontDialog real;
        TComponent owner(nullptr);
        auto* dialog = new TFontDialog(&owner);
        dialog->Font()->SetName(c.name);
        dialog->Font()->SetSize(c.size);
        TFontStyles style;
        if (c.bold)
            style << fsBold;
        if (c.italic)
            style << fsItalic;
        dialog->Font()->SetStyle(style);
        real.AcceptWhenShown();
        ASSERT_TRUE(dialog->Execute());
        EXPECT_EQ(dialog->Font()->Name(), AnsiString(c.kept));
        EXPECT_EQ(dialog->Font()->Size(), c.size);
        EXPECT_EQ(dialog->Font()->Style().Contains(fsBold), c.bold);
        EXPECT_EQ(dialog->Font()->Style().Contains(fsItalic), c.italic);
    }
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

class ButtonFont : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        Application->CreateForm(ButtonForm);
        Application->CreateForm(DelayForm);
        button = objects[otKeystoke];
        MainForm->CurrentObject = button;
    }
    void TearDown() override {
        delete DelayForm;
        DelayForm = nullptr;
        delete ButtonForm;
        ButtonForm = nullptr;
        DialogsTest::TearDown();
    }
    AllProjectObjectBaseClassV0100* button = nullptr;
};

TEST_F(ButtonFont, AFontPickedInTheDialogIsKeptSavedAndShown) {
    ASSERT_EQ(button->Font->Name(), AnsiString("MS Sans Serif"));
    RealFontDialog real;
    AnsiString shownInDialog;
    dialogs.OnModal<TButtonForm>([&](TButtonForm* f) {
        real.PickWhenShown("DejaVu Sans", "Bold", 12);
        user::DoubleClick(f->Panel2);
        shownInDialog = f->Panel2->Caption();
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(ButtonForm->ShowModal(), mrOk);
    EXPECT_EQ(real.openedWith, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(shownInDialog, AnsiString("DejaVu Sans [ 12 ]"));
    EXPECT_EQ(PropertyValue(button, "字体"), AnsiString("DejaVu Sans [ 12 ]"));
    EXPECT_TRUE(button->Font->Style().Contains(fsBold));

    // Saved: the name among the texts, the size and the style byte in the block.
    TMemoryStream record;
    ASSERT_GT(button->WriteToBinaryFile(&record), 0);
    const std::vector<uint8_t> bytes = StreamBytes(record);
    ASSERT_GE(bytes.size(), 332u);
    EXPECT_EQ(LeU16(bytes, 118), 12);
    EXPECT_EQ(bytes[124], 1);
    const std::string texts(bytes.begin() + 332, bytes.end());
    EXPECT_NE(texts.find("DejaVu Sans"), std::string::npos);

    // Read back into a new object: the same font.
    record.SetPosition(0);
    AllProjectObjectBaseClassV0100* copy = NewObject(otKeystoke);
    ASSERT_TRUE(copy->ReadForBinaryStream(&record, 200));
    EXPECT_EQ(copy->Font->Name(), AnsiString("DejaVu Sans"));
    EXPECT_EQ(copy->Font->Size(), 12);
    EXPECT_TRUE(copy->Font->Style().Contains(fsBold));
    delete copy;
}
} // namespace
