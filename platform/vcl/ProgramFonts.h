// The faces the programs draw every text in. Text must not depend on what else the
// machine has installed: a compiled download image, the design view and the dialogs
// come out the same on every machine that has the program's own fonts.
#pragma once

#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace vcl {

// The files of the program's faces: DejaVu Sans, Sans Mono and Serif in their four
// styles and AR PL UMing, the Song face, which has one (its bold and italic are
// synthesised, as GDI does).
const std::vector<std::string>& ProgramFontFiles();

// The families of those files, as Qt names them.
extern const char* const kLatinFace;
extern const char* const kMonoFace;
extern const char* const kSerifFace;
extern const char* const kSongFace;

// Makes the program's faces the only ones the process sees, with no rule of the
// machine's font configuration applied. Call before the QApplication is made. Returns
// false (and leaves the machine's fonts in place) when a file is missing.
bool PinProgramFonts();

// The QApplication of a program or test: fonts pinned first, the program's face as
// the default font of its widgets, numbers in the C library with a decimal point, the
// undo and redo keys kept by a focused text editor (EditingKeys.h).
std::unique_ptr<QApplication> NewApplication(int& argc, char** argv);

// Whether a family is one of the program's faces.
bool IsProgramFace(const QString& family);

} // namespace vcl
