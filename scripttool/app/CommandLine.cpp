#include "CommandLine.h"

#include "PrjCompile.h"
#include "PrjData.h"
#include "PrjFile.h"
#include "Unit1.h"

#include "Classes.h"
#include "Forms.h"
#include "Gbk.h"
#include "SigningKeys.h"
#include "StdCtrls.h"

#include <vector>

namespace {
const char* const BadScript = "脚本无效 : ";

// The box of a script that failed names the script; the log under it says
// where and why, as a compiler's message does.
AnsiString ScriptErrorLine(const AnsiString& text) {
    const AnsiString prefix = BadScript;
    if (text.Pos(prefix) != 1)
        return text;
    AnsiString name = text.SubString(prefix.Length() + 1, text.Length());
    const int end = name.Pos("\r\n");
    if (end > 0)
        return "script " + name.SubString(1, end - 1) + ": " +
               name.SubString(end + 2, name.Length());
    TStrings* log = CompileLog();
    const int n = log != nullptr ? log->Count() : 0;
    if (n >= 2 && log->Strings(n - 2) == "Error At:" && log->Strings(n - 1).Pos("Line ") == 1) {
        const AnsiString where = log->Strings(n - 1).SubString(6, log->Strings(n - 1).Length());
        const int colon = where.Pos(" : ");
        if (colon > 0)
            return "script " + name + " line " + where.SubString(1, colon - 1) + ": " +
                   where.SubString(colon + 3, where.Length());
    }
    if (n >= 2 && log->Strings(n - 2) == text)
        return "script " + name + ": " + log->Strings(n - 1);
    return "script " + name;
}
} // namespace

const vcl::CommandLineProgram& ScriptToolProgram() {
    static const vcl::CommandLineProgram program = {
        "FQScript", "The script tool: opens PROJECT.DSC in its window when one is named.",
        "PROJECT.DSC", "IMAGE.PDC", "PDC"};
    return program;
}

void OpenCommandLineProject(const std::string& file) {
    const AnsiString name = vcl::CommandLineFileName(file);
    vcl::OpenWhenRunning([name] {
        if (MainForm != nullptr && MyPrjData.LoadProjectFile(name))
            MainForm->RememberProject();
    });
}

int CompileCommandLineProject(int& argc, char** argv, const vcl::CommandLine& line) {
    SignedImage signedImage;
    return vcl::RunWindowlessCompile(
        ScriptToolProgram(), line,
        [&](TDateTime when, const AnsiString& image, vcl::CommandLineMessages& messages,
            std::vector<uint8_t>& bytes) {
            messages.Rewrite = ScriptErrorLine;
            Application->Initialize(argc, argv);
            Application->Title = "FQScript";
            // No window: the compile needs the project reader and the compiler only; what
            // the window's log would show of a failed script is kept here.
            TStringList log;
            const struct LogInUse {
                explicit LogInUse(TStrings* log) { SetCompileLog(log); }
                ~LogInUse() { SetCompileLog(nullptr); }
            } logInUse(&log);
            if (!MyPrjData.LoadProjectFile(vcl::CommandLineFileName(line.File)))
                return false;
            // Signed once nothing refuses the image: a refused compile needs no key set.
            if (!BuildUnsignedProjectImage(signedImage, image, when))
                return false;
            for (const AnsiString& warning :
                 CompileWarningTexts(MyPrjData.CompileWarnings, MyPrjData.EmptyCodeKeys))
                messages.Print(warning);
            return true;
        },
        [&](std::vector<uint8_t>& bytes) { return SignCompiledImage(signedImage, bytes); });
}
