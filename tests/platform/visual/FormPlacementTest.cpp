// A main window's place between runs, the unsaved mark of its title, and the
// application's idle event.
#include "ExtCtrls.h"
#include "FormPlacement.h"
#include "Forms.h"
#include "Registry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
// The tests share this registry key, so each placement test clears it first and none depends on
// what another stored.
const char* kPlacementKey = "\\Software\\FormPlacementTest";

// A form with one pane at its left edge, whose starting sizes differ from the ones the tests
// store, so a restored value cannot be mistaken for a default. The form must be declared before
// the pane, because the pane's initialiser uses it; the pane is owned by the form and the pointer
// is only borrowed.
struct PlacedWindow {
    PlacedWindow() : form(new TForm(nullptr)), pane(new TPanel(form.get())) {
        pane->SetName("Pane");
        pane->SetParent(form.get());
        pane->SetAlign(alLeft);
        pane->SetWidth(100);
        form->SetBounds(0, 0, 400, 300);
    }
    std::unique_ptr<TForm> form;
    TPanel* pane;
};

void ClearPlacementKey() {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.DeleteKey(kPlacementKey);
}
} // namespace

TEST(FormPlacement, BoundsStateAndPanesComeBack) {
    ClearPlacementKey();
    {
        // This window is gone before the next is built, so the registry alone carries the values
        // across. With the key just cleared, the first restore has to report false.
        PlacedWindow w;
        EXPECT_FALSE(
            vcl::RestoreFormPlacement(w.form.get(), HKEY_CURRENT_USER, kPlacementKey, {w.pane}));
        w.form->SetBounds(30, 40, 500, 350);
        w.pane->SetWidth(160);
        vcl::SaveFormPlacement(w.form.get(), HKEY_CURRENT_USER, kPlacementKey, {w.pane});
    }
    PlacedWindow w;
    ASSERT_TRUE(
        vcl::RestoreFormPlacement(w.form.get(), HKEY_CURRENT_USER, kPlacementKey, {w.pane}));
    EXPECT_EQ(w.form->Position(), poDesigned);
    EXPECT_EQ(w.form->WindowState(), wsNormal);
    EXPECT_EQ(w.form->Left(), 30);
    EXPECT_EQ(w.form->Top(), 40);
    EXPECT_EQ(w.form->Width(), 500);
    EXPECT_EQ(w.form->Height(), 350);
    EXPECT_EQ(w.pane->Width(), 160);
}

// Maximised, a window keeps the bounds it goes back to, whether or not any were kept
// before; a key that holds only the maximised state still maximises it.
TEST(FormPlacement, AMaximisedWindowKeepsItsNormalBounds) {
    for (bool keptBefore : {true, false}) {
        SCOPED_TRACE(keptBefore ? "bounds kept before" : "no bounds kept before");
        ClearPlacementKey();
        PlacedWindow w;
        w.form->SetBounds(20, 30, 420, 320);
        // With bounds already kept, the later save must not replace them with the maximised ones;
        // without them, that save has to find the normal bounds itself.
        if (keptBefore)
            vcl::SaveFormPlacement(w.form.get(), HKEY_CURRENT_USER, kPlacementKey, {});
        w.form->Show();
        w.form->Widget()->showMaximized();
        // Lets the change of state be handled before the placement is saved.
        QCoreApplication::processEvents();
        vcl::SaveFormPlacement(w.form.get(), HKEY_CURRENT_USER, kPlacementKey, {});
        PlacedWindow next;
        ASSERT_TRUE(
            vcl::RestoreFormPlacement(next.form.get(), HKEY_CURRENT_USER, kPlacementKey, {}));
        EXPECT_EQ(next.form->WindowState(), wsMaximized);
        EXPECT_EQ(next.form->Left(), 20);
        EXPECT_EQ(next.form->Top(), 30);
        EXPECT_EQ(next.form->Width(), 420);
        EXPECT_EQ(next.form->Height(), 320);
    }
    ClearPlacementKey();
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kPlacementKey, true));
    reg.WriteString("Maximized", "1");
    PlacedWindow w;
    // False says that no bounds were found; the state is applied all the same.
    EXPECT_FALSE(vcl::RestoreFormPlacement(w.form.get(), HKEY_CURRENT_USER, kPlacementKey, {}));
    EXPECT_EQ(w.form->WindowState(), wsMaximized);
}

