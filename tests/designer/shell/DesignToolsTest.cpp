// The design tools: arming and disarming, the value pickers, and the tool applied
// to clicked objects as one undo step a click.
#include "Color.h"
#include "FormObjectBaseClassV0100.h"
#include "IconObjects.h"
#include "Iconmatch.h"
#include "KQBitmap.h"
#include "Kq_color64k.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Shortcut.h"
#include "Shortcutid.h"
#include "ShellFixture.h"
#include "Subwin.h"

#include <vector>

namespace {

using Object = AllProjectObjectBaseClassV0100;

// Fixture for the design tools: a new project whose page holds one key and one label. A tool is
// armed in MainForm->MultiStruct, either by its command or directly with Arm, and ApplyDesignTool
// then gives the stored value to an object. The tests check that state, the menu and button marks,
// and the undo records.
class DesignTools : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        MainForm->NewPrjClick(MainForm);
        project = MainForm->Project;
        ASSERT_NE(project, nullptr);
        page = MainForm->GetActivePage();
        ASSERT_NE(page, nullptr);
        key = new KeystokeObjectBaseClassV0100();
        ASSERT_TRUE(page->AddItem(key));
        label = new LabelObjectBaseClassV0100();
        ASSERT_TRUE(page->AddItem(label));
        // The page is the active and current item, so neither the key nor the label is selected
        // when a test begins.
        project->ActiveItem = page;
        project->CurrentItem = page;
        project->RefreshView();
        // Comes last because the steps above change the project. Tests may then close it without
        // clearing the mark themselves.
        project->Modified = 0;
    }

    // Arms a tool as a click of its command does, with the given tool state.
    void Arm(uint8_t id) {
        MainForm->MultiStruct.ToolActive = 1;
        MainForm->MultiStruct.ToolId = id;
    }
    // The value that a property shows on the object.
    static AnsiString Value(Object* object, const char* title) {
        return object->EditTypeSelect(title).ValueText;
    }
    // An icon image in the library with a picture of that size.
    IconImageObjectBaseClassV0100* Icon(int width, int height) {
        auto* icon = new IconImageObjectBaseClassV0100();
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
        EXPECT_TRUE(MainForm->IconLibrary->AddItem(icon));
        // The picture made with the icon is freed before its pointer is replaced, or it would
        // leak. The new bitmap then belongs to the icon.
        delete icon->Picture;
        icon->Picture = new KQBitmap(width, height, Gdiplus::PixelFormat32bppARGB);
        return icon;
    }

    ProjectObjectBaseClassV0100* project = nullptr;
    Object* page = nullptr;
    Object* key = nullptr;
    Object* label = nullptr;
};

// ---------------------------------------------------------------------------
// Arming

TEST_F(DesignTools, TheFourColourToolsShareOneValue) {
    // Type 6 brings up the 64K picker; the next test covers types 4 and 5.
    ProjectType = 6;
    // Collects the current value each picker was opened with, read while it is shown.
    std::vector<AnsiString> opened;
    dialogs.OnModal<TKQ_Color64K_Dialog>([&](TKQ_Color64K_Dialog* d) {
        opened.push_back(project->EditData.ValueText);
        d->Button2Click(d->Button2); // transparent
    });
    MainForm->C3Click(MainForm->C3);
    EXPECT_EQ(MainForm->MultiStruct.ToolColor, 196867u);
    EXPECT_TRUE(MainForm->C3->Checked());
    EXPECT_TRUE(MainForm->ToolButton26->Down());

    dialogs.OnModal<TKQ_Color64K_Dialog>([&](TKQ_Color64K_Dialog* d) {
        opened.push_back(project->EditData.ValueText);
        d->Button3Click(d->Button3); // cancel: the value stays
    });
    // The first tool is still armed. A different command switches tools instead of disarming, so
    // its picker opens.
    MainForm->B1Click(MainForm->B1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "0");
    // The second tool opens with the value the first one stored, which shows that the colour is
    // shared.
    EXPECT_EQ(opened[1], "196867");
    EXPECT_FALSE(MainForm->C3->Checked());
    EXPECT_TRUE(MainForm->B1->Checked());
    EXPECT_EQ(MainForm->MultiStruct.ToolId, 1);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 1);

    // Cancelling the picker still armed the tool, and it applies the colour it had before.
    MainForm->ApplyDesignTool(key);
    EXPECT_EQ(static_cast<VisibleObjectBaseClassV0100*>(key)->BackColor, 196867u);
}

