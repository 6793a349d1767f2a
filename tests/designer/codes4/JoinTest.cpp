// The property dialogs reach the icon chooser and the mask colour dialog, and the
// icon list opens the painter.
#include "IconFixture.h"

#include "Buttonset.h"
#include "FormObjectBaseClassV0100.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"

#include <QApplication>

namespace {
AllProjectObjectBaseClassV0100* FirstPage(AllProjectObjectBaseClassV0100* project) {
    // Sibling order decides: the first child of type otForm is returned, and null when there is
    // none, so callers have to check.
    for (AllProjectObjectBaseClassV0100* c = project->FirstItem; c != nullptr; c = c->NextItem)
        if (c->ItemType == otForm)
            return c;
    return nullptr;
}
} // namespace

TEST_F(IconFixture, TheButtonDialogsIconPanelsOpenTheChooserAndTheMaskDialog) {
    IconImageObjectBaseClassV0100* icon = AddIcon("键图", MakePicture(24, 16, clRed, clLime));
    AllProjectObjectBaseClassV0100* page = FirstPage(Project());
    ASSERT_NE(page, nullptr);
    auto* key = new KeystokeObjectBaseClassV0100();
    ASSERT_TRUE(page->AddItem(key));
    MainForm->CurrentObject = key;
    // The mask dialog serves the 4096-colour type.
    const uint8_t type = ProjectType;
    ProjectType = 5;

    // All three handlers are registered before ShowModal runs. This one opens the other two
    // dialogs from inside itself: each double click returns after the nested dialog has closed, so
    // the panel's text can be checked on the next line.
    dialogs.OnModal<TButtonForm>([](TButtonForm* f) {
        QApplication::setActiveWindow(f->Widget());
        user::DoubleClick(f->Panel14);
        // The text is height first: a picture 24 wide and 16 high reads "16*24".
        EXPECT_EQ(f->Panel14->Text(), AnsiString("16*24"));
        user::DoubleClick(f->Panel7);
        EXPECT_EQ(f->Panel7->Text(), IntToStr(static_cast<int32_t>(clLime)));
        user::Click(f->BitBtn1);
    });
    dialogs.OnModal<TSelectIconForm>([icon](TSelectIconForm* f) {
        EXPECT_EQ(f->IconHandle, 0u);
        ASSERT_EQ(f->ListView->Items()->Count(), 1);
        EXPECT_EQ(f->ListView->Items()->Item(0)->Caption(), icon->TreeNodeText());
        user::Click(f->BitBtn1);
    });
    dialogs.OnModal<TIcomMaskColorForm>([](TIcomMaskColorForm* f) {
        EXPECT_EQ(f->PickImage->Width(), 24);
        EXPECT_EQ(f->Panel1->Color(), clLime);
        user::Click(f->BitBtn1);
    });
    const int result = ButtonForm->ShowModal();
    // ProjectType is shared state, so it is put back before the checks rather than after them.
    ProjectType = type;
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(key->IconHandle, icon->Handle);
    EXPECT_EQ(key->IconBaseColor, static_cast<uint32_t>(clLime));
    // The button dialog, the chooser and the mask dialog make three.
    EXPECT_EQ(dialogs.ModalForms().size(), 3u);
}
