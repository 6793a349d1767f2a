/*
 * Checks the helper that object property dialogs share: it shows a project object in a form,
 * applies each choice to a work copy and writes the copy back on commit. Most tests set fields of
 * the object first, because Begin reads them while it builds the form, the helper and the copy.
 * They then call the helper directly or type into an edit, and compare the form, the copy and the
 * Modified flag. Answers to message boxes and standard dialogs are queued before the call that
 * asks. The control map test uses a helper of its own, and the focus test uses a bare form.
 */
#include "DialogsFixture.h"

#include "Dialogs.h"
#include "Gbk.h"
#include "WidgetHost.h"

#include <QApplication>
#include <QImage>

// The colours all differ, so a panel filled from the wrong look or the wrong field is caught. The
// true passed to Begin asks for a dialog with a normal and a pressed look.
TEST_F(DialogsTest, BeginEditFillsTheTitlesAndBothLooksOfATouchButton) {
    AllProjectObjectBaseClassV0100* button = objects[otKeystoke];
    button->ItemName = "开灯";
    button->TitleColor = 0x112233;
    button->PressedTitleColor = 0x445566;
    button->BackColor = 0x010203;
    Begin(otKeystoke, true);
    EXPECT_EQ(form->Label16->Caption(), AnsiString("名称"));
    EXPECT_EQ(form->Edit1->Text(), AnsiString("开灯"));
    EXPECT_EQ(form->Label5->Caption(), AnsiString("标题颜色"));
    EXPECT_EQ(form->Label12->Caption(), AnsiString("标题颜色"));
    EXPECT_EQ(form->Label22->Caption(), AnsiString("高度"));
    EXPECT_EQ(form->Edit4->Text(), IntToStr(button->Height));
    EXPECT_EQ(helper->SavedText, IntToStr(button->Width));
    // Colour panels of a 65536-colour project show the colour without text.
    EXPECT_EQ(form->Panel3->Color(), static_cast<TColor>(0x112233));
    EXPECT_EQ(form->Panel8->Color(), static_cast<TColor>(0x445566));
    EXPECT_EQ(form->Panel3->Text(), AnsiString(""));
    // The pressed-state choice comes from the object itself.
    EXPECT_EQ(form->Label30->Caption(), AnsiString("按下状态"));
    EXPECT_EQ(form->ComboBox6->Text(), AnsiString("否"));
    EXPECT_EQ(form->ComboBox1->Items()->Count(), 9);
    AnsiString rate;
    // The expected rate is read from the object through its own property call, so the check does
    // not depend on a fixed default.
    button->GetPropertiyValueString(776, rate);
    EXPECT_EQ(helper->RepeatRateText, rate);
    EXPECT_EQ(helper->EditedObject, button);
    // The same pointer, not a second copy: what the tests write to workCopy is what the helper
    // reads and commits.
    EXPECT_EQ(helper->WorkCopy, workCopy);
    EXPECT_EQ(workCopy->Active, 0);
    EXPECT_EQ(workCopy->DrawBitmap, nullptr);
}

// Each case maps a shape and style to a row of the shape list. Shape 6 gives row 9 with either
// style, and shape 5 has no row, so nothing is selected (-1).
TEST_F(DialogsTest, ShapeRowsFollowTheShapeAndStyle) {
    struct Case {
        int shape, style, row;
    } cases[] = {{6, 0, 9}, {6, 1, 9}, {1, 1, 5}, {7, 0, 4}, {0, 0, 0}, {5, 0, -1}};
    for (const Case& c : cases) {
        objects[otKeystoke]->Shape = static_cast<int8_t>(c.shape);
        objects[otKeystoke]->ShapeStyle = static_cast<uint8_t>(c.style);
        // Every case needs a fresh dialog, because the row is chosen while Begin fills the form.
        // The old objects are freed here since Begin puts new ones in these pointers.
        delete form;
        delete helper;
        delete workCopy;
        Begin(otKeystoke, true);
        EXPECT_EQ(form->ComboBox4->ItemIndex(), c.row) << c.shape << "/" << c.style;
        EXPECT_EQ(form->ComboBox4->Items()->Strings(9), AnsiString("三维形"));
    }
}