TEST_F(DesignTools, ColourPickerByProjectType) {
    // 5: the standard colour dialog, confirmed.
    ProjectType = 5;
    // The starting colour and the answer differ, so the test can tell what the dialog was given
    // from what it returned.
    MainForm->MultiStruct.ToolColor = 0x123456;
    dialogs.AnswerColorDialog(static_cast<TColor>(0x00FF00));
    MainForm->R1Click(MainForm->R1);
    ASSERT_EQ(dialogs.ColorDialogs().size(), 1u);
    EXPECT_EQ(dialogs.ColorDialogs()[0], static_cast<TColor>(0x123456));
    EXPECT_EQ(MainForm->MultiStruct.ToolColor, 0x00FF00u);
    // A cancelled standard dialog arms the tool with the value as it was.
    MainForm->R1Click(MainForm->R1); // disarm
    dialogs.CancelColorDialog();
    MainForm->H1Click(MainForm->H1);
    EXPECT_EQ(MainForm->MultiStruct.ToolColor, 0x00FF00u);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 1);
    EXPECT_EQ(MainForm->MultiStruct.ToolId, 3);

    // 4: the palette picker, with its transparent row.
    ProjectType = 4;
    project->SetupPalette();
    dialogs.OnModal<TzrColorDialog>([&](TzrColorDialog* d) {
        EXPECT_EQ(d->ShowTransparent, 1);
        // The point (50, 10) is in column 50 / 41 = 1 of the first row, so the answer is palette
        // index 1 and not an RGB colour.
        d->Image1MouseDown(d->Image1, mbLeft, TShiftState(), 50, 10);
    });
    MainForm->C3Click(MainForm->C3);
    EXPECT_EQ(MainForm->MultiStruct.ToolColor, 1u);
    EXPECT_EQ(MainForm->MultiStruct.ToolId, 0);
}

TEST_F(DesignTools, ASecondClickDisarmsAndGivesTheCursorBack) {
    TSubForm* window = static_cast<VisibleObjectBaseClassV0100*>(page)->PageWindow;
    ASSERT_NE(window, nullptr);
    // A cursor other than the default and the hand, so that saving and restoring it can be
    // recognised.
    window->EditImage->SetCursor(crCross);
    dialogs.OnModal<Tzrshortcut>([](Tzrshortcut* f) { f->BitBtn1Click(f->BitBtn1); });
    MainForm->S2Click(MainForm->S2);
    EXPECT_EQ(window->EditImage->Cursor(), crHandPoint);
    EXPECT_EQ(MainForm->MultiStruct.SavedCursor, crCross);
    EXPECT_TRUE(MainForm->S2->Checked());
    EXPECT_TRUE(MainForm->ToolButton31->Down());
    // Another tool re-arms without saving the hand cursor.
    dialogs.OnModal<Tzrshortcut>([](Tzrshortcut* f) { f->BitBtn1Click(f->BitBtn1); });
    MainForm->S3Click(MainForm->S3);
    // If re-arming saved the cursor again it would store the hand, and disarming would then leave
    // the hand in the window.
    EXPECT_EQ(MainForm->MultiStruct.SavedCursor, crCross);
    EXPECT_FALSE(MainForm->S2->Checked());
    EXPECT_FALSE(MainForm->ToolButton31->Down());

    MainForm->S3Click(MainForm->S3);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 0);
    EXPECT_EQ(window->EditImage->Cursor(), crCross);
    EXPECT_FALSE(MainForm->S3->Checked());
    EXPECT_FALSE(MainForm->ToolButton32->Down());
    // The disarming click shows no picker.
    EXPECT_EQ(dialogs.ModalForms().size(), 2u);
}

TEST_F(DesignTools, DisarmedByARightButtonReleaseAndByCommand12Off) {
    TSubForm* window = static_cast<VisibleObjectBaseClassV0100*>(page)->PageWindow;
    ASSERT_NE(window, nullptr);
    window->EditImage->SetCursor(crCross);
    MainForm->F1Click(MainForm->F1);
    ASSERT_EQ(MainForm->MultiStruct.ToolActive, 1);
    // Only the release is sent, with no press before it; the release alone must disarm and bring
    // the cursor back.
    window->EditImageMouseUp(window->EditImage, mbRight, TShiftState(), 5, 5);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 0);
    EXPECT_FALSE(MainForm->F1->Checked());
    EXPECT_EQ(window->EditImage->Cursor(), crCross);

    MainForm->F1Click(MainForm->F1);
    ASSERT_EQ(MainForm->MultiStruct.ToolActive, 1);
    // Disabling command 12 while a tool is armed must clear the flag, the menu mark and the button
    // together.
    MainForm->SetCommandEnabled(12, false);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 0);
    EXPECT_FALSE(MainForm->F1->Checked());
    EXPECT_FALSE(MainForm->ToolButton35->Down());
}

