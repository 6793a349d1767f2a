/*
 * Drives MDI frames and child forms through real Qt widgets, then checks splitters, scroll boxes,
 * the screen cursor and JPEG loading. The MDI tests share one global: the form last made through
 * Application->CreateForm has to be the application's main form, because a child form attaches to
 * that one. The fixture builds the frame and shows it, a test adds children owned by Application,
 * and whoever deletes the frame early has to null main_. Activation and release can arrive through
 * the event queue, so tests run processEvents before they look at the outcome.
 */
#include "ExtCtrls.h"
#include "Forms.h"
#include "Gbk.h"
#include "Jpeg.h"
#include "MdiClient.h"
#include "Screen.h"
#include "ScrollBoxes.h"
#include "Splitters.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
// An MDI main form as the application's main form for the test's length.
class MdiFixture : public ::testing::Test {
protected:
    // The form has to be the main form and carry fsMDIForm before a child is made, since giving a
    // form fsMDIChild without such a frame throws. The case table at the end of this file calls
    // this again by hand to get a new frame for each pass.
    void SetUp() override {
        Application->CreateForm(main_);
        main_->SetBounds(0, 0, 640, 480);
        main_->SetFormStyle(fsMDIForm);
        ASSERT_EQ(Application->MainForm(), main_);
        main_->Show();
    }
    // A test that has already deleted the frame sets main_ to null, which turns this delete into a
    // no-op.
    void TearDown() override { delete main_; }

    // Returns a child that is not yet shown. Its owner is Application and not main_, so it
    // survives the frame's deletion and the test has to delete it itself. The client size is set
    // last, after the style has made it a child window.
    TForm* NewChild(const char* caption) {
        auto* f = new TForm(Application);
        f->SetFormStyle(fsMDIChild);
        f->SetCaption(caption);
        f->SetClientWidth(200);
        f->SetClientHeight(100);
        return f;
    }

    TForm* main_ = nullptr;
};
} // namespace

TEST_F(MdiFixture, TheClientAreaFillsWhatTheAlignedControlsLeave) {
    auto* top = new TPanel(main_);
    top->SetParent(main_);
    top->SetHeight(30);
    // Aligning the panel is what takes its 30 pixels from the client area; the checks below expect
    // the area to start at 30 and to keep the full width.
    top->SetAlign(alTop);
    TMDIClient* client = main_->MDIClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Top(), 30);
    EXPECT_EQ(client->Height(), main_->ClientHeight() - 30);
    EXPECT_EQ(client->Width(), main_->ClientWidth());
}

TEST_F(MdiFixture, ChildrenLiveInTheClientAreaTopmostFirst) {
    EXPECT_EQ(main_->MDIChildCount(), 0);
    EXPECT_EQ(main_->ActiveMDIChild(), nullptr);
    TForm* a = NewChild("A");
    // Not yet shown: last in the list.
    TForm* b = NewChild("B");
    // Showing A puts it at index 0 although B was made later and is still hidden. Showing B then
    // moves B to the front and pushes A to index 1, so the list follows the stacking order and not
    // the order of creation.
    a->Show();
    EXPECT_EQ(main_->MDIChildCount(), 2);
    EXPECT_EQ(main_->MDIChildren(0), a);
    EXPECT_EQ(main_->MDIChildren(1), b);
    b->Show();
    EXPECT_EQ(main_->MDIChildren(0), b);
    EXPECT_EQ(main_->MDIChildren(1), a);
    EXPECT_EQ(main_->ActiveMDIChild(), b);
    // With two children the valid indexes are 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(main_->MDIChildren(2), ERangeError);
    // Bounds are those of the window inside the client area.
    a->SetBounds(30, 40, 220, 150);
    EXPECT_EQ(a->Left(), 30);
    EXPECT_EQ(a->Top(), 40);
    EXPECT_EQ(a->Width(), 220);
    EXPECT_EQ(a->Height(), 150);
    // The form's own widget sits inside a subwindow frame. The bounds given to the form are the
    // geometry of that outer frame, and the caption appears as its title.
    QWidget* frame = a->Widget()->parentWidget();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), QRect(30, 40, 220, 150));
    EXPECT_EQ(a->ClientWidth(), 220 - (a->Width() - a->ClientWidth()));
    EXPECT_EQ(frame->windowTitle(), QString("A"));
    delete a;
    EXPECT_EQ(main_->MDIChildCount(), 1);
    delete b;
    EXPECT_EQ(main_->MDIChildCount(), 0);
}

