#include "FileBytes.h"

#include "Forms.h"

namespace filebytes {

void Box(const char* text) {
    Application->MessageBox(text, Warning, MB_OK);
}

} // namespace filebytes