TEST_F(DesignTools, WithoutAProjectNothingIsArmed) {
    MainForm->MMCloseProjectClick(MainForm);
    ASSERT_EQ(MainForm->Project, nullptr);
    // Set by hand so that the commands have something to clear; with 0 the test would pass even if
    // they did nothing.
    MainForm->MultiStruct.ToolActive = 1;
    MainForm->T1Click(MainForm->T1);
    MainForm->ToolButton43Click(MainForm->ToolButton43);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 0);
    EXPECT_FALSE(MainForm->T1->Checked());
    // The commands must stop before opening a picker, since a picker works on the project's
    // EditData.
    EXPECT_TRUE(dialogs.ModalForms().empty());
}

TEST_F(DesignTools, TheFontIsKeptEvenWhenTheDialogIsCancelled) {
    dialogs.CancelFontDialog();
    // The sizes differ to show the direction of copying. The tool's 9 must replace the dialog's 21
    // before the showing; otherwise the cancelled dialog would hand back 21.
    MainForm->FontDialog->Font()->SetSize(21);
    MainForm->MultiStruct.ToolFont->SetSize(9);
    MainForm->F1Click(MainForm->F1);
    // The dialog was given the tool's font and the tool keeps the dialog's.
    EXPECT_EQ(MainForm->MultiStruct.ToolFont->Size(), 9);
    dialogs.AnswerFontDialog([](TFont& f) { f.SetSize(17); });
    // Disarming opens no dialog, so the answer queued above is still waiting for the click that
    // follows.
    MainForm->F1Click(MainForm->F1); // disarm
    MainForm->F1Click(MainForm->F1);
    EXPECT_EQ(MainForm->MultiStruct.ToolFont->Size(), 17);
    MainForm->ApplyDesignTool(key);
    EXPECT_EQ(static_cast<VisibleObjectBaseClassV0100*>(key)->Font->Size(), 17);
    EXPECT_TRUE(project->CanUndo());
}

TEST_F(DesignTools, ChoiceToolsPickTheirValueInThePopup) {
    // Pairs a command with the property its popup is opened for and the tool field that receives
    // the choice. Both are pointers to members, so one loop can serve all five tools.
    struct Case {
        void (TMainForm::*command)(TObject*);
        uint16_t property;
        int radio; // 0-based button to check
        AnsiString TMultiStruct::*value;
        const char* expected;
    };
    const Case cases[] = {
        {&TMainForm::S2Click, 18, 3, &TMultiStruct::ToolShape, "椭圆形"},
        {&TMainForm::S3Click, 32, 1, &TMultiStruct::ToolStyle, "阴影方式"},
        {&TMainForm::T1Click, 19, 2, &TMultiStruct::ToolBorderWidth, "中"},
        {&TMainForm::I1Click, 778, 1, &TMultiStruct::ToolFilterIconColor, "是"},
        {&TMainForm::P2Click, 777, 0, &TMultiStruct::ToolPressedState, "否"},
    };
    // The tool of the round before is still armed. This works because the commands differ; the
    // same one twice would disarm and show no popup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // Stays 0 unless the popup really opens, so a command that skips it fails the check below.
        uint16_t shownFor = 0;
        dialogs.OnModal<Tzrshortcut>([&](Tzrshortcut* f) {
            shownFor = project->EditData.PropertyId;
            TRadioButton* radios[6] = {f->RadioButton1, f->RadioButton2, f->RadioButton3,
                                       f->RadioButton4, f->RadioButton5, f->RadioButton6};
            radios[c.radio]->SetChecked(true);
            f->BitBtn1Click(f->BitBtn1);
        });
        (MainForm->*c.command)(MainForm);
        EXPECT_EQ(shownFor, c.property);
        EXPECT_EQ(MainForm->MultiStruct.*c.value, c.expected);
        EXPECT_EQ(MainForm->MultiStruct.ToolActive, 1);
    }
}

// ---------------------------------------------------------------------------
// Applying

