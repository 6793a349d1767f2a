// The compile command's steps, shared by the window and the command line.
#pragma once

#include "AnsiString.h"
#include "SysUtils.h"

class ProjectObjectBaseClassV0100;
struct SignedImage;

// The file the compile dialog proposes: the project's name as an *.XJP in the
// project's folder.
AnsiString ProposedImageFile(ProjectObjectBaseClassV0100* project);
// The signed image of the project at that time, with the user's keys; false
// after the box of a refusal.
bool BuildProjectImageFile(ProjectObjectBaseClassV0100* project, SignedImage& image,
                           TDateTime when);
// The image replaces the file only once complete, the key set that signed it kept
// first (WriteSignedImageFile); false after the box of what failed.
bool WriteProjectImageFile(const AnsiString& name, SignedImage& image);
