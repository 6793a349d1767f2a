// A main window with an open project of a chosen type, and helpers that build and
// check object trees.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"
#include "DeviceObjectBaseClassV0100.h"
#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "IconObjects.h"
#include "MacroObjects.h"
#include "MainForm.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A new object of a type id; null for ids without a class.
AllProjectObjectBaseClassV0100* NewObject(uint16_t type);

// Checks the child list of a container: forward and backward links, ItemCount and
// every handle mirror (parent, active, first, previous, next).
::testing::AssertionResult ChildListConsistent(const AllProjectObjectBaseClassV0100* container);

// Names of the children in list order.
std::vector<std::string> ChildNames(const AllProjectObjectBaseClassV0100* container);

class ModelTest : public ::testing::Test {
protected:
    // Screen model 13 (monochrome), 14 (4096 colours) or 15 (65536 colours).
    void OpenProject(uint16_t model);
    void SetUp() override;
    void TearDown() override;

    // Adds a new object of a type to a container; the added object, or null when refused.
    AllProjectObjectBaseClassV0100* Add(AllProjectObjectBaseClassV0100* container, uint16_t type);

    ProjectObjectBaseClassV0100* Project() const { return MainForm->Project; }

    ScriptedDialogs dialogs;
};

// The box text of a property record of a type the program does not know.
inline const char* const UnknownSentence =
    "发现一个无法识别的属性类型，请通知软件供应商检查这个错误：";

// Bytes written as hexadecimal pairs separated by blanks.
inline AnsiString HexBytes(const char* hex) {
    std::istringstream in(hex);
    std::string out;
    unsigned value;
    while (in >> std::hex >> value)
        out += static_cast<char>(value);
    return AnsiString(out);
}