TEST_F(DialogsTest, ColourPanelsShowDecimalTextOnlyInType5) {
    struct Case {
        uint16_t model;
        bool text;
    } cases[] = {{13, false}, {14, true}, {15, false}};
    for (const Case& c : cases) {
        delete form;
        // The pointers are cleared as well as freed because the model is changed before Begin sets
        // them again, and nothing may meet a stale pointer in between.
        form = nullptr;
        delete helper;
        helper = nullptr;
        delete workCopy;
        workCopy = nullptr;
        UseModel(c.model);
        objects[otLabel]->BackColor = 2;
        Begin(otLabel, false);
        if (c.text) {
            EXPECT_EQ(form->Panel5->Text(), AnsiString("2"));
            // For model 14 the stored 2 is itself the panel colour and its text. The other two
            // models turn it into a drawable colour through GetDrawColor and show no text.
            EXPECT_EQ(form->Panel5->Color(), static_cast<TColor>(2));
        } else {
            EXPECT_EQ(form->Panel5->Text(), AnsiString("")) << c.model;
            EXPECT_EQ(form->Panel5->Color(), static_cast<TColor>(workCopy->GetDrawColor(2)));
        }
        // A single-look dialog has no pressed map.
        ControlMapEntry entry, pressed;
        // The lookup still succeeds without a pressed map; the second entry then comes back with
        // empty pointers.
        ASSERT_TRUE(helper->GetControlMapEntry(0, entry, pressed));
        EXPECT_EQ(pressed.TitleHolder, nullptr);
        EXPECT_EQ(helper->PressedControlMap, nullptr);
    }
}

TEST_F(DialogsTest, ControlMapEntriesAreFoundByPosition) {
    TBaseSet set;
    TLabel label(nullptr);
    // Three positions with a second map for the pressed look, so valid positions are 0 to 2. Both
    // 3 and -1 must be refused, not read outside the map.
    set.AllocControlMap(3, true);
    ControlMapEntry a, b;
    a.TitleHolder = &label;
    // The label's address serves only as a recognisable value. It is compared and must never be
    // used as a panel.
    b.ValuePanel = reinterpret_cast<TPanel*>(&label);
    set.SetControlMapEntry(1, a, &b);
    ControlMapEntry outA, outB;
    ASSERT_TRUE(set.GetControlMapEntry(1, outA, outB));
    EXPECT_EQ(outA.TitleHolder, &label);
    EXPECT_EQ(outB.ValuePanel, b.ValuePanel);
    EXPECT_FALSE(set.GetControlMapEntry(3, outA, outB));
    EXPECT_FALSE(set.GetControlMapEntry(-1, outA, outB));
}

// ---------------------------------------------------------------------------
// Number edits

namespace {
struct NumberCase {
    // Selects the field: 0 top, 1 left, 2 height, 3 width. Kinds 4 and 5 are height and width
    // again, with a lower minimum for the height at least: 4 accepts 1 where 2 refuses 11.
    int kind;
    const char* start;
    const char* typed;
    const char* text; // the edit's text after typing
    int modified;     // 1 or 0 when the typing must (not) set Modified, -1 either
};
} // namespace

TEST_F(DialogsTest, ADigitPastTheUpperBoundPutsTheSavedTextBack) {
    MinObjectTop = 16;
    Begin(otKeystoke, true);
    // 320 x 240 page; the button is 120 x 32 at (10, 16).
    workCopy->Top = 16;
    workCopy->Left = 10;
    workCopy->Height = 32;
    workCopy->Width = 120;
    // Each case appends one character to the start text. The limit itself is allowed: a height of
    // 224 fits exactly below a top of 16 on the 240 high page, while 225 puts "22" back.
    const NumberCase cases[] = {
        {0, "21", "0", "21", -1}, // 210 > 240 - 32
        {0, "10", "0", "100", 1}, {1, "19", "9", "199", 1},
        {1, "20", "1", "20", -1},                           // 201 > 320 - 120
        {2, "22", "5", "22", -1},                           // 225 > 240 - 16
        {2, "22", "4", "224", 1}, {3, "31", "1", "31", -1}, // 311 > 320 - 10
        {3, "1", "2", "12", 1},   {4, "", "5", "5", 1},
        {5, "3", "x", "3", 0}, // not a digit: dropped
    };
    for (const NumberCase& c : cases) {
        TEdit* edit = form->NumberEdit(c.kind);
        // Detached while the start text is set, so that this does not count as typing.
        edit->OnChange = nullptr;
        edit->SetText(c.start);
        // Remembers the start text as the one to put back, so it has to run after SetText and
        // before the first key.
        helper->NumberEditEnter(edit);
        // The key passes through here first. A refused character such as x never reaches the text,
        // so no change follows and Modified stays 0.
        edit->OnKeyPress = [&](TObject*, char& key) { helper->NumberEditKeyPress(edit, key); };
        edit->OnChange = [&, kind = c.kind](TObject*) { helper->NumberEditChange(edit, kind); };
        helper->Modified = 0;
        user::Type(edit, c.typed);
        EXPECT_EQ(edit->Text(), AnsiString(c.text)) << c.kind << " " << c.start << c.typed;
        if (c.modified >= 0) {
            EXPECT_EQ(helper->Modified, c.modified) << c.kind << " " << c.start << c.typed;
        }
        // The handlers refer to variables of this loop pass and must be gone before it ends.
        edit->OnChange = nullptr;
        edit->OnKeyPress = nullptr;
    }
}

