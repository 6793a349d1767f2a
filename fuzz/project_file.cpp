// Project files (*.MFP) as the main window opens them: the head test, the window's
// record loader with its tree check, both tree views rebuilt from the tree, and the
// project saved again. (The page drawing that follows an open is left out: it reads
// nothing from the file that the loader has not checked, and costs most of the time.)
#include "FuzzSupport.h"

#include "Classes.h"
#include "FileHead.h"
#include "MainForm.h"
#include "ProjectObjectBaseClassV0100.h"

// The main window is made once, before the first input and its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    MainForm = new TMainForm(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image = fuzz::Resealed(data, size);
    TMemoryStream stream;
    stream.Write(image.data(), static_cast<int>(image.size()));
    MainForm->CreateProject();
    if (MainForm->Project->ReadForBinaryFile(&stream) == FileHeadSize &&
        MainForm->ReadProjectRecords(&stream)) {
        MainForm->Project->AddToObjectTree(nullptr);
        TMemoryStream saved;
        MainForm->Project->WriteToBinaryFile(&saved);
    }
    if (MainForm->Project != nullptr) {
        MainForm->Project->Modified = 0;
        MainForm->MMCloseProjectClick(nullptr);
    }
    return 0;
}
