// The designer as a person meets it: the main window shown and active, the
// program's own translations, a new project with a page open, and every input
// given as real events (RealEvents.h). Message boxes are answered by clicking
// their buttons; what is not expected fails the test.
#pragma once

#include "FormObjectBaseClassV0100.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "ProjectObjectBaseClassV0100.h"
#include "RealEvents.h"
#include "ShellHelpers.h"
#include "Subwin.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

class EventsFixture : public ::testing::Test {
protected:
    using Object = AllProjectObjectBaseClassV0100;

    void SetUp() override;
    void TearDown() override;

public:
    ProjectObjectBaseClassV0100* Project() { return MainForm->Project; }
    // Runs a menu command as a choice in the menu does.
    void Choose(const char* item);
    // A new project with a device and a page whose window is open.
    void NewProjectWithPage();
    // A panel object added by the menu command, then placed at the page point.
    Object* Add(const char* command, int left, int top);
    // The page's window and its picture.
    TSubForm* PageWindow() { return page != nullptr ? page->PageWindow : nullptr; }
    // A window point over the page point.
    QPoint At(int x, int y);
    // Left click (with modifiers) and double click on a page point.
    void ClickPage(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void DoubleClickPage(int x, int y);
    // The selected objects of the page, in list order.
    std::vector<Object*> Selected();
    int UndoSteps() { return Project()->DoBuffer.Count - Project()->DoBuffer.Undone; }

    real::BoxAnswers boxes;
    std::unique_ptr<real::Watchdog> watchdog;
    FormObjectBaseClassV0100* page = nullptr;
};

// Texts of the program (GBK in narrow literals) as Qt shows them.
QString Shown(const char* gbk);

// The designer's forms as the program creates them at start-up, with the main
// window shown and active on a first start (no settings); and all of them freed.
void StartDesigner();
void EndDesigner();