TEST_F(MdiFixture, ClosingAChildFollowsOnClose) {
    TForm* a = NewChild("A");
    a->Show();
    TCloseAction chosen = caNone;
    // The handler first records the action it was offered, then replaces it. This shows both that
    // the default is worked out before OnClose runs and that the value left in the reference is
    // the one acted on.
    a->OnClose = [&](TObject*, TCloseAction& action) {
        chosen = action;
        action = caFree;
    };
    a->Close();
    // The default for a child with a minimise icon is to minimise.
    EXPECT_EQ(chosen, caMinimize);
    // The release may wait for the event loop, so the child count is read only after pending
    // events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(main_->MDIChildCount(), 0);
}

TEST_F(MdiFixture, ChildrenOutliveTheirMainFormAsPlainWindows) {
    TForm* a = NewChild("A");
    a->Show();
    delete main_;
    // Keeps TearDown from deleting the frame a second time.
    main_ = nullptr;
    EXPECT_EQ(a->Widget()->parentWidget(), nullptr);
    delete a;
}

TEST(Mdi, AChildNeedsAnMdiMainForm) {
    TForm* main = nullptr;
    // This main form keeps its ordinary style, so there is a main form but no client area for a
    // child to live in.
    Application->CreateForm(main);
    auto* child = new TForm(Application);
    EXPECT_THROW(child->SetFormStyle(fsMDIChild), EInvalidOperation);
    delete child;
    delete main;
}

TEST_F(MdiFixture, PaintHandlerDrawsTheBackground) {
    TMDIClient* client = main_->MDIClient();
    int paints = 0;
    // The fill covers only the corner from (0, 0) to (10, 10). That lets one image prove two
    // things: pixel (5, 5) shows the handler's red, and pixel (50, 50) shows that the default
    // background was painted as well.
    client->OnPaint = [&](TObject*) {
        ++paints;
        client->Canvas()->Brush()->SetColor(clRed);
        client->Canvas()->FillRect(TRect(0, 0, 10, 10));
    };
    QWidget* viewport = client->Area()->viewport();
    // Grabbing the viewport renders it at once, so the handler runs without an event loop. The
    // number of paints is not fixed, hence the check for at least one.
    QImage shot = viewport->grab().toImage();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 0, 0));
    // Elsewhere the work-space colour stays.
    EXPECT_EQ(shot.pixelColor(50, 50),
              QColor(ColorToRGB(clAppWorkSpace) & 0xFF, (ColorToRGB(clAppWorkSpace) >> 8) & 0xFF,
                     (ColorToRGB(clAppWorkSpace) >> 16) & 0xFF));
}

TEST(Splitter, DragResizesTheControlBesideIt) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* left = new TPanel(form.get());
    left->SetParent(form.get());
    left->SetWidth(100);
    left->SetAlign(alLeft);
    auto* splitter = new TSplitter(form.get());
    splitter->SetParent(form.get());
    // A left position of 200 places the splitter to the right of the 100 pixel panel before it is
    // aligned. Both are alLeft, and the position decides which comes first; alignment then pulls
    // the splitter back against the panel at 100.
    splitter->SetLeft(200);
    splitter->SetAlign(alLeft);
    EXPECT_EQ(splitter->Left(), 100);
    splitter->MoveBy(50);
    EXPECT_EQ(left->Width(), 150);
    EXPECT_EQ(splitter->Left(), 150);
    // Moving by -200 from a panel width of 150 would give -50. The width stops at MinSize instead.
    splitter->MoveBy(-200);
    EXPECT_EQ(left->Width(), splitter->MinSize());
}

