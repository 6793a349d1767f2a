#include "Startup.h"

#include "About.h"
#include "Forms.h"
#include "Ircodeslt.h"
#include "Irlibexploer.h"
#include "MainForm.h"
#include "Marn.h"
#include "Option.h"
#include "Prontoccf.h"

#include <exception>

namespace {
template <class T> void Create(T*& global) {
    Application->CreateForm(global);
}
} // namespace

const std::vector<StartupForm>& StartupForms() {
    static const std::vector<StartupForm> forms = {
        {"TMainForm", [] { Create(MainForm); }},
        {"TIRCodeSltForm", [] { Create(IRCodeSltForm); }},
        {"TOptionForm", [] { Create(OptionForm); }},
        {"TProntoCCFForm", [] { Create(ProntoCCFForm); }},
        {"TAboutBox", [] { Create(AboutBox); }},
        {"TLibExploerForm", [] { Create(LibExploerForm); }},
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
