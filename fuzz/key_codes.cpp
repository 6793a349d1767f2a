// The key-code text of the code editor (one line per item) through ParseKeyCodeText on
// a key of an open project, then formatted and parsed again.
#include "FuzzSupport.h"

#include "Classes.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "ProjectObjectBaseClassV0100.h"
#include "SysUtils.h"

namespace {

// Builds the chain project, device, page, key on the first call only; later calls return the same
// key, so what one input leaves in it is still there for the next.
AllProjectObjectBaseClassV0100* Key() {
    static AllProjectObjectBaseClassV0100* key = nullptr;
    if (key != nullptr)
        return key;
    MainForm = new TMainForm(nullptr);
    MainForm->CreateProject();
    ProjectObjectBaseClassV0100* project = MainForm->Project;
    auto* device = ProjectObjectBaseClassV0100::CreateObjectByType(otDevice);
    if (!project->AddItem(device))
        __builtin_trap();
    auto* page = ProjectObjectBaseClassV0100::CreateObjectByType(otForm);
    if (!device->AddItem(page))
        __builtin_trap();
    key = ProjectObjectBaseClassV0100::CreateObjectByType(otKeystoke);
    if (!page->AddItem(key))
        __builtin_trap();
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    AllProjectObjectBaseClassV0100* key = Key();
    // Without a text list there is nowhere to put the input, so the run ends before any parsing.
    if (key->CodeTextList == nullptr)
        return 0;
    key->CodeTextList->SetText(AnsiString(reinterpret_cast<const char*>(data),
                                          static_cast<int>(size)));
    // Arbitrary text may be refused: an Exception here ends the input as a normal result.
    try {
        key->ParseKeyCodeText();
    } catch (const Exception&) {
        return 0;
    }
    key->FormatKeyCodeText();
    // Outside the try on purpose: text that parsed once must parse again after formatting, so an
    // Exception here goes uncaught and stops the fuzzer.
    key->ParseKeyCodeText();
    return 0;
}
