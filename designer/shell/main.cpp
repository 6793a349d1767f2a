// m63, the panel designer.
#include "Startup.h"

int main(int argc, char** argv) {
    return RunDesigner(argc, argv);
}
