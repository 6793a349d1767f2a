/*
 * Shows the shared warning box and reads the rest of a stream in one piece, sized by seeking to
 * its end and back.
 */
#include "FileBytes.h"

#include "Forms.h"

namespace filebytes {

void Box(const char* text) {
    Application->MessageBox(text, Warning, MB_OK);
}

void ReadToEnd(std::istream& in, std::vector<uint8_t>& data) {
    data.clear();
    const std::istream::pos_type start = in.tellg();
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(start);
    // A failed tellg gives -1, so a stream that cannot seek ends with no data and failbit set.
    if (start < 0 || end < start) {
        in.setstate(std::ios::failbit);
        return;
    }
    data.resize(static_cast<size_t>(end - start));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(in.gcount()));
}

} // namespace filebytes
