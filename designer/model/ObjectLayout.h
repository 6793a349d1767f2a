// Helpers shared by the layout and the renderers.
#pragma once

#include "AnsiString.h"

#include <vector>

// The lines of a caption, split at CR LF.
std::vector<AnsiString> SplitCaptionLines(const AnsiString& text);
