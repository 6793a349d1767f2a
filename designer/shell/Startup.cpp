#include "Startup.h"

#include "About.h"
#include "Codenameedit.h"
#include "Controlcodeslt.h"
#include "Delayinput.h"
#include "Macrodefine.h"
#include "Selectkeylink.h"
#include "X10codeslt.h"
#include "Forms.h"
#include "MainForm.h"
#include "Marn.h"
#include "Option.h"

#include <exception>

namespace {
template <class T> void Create(T*& global) {
    Application->CreateForm(global);
}
} // namespace

const std::vector<StartupForm>& StartupForms() {
    static const std::vector<StartupForm> forms = {
        {"TMainForm", [] { Create(MainForm); }},
        {"TDefMacro", [] { Create(DefMacro); }},
        {"TCodeSltForm", [] { Create(CodeSltForm); }},
        {"TEditInputForm", [] { Create(EditInputForm); }},
        {"TX10CodeSltForm", [] { Create(X10CodeSltForm); }},
        {"TDelayForm", [] { Create(DelayForm); }},
        {"TSelectKeyLinkForm", [] { Create(SelectKeyLinkForm); }},
        {"TOptionForm", [] { Create(OptionForm); }},
        {"TAboutBox", [] { Create(AboutBox); }},
        {"TMarnForm", [] { Create(MarnForm); }},
    };
    return forms;
}

void CreateStartupForms() {
    for (const StartupForm& form : StartupForms())
        form.Create();
}

int RunDesigner(int argc, char** argv) {
    static int args = 0;
    args = argc;
    try {
        Application->Initialize(args, argv);
        Application->Title = "m63";
        CreateStartupForms();
    } catch (const std::exception& e) {
        Application->ShowException(e);
        return 1;
    }
    try {
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
