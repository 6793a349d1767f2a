/*
 * Registers the project and each macro slot with the recovery service as documents described by
 * callbacks. The callbacks read the global project and macro objects when they are called, so a
 * copy reflects the state at that moment and not at registration. The service is started first,
 * then the documents are watched, and only then are old copies offered.
 */
#include "ScriptRecovery.h"

#include "Classes.h"
#include "PrjData.h"
#include "PrjFile.h"
#include "PrjMacro.h"
#include "Recovery.h"
#include "Unit1.h"

#include <cstdint>
#include <vector>

namespace {
// An image made by the model, written into the stream handed to the writer thread.
bool WriteImage(TMemoryStream& stream, bool made, const std::vector<uint8_t>& bytes) {
    // A failed image short-circuits, so nothing reaches the stream; a short write also counts as
    // failure.
    return made && stream.Write(bytes.data(), static_cast<int>(bytes.size())) ==
                       static_cast<int>(bytes.size());
}
} // namespace

void StartScriptRecovery() {
    vcl::Recovery& recovery = vcl::Recovery::Instance();
    // The window and its log are tested at each call, because a warning may come when either does
    // not exist.
    recovery.ShowWarningsIn([](const AnsiString& text) {
        if (MainForm != nullptr && MainForm->Log != nullptr)
            MainForm->Log->Lines()->Add(text);
    });
    recovery.Start("FQScript");
    vcl::RecoveryDocument project;
    project.Kind = "project";
    project.Extension = "DSC";
    project.Head = ProjectFileMagic;
    project.Modified = [] { return MyTree.Modified != 0; };
    project.FileName = [] { return MyTree.WriteFileName; };
    project.Serialise = [](TMemoryStream& stream) {
        std::vector<uint8_t> bytes;
        // RecoveryImage fills bytes through its reference before the body of WriteImage reads the
        // vector, so both can stand in one call.
        return WriteImage(stream, MyPrjData.RecoveryImage(bytes), bytes);
    };
    project.Restore = [](const AnsiString& copy, const AnsiString& original) {
        return MyPrjData.RestoreProjectCopy(copy, original);
    };
    recovery.Watch(std::move(project));
    // One document per open macro project, as many as can be open.
    for (int number = 0; number < MacroSlotCount; ++number) {
        vcl::RecoveryDocument macro;
        macro.Kind = MacroRecoveryKind(number);
        macro.Extension = "PRT";
        macro.Family = "macro";
        macro.Head = MacroMagicV5;
        macro.NeverSaved = "从未保存的宏定义";
        // The number is captured by value because the callbacks are kept after the loop variable
        // is gone.
        macro.Modified = [number] { return MyPrjMacro.RecoveryModified(number); };
        macro.FileName = [number] { return MyPrjMacro.RecoveryFileName(number); };
        macro.Serialise = [number](TMemoryStream& stream) {
            std::vector<uint8_t> bytes;
            return WriteImage(stream, MyPrjMacro.RecoveryImage(number, bytes), bytes);
        };
        macro.Restore = [number](const AnsiString& copy, const AnsiString& original) {
            return MyPrjMacro.RestoreMacroCopy(number, copy, original);
        };
        recovery.Watch(std::move(macro));
    }
    // Stays after the last Watch, so every restore callback is registered before a copy can be
    // chosen.
    recovery.OfferCopies();
}
