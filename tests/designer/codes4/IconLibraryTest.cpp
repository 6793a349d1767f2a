// The helper that shows a library in the shared image lists, the icon dialog and
// the chooser.
#include "IconFixture.h"

#include "ComCtrls.h"
#include "DoRecords.h"
#include "Iconbaseset.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

namespace {
// Follows icons from the library to where they are shown and chosen: the helper that fills the
// large and small image lists, the dialog that edits one icon, and the chooser that answers an
// icon's handle. The helper is given the lists and the library through Init and is then checked by
// reading pixels back from the lists. The two dialogs run under ShowModal with scripted callbacks,
// and the chooser can open the icon dialog on top of itself, so such tests queue a callback for
// both. PixelOf turns a list's image into a QImage to read one point.
QColor PixelOf(TImageList* list, int index, int x, int y) {
    return QColor(list->Picture(index).toImage().pixel(x, y));
}

// Walks the tree's items by index and needs the whole text to match, handle included.
bool HasNode(TTreeView* tree, const AnsiString& text) {
    for (int i = 0; i < tree->Items()->Count(); ++i)
        if (tree->Items()->Item(i)->Text() == text)
            return true;
    return false;
}
} // namespace

// ---------------------------------------------------------------------------
// TIconBaseSet

TEST_F(IconFixture, BothListsHoldTheSameImagesInChildOrder) {
    IconImageObjectBaseClassV0100* red = AddIcon("红", MakePicture(40, 20, clRed));
    // The icon without a picture stands in the middle, so that leaving it out would shift the
    // index of the one behind it.
    IconImageObjectBaseClassV0100* bare = AddIcon("空", nullptr);
    IconImageObjectBaseClassV0100* lime = AddIcon("绿", MakePicture(10, 10, clLime, clBlue));
    TListView view(MainForm);
    TIconBaseSet set;
    // Init takes the address of the item count, not its value, so the library must outlive the
    // helper's use of it.
    set.Init(MainForm->LargeImageList, MainForm->SmallImageList, &view, Library(),
             &Library()->ItemCount);
    set.FillList();

    // Three images for two pictures: the bare icon takes a place too, which keeps image index and
    // child index equal.
    ASSERT_EQ(MainForm->LargeImageList->Count(), 3);
    ASSERT_EQ(MainForm->SmallImageList->Count(), 3);
    ASSERT_EQ(view.Items()->Count(), 3);
    const IconImageObjectBaseClassV0100* icons[3] = {red, bare, lime};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view.Items()->Item(i)->Caption(), icons[i]->TreeNodeText());
        EXPECT_EQ(view.Items()->Item(i)->ImageIndex(), i);
    }
    // Places are fractions of the image, so one case fits lists of both sizes: 0.75 is x 24 in an
    // image 32 wide and 12 in one 16 wide.
    struct Case {
        int index;
        QColor colour; // at the same relative place in both lists
        double fx, fy;
    };
    // The bare icon is expected white. The third picture is blue in its top-left quarter, so 0.25
    // must hit blue and 0.75 the green ground; a mirrored or cropped image would fail one of the
    // two.
    for (const Case& c :
         {Case{0, QColor(Qt::red), 0.5, 0.5}, Case{1, QColor(Qt::white), 0.5, 0.5},
          Case{2, QColor(Qt::green), 0.75, 0.75}, Case{2, QColor(Qt::blue), 0.25, 0.25}}) {
        for (TImageList* list : {MainForm->LargeImageList, MainForm->SmallImageList})
            EXPECT_EQ(PixelOf(list, c.index, static_cast<int>(list->Width() * c.fx),
                              static_cast<int>(list->Height() * c.fy)),
                      c.colour)
                << "image " << c.index << " of the " << list->Width() << " list";
    }
}

