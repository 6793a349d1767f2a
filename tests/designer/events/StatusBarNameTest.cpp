// The status bar names the chosen object by the name its dialog gave it, as
// soon as the dialog is confirmed.
#include "Buttonset.h"
#include "Clockset.h"
#include "EventsFixture.h"
#include "Formset.h"
#include "Labelset.h"

namespace {
using StatusBarName = EventsFixture;

struct RenameCase {
    const char* name;
    // The command that adds the object, none for the page itself.
    const char* command;
    TForm* (*form)();
    TControl* (*nameField)();
    TControl* (*ok)();
    // The status bar panel that names the object.
    int panel;
};

const RenameCase kRenames[] = {
    {"Page", nullptr, [] { return static_cast<TForm*>(FormSetForm); },
     []() -> TControl* { return FormSetForm->Edit2; },
     []() -> TControl* { return FormSetForm->BitBtn1; }, 1},
    {"Label", "MMNewLabel", [] { return static_cast<TForm*>(LabelForm); },
     []() -> TControl* { return LabelForm->Edit1; },
     []() -> TControl* { return LabelForm->BitBtn1; }, 2},
    {"TouchButton", "MMNewKeyStoke", [] { return static_cast<TForm*>(ButtonForm); },
     []() -> TControl* { return ButtonForm->Edit1; },
     []() -> TControl* { return ButtonForm->BitBtn1; }, 2},
    {"Clock", "MMNewTime", [] { return static_cast<TForm*>(ClockSetForm); },
     []() -> TControl* { return ClockSetForm->Edit1; },
     []() -> TControl* { return ClockSetForm->BitBtn1; }, 2},
};

TEST_F(StatusBarName, ARenameInTheObjectsDialogShowsAtOnce) {
    NewProjectWithPage();
    for (const RenameCase& c : kRenames) {
        SCOPED_TRACE(c.name);
        // Each object on a clear part of the page; the page is chosen by a click beside them.
        Object* object = page;
        QPoint point(5, 5);
        if (c.command != nullptr) {
            object = Add(c.command, 40, 50 * static_cast<int>(&c - kRenames));
            ASSERT_NE(object, nullptr);
            point = QPoint(object->Left + object->Width / 2, object->Top + object->Height / 2);
        }
        ClickPage(point.x(), point.y());
        ASSERT_EQ(Project()->CurrentItem, object);
        const QString renamed = QStringLiteral("Renamed%1").arg(c.name);
        real::Later rename([&] { return ShownAndActive(c.form()); },
                           [&] {
                               real::Click(c.nameField());
                               real::Key(Qt::Key_A, Qt::ControlModifier);
                               real::Type(renamed);
                               real::Click(c.ok());
                           });
        DoubleClickPage(point.x(), point.y());
        real::Process(50);
        ASSERT_TRUE(rename.Done());
        ASSERT_EQ(Shown(object->ItemName.c_str()), renamed);
        EXPECT_EQ(Shown(MainForm->StatusBar1->Panels()->Items(c.panel)->Text().c_str()), renamed);
    }
    EXPECT_TRUE(boxes.Texts().empty());
}
} // namespace
