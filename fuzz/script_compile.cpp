// Script source text through both compiler passes and the image builder.
#include "FuzzSupport.h"

#include "bcompile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    bc_init();
    for (const char* name : {"A", "B", "C", "X", "Y", "I"})
        bc_declare_variable(name);
    bc_pass1(nullptr, source.c_str(), 1);
    bc_pass2();
    if (bc_get_error() == 0)
        bc_create_image();
    bc_close();
    return 0;
}
