// The picture fields of the property dialogs: opened by a double click on an
// object that shows icons, each look's field shows its picture's height*width.
#include "Buttonset.h"
#include "Clockset.h"
#include "EventsFixture.h"
#include "IconObjects.h"
#include "KQBitmap.h"

namespace {
class IconField : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        NewProjectWithPage();
        // AddIcon goes through this pointer, so a missing library has to stop the test here.
        ASSERT_NE(MainForm->IconLibrary, nullptr);
    }
    // An icon of the project's library with a picture of the size.
    IconImageObjectBaseClassV0100* AddIcon(int width, int height) {
        auto* icon = new IconImageObjectBaseClassV0100();
        // EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(MainForm->IconLibrary->AddItem(icon));
        icon->Picture = new KQBitmap(width, height, Gdiplus::PixelFormat32bppARGB);
        return icon;
    }
};

TEST_F(IconField, EachLooksFieldShowsItsPictureSizeWhenTheDialogOpens) {
    Object* clock = Add("MMNewTime", 40, 160);
    Object* button = Add("MMNewKeyStoke", 40, 60);
    ASSERT_TRUE(clock != nullptr && button != nullptr);
    // The width comes first here but second in the field: 48 by 32 is expected as "32*48". The
    // other icon has another size, so a button field showing the wrong look's picture is noticed.
    IconImageObjectBaseClassV0100* wide = AddIcon(48, 32);
    IconImageObjectBaseClassV0100* square = AddIcon(64, 64);
    clock->IconHandle = wide->Handle;
    clock->IconPicture = wide->Picture;
    button->IconHandle = wide->Handle;
    button->IconPicture = wide->Picture;
    button->PressedIconHandle = square->Handle;
    button->PressedIconPicture = square->Picture;
    // One row per dialog. fields and shown pair up by index: for the touch button, Panel14 goes
    // with "32*48" and Panel15 with "64*64".
    const struct {
        const char* name;
        Object* object;
        TForm* dialog;
        std::vector<TPanel*> fields;
        std::vector<QString> shown;
        TControl* cancel;
    } cases[] = {
        {"clock", clock, ClockSetForm, {ClockSetForm->Panel14}, {"32*48"}, ClockSetForm->BitBtn2},
        {"touch button",
         button,
         ButtonForm,
         {ButtonForm->Panel14, ButtonForm->Panel15},
         {"32*48", "64*64"},
         ButtonForm->BitBtn2},
    };
    for (const auto& c : cases) {
        // Twice: the second opening shows what the first did.
        for (int opening = 1; opening <= 2; ++opening) {
            std::vector<QString> shown;
            // Set up before the double click that opens the dialog, so that the reading and the
            // cancelling happen while it is open.
            real::Later look(
                [&] {
                    // Being visible is not enough: the dialog's window must also have the focus
                    // before it is clicked.
                    return c.dialog->Visible() &&
                           real::FocusWindow() == c.dialog->Widget()->windowHandle();
                },
                [&] {
                    for (TPanel* field : c.fields)
                        shown.push_back(Shown(field->Text().c_str()));
                    // Cancelling closes the dialog, so the next opening starts from the object
                    // again and not from a dialog left open.
                    real::Click(c.cancel);
                });
            DoubleClickPage(c.object->Left + c.object->Width / 2,
                            c.object->Top + c.object->Height / 2);
            real::Process(50);
            // Without this stop, a dialog that never came up would go on to be compared as an
            // empty list.
            ASSERT_TRUE(look.Done()) << c.name;
            EXPECT_EQ(shown, c.shown) << c.name << ", opening " << opening;
        }
    }
    EXPECT_TRUE(boxes.Texts().empty());
}
} // namespace
