/*
 * Runs the program from its command line to its exit code. Text answers come first, then a
 * download, then a compile, and only a window run creates the forms and enters the event loop;
 * each earlier mode returns before the set-up it does not need. The forms come from a table of
 * class names and creators that is worked through in order. Several steps depend on their place:
 * the platform is chosen before the application starts, and recovery begins only once the forms
 * exist.
 */
#include "Startup.h"

#include "CommandLine.h"
#include "DownloadCommandLine.h"
#include "DesignerRecovery.h"
#include "Recovery.h"
#include "Registry.h"

#include "About.h"
#include "Buttonset.h"
#include "Clockset.h"
#include "Deviceset.h"
#include "Formset.h"
#include "Keyset.h"
#include "Projectset.h"
#include "Sysbuttonset.h"
#include "Dataobjset.h"
#include "Labelset.h"
#include "Lampset.h"
#include "Lockset.h"
#include "Shortcutid.h"
#include "Systemitemset.h"
#include "Textinput.h"
#include "Timingset.h"
#include "Translations.h"
#include "Volumnbarset.h"
#include "Codenameedit.h"
#include "Controlcodeslt.h"
#include "Color.h"
#include "Cursorwin.h"
#include "Delayinput.h"
#include "Forms.h"
#include "ProgramWindows.h"
#include "Icondraw.h"
#include "Iconmaskcolor.h"
#include "Iconmatch.h"
#include "Iconset.h"
#include "Iconslt.h"
#include "Kq_color64k.h"
#include "Ircodeslt.h"
#include "Irlearn.h"
#include "Irlibexploer.h"
#include "Macrobuttonset.h"
#include "Macrodefine.h"
#include "Macroedit.h"
#include "MainForm.h"
#include "Marn.h"
#include "Option.h"
#include "Prontoccf.h"
#include "Selecticon.h"
#include "Selectkeylink.h"
#include "Shortcut.h"
#include "X10codeslt.h"
#include "Zrdown.h"
#include "gdiplus/GdiPlusStartup.h"

#include "SigningKeys.h"

#include <exception>
#include <optional>

namespace {
// Takes the global pointer by reference, so CreateForm can store the new form in the variable that
// the rest of the program uses.
template <class T> void Create(T*& global) {
    Application->CreateForm(global);
}
} // namespace

// The order of the table is the order of creation. TMainForm has to stay first, because the first
// form made through Application->CreateForm becomes the application's main form. The list is built
// on the first call and shared afterwards.
const std::vector<StartupForm>& StartupForms() {
    static const std::vector<StartupForm> forms = {
        {"TMainForm", [] { Create(MainForm); }},
        {"TButtonForm", [] { Create(ButtonForm); }},
        {"TTextInputDialog", [] { Create(TextInputDialog); }},
        {"TLabelForm", [] { Create(LabelForm); }},
        {"TKeyForm", [] { Create(KeyForm); }},
        {"TPrjSetForm", [] { Create(PrjSetForm); }},
        {"TFormSetForm", [] { Create(FormSetForm); }},
        {"TDefMacro", [] { Create(DefMacro); }},
        {"TIRLearnForm", [] { Create(IRLearnForm); }},
        {"TzrDown", [] { Create(zrDown); }},
        {"TClockSetForm", [] { Create(ClockSetForm); }},
        {"TTimingSetForm", [] { Create(TimingSetForm); }},
        {"TLockSetForm", [] { Create(LockSetForm); }},
        {"TCodeSltForm", [] { Create(CodeSltForm); }},
        {"TEditInputForm", [] { Create(EditInputForm); }},
        {"TX10CodeSltForm", [] { Create(X10CodeSltForm); }},
        {"TIRCodeSltForm", [] { Create(IRCodeSltForm); }},
        {"TDelayForm", [] { Create(DelayForm); }},
        {"TDeviceForm", [] { Create(DeviceForm); }},
        {"TSysButtonSetForm", [] { Create(SysButtonSetForm); }},
        {"TMacroButtonForm", [] { Create(MacroButtonForm); }},
        {"TIconSetForm", [] { Create(IconSetForm); }},
        {"TIConSltForm", [] { Create(IConSltForm); }},
        {"TSelectIconForm", [] { Create(SelectIconForm); }},
        {"TMacroEditForm", [] { Create(MacroEditForm); }},
        {"TSelectKeyLinkForm", [] { Create(SelectKeyLinkForm); }},
        {"TIconMatchForm", [] { Create(IconMatchForm); }},
        {"TCursorForm", [] { Create(CursorForm); }},
        {"TOptionForm", [] { Create(OptionForm); }},
        {"TzrColorDialog", [] { Create(zrColorDialog); }},
        {"Tzrshortcut", [] { Create(zrshortcut); }},
        {"TIcomMaskColorForm", [] { Create(IcomMaskColorForm); }},
        {"TProntoCCFForm", [] { Create(ProntoCCFForm); }},
        {"TAboutBox", [] { Create(AboutBox); }},
        {"TIconDrawForm", [] { Create(IconDrawForm); }},
        {"TLibExploerForm", [] { Create(LibExploerForm); }},
        {"TDataObjForm", [] { Create(DataObjForm); }},
        {"TVolumnBarlForm", [] { Create(VolumnBarlForm); }},
        {"TKQ_Color64K_Dialog", [] { Create(KQ_Color64K_Dialog); }},
        {"TMarnForm", [] { Create(MarnForm); }},
        {"TzrShortCutID", [] { Create(zrShortCutID); }},
        {"TSystemItemSetForm", [] { Create(SystemItemSetForm); }},
        {"TLampForm", [] { Create(LampForm); }},
    };
    return forms;
}

