#include "ScriptRecovery.h"

#include "PrjData.h"
#include "PrjFile.h"
#include "Recovery.h"

void StartScriptRecovery() {
    vcl::Recovery& recovery = vcl::Recovery::Instance();
    recovery.Start("FQScript");
    vcl::RecoveryDocument project;
    project.Kind = "project";
    project.Extension = "DSC";
    project.Head = ProjectFileMagic;
    project.Modified = [] { return MyTree.Modified != 0; };
    project.FileName = [] { return MyTree.WriteFileName; };
    project.Serialise = [](std::vector<uint8_t>& bytes) { return MyPrjData.RecoveryImage(bytes); };
    project.Restore = [](const AnsiString& copy, const AnsiString& original) {
        return MyPrjData.RestoreProjectCopy(copy, original);
    };
    recovery.Watch(std::move(project));
    recovery.OfferCopies();
}
