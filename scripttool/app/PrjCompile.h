// The compile's steps, shared by the window's command and the command line.
#pragma once

#include "AnsiString.h"
#include "SysUtils.h"

#include <cstdint>
#include <vector>

struct SignedImage;

// The signed image of the open project at that time, with the user's keys, and how to
// sign it again; false after the box of a refusal. outputName is named by the box of an
// image without keys.
bool BuildSignedProjectImage(SignedImage& image, const AnsiString& outputName, TDateTime when);
// The image replaces the file only once complete, the key set that signed it kept
// first (WriteSignedImageFile); false after the box of what failed.
bool WriteCompiledImage(const AnsiString& name, SignedImage& image);
// The texts of the warnings a compile collected; the empty-code warning names
// the keys given.
std::vector<AnsiString> CompileWarningTexts(uint8_t warnings,
                                            const AnsiString& emptyCodeKeys = AnsiString());
