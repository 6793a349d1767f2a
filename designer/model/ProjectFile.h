// Reading and saving whole project files (*.MFP).
#pragma once

#include "AnsiString.h"

class TStream;
class AllProjectObjectBaseClassV0100;
class ProjectObjectBaseClassV0100;

// Upper bound of the records of one project file, the project's own included.
inline constexpr int MaxProjectRecords = 100000;

// Device-level containers on one path from the project: a device and the system or
// fixed device it holds, as the designer builds them. Deeper files are refused.
inline constexpr int MaxDeviceLevelNesting = 2;

// The objects a project file names for the main window.
struct ProjectFileLinks {
    AllProjectObjectBaseClassV0100* MacroDevice = nullptr;
    AllProjectObjectBaseClassV0100* IconLibrary = nullptr;
};

// Reads every record after the head of a project file whose head test passed: the
// project's own record first, every other object through the factory; then links the
// tree from the stored handles, checks it, sets every object up and links icons.
// On failure every object read is destroyed, the project is left empty for the caller
// to destroy, and false is returned (the caller shows "工程文件无效").
bool ReadProjectRecords(ProjectObjectBaseClassV0100* project, TStream* stream,
                        ProjectFileLinks& links);

// The page a project read from a file gets when it has none.
extern const char* const SystemPageName;

// Readies a project whose records were read as the designer opens it: the project its
// own current and active item, the handles the file gave cleared, and a page named
// SystemPageName added, then current and active, when it has none.
void PrepareOpenedProject(ProjectObjectBaseClassV0100* project);

// Writes the whole project file to fileName through a temporary file beside it. On
// success Modified is cleared; on failure the old file is left as it was, Modified is
// kept and false is returned (the caller shows the write-error message); error, when
// given, receives the errno of a failed write (0 when the image could not be made).
bool SaveProjectFile(ProjectObjectBaseClassV0100* project, const AnsiString& fileName,
                     int* error = nullptr);
