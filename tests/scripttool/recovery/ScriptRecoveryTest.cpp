// The script tool's recovery copies, lock and changed-file question, with FQScript run as
// a process.
#include "RecoveryProcessTests.h"

const RecoveryProgram kRecoveryProgram = {
    RECOVERY_DRIVER, M63_BINARY_DIR "/bin/FQScript", "FQScript", "DSC", "edit",
    "edit",          "file=\nmodified=0\n",
};
