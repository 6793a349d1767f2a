// Offscreen pictures of the library dialog and the link chooser, kept in the
// build folder.
#include "CodesFixture.h"

#include "ControlCodeLibrary.h"
#include "DeviceObjectBaseClassV0100.h"
#include "FormObjectBaseClassV0100.h"
#include "PanelObjects.h"
#include "ProjectObjectBaseClassV0100.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <set>

namespace {
// Saves the form's picture and answers how many colours it shows.
size_t Capture(TForm* form, const char* name) {
    // Grabbing renders the widget into a pixmap, so no visible screen is needed.
    QImage image = form->Widget()->grab().toImage();
    EXPECT_TRUE(image.save(QString(M63_BINARY_DIR) + "/" + name));
    std::set<QRgb> colours;
    // Looking at one pixel in nine is enough to tell a drawn form from a blank one and keeps the
    // count quick.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}
} // namespace

TEST_F(CodesFixture, LibraryDialogWithTwoCategoriesDraws) {
    // The dialog reads its library from a file, so the library is built in memory and written out
    // before the file name is set.
    ControlCodeLibrary library;
    library.Categories.push_back(
        CodeLibType{"灯光", {CodeLib{"开灯", "\"ON\"0D 0A"}, CodeLib{"关灯", "\"OFF\"0D 0A"}}});
    library.Categories.push_back(CodeLibType{"窗帘", {CodeLib{"拉开", "01 02"}}});
    AnsiString file = PathOf("shot.clb");
    ASSERT_TRUE(library.Write(file));
    CodeSltForm->LibraryFileName = file;
    dialogs.OnModal<TCodeSltForm>([](TCodeSltForm* f) {
        f->TreeView->FullExpand();
        f->TreeView->SetSelected(f->TreeView->Items()->Item(2));
        // The picture must be taken inside the script, while the form is open. More than four
        // colours means that more than a plain background was drawn.
        EXPECT_GT(Capture(f, "codes-library-dialog.png"), 4u);
        user::Click(f->Button2);
    });
    CodeSltForm->ShowModal();
}

TEST_F(CodesFixture, LinkChooserDraws) {
    MainForm->NewPrjClick(MainForm);
    auto* device = new DeviceObjectBaseClassV0100();
    ASSERT_TRUE(MainForm->Project->AddItem(device));
    auto* page = new FormObjectBaseClassV0100();
    ASSERT_TRUE(device->AddItem(page));
    auto* key = new KeystokeObjectBaseClassV0100();
    ASSERT_TRUE(page->AddItem(key));
    ASSERT_TRUE(page->AddItem(new LabelObjectBaseClassV0100()));
    ASSERT_TRUE(page->AddItem(new DataObjectBaseClassV0100()));
    SelectKeyLinkForm->Rebuild = 1;
    // Linking to the key makes the form open with the page's items already listed, so the picture
    // shows both the tree and a filled list.
    SelectKeyLinkForm->LinkText = key->GetObjectTitle();
    dialogs.OnModal<TSelectKeyLinkForm>([](TSelectKeyLinkForm* f) {
        f->TreeView->FullExpand();
        EXPECT_GT(Capture(f, "codes-link-chooser.png"), 4u);
        user::Click(f->BitBtn2);
    });
    SelectKeyLinkForm->ShowModal();
}
