// m63 with a user's script (RecoveryDriver.h).
#include "Classes.h"
#include "Gbk.h"
#include "MainForm.h"
#include "Menus.h"
#include "ProjectObjectBaseClassV0100.h"
#include "RecoveryDriver.h"
#include "Startup.h"

#include <QCoreApplication>

namespace {
// The functions capture nothing and read MainForm when they are called, so installing them does
// not need the form to exist yet.
void Install() {
    RecoveryDriverProgram program;
    program.Shown = [] { return MainForm != nullptr && MainForm->Visible(); };
    program.Steps = {
        {"new", [] { MainForm->NewPrj->Click(); }},
        {"edit", [] { MainForm->D2->Click(); }},
        {"save", [] { MainForm->MMSaveProject->Click(); }},
        {"quit", [] { MainForm->Close(); }},
    };
    program.Model = [] {
        ProjectObjectBaseClassV0100* p = MainForm->Project;
        if (p == nullptr)
            return std::string();
        // The flag is kept and put back around the write, so that asking for the image cannot
        // change the modified value that State reports.
        const uint8_t modified = p->Modified;
        TMemoryStream image;
        p->WriteToBinaryFile(&image);
        p->Modified = modified;
        return std::string(static_cast<const char*>(image.Memory()),
                           static_cast<size_t>(image.Size()));
    };
    program.State = [] {
        ProjectObjectBaseClassV0100* p = MainForm->Project;
        if (p == nullptr)
            return std::string("none\n");
        return "file=" + vcl::GbkToUtf8(p->FileName.str()) +
               "\nmodified=" + std::to_string(p->Modified) + "\n";
    };
    StartRecoveryDriver(std::move(program));
}
} // namespace

// Qt calls Install while the application object is being constructed, which is why main has only
// to run the designer.
Q_COREAPP_STARTUP_FUNCTION(Install)

int main(int argc, char** argv) {
    return RunDesigner(argc, argv);
}
