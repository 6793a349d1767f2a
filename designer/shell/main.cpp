// m63, the panel designer.
#include "AtomicFile.h"
#include "Startup.h"

int main(int argc, char** argv) {
    // Before anything opens a file.
    vcl::NoteInheritedDescriptors();
    return RunDesigner(argc, argv);
}