TEST_F(IconFixture, TransparentPixelsShowWhite) {
    KQBitmap* picture = MakePicture(16, 16, clRed);
    // Paints the left half, x 0 to 7 of 16, in the key colour and leaves the right half red.
    picture->Canvas()->Brush()->SetColor(static_cast<TColor>(TransparentKeyColor));
    picture->Canvas()->FillRect(TRect(0, 0, 8, 16));
    // MakePicture copied the picture before this half was painted, so the copy has to be made
    // again or the image would still be all red.
    picture->CopyToGdiPlusImage();
    AddIcon("半", picture);
    TIconBaseSet set;
    // There is no list view here; LoadImages is enough to fill the two image lists.
    set.Init(MainForm->LargeImageList, MainForm->SmallImageList, nullptr, Library(),
             &Library()->ItemCount);
    set.LoadImages();
    // The left half is tested at x 4 in the large list and x 2 in the small one, the right half at
    // x 28 in the large one.
    EXPECT_EQ(PixelOf(MainForm->LargeImageList, 0, 4, 16), QColor(Qt::white));
    EXPECT_EQ(PixelOf(MainForm->LargeImageList, 0, 28, 16), QColor(Qt::red));
    EXPECT_EQ(PixelOf(MainForm->SmallImageList, 0, 2, 8), QColor(Qt::white));

    // Replacing keeps the count and changes the image at the index in both lists.
    KQBitmap other(4, 4, Gdiplus::PixelFormat32bppARGB);
    other.Canvas()->Brush()->SetColor(clLime);
    other.Canvas()->FillRect(TRect(0, 0, 4, 4));
    other.CopyToGdiPlusImage();
    // With true the image at index 0 is replaced instead of a new one being appended. The former
    // white half must turn green as well.
    set.AddIconImage(&other, true, 0);
    EXPECT_EQ(MainForm->LargeImageList->Count(), 1);
    EXPECT_EQ(PixelOf(MainForm->LargeImageList, 0, 4, 16), QColor(Qt::green));
    EXPECT_EQ(PixelOf(MainForm->SmallImageList, 0, 2, 8), QColor(Qt::green));
}

TEST_F(IconFixture, IndexOfHandleAndFindByText) {
    IconImageObjectBaseClassV0100* a = AddIcon("甲", MakePicture(8, 8, clRed));
    IconImageObjectBaseClassV0100* b = AddIcon("乙", MakePicture(8, 8, clLime));
    TIconBaseSet set;
    set.Init(MainForm->LargeImageList, MainForm->SmallImageList, nullptr, Library(),
             &Library()->ItemCount);
    struct Case {
        uint32_t handle;
        int index;
    };
    // Index 0 is the answer for the first icon and also for handle 0, for an unknown handle and
    // for the project's own handle, which is no icon. A caller cannot tell from the result that
    // nothing was found.
    for (const Case& c : {Case{0, 0}, Case{a->Handle, 0}, Case{b->Handle, 1}, Case{0xFFFFFF, 0},
                          Case{Project()->Handle, 0}})
        EXPECT_EQ(set.IndexOfHandle(c.handle), c.index) << c.handle;
    EXPECT_EQ(set.FindByText(b->TreeNodeText()), b);
    EXPECT_EQ(set.FindByText(a->TreeNodeText()), a);
    // The bare name finds nothing, because the search compares the full node text.
    EXPECT_EQ(set.FindByText("乙"), nullptr);
}

// ---------------------------------------------------------------------------
// The icon dialog

TEST_F(IconFixture, IconDialogRefusesAnEmptyNameAndRevertsAnEmptiedField) {
    IconImageObjectBaseClassV0100* icon = AddIcon("旧名", MakePicture(8, 8, clRed));
    Project()->CurrentItem = icon;
    dialogs.OnModal<TIconSetForm>([](TIconSetForm* f) {
        EXPECT_EQ(f->Caption(), AnsiString("图 标"));
        EXPECT_EQ(f->Edit1->Text(), AnsiString("旧名"));
        // Leaving the field empty puts the last name back.
        f->Edit1Enter(f->Edit1);
        f->Edit1->SetText("");
        f->Edit1Exit(f->Edit1);
        EXPECT_EQ(f->Edit1->Text(), AnsiString("旧名"));
        // OK with an empty name warns and stays open.
        f->Edit1->SetText("");
        f->BitBtn1Click(f->BitBtn1);
        // mrNone keeps the modal loop running, which is why the corrected name can be confirmed
        // with a second OK.
        EXPECT_EQ(f->ModalResult(), mrNone);
        f->Edit1->SetText("新名");
        f->BitBtn1Click(f->BitBtn1);
    });
    EXPECT_EQ(IconSetForm->ShowModal(), mrOk);
    // The single warning belongs to the OK click; restoring the emptied field was silent.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("名称不能为空!"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    EXPECT_EQ(icon->ItemName, AnsiString("新名"));
}

