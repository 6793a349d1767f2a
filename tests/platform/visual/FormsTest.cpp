/*
 * Drives forms the way a user and a program would and compares what happens as whole lists of
 * events. The form class used by most tests writes the names of its handlers to its Log, so a
 * missing, repeated or misplaced event shows up in one comparison. A modal test queues its script
 * and its message box answers in ScriptedDialogs first, then calls ShowModal; the script runs
 * while the form is open, and the result and the recorded boxes are checked after the call
 * returns. The other tests show forms without a modal loop, or read sizes and grabbed pixels
 * directly.
 */
#include "TestForm.h"

#include "ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using Log = std::vector<std::string>;

TEST(Form, CreateFormFiresOnCreateOnceAndTheFirstFormIsTheMainForm) {
    TNameForm* first = nullptr;
    TNameForm* second = nullptr;
    Application->CreateForm(first);
    Application->CreateForm(second);
    EXPECT_EQ(first->Log, Log{"FormCreate"});
    // CreateForm has already fired the event, so this second call must add nothing to the log.
    first->DoCreate();
    EXPECT_EQ(first->Log, Log{"FormCreate"});
    EXPECT_EQ(Application->MainForm(), first);
    EXPECT_EQ(first->Owner(), Application);
    // The second form does not move up when the main form goes: MainForm becomes null although
    // another form still exists.
    delete first;
    EXPECT_EQ(Application->MainForm(), nullptr);
    // The second form still belongs to Application here and is freed by this call, so its pointer
    // must not be used afterwards.
    Application->DestroyComponents();
    EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST(Form, OkButtonEndsShowModalWithModalResultOk) {
    ScriptedDialogs dialogs;
    TNameForm form(nullptr);
    // The script has to be queued before ShowModal, because that call does not return until the
    // form has closed.
    dialogs.OnModal<TNameForm>([](TNameForm* f) {
        EXPECT_TRUE(f->Visible());
        EXPECT_TRUE(f->Modal());
        f->Edit1->SetText("Key 1");
        user::Click(f->BitBtn1);
        // Closed as soon as the click's handler has returned.
        EXPECT_FALSE(f->Visible());
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.Result, AnsiString("Key 1"));
    // There is no FormCreate in the list because the form was constructed directly, not through
    // CreateForm. The button's own handler runs first, and only then is the close asked for and
    // carried out.
    EXPECT_EQ(form.Log, (Log{"FormShow", "BitBtn1Click", "FormCloseQuery", "FormClose"}));
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Modal());
    ASSERT_EQ(dialogs.ModalForms().size(), 1u);
    EXPECT_EQ(dialogs.ModalForms()[0].Caption, AnsiString("Name"));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST(Form, CloseQueryCanRefuseAndTheFormStaysOpen) {
    ScriptedDialogs dialogs;
    TNameForm form(nullptr);
    // The answer is queued ahead of time because the box opens inside the click on BitBtn2, where
    // the script cannot step in.
    dialogs.AnswerMessageBox(IDNO);
    dialogs.OnModal<TNameForm>([](TNameForm* f) {
        f->Edit1->SetText("changed");
        user::Click(f->BitBtn2);
        // The user said No to discarding: still shown, nothing decided yet.
        EXPECT_TRUE(f->Visible());
        // A refused close puts the modal result back to mrNone, so the form is still undecided and
        // the later click on BitBtn1 can end it with mrOk.
        EXPECT_EQ(f->ModalResult(), mrNone);
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    // One box for two attempts: closing with BitBtn1 asks nothing even though the text has
    // changed.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("已经修改了设置！，放弃吗？"));
    // Each attempt runs the close query, but the refused one stops there, so FormClose appears
    // once, at the end.
    EXPECT_EQ(form.Log,
              (Log{"FormShow", "FormCloseQuery", "BitBtn1Click", "FormCloseQuery", "FormClose"}));
}

TEST(Form, CancelButtonAndCloseGiveModalResultCancel) {
    ScriptedDialogs dialogs;
    TNameForm form(nullptr);
    dialogs.OnModal<TNameForm>([](TNameForm* f) { user::Click(f->BitBtn2); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    // The same form object can be shown again once it has closed, and each ShowModal takes the
    // next queued script. Close sets no button's result, yet the caller still gets mrCancel.
    dialogs.OnModal<TNameForm>([](TNameForm* f) { f->Close(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST(Form, FormLeftOpenByTheScriptIsClosedByItsCloseBox) {
    ScriptedDialogs dialogs;
    TNameForm form(nullptr);
    // No script at all.
    EXPECT_EQ(form.ShowModal(), mrCancel);
    // With nothing queued the form is closed from outside through the ordinary path, query first,
    // so ShowModal cannot wait forever.
    EXPECT_EQ(form.Log, (Log{"FormShow", "FormCloseQuery", "FormClose"}));
    // A form that refuses to close still ends, and its OnClose runs.
    form.Log.clear();
    dialogs.AnswerMessageBox(IDNO);
    // The changed text makes the close query ask, and the queued No refuses. The script then
    // returns with the form still open.
    dialogs.OnModal<TNameForm>([](TNameForm* f) { f->Edit1->SetText("x"); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    // Here FormClose follows a refused query, unlike a refused click inside a script. Otherwise a
    // form left open like this would hang the whole run.
    EXPECT_EQ(form.Log, (Log{"FormShow", "FormCloseQuery", "FormClose"}));
    EXPECT_FALSE(form.Visible());
}

TEST(Form, OnCloseWithCaNoneKeepsAModalFormOpen) {
    ScriptedDialogs dialogs;
    TNameForm form(nullptr);
    // This works one step later than a refused query: the query agrees, and the close action then
    // stops the form from closing.
    form.CloseAction = caNone;
    dialogs.OnModal<TNameForm>([](TNameForm* f) {
        user::Click(f->BitBtn1);
        EXPECT_TRUE(f->Visible());
        // As with a refused query, the result returns to mrNone and the modal loop goes on.
        EXPECT_EQ(f->ModalResult(), mrNone);
        // Without this change the second click would be held back in the same way.
        f->CloseAction = caHide;
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
}

TEST(Form, EnterClicksTheDefaultButtonAndEscapeTheCancelButton) {
    ScriptedDialogs dialogs;
    TNameForm form(nullptr);
    dialogs.OnModal<TNameForm>([](TNameForm* f) {
        user::Type(f->Edit1, "abc");
        // The key goes to the edit, not to the button, so the form itself has to turn Return into
        // a click on its default button.
        user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier, "\r");
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.Result, AnsiString("abc"));
    // Escape: the changed text makes the close query ask; Yes discards.
    dialogs.AnswerMessageBox(IDYES);
    dialogs.OnModal<TNameForm>([](TNameForm* f) {
        user::Type(f->Edit1, "d");
        user::Key(f->Edit1, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    // One box over both runs: leaving with Enter asked nothing, leaving with Escape asked once.
    EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);
}

TEST(Form, ShowModalOfAVisibleFormIsRefused) {
    TNameForm form(nullptr);
    form.Show();
    // ShowModal needs a form that is not yet visible; otherwise it throws instead of starting a
    // modal loop.
    EXPECT_THROW(form.ShowModal(), EInvalidOperation);
    form.Hide();
}

TEST(Form, NestedModalFormsEndInnermostFirst) {
    ScriptedDialogs dialogs;
    TNameForm outer(nullptr);
    TNameForm inner(nullptr);
    // Starts at a value that differs from the expected mrCancel, so a handler that never ran would
    // be noticed.
    int innerResult = -1;
    // The inner ShowModal runs inside the outer form's click handler, so the click in the outer
    // script returns only after the inner form has closed.
    outer.CheckBox1->OnClick = [&](TObject*) { innerResult = inner.ShowModal(); };
    // Both scripts accept the same form type, so their order decides: the first goes to the outer
    // form, which opens first, the second to the inner one.
    dialogs.OnModal<TNameForm>([](TNameForm* f) {
        user::Click(f->CheckBox1);
        EXPECT_TRUE(f->Visible());
        user::Click(f->BitBtn1);
    });
    dialogs.OnModal<TNameForm>([](TNameForm* f) { user::Click(f->BitBtn2); });
    EXPECT_EQ(outer.ShowModal(), mrOk);
    EXPECT_EQ(innerResult, mrCancel);
    EXPECT_EQ(dialogs.ModalForms().size(), 2u);
}

TEST(Form, CloseOfAModelessFormFollowsTheCloseAction) {
    TNameForm form(nullptr);
    form.Show();
    ASSERT_TRUE(form.Visible());
    // With caNone, Close on a modeless form leaves it on screen; with caHide the same call hides
    // it, and the object lives on.
    form.CloseAction = caNone;
    form.Close();
    EXPECT_TRUE(form.Visible());
    form.CloseAction = caHide;
    form.Close();
    EXPECT_FALSE(form.Visible());
}

TEST(Form, CaFreeReleasesTheFormAfterTheEvent) {
    auto* form = new TNameForm(Application);
    // Taken after the form was created, so the count includes it.
    int before = Application->ComponentCount();
    form->Show();
    form->CloseAction = caFree;
    form->Close();
    // Close with caFree only schedules the deletion. The form is still a component here, so
    // handlers further up the call stack can finish with it.
    EXPECT_EQ(Application->ComponentCount(), before);
    // The form is deleted in this call; the pointer is dangling from here on.
    QCoreApplication::processEvents();
    EXPECT_EQ(Application->ComponentCount(), before - 1);
}

TEST(Form, WindowSizeIncludesTheFrameOfItsBorderStyle) {
    struct Case {
        TFormBorderStyle style;
        // What the frame adds to the client area in width and height. A bsSizeable form with a
        // client area of 373 by 409 is 373 + 8 = 381 wide and 409 + 27 = 436 high.
        int dw, dh;
    } cases[] = {{bsSizeable, 8, 27},   {bsDialog, 6, 25},      {bsSingle, 6, 25},
                 {bsToolWindow, 6, 22}, {bsSizeToolWin, 8, 24}, {bsNone, 0, 0}};
    for (const Case& c : cases) {
        TForm form(nullptr);
        form.SetBorderStyle(c.style);
        form.SetClientWidth(373);
        form.SetClientHeight(409);
        EXPECT_EQ(form.ClientWidth(), 373);
        EXPECT_EQ(form.Width(), 373 + c.dw) << c.style;
        EXPECT_EQ(form.Height(), 409 + c.dh) << c.style;
        // The Qt widget has the size of the client area alone; the frame is counted only in Width
        // and Height.
        EXPECT_EQ(form.Widget()->width(), 373);
    }
}

TEST(Form, ScreenCenterPlacesTheWindowInTheMiddle) {
    TNameForm form(nullptr);
    form.Show();
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Half of the free space goes on each side, rounded down. On a screen 800 wide starting at 0,
    // a form 301 wide would have its left edge at 499 / 2 = 249.
    EXPECT_EQ(form.Left(), screen.x() + (screen.width() - form.Width()) / 2);
    EXPECT_EQ(form.Top(), screen.y() + (screen.height() - form.Height()) / 2);
    form.Hide();
}

TEST(Form, ExceptionInAClickHandlerIsShownAndTheProgramGoesOn) {
    ScriptedDialogs dialogs;
    TNameForm form(nullptr);
    int clicks = 0;
    form.CheckBox1->OnClick = [&](TObject*) {
        ++clicks;
        // Throws because of the letter. The exception must be caught before it leaves the click,
        // or the second click would never run.
        StrToInt("12a");
    };
    user::Click(form.CheckBox1);
    user::Click(form.CheckBox1);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, Application->Title);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags, MB_OK | MB_ICONSTOP);
    // Pos counts from 1 and gives 0 when nothing is found, so this checks that the message names
    // the bad text.
    EXPECT_NE(dialogs.MessageBoxes()[0].Text.Pos("12a"), 0);
    // The check box still toggled with each click.
    EXPECT_FALSE(form.CheckBox1->Checked());
}

TEST(Form, ExceptionInOnCloseQueryKeepsTheModalFormOpen) {
    ScriptedDialogs dialogs;
    TNameForm form(nullptr);
    bool fail = true;
    // Replaces the form's own close query handler, so its question about changed text cannot add a
    // second box.
    form.OnCloseQuery = [&](TObject*, bool&) {
        if (fail)
            throw EConvertError("bad number");
    };
    dialogs.OnModal<TNameForm>([&](TNameForm* f) {
        user::Click(f->BitBtn1);
        // An exception in the query counts as a refusal: the form stays open and the message is
        // shown.
        EXPECT_TRUE(f->Visible());
        fail = false;
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    // The shown text gains a full stop that the exception's message does not have.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("bad number."));
}

TEST(Form, KeyPreviewLetsTheFormSeeKeysFirst) {
    TNameForm form(nullptr);
    std::string seen;
    form.SetKeyPreview(true);
    form.OnKeyPress = [&](TObject* Sender, char& Key) {
        EXPECT_EQ(Sender, &form);
        seen += Key;
        // Setting the key to 0 drops it: the edit's handler does not see it and no character is
        // inserted.
        if (Key == 'x')
            Key = 0;
    };
    // Subtracting 32 turns a lower-case ASCII letter into its capital, which tells the edit's
    // entries from the form's.
    form.Edit1->OnKeyPress = [&](TObject*, char& Key) { seen += static_cast<char>(Key - 32); };
    user::Type(form.Edit1, "axb");
    // For a the form logs a and the edit A, for x the form logs x and drops it, and for b they log
    // b and B.
    EXPECT_EQ(seen, "aAxbB");
    EXPECT_EQ(form.Edit1->Text(), AnsiString("ab"));
}

TEST(Form, FocusMovesFireOnExitThenOnEnter) {
    TNameForm form(nullptr);
    std::vector<std::string> log;
    form.Edit1->OnEnter = [&](TObject*) { log.push_back("enter 1"); };
    form.Edit1->OnExit = [&](TObject*) { log.push_back("exit 1"); };
    form.Edit2->OnEnter = [&](TObject*) { log.push_back("enter 2"); };
    // Chosen while the form is still hidden, so the edit receives the focus only once the window
    // is shown and active.
    form.SetActiveControl(form.Edit1);
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.Edit1->Focused());
    form.Edit2->SetFocus();
    EXPECT_EQ(form.ActiveControl(), form.Edit2);
    EXPECT_EQ(log, (Log{"enter 1", "exit 1", "enter 2"}));

    // An OnExit that takes the focus back: the edit is entered again and the
    // control the focus went to is not.
    log.clear();
    form.Edit2->OnExit = [&](TObject*) {
        log.push_back("exit 2");
        // This runs while the focus is already on its way to Edit1, so the change under way has to
        // be abandoned, not finished afterwards.
        form.Edit2->SetFocus();
    };
    form.Edit1->SetFocus();
    EXPECT_EQ(log, (Log{"exit 2", "enter 2"}));
    EXPECT_TRUE(form.Edit2->Focused());
    EXPECT_EQ(form.ActiveControl(), form.Edit2);
    // The handler takes the focus back each time Edit2 loses it, so it is removed before the form
    // is hidden.
    form.Edit2->OnExit = nullptr;
    form.Hide();
}

TEST(Form, SetFocusOnAHiddenControlThrows) {
    TNameForm form(nullptr);
    // The form has not been shown, so nothing on it can take the focus yet.
    EXPECT_THROW(form.Edit1->SetFocus(), EInvalidOperation);
}

// The form draws Chinese text in the Song face: an offscreen screenshot shows
// the label's text colour.
TEST(Form, ScreenshotOfChineseLabel) {
    TForm form(nullptr);
    form.SetBorderStyle(bsDialog);
    form.SetClientWidth(200);
    form.SetClientHeight(60);
    form.SetColor(clWhite);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetLeft(10);
    label->SetTop(10);
    label->Font()->SetName("宋体");
    label->Font()->SetSize(16);
    label->Font()->SetColor(clRed);
    label->SetCaption("系统警告");
    // QFontInfo reports the font really used, not the one asked for, so this check needs that font
    // to be installed.
    EXPECT_EQ(QFontInfo(label->Widget()->font()).family(), QString("AR PL UMing CN"));
    // AutoSize made the label as large as its text.
    EXPECT_GT(label->Width(), 40);
    EXPECT_GT(label->Height(), 10);
    form.Show();
    QCoreApplication::processEvents();

    // The 32-bit format gives each pixel full alpha, so it can be compared directly with a qRgb
    // value.
    QImage shot = form.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(M63_BINARY_DIR "/screenshots");
    ASSERT_TRUE(shot.save(M63_BINARY_DIR "/screenshots/chinese-label.png"));
    // One image pixel must match one form pixel, since the label's bounds are used below as image
    // coordinates.
    ASSERT_EQ(shot.width(), 200);

    // Only pure red is counted. Smoothed edges of the strokes are mixed with white and are left
    // out of both counts.
    int red = 0, outside = 0;
    QRect r(label->Left(), label->Top(), label->Width(), label->Height());
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == qRgb(255, 0, 0)) {
                if (r.contains(x, y))
                    ++red;
                else
                    ++outside;
            }
    EXPECT_GT(red, 60);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(shot.pixel(2, 2), qRgb(255, 255, 255));
    form.Hide();
}

TEST(Form, OnPaintRunsAfterTheBackgroundAndItsExceptionsAreShown) {
    ScriptedDialogs dialogs;
    TForm form(nullptr);
    form.SetColor(clWhite);
    form.SetClientWidth(40);
    form.SetClientHeight(30);
    int paints = 0;
    form.OnPaint = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &form);
        ++paints;
        // Only the second paint fails, so the first one can show the background on its own.
        if (paints == 2)
            throw EInvalidGraphic("broken picture");
    };
    QImage first = form.Widget()->grab().toImage();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(first.pixel(5, 5), qRgb(255, 255, 255));
    // Grabbing paints the form again. The exception must be caught inside that paint and shown,
    // not passed on through Qt.
    form.Widget()->grab();
    EXPECT_EQ(paints, 2);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("broken picture."));
}

TEST(Form, OnResizeFiresWhenTheShownFormChangesSize) {
    TNameForm form(nullptr);
    int resizes = 0;
    form.OnResize = [&](TObject*) { ++resizes; };
    form.Show();
    QCoreApplication::processEvents();
    // Showing the form may already fire OnResize, so only the growth after this point counts.
    int before = resizes;
    form.SetClientWidth(300);
    QCoreApplication::processEvents();
    EXPECT_GT(resizes, before);
    EXPECT_EQ(form.ClientWidth(), 300);
    form.Hide();
}

TEST(Form, AHandlerMayFreeTheFormItRunsIn) {
    auto* form = new TNameForm(nullptr);
    // Deleting the form also destroys the panel whose click is being handled, and this handler
    // with it. The pointer is therefore copied and cleared first, and the click code must not
    // touch the panel once the handler returns.
    form->Panel1->OnClick = [&](TObject*) {
        // Nothing of the handler is touched after the delete.
        TNameForm* victim = form;
        form = nullptr;
        delete victim;
    };
    user::Click(form->Panel1);
    EXPECT_EQ(form, nullptr);

    form = new TNameForm(nullptr);
    form->BitBtn2->OnClick = [&](TObject*) {
        // Nothing of the handler is touched after the delete.
        TNameForm* victim = form;
        form = nullptr;
        delete victim;
    };
    user::Click(form->BitBtn2);
    EXPECT_EQ(form, nullptr);

    form = new TNameForm(nullptr);
    // After this handler the edit would normally insert the character, but by then it no longer
    // exists.
    form->Edit1->OnKeyPress = [&](TObject*, char&) {
        // Nothing of the handler is touched after the delete.
        TNameForm* victim = form;
        form = nullptr;
        delete victim;
    };
    user::Key(form->Edit1, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(form, nullptr);
}

TEST(Form, ConstraintsKeepAShownFormInsideItsLimits) {
    TForm form(nullptr);
    form.SetBounds(10, 10, 400, 300);
    form.Constraints()->SetMinWidth(355);
    form.Constraints()->SetMinHeight(202);
    form.Show();
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    // Width and height are limited separately: 200 by 600 becomes 355 by 600, where only the width
    // is raised to its minimum.
    for (const Case& c : {Case{500, 400, 500, 400}, Case{100, 100, 355, 202},
                          Case{355, 202, 355, 202}, Case{200, 600, 355, 600}}) {
        form.SetBounds(10, 10, c.width, c.height);
        EXPECT_EQ(form.Width(), c.expectedWidth) << c.width;
        EXPECT_EQ(form.Height(), c.expectedHeight) << c.height;
    }
    form.Constraints()->SetMaxWidth(420);
    form.SetBounds(10, 10, 800, 300);
    EXPECT_EQ(form.Width(), 420);
    // A maximum of 0 means no limit, so 800 is accepted again.
    form.Constraints()->SetMaxWidth(0);
    form.SetBounds(10, 10, 800, 300);
    EXPECT_EQ(form.Width(), 800);
    form.Hide();
}

TEST(Form, AShownWindowLiesWithinTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct {
        TPosition position;
        int left, top, width, height;
        TFormBorderStyle border = bsSizeable;
    } cases[] = {
        // Placed partly off the screen's right and bottom edges.
        {poDesigned, screen.right() - 100, screen.bottom() - 50, 300, 200},
        // Larger than the screen: at its top-left, shrunk into it when resizable.
        {poDesigned, 40, 30, screen.width() + 100, screen.height() + 60},
        {poScreenCenter, 0, 0, screen.width() + 100, screen.height() + 60},
        {poDesigned, 40, 30, screen.width() + 100, screen.height() + 60, bsSingle},
    };
    for (const auto& c : cases) {
        TForm form(nullptr);
        form.SetBorderStyle(c.border);
        form.SetPosition(c.position);
        form.SetBounds(c.left, c.top, c.width, c.height);
        form.Show();
        // QRect counts its right and bottom edges as the last pixel inside, so 1 is subtracted
        // here to match.
        const int right = form.Left() + form.Width() - 1, bottom = form.Top() + form.Height() - 1;
        EXPECT_GE(form.Left(), screen.left());
        EXPECT_GE(form.Top(), screen.top());
        // A window too large for the screen may stick out on the right, but only if it starts at
        // the left edge; the next check does the same for the height.
        EXPECT_TRUE(right <= screen.right() || form.Left() == screen.left());
        EXPECT_TRUE(bottom <= screen.bottom() || form.Top() == screen.top());
        const bool resizable = c.border == bsSizeable;
        // On a screen 800 wide, the sizeable form asked to be 900 wide becomes 800, while the
        // bsSingle one keeps its 900.
        EXPECT_EQ(form.Width(), resizable ? std::min(c.width, screen.width()) : c.width);
        EXPECT_EQ(form.Height(), resizable ? std::min(c.height, screen.height()) : c.height);
    }
}

TEST(Form, ShowBringsAShownFormToTheFrontAndActivatesIt) {
    TForm first(nullptr), second(nullptr);
    first.SetBounds(0, 0, 200, 150);
    second.SetBounds(50, 50, 200, 150);
    first.Show();
    second.Show();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), second.Widget());
    // Show on a form that is already visible still has an effect: it makes that window the active
    // one again.
    first.Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), first.Widget());
}