// Leaving an edit applies the lower bounds too, which typing cannot do: on the way to 12 the text
// is briefly 1. A refused value leaves the copy as it was.
TEST_F(DialogsTest, LeavingANumberEditChecksItAndKeepsTheCopyOnRefusal) {
    MinObjectTop = 16;
    Begin(otKeystoke, true);
    workCopy->Top = 16;
    workCopy->Left = 10;
    workCopy->Height = 32;
    workCopy->Width = 120;
    // The cases share one copy, so their order matters. The accepted ones shrink the height to 12
    // and then to 1 before the last top is tested. Left 200 is the largest that fits, as 200 + 120
    // = 320. Top 15 is refused because MinObjectTop is 16.
    struct Case {
        int kind;
        const char* text;
        const char* message; // empty: accepted
    } cases[] = {
        {2, "", "不能没有输入参数！"},
        {2, "11", "输入的参数太小！"},
        {3, "5", "输入的参数太小！"},
        {4, "0", "输入的参数太小！"},
        {5, "0", "输入的参数太小！"},
        {0, "15", "输入的参数太小！"},
        {0, "300", "输入的参数太大！"},
        {2, "12", ""},
        {4, "1", ""},
        {1, "200", ""},
        {0, "17", ""},
    };
    form->Show();
    for (const Case& c : cases) {
        // Starts the count afresh, so the size checked below belongs to this case alone.
        dialogs.Clear();
        // Taken again for each case, because earlier accepted values have already changed the
        // copy.
        const int16_t before[4] = {workCopy->Top, workCopy->Left, workCopy->Height,
                                   workCopy->Width};
        TEdit* edit = form->NumberEdit(c.kind);
        edit->SetText(c.text);
        helper->NumberEditExit(edit, c.kind);
        if (*c.message != 0) {
            ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << c.kind << " " << c.text;
            EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString(c.message));
            EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
            // The refused text stays in the edit for the user to correct, although it was not
            // taken over.
            EXPECT_EQ(edit->Text(), AnsiString(c.text));
            const int16_t after[4] = {workCopy->Top, workCopy->Left, workCopy->Height,
                                      workCopy->Width};
            EXPECT_TRUE(std::equal(before, before + 4, after)) << c.kind << " " << c.text;
        } else {
            EXPECT_TRUE(dialogs.MessageBoxes().empty()) << c.kind << " " << c.text;
            // Indexed by kind; height and width appear twice because kinds 4 and 5 write the same
            // two fields as 2 and 3.
            const int16_t fields[6] = {workCopy->Top,   workCopy->Left,   workCopy->Height,
                                       workCopy->Width, workCopy->Height, workCopy->Width};
            EXPECT_EQ(fields[c.kind], StrToInt(c.text));
        }
    }
}

TEST_F(DialogsTest, ADotPassesTheFilterAndItsConversionFails) {
    Begin(otKeystoke, true);
    char key = '.';
    // Unlike a letter, a dot is let through, so a text that is no whole number can reach the exit
    // check. The conversion there throws EConvertError out of the call.
    helper->NumberEditKeyPress(form->Edit4, key);
    EXPECT_EQ(key, '.');
    form->Edit4->SetText("1.5");
    EXPECT_THROW(helper->NumberEditExit(form->Edit4, 2), EConvertError);
}

// ---------------------------------------------------------------------------
// Choices