TEST_F(IconFixture, ANewPictureReplacesTheIconsPictureWhole) {
    // A 48 x 48 file in colours the 65536-colour reduction keeps exactly.
    TBitmap file;
    file.SetPixelFormat(pf24bit);
    file.SetSize(48, 48);
    // 0xF8 has its low three bits clear and 0xFC its low two, so reducing to 5, 6 and 5 bits loses
    // nothing and the pixels can be compared exactly.
    file.Canvas()->Brush()->SetColor(RGB(0xF8, 0, 0));
    file.Canvas()->FillRect(TRect(0, 0, 48, 48));
    file.Canvas()->Brush()->SetColor(RGB(0, 0xFC, 0));
    // The green strip covers x 40 to 47 and the blue one, painted later, y 40 to 47, so the shared
    // corner is blue. Both lie outside the old 32 x 32 picture, so an update that kept the old
    // size would lose them.
    file.Canvas()->FillRect(TRect(40, 0, 48, 48));
    file.Canvas()->Brush()->SetColor(RGB(0, 0, 0xF8));
    file.Canvas()->FillRect(TRect(0, 40, 48, 48));
    const AnsiString name = PathOf("icon48.bmp");
    file.SaveToFile(name);

    IconImageObjectBaseClassV0100* icon = AddIcon("图", MakePicture(32, 32, clWhite, clBlack));
    // Remembered to show that the picture is changed in place rather than exchanged for another
    // object.
    KQBitmap* own = icon->Picture;
    Project()->CurrentItem = icon;
    // The picture button asks for a file, so the answer must be waiting before it is clicked.
    dialogs.AnswerFileDialog(name);
    dialogs.OnModal<TIconSetForm>([](TIconSetForm* f) {
        EXPECT_EQ(f->Label2->Caption(), AnsiString("32*32"));
        f->SpdBtnClick(f->SpdBtn);
        EXPECT_EQ(f->Label2->Caption(), AnsiString("48*48"));
        f->BitBtn1Click(f->BitBtn1);
    });
    EXPECT_EQ(IconSetForm->ShowModal(), mrOk);
    // The objects that show the icon keep pointing at its picture.
    ASSERT_EQ(icon->Picture, own);
    ASSERT_EQ(icon->Picture->Width(), 48);
    ASSERT_EQ(icon->Picture->Height(), 48);
    EXPECT_EQ(icon->Width, 48);
    EXPECT_EQ(icon->Height, 48);
    // Compares all 2304 pixels with the source bitmap; ASSERT stops at the first difference
    // instead of reporting thousands.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(static_cast<TColor>(icon->Picture->Canvas()->Pixels[x][y]),
                      static_cast<TColor>(file.Canvas()->Pixels[x][y]))
                << x << "," << y;
    // The GDI+ side, which copies and the image writer use, holds the same picture.
    KQBitmap copy;
    copy.Assign(icon->Picture);
    EXPECT_EQ(copy.Width(), 48);
    // (44, 10) lies in the green strip, beyond the old 32 pixels, so a stale GDI+ image could not
    // pass.
    EXPECT_EQ(static_cast<TColor>(copy.Canvas()->Pixels[44][10]), RGB(0, 0xFC, 0));
}

TEST_F(IconFixture, IconDialogWithoutAPictureShowsABlankPreview) {
    IconImageObjectBaseClassV0100* icon = AddIcon("无图", nullptr);
    Project()->CurrentItem = icon;
    dialogs.OnModal<TIconSetForm>([](TIconSetForm* f) {
        EXPECT_EQ(f->Picture, nullptr);
        EXPECT_EQ(f->Label2->Caption(), AnsiString(""));
        TBitmap* glyph = f->SpdBtn->Glyph();
        ASSERT_EQ(glyph->Width(), 64);
        // clBtnFace names a system colour, while a pixel holds a real one; ColorToRGB makes the
        // two comparable.
        const TColor face = ColorToRGB(clBtnFace);
        // Steps of 7 from 0 to 63 give a grid of 100 points over the 64 x 64 glyph.
        for (int y = 0; y < 64; y += 7)
            for (int x = 0; x < 64; x += 7)
                ASSERT_EQ(static_cast<TColor>(glyph->Canvas()->Pixels[x][y]), face);
        f->BitBtn1Click(f->BitBtn1);
    });
    // OK without a change still answers 1; the icon keeps no picture.
    EXPECT_EQ(IconSetForm->ShowModal(), mrOk);
    EXPECT_EQ(icon->Picture, nullptr);
    EXPECT_EQ(icon->ItemName, AnsiString("无图"));
}