TEST(FormPlacement, APlaceOnNoScreenIsCentredAndASizeFitsTheScreen) {
    ClearPlacementKey();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kPlacementKey, true));
    // The position lies far outside the screen, so the form is centred. The width is 500 more than
    // the screen has and is cut to the screen's width, and the pane's 100000 must end up narrower
    // than that.
    reg.WriteString("Left", "-30000");
    reg.WriteString("Top", "-30000");
    reg.WriteString("Width", IntToStr(screen.width() + 500));
    reg.WriteString("Height", "200");
    reg.WriteString("Pane", "100000");
    PlacedWindow w;
    ASSERT_TRUE(
        vcl::RestoreFormPlacement(w.form.get(), HKEY_CURRENT_USER, kPlacementKey, {w.pane}));
    EXPECT_EQ(w.form->Position(), poScreenCenter);
    EXPECT_EQ(w.form->Width(), screen.width());
    EXPECT_LT(w.pane->Width(), screen.width());
    // Numbers that are no numbers are no place.
    reg.WriteString("Width", "wide");
    PlacedWindow other;
    EXPECT_FALSE(vcl::RestoreFormPlacement(other.form.get(), HKEY_CURRENT_USER, kPlacementKey,
                                           {other.pane}));
    EXPECT_EQ(other.form->Width(), 400);
}

TEST(FormTitle, TheModifiedMarkShowsInTheTitleNotInTheCaption) {
    TForm form(nullptr);
    form.SetCaption("Project - a.DSC");
    form.SetModifiedMark(true);
    EXPECT_EQ(form.Widget()->windowTitle(), QStringLiteral("*Project - a.DSC"));
    EXPECT_EQ(form.Caption(), "Project - a.DSC");
    // The mark is still set, so a new caption must get the star without another call.
    form.SetCaption("Project - b.DSC");
    EXPECT_EQ(form.Widget()->windowTitle(), QStringLiteral("*Project - b.DSC"));
    form.SetModifiedMark(false);
    EXPECT_EQ(form.Widget()->windowTitle(), QStringLiteral("Project - b.DSC"));
}

// Runs an event loop that waits for events, as the program's loop does.
static void RunIdleLoop(int ms) {
    QEventLoop loop;
    // The timer is itself an event, so the loop has one at its end even when nothing else comes.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(ApplicationIdle, FiresOnceTheEventsAreHandledAndNotWhileNothingComes) {
    TForm form(nullptr);
    std::vector<std::string> log;
    // The handler refers to the local log, while Application lives on after the test; that is why
    // it is removed at the end.
    Application->OnIdle = [&](TObject* sender, bool& done) {
        EXPECT_EQ(sender, Application);
        // The flag arrives as true, and leaving it so asks for no further idle calls until new
        // events come.
        EXPECT_TRUE(done);
        log.push_back("idle");
    };
    // Works off what creating the form left queued, so that its idle call is not counted below.
    QCoreApplication::processEvents();
    log.clear();
    // Two events and what their handling posts come first; then one idle call.
    QObject target;
    // The queue takes ownership of a posted event, so it must come from new and is not deleted
    // here.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QMetaObject::invokeMethod(
        &target, [&] { log.push_back("posted"); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    // The second round finds nothing new and must not add another "idle" to the log.
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "idle"}));
    // Nothing comes: a long wait fires it no more than its own start and end do.
    log.clear();
    RunIdleLoop(400);
    EXPECT_LE(log.size(), 2u);
    Application->OnIdle = nullptr;
}
