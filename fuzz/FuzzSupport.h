// What every fuzz target shares: an offscreen application, a private configuration
// and scratch folder, and dialogs answered at once (first button, Cancel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Once per process: the application, the folder and the dialog hooks.
void Init();

// The private folder (created by Init).
const std::string& ScratchFolder();

// Writes the bytes to a file of that name in the scratch folder; its path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

// Sets the file size and checksum of a 48-byte-headed file image as its writer
// would, so that mutations reach the records behind the head test.
std::vector<uint8_t> Resealed(const uint8_t* data, size_t size);

} // namespace fuzz