TEST_F(IconFixture, EnterInTheNameRunsOk) {
    IconImageObjectBaseClassV0100* icon = AddIcon("回车", MakePicture(8, 8, clRed));
    Project()->CurrentItem = icon;
    dialogs.OnModal<TIconSetForm>([](TIconSetForm* f) {
        f->Edit1->SetText("确认名");
        // The handler takes the key by reference and sets it to 0, which in the VCL marks it as
        // handled. No button is clicked here: the key alone has to end the dialog with mrOk.
        WORD key = VK_RETURN;
        f->Edit1KeyDown(f->Edit1, key, TShiftState());
        EXPECT_EQ(key, 0);
    });
    EXPECT_EQ(IconSetForm->ShowModal(), mrOk);
    EXPECT_EQ(icon->ItemName, AnsiString("确认名"));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(IconFixture, ClosingWithAChangeAsks) {
    IconImageObjectBaseClassV0100* icon = AddIcon("问", MakePicture(8, 8, clRed));
    Project()->CurrentItem = icon;
    // No is for the CloseQuery call, Yes for the cancel button after it.
    dialogs.AnswerMessageBox(IDNO);
    dialogs.AnswerMessageBox(IDYES);
    dialogs.OnModal<TIconSetForm>([](TIconSetForm* f) {
        f->Edit1->SetText("变");
        // No keeps the dialog open; Cancel then asks again.
        EXPECT_FALSE(f->CloseQuery());
        f->BitBtn2Click(f->BitBtn2);
    });
    EXPECT_EQ(IconSetForm->ShowModal(), mrCancel);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"图标库已修改，放弃修改吗？",
                                                    "图标库已修改，放弃修改吗？"}));
    EXPECT_EQ(icon->ItemName, AnsiString("问"));
}

// ---------------------------------------------------------------------------
// The chooser

