// FQScript, the script tool.
#include "AtomicFile.h"
#include "ScriptStartup.h"

int main(int argc, char** argv) {
    // Before anything opens a file.
    vcl::NoteInheritedDescriptors();
    return RunScriptTool(argc, argv);
}
