// The designer's download without a window: an *.XJP named on the command line
// goes to the device through the same checks, link and transfer as the
// download window; boxes, the memo's reasons and progress go to stderr.
#pragma once

#include <string>

// program prefixes every stderr line; imageFile is relative to the current
// folder; an empty deviceFolder takes the device the window would open, else
// the folder holding its pipes. Returns 0 when the device confirmed the whole
// image, 1 on a refusal or failure, 128 + the signal when interrupted (SIGINT,
// SIGTERM, SIGHUP). quiet leaves only the errors on stderr.
int RunDesignerDownloadCommand(const char* program, const std::string& imageFile,
                               const std::string& deviceFolder, bool quiet = false);