TEST_F(DialogsTest, Type5ColourGoesThroughTheStandardColourDialog) {
    UseModel(14);
    Begin(otKeystoke, true);
    dialogs.AnswerColorDialog(static_cast<TColor>(0x123456));
    helper->PickColor(form->Panel10, form->Label14->Caption(), true);
    ASSERT_EQ(dialogs.ColorDialogs().size(), 1u);
    // The panel shows the colour in decimal: 0x123456 is 1193046.
    EXPECT_EQ(form->Panel10->Text(), AnsiString("1193046"));
    EXPECT_EQ(form->Panel10->Color(), static_cast<TColor>(0x123456));
    // The last argument chose the pressed look, so only that background may change and the normal
    // one keeps its value.
    EXPECT_EQ(workCopy->PressedBackColor, 0x123456u);
    EXPECT_NE(workCopy->BackColor, 0x123456u);
    EXPECT_EQ(helper->Modified, 1);
    // Cancelled: nothing changes.
    helper->Modified = 0;
    dialogs.CancelColorDialog();
    helper->PickColor(form->Panel5, form->Label10->Caption(), false);
    EXPECT_EQ(helper->Modified, 0);
}

TEST_F(DialogsTest, TheFontPanelShowsNameAndSize) {
    Begin(otKeystoke, true);
    dialogs.AnswerFontDialog([](TFont& f) {
        f.SetName("宋体");
        f.SetSize(12);
        f.SetStyle(TFontStyles() << fsBold);
    });
    helper->PickFont(form->Panel2, "字体", form->Panel1);
    EXPECT_EQ(form->Panel2->Text(), AnsiString("宋体 [ 12 ]"));
    EXPECT_EQ(workCopy->Font->Size(), 12);
    // The sample panel keeps size 10 and a plain style although 12 and bold were chosen; the full
    // choice goes only to the copy's font.
    EXPECT_EQ(form->Panel1->Font()->Size(), 10);
    EXPECT_TRUE(form->Panel1->Font()->Style().Empty());
    EXPECT_EQ(helper->Modified, 1);
}

TEST_F(DialogsTest, AnIconIsTakenAndRemovedOnlyOnYes) {
    Begin(otKeystoke, true);
    helper->TakeIcon(form->Panel15, form->Panel12, true, icons[1]->Handle);
    EXPECT_EQ(workCopy->PressedIconHandle, icons[1]->Handle);
    // The copy refers to the icon's own picture. Taking the icon off must therefore only clear the
    // pointer, since the project still holds that picture.
    EXPECT_EQ(workCopy->PressedIconPicture, icons[1]->Picture);
    EXPECT_EQ(form->Panel15->Text(), AnsiString("32*64"));
    EXPECT_EQ(workCopy->IconHandle, 0u);
    // A handle the project does not hold changes nothing.
    helper->TakeIcon(form->Panel14, form->Panel7, false, 0x7777);
    EXPECT_EQ(workCopy->IconHandle, 0u);

    helper->Modified = 0;
    // The first answer is No and must leave both the icon and the Modified flag alone; only the
    // second, Yes, removes it.
    dialogs.AnswerMessageBox(IDNO);
    helper->DeleteIcon(form->Panel15, form->Panel12, true);
    EXPECT_EQ(workCopy->PressedIconHandle, icons[1]->Handle);
    EXPECT_EQ(helper->Modified, 0);
    dialogs.AnswerMessageBox(IDYES);
    helper->DeleteIcon(form->Panel15, form->Panel12, true);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, AnsiString("确定要删除图标吗？"));
    EXPECT_EQ(workCopy->PressedIconHandle, 0u);
    EXPECT_EQ(workCopy->PressedIconPicture, nullptr);
    EXPECT_EQ(form->Panel15->Text(), AnsiString(""));
    EXPECT_EQ(form->Panel12->Color(), clWhite);
    EXPECT_EQ(helper->Modified, 1);
    // No icon: no question.
    helper->DeleteIcon(form->Panel15, form->Panel12, true);
    EXPECT_EQ(dialogs.MessageBoxes().size(), 2u);
}

