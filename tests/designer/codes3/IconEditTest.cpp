// The icon library editor: pictures from files, list items by the icon they show,
// and the one library step.
#include "LibraryFixture.h"

#include "ComCtrls.h"
#include "DoRecords.h"
#include "Kqopenpicturedialog.h"
#include "PanelObjects.h"
#include "Subwin.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPixmap>

namespace {
// Colours a 65536-colour picture keeps exactly.
const TColor Red = RGB(0xF8, 0, 0);
// Such a picture has six bits for green and five each for red and blue, hence 0xFC here and 0xF8
// in the others.
const TColor Green = RGB(0, 0xFC, 0);
const TColor Blue = RGB(0, 0, 0xF8);
const TColor Yellow = RGB(0xF8, 0xFC, 0);

QColor Q(TColor c) {
    // The channels are taken one by one because TColor keeps red in the lowest byte, unlike Qt's
    // packed colours.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
bool Shows(TBitmap* bitmap, TColor colour) {
    // Compares exactly, so a colour that drawing has blended or rounded is not found.
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x)
            if (static_cast<TColor>(bitmap->Canvas()->Pixels[x][y]) == colour)
                return true;
    return false;
}
QColor CentreOf(TImageList* list, int index) {
    // Looks at a single pixel, so it suits pictures of one flat colour. The index must exist in
    // the list; the tests check the count first where it matters.
    return QColor(list->Picture(index).toImage().pixel(list->Width() / 2, list->Height() / 2));
}
std::vector<std::string> IconNames(AllProjectObjectBaseClassV0100* library) {
    std::vector<std::string> names;
    // Follows the chain of siblings, so the names come out in library order.
    for (AllProjectObjectBaseClassV0100* icon = library->FirstItem; icon != nullptr;
         icon = icon->NextItem)
        names.push_back(icon->ItemName.str());
    return names;
}
} // namespace