TEST_F(DesignTools, KeyIdsWrapAfter8000AndStandStillWithStep0) {
    // One below the limit, so three uses cross it: 7999, then 8000, then 1 instead of 8001. The
    // start is left at 2 for the next key.
    MainForm->KeyIdStart = 7999;
    MainForm->KeyIdStep = 1;
    dialogs.OnModal<TzrShortCutID>([](TzrShortCutID* f) { f->BitBtn1Click(f->BitBtn1); });
    MainForm->ToolButton43Click(MainForm->ToolButton43);
    ASSERT_EQ(MainForm->MultiStruct.ToolId, 11);
    ASSERT_EQ(MainForm->MultiStruct.ToolActive, 1);
    EXPECT_TRUE(MainForm->ToolButton43->Down());
    std::vector<AnsiString> ids;
    for (int i = 0; i < 3; ++i) {
        MainForm->ApplyDesignTool(key);
        ids.push_back(Value(key, "按键ID Only"));
    }
    EXPECT_EQ(ids, (std::vector<AnsiString>{"7999", "8000", "1"}));
    EXPECT_EQ(MainForm->KeyIdStart, 2);

    // The command arms afresh on every click; a start above 8000 applies as 8000.
    MainForm->ToolButton43Click(MainForm->ToolButton43);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 1);
    // Changed after arming, which shows that the start and step are read when the tool is applied.
    MainForm->KeyIdStart = 9000;
    MainForm->KeyIdStep = 0;
    MainForm->ApplyDesignTool(key);
    EXPECT_EQ(Value(key, "按键ID Only"), "8000");
    MainForm->ApplyDesignTool(label);
    EXPECT_EQ(Value(label, "按键ID Only"), "8000");
    // The start is written back as the limited 8000, not left at 9000. With step 0 the key and the
    // label therefore get the same id.
    EXPECT_EQ(MainForm->KeyIdStart, 8000);
}

TEST_F(DesignTools, PressedStateChangesAKeyStrokeNotALabel) {
    Arm(9);
    // Tool values are the popup's texts; the object stores "是" as 1.
    MainForm->MultiStruct.ToolPressedState = "是";
    MainForm->ApplyDesignTool(label);
    EXPECT_EQ(label->PressedState, 0);
    // An object that does not take the property must not leave an undo step that would undo
    // nothing.
    EXPECT_FALSE(project->CanUndo());
    MainForm->ApplyDesignTool(key);
    EXPECT_EQ(key->PressedState, 1);
    EXPECT_TRUE(project->CanUndo());
    project->Undo();
    EXPECT_EQ(key->PressedState, 0);
}

TEST_F(DesignTools, TheFilterToolChangesOnlyTheFilter) {
    Arm(8);
    MainForm->MultiStruct.ToolFilterIconColor = "是";
    auto* visible = static_cast<VisibleObjectBaseClassV0100*>(key);
    MainForm->ApplyDesignTool(key);
    EXPECT_EQ(visible->FilterIconBaseColor, 1);
    // The pressed state is a yes/no property as well, so a value sent to the wrong one would show
    // here.
    EXPECT_EQ(key->PressedState, 0);
    EXPECT_TRUE(project->CanUndo());
    project->Undo();
    EXPECT_EQ(visible->FilterIconBaseColor, 0);
}

TEST_F(DesignTools, ARefusedPropertyLeavesNoUndoRecord) {
    Arm(1);
    MainForm->MultiStruct.ToolColor = 77;
    // A locked object refuses the colour, which gives a failed change to test without another kind
    // of object.
    key->Locked = 1;
    const uint32_t before = static_cast<VisibleObjectBaseClassV0100*>(key)->BackColor;
    MainForm->ApplyDesignTool(key);
    EXPECT_EQ(static_cast<VisibleObjectBaseClassV0100*>(key)->BackColor, before);
    EXPECT_FALSE(project->CanUndo());
    // Command 7 follows the undo state: off while there is no record and on once there is one.
    EXPECT_FALSE(MainForm->IsCommandEnabled(7));
    // Accepted: one record a click.
    key->Locked = 0;
    MainForm->ApplyDesignTool(key);
    // The second click sets the colour the key already has and is still recorded, so two undo
    // steps are needed to get back to the old colour.
    MainForm->ApplyDesignTool(key);
    EXPECT_EQ(static_cast<VisibleObjectBaseClassV0100*>(key)->BackColor, 77u);
    EXPECT_TRUE(MainForm->IsCommandEnabled(7));
    ASSERT_TRUE(project->Undo());
    ASSERT_TRUE(project->Undo());
    EXPECT_EQ(static_cast<VisibleObjectBaseClassV0100*>(key)->BackColor, before);
    EXPECT_FALSE(project->CanUndo());
}