TEST_F(DialogsTest, TheThreeDRowSetsThreeDShapeAndShadowStyle) {
    Begin(otKeystoke, true);
    // The list row is set by hand and the change handler then called, as a user's choice would do.
    // Row 9 stands for a shape and a style together.
    form->ComboBox4->SetItemIndex(9);
    helper->ShapeComboChange(form->ComboBox4, form->Label7->Caption());
    EXPECT_EQ(workCopy->Shape, bsThreeD);
    EXPECT_EQ(workCopy->ShapeStyle, 1);
    form->ComboBox4->SetItemIndex(2);
    helper->ShapeComboChange(form->ComboBox4, form->Label7->Caption());
    EXPECT_EQ(workCopy->Shape, bsRoundRect);
    // Leaving the three-dimensional row must also reset the style, or the shadow style would
    // linger on the round rectangle.
    EXPECT_EQ(workCopy->ShapeStyle, 0);
    EXPECT_EQ(helper->Modified, 1);
}

TEST_F(DialogsTest, AChoiceHoldsForBothLooksOfATwoStateDialog) {
    for (bool two : {true, false}) {
        delete form;
        delete helper;
        delete workCopy;
        Begin(otKeystoke, two);
        workCopy->TitleColor = 1;
        // Both looks start at 1, so it is visible which of them the choice reaches: both become
        // 255 in a two-state dialog, and only the normal one otherwise.
        workCopy->PressedTitleColor = 1;
        form->Panel3->SetText("255");
        // The label tells the helper which property is meant, and the panel's text is read as the
        // decimal value.
        helper->ComboChange(form->Label5, form->Panel3);
        EXPECT_EQ(workCopy->TitleColor, 255u);
        EXPECT_EQ(workCopy->PressedTitleColor, two ? 255u : 1u);
    }
}

TEST_F(DialogsTest, ThePreviewShowsTheObjectAtTheOriginOnTheFaceColour) {
    AllProjectObjectBaseClassV0100* button = objects[otKeystoke];
    button->Top = 100;
    button->Left = 50;
    button->Width = 120;
    button->Height = 32;
    button->Shape = bsEllipse;
    // A TColor keeps red in its lowest byte, so 0x0000FF is red and is expected as QColor(255, 0,
    // 0) below.
    button->BackColor = 0x0000FF;
    button->PressedBackColor = 0x00FF00;
    Begin(otKeystoke, true);
    QImage normal = form->Image1->Picture()->Bitmap()->Surface();
    QImage pressed = form->Image2->Picture()->Bitmap()->Surface();
    ASSERT_EQ(normal.width(), 120);
    const QColor face = vcl::detail::ColorToQColor(clBtnFace);
    // The corner lies outside the ellipse and shows the dialog's face colour, while (60, 16) is
    // the centre of the 120 x 32 button and shows its fill.
    EXPECT_EQ(normal.pixelColor(0, 0), face);
    EXPECT_EQ(normal.pixelColor(60, 16), QColor(255, 0, 0));
    EXPECT_EQ(pressed.pixelColor(60, 16), QColor(0, 255, 0));
    // Drawing at the origin must not move the object: the copy still has its place on the page and
    // no longer refers to a preview bitmap.
    EXPECT_EQ(workCopy->Top, 100);
    EXPECT_EQ(workCopy->Left, 50);
    EXPECT_EQ(workCopy->DrawBitmap, nullptr);
}

// ---------------------------------------------------------------------------
// Apply and discard

TEST_F(DialogsTest, CommitRecordsOneUndoableStepOnlyWhenModified) {
    AllProjectObjectBaseClassV0100* button = objects[otKeystoke];
    AllProjectObjectBaseClassV0100* active = button->ActiveItem;
    Begin(otKeystoke, true);
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_FALSE(helper->Commit(false, 0, nullptr, nullptr));
    EXPECT_FALSE(Project()->CanUndo());

    // Goes through the helper and so marks the settings as modified. The plain assignment to the
    // title colour after it does not, and would not be committed by itself.
    helper->TakeIcon(form->Panel14, form->Panel7, false, icons[0]->Handle);
    workCopy->TitleColor = 0x00ABCD;
    // The second argument ends up as the button's pressed state.
    EXPECT_TRUE(helper->Commit(false, 1, nullptr, nullptr));
    EXPECT_EQ(helper->Modified, 0);
    EXPECT_EQ(button->TitleColor, 0x00ABCDu);
    EXPECT_EQ(button->IconHandle, icons[0]->Handle);
    EXPECT_EQ(button->PressedState, 1);
    // The object's own link survives the commit and is not replaced by that of the copy.
    EXPECT_EQ(button->ActiveItem, active);
    // Committing also marks the icon as used and records the size it is used at.
    EXPECT_EQ(icons[0]->Used, 1);
    EXPECT_EQ(icons[0]->UsedWidth, 64u);
    EXPECT_EQ(icons[0]->UsedHeight, 32u);
    EXPECT_TRUE(Project()->CanUndo());
    // A single undo takes back both the colour and the icon, which shows that the commit was
    // recorded as one step.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_NE(button->TitleColor, 0x00ABCDu);
    EXPECT_EQ(button->IconHandle, 0u);
    // Forced by the dialog's own flag.
    EXPECT_TRUE(helper->Commit(true, 0, nullptr, nullptr));
}

