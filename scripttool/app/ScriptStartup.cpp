/*
 * Takes the program from its command line to its exit code. Modes that need no window are answered
 * on the way and return early; each later step prepares only what the remaining modes need. The
 * window run creates the forms, starts recovery, opens the file named on the command line and then
 * enters the message loop.
 */
#include "ScriptStartup.h"

#include "Btnren.h"
#include "CommandLine.h"
#include "DownloadCommandLine.h"
#include "DefMacro.h"
#include "Debug.h"
#include "Down.h"
#include "Forms.h"
#include "ProgramWindows.h"
#include "IRMacro.h"
#include "IrSerialLearn.h"
#include "Recovery.h"
#include "Registry.h"
#include "ScriptRecovery.h"
#include "Translations.h"
#include "Unit1.h"
#include "Unit3.h"
#include "gdiplus/GdiPlusStartup.h"

#include "SigningKeys.h"

#include <exception>
#include <optional>

namespace {
// The form class is deduced from the global pointer, which is passed by reference so that
// CreateForm can set it.
template <class T> void Create(T*& global) {
    Application->CreateForm(global);
}
} // namespace

const std::vector<ScriptStartupForm>& ScriptStartupForms() {
    // Built once, at the first call. The lambdas capture nothing, which lets them convert to the
    // plain function pointer in ScriptStartupForm.
    static const std::vector<ScriptStartupForm> forms = {
        {"TMainForm", [] { Create(MainForm); }},
        {"TBtnRename", [] { Create(BtnRename); }},
        {"TzrDown", [] { Create(zrDown); }},
        {"TDefMacro", [] { Create(DefMacro); }},
        {"TMacroRen", [] { Create(MacroRen); }},
        {"TAboutBox", [] { Create(AboutBox); }},
        {"TMarn", [] { Create(Marn); }},
        {"TDebugForm", [] { Create(DebugForm); }},
        {"TChoiceIRCtrl", [] { Create(ChoiceIRCtrl); }},
        {"TIRLearnForm", [] { Create(IRLearnForm); }},
        {"TIRMacroDef", [] { Create(IRMacroDef); }},
        {"TIRCodeEdit", [] { Create(IRCodeEdit); }},
    };
    return forms;
}

void CreateScriptForms() {
    for (const ScriptStartupForm& form : ScriptStartupForms())
        form.Create();
}

void StartScriptTool(int& argc, char** argv) {
    Application->Initialize(argc, argv);
    Application->Title = "FQScript";
    LoadQtTranslations();
    CreateScriptForms();
}

int RunScriptTool(int argc, char** argv) {
    // Help, version and usage errors need no display.
    const vcl::CommandLine line = vcl::ParseCommandLine(ScriptToolProgram(), argc, argv);
    using Mode = vcl::CommandLine::Mode;
    // A run from the command line leaves the user's settings as they are.
    if (line.Run != Mode::Window)
        vcl::KeepRegistryUnwritten();
    if (line.Run == Mode::Help || line.Run == Mode::Version || line.Run == Mode::UsageError)
        return vcl::AnswerCommandLine(ScriptToolProgram(), line);
    // The guard is made only for a window run; for other modes the optional stays empty and the
    // display is not looked for.
    std::optional<vcl::WindowDisplayGuard> display;
    if (line.Run == Mode::Window && !display.emplace("FQScript").Found())
        return 1;
    vcl::ChooseQtPlatform(line.Run != Mode::Window);
    // A batch run tells where it made a key set; the window keeps quiet about it.
    if (line.Run != Mode::Window)
        TellCreatedSigningKeysOnStderr("FQScript");
    if (line.Run == Mode::Download)
        return RunScriptDownloadCommand("FQScript", line.File, line.Device, line.Quiet);
    // Static because the count is handed on by reference, and Qt requires the argc it is given to
    // live as long as its application object.
    static int args = 0;
    args = argc;
    // GDI+ runs for the whole program.
    GdiPlusSession gdiplus;
    if (line.Run == Mode::Compile)
        return CompileCommandLineProject(args, argv, line);
    try {
        StartScriptTool(args, argv);
        if (MainForm != nullptr) {
            MainForm->RestorePlacement();
            // Not exactly over the window of an instance already running.
            vcl::CascadeFromOtherInstances(MainForm);
        }
    } catch (const std::exception& e) {
        Application->ShowException(e);
        return 1;
    }
    // Ends the guard as soon as the forms exist, before recovery can ask its questions.
    display.reset();
    StartScriptRecovery();
    if (!line.File.empty())
        OpenCommandLineProject(line.File);
    // An exception that leaves the loop is shown, but control still reaches Finish and the exit
    // code stays 0; only a failure while starting returns 1.
    try {
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    vcl::Recovery::Instance().Finish();
    return 0;
}
