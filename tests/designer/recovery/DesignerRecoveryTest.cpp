// The designer's recovery copies, lock and changed-file question, with m63 run as a process.
#include "RecoveryProcessTests.h"

const RecoveryProgram kRecoveryProgram = {
    RECOVERY_DRIVER, M63_BINARY_DIR "/bin/m63", "m63", "MFP", "edit", "new", "none\n",
};