void CreateStartupForms() {
    // The whole table is finished before the colour dialog slots are filled, since the dialogs
    // among the forms must exist by then.
    for (const StartupForm& form : StartupForms())
        form.Create();
    // The model gives projects their colour dialog by type from these.
    if (MainForm != nullptr)
        MainForm->FillColorDialogSlots();
}

int RunDesigner(int argc, char** argv) {
    // Help, version and usage errors need no display.
    const vcl::CommandLine line = vcl::ParseCommandLine(DesignerProgram(), argc, argv);
    using Mode = vcl::CommandLine::Mode;
    // A run from the command line leaves the user's settings as they are.
    if (line.Run != Mode::Window)
        vcl::KeepRegistryUnwritten();
    if (line.Run == Mode::Help || line.Run == Mode::Version || line.Run == Mode::UsageError)
        return vcl::AnswerCommandLine(DesignerProgram(), line);
    std::optional<vcl::WindowDisplayGuard> display;
    // The guard is built only for a window run, as the mode is tested first; other modes leave the
    // optional empty. If no display is found, the program ends with 1 before Qt is touched.
    if (line.Run == Mode::Window && !display.emplace("m63").Found())
        return 1;
    // Qt settles its platform when the application object is created, so this must come before
    // Application->Initialize and before the compile run.
    vcl::ChooseQtPlatform(line.Run != Mode::Window);
    // A batch run tells where it made a key set; the window keeps quiet about it.
    if (line.Run != Mode::Window)
        TellCreatedSigningKeysOnStderr("m63");
    // Returns here, so a download starts neither GDI+ nor the application and its forms.
    if (line.Run == Mode::Download)
        return RunDesignerDownloadCommand("m63", line.File, line.Device, line.Quiet);
    // Qt's application object keeps a reference to the argument count for as long as it lives, so
    // the count sits in a static and not in the parameter.
    static int args = 0;
    args = argc;
    // GDI+ runs for the whole program, whatever pictures come and go.
    GdiPlusSession gdiplus;
    if (line.Run == Mode::Compile)
        return CompileCommandLineProject(args, argv, line);
    try {
        Application->Initialize(args, argv);
        Application->Title = "m63";
        LoadQtTranslations();
        CreateStartupForms();
        if (MainForm != nullptr) {
            // The saved placement is restored first, because the shift away from other instances
            // starts from the window's final position.
            MainForm->RestorePlacement();
            // Not exactly over the window of an instance already running.
            vcl::CascadeFromOtherInstances(MainForm);
        }
    } catch (const std::exception& e) {
        Application->ShowException(e);
        // A failure while the forms are being made ends the program with 1, before recovery has
        // been started, so there is nothing to finish.
        return 1;
    }
    // The display guard covers start-up only and is released before the event loop.
    display.reset();
    StartDesignerRecovery();
    if (!line.File.empty())
        OpenCommandLineProject(line.File);
    try {
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    // Reached after a normal end and also after an exception from the event loop, which is shown
    // to the user first; the exit code is 0 in both cases.
    vcl::Recovery::Instance().Finish();
    return 0;
}
