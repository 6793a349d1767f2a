#include "DesignerRecovery.h"

#include "Classes.h"
#include "Gbk.h"
#include "MainForm.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Recovery.h"

#include <cstring>

void StartDesignerRecovery() {
    vcl::Recovery& recovery = vcl::Recovery::Instance();
    recovery.ShowWarningsIn([](const AnsiString& text) {
        if (MainForm != nullptr)
            MainForm->ShowStatusText(text);
    });
    recovery.Start("m63");
    vcl::RecoveryDocument project;
    project.Kind = "project";
    project.Extension = "MFP";
    project.Head = "KQ_Project_";
    project.Modified = [] {
        return MainForm != nullptr && MainForm->Project != nullptr && MainForm->Project->Modified;
    };
    project.FileName = [] {
        return MainForm != nullptr && MainForm->Project != nullptr ? MainForm->Project->FileName
                                                                   : AnsiString();
    };
    project.Serialise = [](TMemoryStream& image) {
        ProjectObjectBaseClassV0100* p = MainForm != nullptr ? MainForm->Project : nullptr;
        if (p == nullptr)
            return false;
        // The writer clears Modified as a save does; a copy is no save.
        const uint8_t modified = p->Modified;
        // The image is made straight in the stream handed to the writer thread, with
        // room for all of it at once (the last copy's size, or the file's): fresh memory
        // is slow to fill the first time, and a second image of it would double that.
        static int64_t lastSize = 0;
        const int64_t hint =
            lastSize > 0 ? lastSize : vcl::IdentityOf(vcl::NativePath(p->FileName)).Size;
        image.SetCapacity(hint + hint / 8);
        const uint32_t size = p->WriteToBinaryFile(&image);
        p->Modified = modified;
        if (size == 0)
            return false;
        lastSize = image.Size();
        return true;
    };
    project.Restore = [](const AnsiString& copy, const AnsiString& original) {
        return MainForm != nullptr && MainForm->RestoreProjectCopy(copy, original);
    };
    recovery.Watch(std::move(project));
    recovery.OfferCopies();
}
