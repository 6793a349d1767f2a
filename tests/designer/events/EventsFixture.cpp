/*
 * Starts and ends the whole designer around each test and turns page-level actions into menu
 * commands and mouse events. SetUp creates the forms and then the watchdog; TearDown goes the
 * other way. NewProjectWithPage has to run before Add and the page clicks, since it sets the page
 * they work on. Commands and additions let pending events run before they return, so a test sees
 * their outcome.
 */
#include "EventsFixture.h"
#include "About.h"
#include "Cursorwin.h"
#include "Gbk.h"
#include "Icondraw.h"
#include "Ircodeslt.h"
#include "Irlibexploer.h"
#include "Marn.h"
#include "Option.h"
#include "Prontoccf.h"
#include "Registry.h"
#include "Startup.h"

#include <QAction>
#include <QApplication>

QString Shown(const char* gbk) {
    return vcl::ToQString(AnsiString(gbk));
}

void StartDesigner() {
    // A static, so the translations are loaded once per process although this runs for each test.
    static const bool translated = LoadQtTranslations();
    (void)translated;
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // Removed before the forms are created, so that settings left by an earlier run cannot reach
    // them.
    reg.DeleteKey("\\Software\\MarnTechJuboEditor");
    CreateStartupForms();
    ASSERT_NE(MainForm, nullptr);
    MainForm->Show();
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
}

void EndDesigner() {
    // The project no longer counts as changed when its form is freed. Both null checks matter
    // after a start that failed halfway.
    if (MainForm != nullptr && MainForm->Project != nullptr)
        MainForm->Project->Modified = 0;
    delete CursorForm;
    delete MarnForm;
    delete LibExploerForm;
    delete IconDrawForm;
    delete AboutBox;
    delete ProntoCCFForm;
    delete OptionForm;
    delete IRCodeSltForm;
    delete MainForm;
    real::Process();
}

void EventsFixture::SetUp() {
    StartDesigner();
    // A failed ASSERT in StartDesigner leaves only that function, so the failure is asked for
    // here.
    if (HasFatalFailure())
        return;
    watchdog = std::make_unique<real::Watchdog>();
}

void EventsFixture::TearDown() {
    watchdog.reset();
    EndDesigner();
}

void EventsFixture::Choose(const char* item) {
    auto* menuItem = dynamic_cast<TMenuItem*>(MainForm->FindComponent(item));
    ASSERT_NE(menuItem, nullptr) << item;
    // Triggers the action itself, so the menu need not be opened.
    menuItem->Action()->trigger();
    real::Process();
}

void EventsFixture::NewProjectWithPage() {
    Choose("NewPrj");
    ASSERT_NE(Project(), nullptr);
    Choose("D2");
    Choose("MMNewForm");
    // Two steps down: the project's active item is the device, and the active item of that is the
    // page.
    page = dynamic_cast<FormObjectBaseClassV0100*>(
        Project()->ActiveItem != nullptr ? Project()->ActiveItem->ActiveItem : nullptr);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->PageWindow, nullptr);
    ASSERT_TRUE(real::WaitUntil([this] { return PageWindow()->Widget()->isVisible(); }));
}

// A new object stands last among the page's children, so the loop keeps the last one. The result
// is null if the page has none.
EventsFixture::Object* EventsFixture::Add(const char* command, int left, int top) {
    Choose(command);
    Object* added = nullptr;
    for (Object* c : ChildrenOf(page))
        added = c;
    if (added == nullptr)
        return nullptr;
    added->Left = static_cast<int16_t>(left);
    added->Top = static_cast<int16_t>(top);
    Object::InvalidatePage(added);
    Project()->RefreshView();
    real::Process();
    return added;
}

QPoint EventsFixture::At(int x, int y) {
    // Converted at each call, so the point follows the main form's current page scale.
    return QPoint(MainForm->PageToScreen(x), MainForm->PageToScreen(y));
}

void EventsFixture::ClickPage(int x, int y, Qt::KeyboardModifiers modifiers) {
    real::Click(PageWindow()->EditImage, At(x, y), Qt::LeftButton, modifiers);
}

void EventsFixture::DoubleClickPage(int x, int y) {
    real::DoubleClick(PageWindow()->EditImage, At(x, y));
}

std::vector<EventsFixture::Object*> EventsFixture::Selected() {
    std::vector<Object*> selected;
    for (Object* c : ChildrenOf(page))
        if (c->MultiSelected != 0 || c->Active != 0)
            selected.push_back(c);
    return selected;
}