TEST_F(DesignTools, IconMatchTakesTheLargerIconSizeInBothLooks) {
    // The sizes are crossed on purpose: the larger width comes from one icon (50) and the larger
    // height from the other (30), so a key of 50 x 30 matches neither icon alone.
    IconImageObjectBaseClassV0100* released = Icon(40, 30);
    IconImageObjectBaseClassV0100* pressed = Icon(50, 20);
    auto* visible = static_cast<VisibleObjectBaseClassV0100*>(key);
    // Both the handle and the picture are set, as the test links the icons by hand. The pictures
    // stay with the icons; the key just points to them.
    visible->IconHandle = released->Handle;
    visible->IconPicture = released->Picture;
    visible->PressedIconHandle = pressed->Handle;
    visible->PressedIconPicture = pressed->Picture;
    // A colour other than the expected 4, so that the change is visible in both looks.
    visible->BackColor = 9;
    visible->PressedBackColor = 9;
    const int16_t oldWidth = key->Width, oldHeight = key->Height;

    // Armed only when the dialog answers 1.
    dialogs.OnModal<TIconMatchForm>([](TIconMatchForm* f) { f->BitBtn2Click(f->BitBtn2); });
    MainForm->M1Click(MainForm->M1);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 0);
    EXPECT_FALSE(MainForm->M1->Checked());
    dialogs.OnModal<TIconMatchForm>([](TIconMatchForm* f) { f->BitBtn1Click(f->BitBtn1); });
    MainForm->M1Click(MainForm->M1);
    ASSERT_EQ(MainForm->MultiStruct.ToolActive, 1);
    EXPECT_EQ(MainForm->MultiStruct.ToolId, 10);
    EXPECT_TRUE(MainForm->M1->Checked());
    EXPECT_TRUE(MainForm->ToolButton12->Down());
    EXPECT_EQ(MainForm->ToolEntry.ToolId, 10);

    // Starts in the pressed look. The tool changes both looks and must leave the key in the one it
    // had, as checked below.
    key->PressedState = 1;
    MainForm->ApplyDesignTool(key);
    EXPECT_EQ(key->Width, 50);
    EXPECT_EQ(key->Height, 30);
    EXPECT_EQ(visible->BackColor, 4u);
    EXPECT_EQ(visible->PressedBackColor, 4u);
    EXPECT_EQ(visible->FilterIconBaseColor, 1);
    EXPECT_EQ(key->PressedState, 1);
    // The icons record their own sizes, 40 x 30 and 50 x 20, and not the 50 x 30 given to the key.
    EXPECT_EQ(released->UsedWidth, 40u);
    EXPECT_EQ(released->UsedHeight, 30u);
    EXPECT_EQ(pressed->UsedWidth, 50u);
    EXPECT_EQ(pressed->UsedHeight, 20u);

    // One record for the whole match.
    ASSERT_TRUE(project->Undo());
    EXPECT_EQ(key->Width, oldWidth);
    EXPECT_EQ(key->Height, oldHeight);
    EXPECT_FALSE(project->CanUndo());

    // A label without an icon is left alone.
    MainForm->ApplyDesignTool(label);
    EXPECT_FALSE(project->CanUndo());

    // The same command again disarms.
    MainForm->M1Click(MainForm->M1);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 0);
    EXPECT_FALSE(MainForm->M1->Checked());
}

TEST_F(DesignTools, AClickInThePageWindowAppliesTheTool) {
    TSubForm* window = static_cast<VisibleObjectBaseClassV0100*>(page)->PageWindow;
    ASSERT_NE(window, nullptr);
    Arm(2);
    MainForm->MultiStruct.ToolColor = 5;
    // The key's position is in page units while the mouse handler takes window pixels, so its
    // centre is converted first. For a key 40 wide at 100 the page value is 100 + 20 = 120.
    const int x = MainForm->PageToScreen(key->Left + key->Width / 2);
    const int y = MainForm->PageToScreen(key->Top + key->Height / 2);
    // Calls the window's mouse handler instead of ApplyDesignTool, so the path from the click to
    // the object under it is covered too.
    window->EditImageMouseDown(window->EditImage, mbLeft, TShiftState() << ssLeft, x, y);
    EXPECT_EQ(static_cast<VisibleObjectBaseClassV0100*>(key)->BorderColor, 5u);
    EXPECT_TRUE(project->CanUndo());
}

} // namespace