TEST(ScrollBox, ControlsScrollWhenTheyDoNotFit) {
    auto box = std::make_unique<TScrollBox>(nullptr);
    box->SetBounds(0, 0, 100, 100);
    auto* inner = new TPanel(box.get());
    inner->SetParent(box.get());
    inner->SetBounds(0, 0, 60, 400);
    EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(box->VertScrollBar()->Range(), 400);
    box->VertScrollBar()->SetPosition(50);
    EXPECT_EQ(box->VertScrollBar()->Position(), 50);
    EXPECT_EQ(inner->Top(), -50);
    // The furthest scroll position is the range less the visible height, 400 - 100 = 300. A larger
    // request is cut to that, which leaves the control at -300.
    box->VertScrollBar()->SetPosition(100000);
    EXPECT_EQ(inner->Top(), -(400 - 100));
    // At 50 pixels the control fits into the 100 pixel box again. The bar disappears and the old
    // scroll offset has to go with it, or the control would stay out of sight above the box.
    inner->SetHeight(50);
    EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(inner->Top(), 0);
}

TEST(Screen, CursorAndSize) {
    EXPECT_GT(Screen->Width(), 0);
    EXPECT_GT(Screen->Height(), 0);
    Screen->SetCursor(crHourGlass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Restoring the default has to remove Qt's override cursor altogether, not put an arrow in its
    // place.
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    POINT p;
    EXPECT_TRUE(GetCursorPos(&p));
    EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST(JPEGImage, DecodesIntoABitmap) {
    QTemporaryDir dir;
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    // Both files are named .jpg although the second one holds BMP data, so the later refusal has
    // to come from the content and not from the extension.
    QString jpg = dir.filePath("a.jpg"), bmp = dir.filePath("b.jpg");
    ASSERT_TRUE(image.save(jpg, "JPEG", 100));
    ASSERT_TRUE(image.save(bmp, "BMP"));
    TJPEGImage jpeg;
    jpeg.LoadFromFile(vcl::FromNativePath(jpg.toStdString()));
    EXPECT_EQ(jpeg.Width(), 20);
    EXPECT_EQ(jpeg.Height(), 10);
    TBitmap target;
    target.Assign(&jpeg);
    ASSERT_EQ(target.Width(), 20);
    TColor c = target.Canvas()->Pixels[10][5];
    // JPEG is lossy even at quality 100, so the colour is compared with a tolerance of 6 per
    // channel.
    EXPECT_NEAR(GetRValue(c), 200, 6);
    EXPECT_NEAR(GetGValue(c), 40, 6);
    // A file of another kind, or none, leaves the picture as it was.
    EXPECT_THROW(jpeg.LoadFromFile(vcl::FromNativePath(bmp.toStdString())), EInvalidGraphic);
    EXPECT_THROW(jpeg.LoadFromFile(vcl::FromNativePath(dir.filePath("none.jpg").toStdString())),
                 EFOpenError);
    EXPECT_EQ(jpeg.Width(), 20);
}

TEST(Mdi, AFormTakesTheFocusWhenItIsShownItself) {
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->SetFormStyle(fsMDIForm);
    // The frame is not shown: its child may still take the focus.
    auto* child = new TForm(Application);
    child->SetFormStyle(fsMDIChild);
    // A child has to be visible and enabled to take the focus. The three SetFocus calls cover
    // hidden, shown and disabled in turn, while the main form itself is never shown.
    EXPECT_THROW(child->SetFocus(), EInvalidOperation);
    child->Show();
    EXPECT_NO_THROW(child->SetFocus());
    EXPECT_EQ(main->ActiveMDIChild(), child);
    child->SetEnabled(false);
    EXPECT_THROW(child->SetFocus(), EInvalidOperation);
    delete child;
    delete main;
}

TEST_F(MdiFixture, AChildNotShownYetIsNeverTheActiveOneWhileTheFrameIsInactive) {
    TForm* a = NewChild("A");
    a->Show();
    ASSERT_EQ(main_->ActiveMDIChild(), a);
    // Another window takes the activation from the frame.
    auto* other = new TForm(Application);
    other->Show();
    other->Widget()->activateWindow();
    // The change of activation is delivered as an event. It has to arrive before B is made, or the
    // frame would still count as active.
    QCoreApplication::processEvents();
    TForm* b = NewChild("B");
    EXPECT_EQ(main_->ActiveMDIChild(), a);
    EXPECT_FALSE(b->Active());
    b->Show();
    EXPECT_TRUE(b->Widget()->isVisible());
    delete other;
    delete b;
    delete a;
}

namespace {
// A child form class whose handlers reach its own members, as the program's
// windows do. Each handler first asks whether the class part is still whole
// (the set, not a member: reading a member of a destroyed object proves nothing).
std::set<const void*>& DestroyedProbes() {
    // Holds addresses, which the allocator can hand out again. The constructor therefore erases
    // its own address, or a new form in an old form's place would be taken for destroyed.
    static std::set<const void*> gone;
    return gone;
}

class ProbeForm : public TForm {
public:
    ProbeForm(std::vector<std::string>& log, std::string name)
        : TForm(Application), log_(log), name_(std::move(name)) {
        SetFormStyle(fsMDIChild);
        SetCaption(name_.c_str());
        SetClientWidth(200);
        SetClientHeight(100);
        DestroyedProbes().erase(this);
        OnActivate = [this](TObject*) { Note("activate"); };
        OnDeactivate = [this](TObject*) { Note("deactivate"); };
        OnResize = [this](TObject*) { Note("resize"); };
    }
    ~ProbeForm() override {
        // DoDestroy runs while the members are still whole. The address is entered as the last act
        // of this body, so a handler called later, from the base class's destructor, is recognised
        // as coming too late.
        DoDestroy();
        DestroyedProbes().insert(this);
    }

private:
    void Note(const char* what) {
        if (DestroyedProbes().count(this) != 0) {
            log_.push_back("a handler of a destroyed form ran");
            return;
        }
        // Resizes of a live form are left out of the log because they would blur the expected
        // activation sequence. The check for a destroyed form comes first, so a late resize is
        // still reported.
        if (std::string(what) != "resize")
            log_.push_back(name_ + " " + what);
    }
    std::vector<std::string>& log_;
    std::string name_;
};
} // namespace

// Freeing a child window activates the next one: only that one hears of it,
// whether the window is deleted, released by its close action or goes with
// its frame.
TEST_F(MdiFixture, AChildThatIsGoingGetsNoEventsAndTheNextOneIsActivated) {
    enum How { DeleteActive, CloseActiveFree, DeleteInactive, DeleteFrame };
    struct Case {
        How how;
        std::vector<std::string> expected;
    };
    // B is shown last and is active at the start. Removing B leaves one entry, A's activation,
    // with no deactivation of B. Removing A changes nothing for B, and removing the frame tells
    // neither.
    const Case cases[] = {
        {DeleteActive, {"A activate"}},
        {CloseActiveFree, {"A activate"}},
        {DeleteInactive, {}},
        {DeleteFrame, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        // The first pass uses the frame made by the fixture. Later passes find main_ null from the
        // end of the loop and build their own.
        if (main_ == nullptr)
            SetUp();
        // The forms keep a reference to this log, so they are deleted before the pass ends and the
        // log goes out of scope.
        std::vector<std::string> log;
        ProbeForm* a = new ProbeForm(log, "A");
        ProbeForm* b = new ProbeForm(log, "B");
        a->Show();
        b->Show();
        QCoreApplication::processEvents();
        ASSERT_EQ(main_->ActiveMDIChild(), b);
        // Drops the activations caused by showing A and B, leaving only what the removal itself
        // triggers.
        log.clear();
        ProbeForm* left = a;
        std::string leftName = "A";
        switch (c.how) {
        case DeleteActive:
            delete b;
            b = nullptr;
            break;
        case CloseActiveFree:
            b->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
            b->Close();
            QCoreApplication::processEvents();
            // The close action has freed this form. Nulling the pointer keeps the shared cleanup
            // below from deleting it again.
            b = nullptr;
            break;
        case DeleteInactive:
            delete a;
            a = nullptr;
            left = b;
            leftName = "B";
            break;
        case DeleteFrame:
            delete main_;
            main_ = nullptr;
            break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(log, c.expected);
        if (main_ != nullptr) {
            EXPECT_EQ(main_->MDIChildCount(), 1);
            EXPECT_EQ(main_->ActiveMDIChild(), left);
            // A new window after the freed one: the area tells only the one left.
            log.clear();
            auto* n = new ProbeForm(log, "N");
            n->Show();
            QCoreApplication::processEvents();
            EXPECT_EQ(log, (std::vector<std::string>{leftName + " deactivate", "N activate"}));
            delete n;
        }
        // One of the two may be null by now. After DeleteFrame both are still alive, since
        // Application owns them, and both are freed here.
        delete a;
        delete b;
        TearDown();
        main_ = nullptr;
    }
}