TEST_F(IconFixture, AnEmptyLibraryDisablesOkAndAddingRecordsOneStep) {
    // Both callbacks are queued before the chooser opens. Clicking BitBtn3 in the first one opens
    // the icon dialog, which the second one then serves.
    dialogs.OnModal<TSelectIconForm>([](TSelectIconForm* f) {
        EXPECT_EQ(f->Caption(), AnsiString("选择图标"));
        EXPECT_EQ(f->ListView->Items()->Count(), 0);
        EXPECT_FALSE(f->BitBtn1->Enabled());
        user::Click(f->BitBtn3);
    });
    dialogs.OnModal<TIconSetForm>([](TIconSetForm* f) {
        EXPECT_EQ(f->Edit1->Text(), AnsiString("图标0001"));
        f->Edit1->SetText("按钮图");
        f->BitBtn1Click(f->BitBtn1);
    });
    // IconHandle works in both directions: it tells the chooser which icon is set, 0 meaning none,
    // and holds the chosen one after mrOk.
    SelectIconForm->IconHandle = 0;
    // The script never presses the chooser's own OK. Confirming the new icon in the inner dialog
    // ends the chooser as well and makes that icon the choice.
    EXPECT_EQ(SelectIconForm->ShowModal(), mrOk);
    ASSERT_EQ(Library()->ItemCount, 1);
    auto* icon = static_cast<IconImageObjectBaseClassV0100*>(Library()->FirstItem);
    EXPECT_EQ(icon->ItemName, AnsiString("按钮图"));
    EXPECT_EQ(SelectIconForm->IconHandle, icon->Handle);
    EXPECT_NE(icon->Handle, 0u);
    EXPECT_EQ(Project()->Modified, 1);
    EXPECT_TRUE(Project()->CanUndo());
    EXPECT_TRUE(HasNode(MainForm->TreeView1, icon->TreeNodeText()));
    EXPECT_EQ(Project()->CurrentItem, MainForm->Project->CurrentItem);
    // The one step takes the icon away again.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Library()->ItemCount, 0);
    // A further step left over would show that the addition had been recorded in more than one.
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(IconFixture, ACancelledAddReturnsFourAndAddsNothing) {
    AddIcon("有", MakePicture(8, 8, clRed));
    // Remembered because adding puts another object in the icon dialog; after a cancel the former
    // current item must be back.
    AllProjectObjectBaseClassV0100* selected = Project()->CurrentItem;
    dialogs.OnModal<TSelectIconForm>([](TSelectIconForm* f) { user::Click(f->BitBtn3); });
    dialogs.OnModal<TIconSetForm>([](TIconSetForm* f) { f->BitBtn2Click(f->BitBtn2); });
    // 4 differs from mrCancel, which is 2, so a caller can tell a given-up addition from a choice
    // left unchanged.
    EXPECT_EQ(SelectIconForm->ShowModal(), 4);
    EXPECT_EQ(Library()->ItemCount, 1);
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_EQ(Project()->Modified, 0);
    EXPECT_EQ(Project()->CurrentItem, selected);
}

TEST_F(IconFixture, ChoosingTheIconAlreadySetReturnsTwoAnotherReturnsOne) {
    IconImageObjectBaseClassV0100* a = AddIcon("甲", MakePicture(8, 8, clRed));
    IconImageObjectBaseClassV0100* b = AddIcon("乙", MakePicture(8, 8, clLime));
    struct Case {
        uint32_t shown;
        int pick;
        int result;
        uint32_t answer;
    };
    // A pick of -1 leaves the selection as the chooser made it, on b, so OK changes nothing and
    // answers mrCancel. Picking row 0 moves from b to a and answers mrOk.
    for (const Case& c :
         {Case{b->Handle, -1, mrCancel, b->Handle}, Case{b->Handle, 0, mrOk, a->Handle}}) {
        SelectIconForm->IconHandle = c.shown;
        dialogs.OnModal<TSelectIconForm>([c](TSelectIconForm* f) {
            // The shown icon is selected (the first one for none).
            if (c.pick >= 0)
                for (int i = 0; i < f->ListView->Items()->Count(); ++i)
                    f->ListView->Items()->Item(i)->SetSelected(i == c.pick);
            // The selection is set in code, so the click handler is called by hand before OK is
            // tested.
            f->ListViewClick(f->ListView);
            ASSERT_TRUE(f->BitBtn1->Enabled());
            f->BitBtn1Click(f->BitBtn1);
        });
        EXPECT_EQ(SelectIconForm->ShowModal(), c.result) << c.shown;
        if (c.result == mrOk) {
            EXPECT_EQ(SelectIconForm->IconHandle, c.answer);
        }
    }
    // Handle 0 selects the first icon: choosing it is a choice of a.
    SelectIconForm->IconHandle = 0;
    // Nothing is selected by the script: OK takes the first icon, and since none was set before,
    // that counts as a change.
    dialogs.OnModal<TSelectIconForm>([](TSelectIconForm* f) { f->BitBtn1Click(f->BitBtn1); });
    EXPECT_EQ(SelectIconForm->ShowModal(), mrOk);
    EXPECT_EQ(SelectIconForm->IconHandle, a->Handle);
}

TEST_F(IconFixture, AProjectWithoutALibraryReturnsTwo) {
    MainForm->MMCloseProjectClick(MainForm);
    ASSERT_EQ(MainForm->Project, nullptr);
    // Creates a project without going through the new-project command; the checks below show that
    // it is still linked to the two icon dialogs.
    MainForm->CreateProject();
    EXPECT_EQ(MainForm->Project->SelectIconForm, SelectIconForm);
    EXPECT_EQ(MainForm->Project->IconSetForm, IconSetForm);
    SelectIconForm->IconHandle = 7;
    // No callback is queued, so ShowModal must come back by itself. The handle 7 serves as a
    // marker that has to survive the call.
    EXPECT_EQ(SelectIconForm->ShowModal(), mrCancel);
    EXPECT_EQ(SelectIconForm->IconHandle, 7u);
}