TEST_F(LibraryFixture, IconEditorAddsOneIconPerReadableFileInOrder) {
    const AnsiString red = PictureFile("red.bmp", Red);
    const AnsiString broken = PathOf("broken.bmp");
    {
        // The block closes the file, so its bytes are on disk before the editor tries to read it.
        QFile file(QString::fromStdString(vcl::NativePath(broken)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BM not a picture");
    }
    const AnsiString lime = PictureFile("lime.bmp", Green);
    // Each test makes the library the current item before it shows the editor.
    Project()->CurrentItem = Library();
    dialogs.AnswerFileDialogFiles({red, broken, lime});
    dialogs.OnModal<TIConSltForm>([](TIConSltForm* f) {
        EXPECT_EQ(f->Caption(), AnsiString("编辑图标库"));
        EXPECT_EQ(f->ListView->Items()->Count(), 0);
        f->AddBtnClick(f->AddBtn);
        const TOpenOptions options = MainForm->OpenPictureDialog->Options();
        EXPECT_EQ(options, TOpenOptions() << ofAllowMultiSelect << ofFileMustExist);
        // The unreadable file in the middle uses up neither a number nor an image: the third file
        // becomes 图标0002 with image index 1.
        ASSERT_EQ(f->ListView->Items()->Count(), 2);
        EXPECT_TRUE(StartsWith(f->ListView->Items()->Item(0)->Caption().str(), "图标0001"));
        EXPECT_TRUE(StartsWith(f->ListView->Items()->Item(1)->Caption().str(), "图标0002"));
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(f->ListView->Items()->Item(i)->ImageIndex(), i);
        // Both image lists must stay in step, as one image index serves the large and the small
        // view.
        for (TImageList* list : {MainForm->LargeImageList, MainForm->SmallImageList}) {
            ASSERT_EQ(list->Count(), 2);
            EXPECT_EQ(CentreOf(list, 0), Q(Red));
            EXPECT_EQ(CentreOf(list, 1), Q(Green));
        }
        // Closes the editor with mrOk; the checks after ShowModal then look at the library itself.
        f->BitBtn4Click(f->BitBtn4);
    });
    EXPECT_EQ(IConSltForm->ShowModal(), mrOk);
    ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
    EXPECT_TRUE(dialogs.FileDialogs()[0].AllowMultiSelect);
    EXPECT_EQ(dialogs.FileDialogs()[0].FileName, AnsiString(""));
    // The picture class itself reports the file it cannot read.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Err :1"}));
    ASSERT_EQ(IconNames(Library()), (std::vector<std::string>{"图标0001", "图标0002"}));
    auto* first = static_cast<IconImageObjectBaseClassV0100*>(Library()->FirstItem);
    auto* second = static_cast<IconImageObjectBaseClassV0100*>(first->NextItem);
    // While the editor is open the new icons share a handle; in the library each has its own.
    EXPECT_NE(first->Handle, second->Handle);
    ASSERT_NE(first->Picture, nullptr);
    EXPECT_EQ(static_cast<TColor>(first->Picture->Canvas()->Pixels[5][5]), Red);
    EXPECT_EQ(static_cast<TColor>(second->Picture->Canvas()->Pixels[5][5]), Green);
}

TEST_F(LibraryFixture, IconEditorModifiesTheChosenOfTwoIconsNamedAlike) {
    const AnsiString blue = PictureFile("blue.bmp", Blue);
    const AnsiString yellow = PictureFile("yellow.bmp", Yellow);
    Project()->CurrentItem = Library();
    dialogs.AnswerFileDialogFiles({blue, yellow});
    dialogs.OnModal<TIConSltForm>([this](TIConSltForm* f) {
        f->AddBtnClick(f->AddBtn);
        ASSERT_EQ(f->ListView->Items()->Count(), 2);
        // Icons added in one showing share their handle; both get the same name.
        for (int i : {0, 1}) {
            // With handle and name both alike, an icon can be told from its neighbour only by the
            // image it shows. The steps below go wrong if the editor looks it up by either of the
            // other two.
            SelectOnly(f->ListView, {i});
            f->ListViewClick(f->ListView);
            // The script for the inner dialog must be queued before ModifyBtnClick, which shows
            // that dialog and waits for it.
            dialogs.OnModal<TIconSetForm>([](TIconSetForm* s) {
                s->Edit1->SetText("同名");
                s->BitBtn1Click(s->BitBtn1);
            });
            f->ModifyBtnClick(f->ModifyBtn);
        }
        const std::vector<std::string> captions = Captions(f->ListView);
        ASSERT_EQ(captions[0], captions[1]);
        // Renaming the second changes the second.
        SelectOnly(f->ListView, {1});
        dialogs.OnModal<TIconSetForm>([](TIconSetForm* s) {
            // Yellow proves that the second icon was opened. A missing picture becomes clNone,
            // which fails the comparison instead of dereferencing null.
            EXPECT_EQ(s->Picture != nullptr
                          ? static_cast<TColor>(s->Picture->Canvas()->Pixels[3][3])
                          : clNone,
                      Yellow);
            s->Edit1->SetText("第二");
            s->BitBtn1Click(s->BitBtn1);
        });
        f->ModifyBtnClick(f->ModifyBtn);
        EXPECT_TRUE(StartsWith(Captions(f->ListView)[0], "同名"));
        EXPECT_TRUE(StartsWith(Captions(f->ListView)[1], "第二"));
        // And deleting the first deletes the first.
        SelectOnly(f->ListView, {0});
        dialogs.AnswerMessageBox(IDYES);
        f->DelBtnClick(f->DelBtn);
        ASSERT_EQ(Captions(f->ListView).size(), 1u);
        EXPECT_TRUE(StartsWith(Captions(f->ListView)[0], "第二"));
        // The remaining image has moved down to index 0 along with its list item.
        EXPECT_EQ(CentreOf(MainForm->LargeImageList, 0), Q(Yellow));
        f->BitBtn4Click(f->BitBtn4);
    });
    EXPECT_EQ(IConSltForm->ShowModal(), mrOk);
    EXPECT_EQ(IconNames(Library()), (std::vector<std::string>{"第二"}));
}

TEST_F(LibraryFixture, IconEditorDeletingTheOnlyIconWarnsAndOkAppliesIt) {
    IconImageObjectBaseClassV0100* icon = AddIcon("唯一", MakePicture(16, 16, Red));
    // Kept apart because the icon is gone from the project after OK, and the handle is still
    // needed to show that it can no longer be found.
    const uint32_t handle = icon->Handle;
    // A key on the shown page draws the icon.
    AllProjectObjectBaseClassV0100* page = nullptr;
    // Does not stop at the first match, so with several pages the last one is used.
    for (AllProjectObjectBaseClassV0100* c = Project()->FirstItem; c != nullptr; c = c->NextItem)
        if (c->ItemType == otForm)
            page = c;
    ASSERT_NE(page, nullptr);
    auto* key = new KeystokeObjectBaseClassV0100();
    ASSERT_TRUE(page->AddItem(key));
    // The defaults come first so that they cannot overwrite the icon set next.
    key->InitNewObjectDefaults();
    key->IconHandle = icon->Handle;
    key->IconPicture = icon->Picture;
    page->NeedRedraw = 1;
    page->RefreshView();
    ASSERT_NE(page->PageWindow, nullptr);
    TBitmap* shown = page->PageWindow->EditImage->Picture()->Bitmap();
    // Without red on the page beforehand, its absence at the end would prove nothing.
    ASSERT_TRUE(Shows(shown, Red));

    Project()->CurrentItem = Library();
    dialogs.AnswerMessageBox(IDYES);
    dialogs.OnModal<TIConSltForm>([](TIConSltForm* f) {
        SelectOnly(f->ListView, {0});
        f->ListViewClick(f->ListView);
        f->DelBtnClick(f->DelBtn);
        EXPECT_EQ(f->ListView->Items()->Count(), 0);
        EXPECT_EQ(MainForm->LargeImageList->Count(), 0);
        // The list is already empty, yet the state is still found at index 0: states keep their
        // place when list items go, so the two must not be indexed alike after a delete.
        EXPECT_EQ(f->ItemStates[0].Deleted, 1);
        f->BitBtn4Click(f->BitBtn4);
    });
    EXPECT_EQ(IConSltForm->ShowModal(), mrOk);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              AnsiString("删除图标将影响已设计的按钮！\r\n\n确认要删除吗？"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    EXPECT_EQ(Library()->ItemCount, 0);
    EXPECT_EQ(Project()->FindObjectByHandle(handle), nullptr);
    // The deletion is recorded as a library change in the newest entry of the undo buffer.
    EXPECT_EQ(Project()->DoBuffer.EditBefore[Project()->DoBuffer.Top].PropertyId, DoLibraryChange);
    // The key lost the icon and the page was drawn again without it.
    EXPECT_EQ(key->IconHandle, 0u);
    // The bitmap is fetched again and not taken from the earlier pointer, since redrawing may have
    // replaced it.
    EXPECT_FALSE(Shows(page->PageWindow->EditImage->Picture()->Bitmap(), Red));
}

TEST_F(LibraryFixture, IconEditorModifyReplacesTheImageInBothLists) {
    AddIcon("一", MakePicture(16, 16, clRed));
    AddIcon("二", MakePicture(16, 16, clBlue));
    const AnsiString lime = PictureFile("lime.bmp", Green, 16);
    Project()->CurrentItem = Library();
    dialogs.OnModal<TIConSltForm>([this, lime](TIConSltForm* f) {
        SelectOnly(f->ListView, {1});
        f->ListViewClick(f->ListView);
        // SpdBtnClick in the inner script opens the file dialog, so its answer has to be waiting
        // by then.
        dialogs.AnswerFileDialog(lime);
        dialogs.OnModal<TIconSetForm>([](TIconSetForm* s) {
            s->SpdBtnClick(s->SpdBtn);
            s->BitBtn1Click(s->BitBtn1);
        });
        f->ModifyBtnClick(f->ModifyBtn);
        // Only the edited icon is marked, and its image is replaced in place: the count stays at 2
        // and the first image keeps its red.
        EXPECT_EQ(f->ItemStates[1].Modified, 1);
        EXPECT_EQ(f->ItemStates[0].Modified, 0);
        for (TImageList* list : {MainForm->LargeImageList, MainForm->SmallImageList}) {
            ASSERT_EQ(list->Count(), 2);
            EXPECT_EQ(CentreOf(list, 0), QColor(Qt::red));
            EXPECT_EQ(CentreOf(list, 1), Q(Green));
        }
        f->BitBtn4Click(f->BitBtn4);
    });
    EXPECT_EQ(IConSltForm->ShowModal(), mrOk);
    auto* second = static_cast<IconImageObjectBaseClassV0100*>(Library()->FirstItem->NextItem);
    ASSERT_NE(second->Picture, nullptr);
    // The new picture has reached the library's own object, not just the image lists.
    EXPECT_EQ(static_cast<TColor>(second->Picture->Canvas()->Pixels[8][8]), Green);
}

TEST_F(LibraryFixture, IconEditorStepUndoesAndRedoes) {
    AddIcon("甲", MakePicture(16, 16, clRed));
    AddIcon("乙", MakePicture(16, 16, clBlue));
    const AnsiString lime = PictureFile("lime.bmp", Green, 16);
    // Taken before the editor opens, as the state that Undo has to restore.
    const std::vector<std::string> before = Snapshot(Library());
    Project()->CurrentItem = Library();
    dialogs.OnModal<TIConSltForm>([this, lime](TIConSltForm* f) {
        SelectOnly(f->ListView, {0});
        f->ListViewClick(f->ListView);
        dialogs.OnModal<TIconSetForm>([](TIconSetForm* s) {
            s->Edit1->SetText("甲改");
            s->BitBtn1Click(s->BitBtn1);
        });
        f->ModifyBtnClick(f->ModifyBtn);
        dialogs.AnswerFileDialogFiles({lime});
        f->AddBtnClick(f->AddBtn);
        f->BitBtn4Click(f->BitBtn4);
    });
    EXPECT_EQ(IConSltForm->ShowModal(), mrOk);
    const std::vector<std::string> after = Snapshot(Library());
    // The added icon is numbered 3 after the two that exist, although neither of those has a
    // numbered name.
    EXPECT_EQ(IconNames(Library()), (std::vector<std::string>{"甲改", "乙", "图标0003"}));

    // One Undo takes back both the rename and the added icon, and one Redo brings both back:
    // everything done in one showing is a single step.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(ByHandle(Snapshot(Library())), ByHandle(before));
    ASSERT_TRUE(Project()->Redo());
    EXPECT_EQ(ByHandle(Snapshot(Library())), ByHandle(after));
}

TEST_F(LibraryFixture, IconEditorCloseQueryAsksItsOwnQuestion) {
    AddIcon("留", MakePicture(8, 8, clRed));
    Project()->CurrentItem = Library();
    // Three questions come in this order: the delete warning, then CloseQuery called directly,
    // where No returns false, then the one from BitBtn5Click, where Yes lets the dialog close.
    dialogs.AnswerMessageBox(IDYES); // the delete warning
    dialogs.AnswerMessageBox(IDNO);
    dialogs.AnswerMessageBox(IDYES);
    dialogs.OnModal<TIConSltForm>([](TIConSltForm* f) {
        SelectOnly(f->ListView, {0});
        f->DelBtnClick(f->DelBtn);
        EXPECT_FALSE(f->CloseQuery());
        f->BitBtn5Click(f->BitBtn5);
    });
    EXPECT_EQ(IConSltForm->ShowModal(), mrCancel);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "删除图标将影响已设计的按钮！\r\n\n确认要删除吗？",
                              "图标库已修改，放弃修改吗？", "图标库已修改，放弃修改吗？"}));
    // The delete lived only in the editor: after the cancel the library still has its icon, and no
    // undo step was recorded.
    EXPECT_EQ(Library()->ItemCount, 1);
    EXPECT_FALSE(Project()->CanUndo());
}
