// FQScript, the script tool.
#include "ScriptStartup.h"

int main(int argc, char** argv) {
    return RunScriptTool(argc, argv);
}
