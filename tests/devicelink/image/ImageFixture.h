// Projects built as the designer's commands build them, test signing keys, and a
// walker that checks a whole image body by its own length fields.
#pragma once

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
#include "SigningKeys.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The key file the program uses in this test process (created on first use in a
// private folder), and the same keys with check keys that open the designer's header.
std::string TestKeyFilePath();
const SigningKeySet& DesignerTestKeys();

class ImageTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A new project of screen model 13, 14 or 15 with the children the new-project
    // command gives it: system device (4 system keys, 9 keys), icon library, macro
    // device, "System Page".
    ProjectObjectBaseClassV0100* NewProject(uint16_t model);
    void CloseProject();
    // A device with a system device of 4 system keys and 9 keys, and `pages` pages.
    DeviceObjectBaseClassV0100* AddDevice(int pages);
    template <class T> T* Add(AllProjectObjectBaseClassV0100* container) {
        auto* object = new T();
        return container->AddItem(object) ? object : nullptr;
    }
    AllProjectObjectBaseClassV0100* Child(AllProjectObjectBaseClassV0100* container, int index);
    ProjectObjectBaseClassV0100* Project() const { return MainForm->Project; }

    // The body of the project's image; empty when the compile is refused.
    Bytes Body();
    // What an object's BuildDeviceData appends to an empty stream.
    static Bytes RecordOf(AllProjectObjectBaseClassV0100* object);

    ScriptedDialogs dialogs;
};

// n bytes of b from offset at.
inline Bytes Slice(const Bytes& b, size_t at, size_t n) {
    return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

// Device words and longs of a body in the byte order of ProjectType.
uint16_t DeviceWord(const Bytes& b, size_t at);
uint32_t DeviceLong(const Bytes& b, size_t at);

// Walks a whole body: the image head, every child record, every page, device,
// fixed-key container, key, icon library and icon record, every sub-record block
// and sub-record, checking each length, count and even pad against the bytes.
::testing::AssertionResult WalkImageBody(const Bytes& body);
