// The compile's steps, shared by the window's command and the command line.
#pragma once

#include "AnsiString.h"
#include "SysUtils.h"

#include <cstdint>
#include <vector>

class TStrings;
struct SignedImage;

// The signed image of the open project at that time, with the user's keys, and how to
// sign it again; false after the box of a refusal. outputName is named by the box of an
// image without keys.
bool BuildSignedProjectImage(SignedImage& image, const AnsiString& outputName, TDateTime when);
// The same not signed yet: only how to sign it (Sign).
bool BuildUnsignedProjectImage(SignedImage& image, const AnsiString& outputName, TDateTime when);
// The image replaces the file only once complete, the key set that signed it kept
// first (WriteSignedImageFile); false after the box of what failed.
bool WriteCompiledImage(const AnsiString& name, SignedImage& image);
// Where a compile says why a script failed: the main window's log, else the lines set
// by SetCompileLog (a compile without a window), else nowhere.
TStrings* CompileLog();
void SetCompileLog(TStrings* log);
// The script compiler's last error as the log shows it: "Error At:", then the line.
void AddCompileErrorLines(TStrings* log);
// The texts of the warnings a compile collected; the empty-code warning names
// the keys given.
std::vector<AnsiString> CompileWarningTexts(uint8_t warnings,
                                            const AnsiString& emptyCodeKeys = AnsiString());