TEST_F(DialogsTest, CanDiscardAsksOnlyWhenModified) {
    Begin(otKeystoke, true);
    EXPECT_TRUE(helper->CanDiscard(false));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    dialogs.AnswerMessageBox(IDNO);
    // The helper has seen no change, yet the dialog's own flag is enough to raise the question.
    // The answer No keeps the dialog open.
    EXPECT_FALSE(helper->CanDiscard(true));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("已经修改了设置！，放弃吗？"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    dialogs.AnswerMessageBox(IDYES);
    EXPECT_TRUE(helper->CanDiscard(false));
}

// ---------------------------------------------------------------------------
// Focus rules the dialogs rely on

namespace {
// A press of the mouse gives a control that takes focus on clicks the focus
// before the press arrives, as the window system does.
void ClickWithFocus(TControl* control) {
    QWidget* w = control->Widget();
    // Tests the click bit, which Qt::StrongFocus contains and Qt::TabFocus does not. Controls
    // reached only by Tab therefore keep the focus where it was.
    if ((w->focusPolicy() & Qt::ClickFocus) != 0)
        w->setFocus(Qt::MouseFocusReason);
    user::Click(control);
}
} // namespace

TEST_F(DialogsTest, FocusRulesOfTheDialogs) {
    form = new TBaseSetTestForm(nullptr);
    std::vector<std::string> log;
    // The handlers write to one log, so the order of leaving a field and clicking another can be
    // compared.
    form->Edit4->OnExit = [&](TObject*) { log.push_back("exit"); };
    form->Panel5->OnClick = [&](TObject*) {
        log.push_back("click");
        form->Panel5->SetFocus();
    };
    form->BitBtn1->OnClick = [&](TObject*) { log.push_back("ok"); };
    form->SetActiveControl(form->Edit4);
    form->Show();
    // The window must be active and its events handled before a control counts as focused.
    QApplication::setActiveWindow(form->Widget());
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->Edit4->Focused());
    // Enter on the default button does not leave the edit.
    user::Key(form->Edit4, Qt::Key_Return, Qt::NoModifier, "\r");
    // No exit is logged, so a check made only on leaving an edit does not run when Enter confirms
    // the dialog; the OK handler has to cover the active edit itself.
    EXPECT_EQ(log, (std::vector<std::string>{"ok"}));
    // A click on a focusable control: the edit's OnExit runs before the click.
    log.clear();
    ClickWithFocus(form->Edit2);
    EXPECT_TRUE(form->Edit2->Focused());
    EXPECT_EQ(log, (std::vector<std::string>{"exit"}));
    // A clicked panel takes the focus.
    form->Edit4->SetFocus();
    log.clear();
    ClickWithFocus(form->Panel5);
    EXPECT_TRUE(form->Panel5->Focused());
    // Leaving the edit comes first, so a click handler already finds the edit's value checked.
    EXPECT_EQ(log, (std::vector<std::string>{"exit", "click"}));
    // SetFocus from OnExit after a message box brings the focus back.
    form->Edit4->SetFocus();
    form->Edit4->OnExit = [&](TObject*) {
        Application->MessageBox("输入的参数太小！", "系统警告", MB_OK);
        form->Edit4->SetFocus();
    };
    // Moving to the second edit runs the exit handler, which pulls the focus back. Exactly one box
    // shows that taking the focus back does not run the handler again.
    form->Edit2->SetFocus();
    EXPECT_TRUE(form->Edit4->Focused());
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    // Removed before hiding, so that losing the focus then cannot raise another box or ask for the
    // focus on a hidden form.
    form->Edit4->OnExit = nullptr;
    form->Hide();
}
