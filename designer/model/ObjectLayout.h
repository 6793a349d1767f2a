// Helpers shared by the layout and the renderers.
#pragma once

#include "AnsiString.h"

#include <vector>

// The lines of a caption, split at CR LF.
std::vector<AnsiString> SplitCaptionLines(const AnsiString& text);

// While one lives, DrawObjectCanvas puts back a rendering of the same object that it
// made before from the same state, into the same work bitmap, instead of drawing it
// again. The pictures an object shows must not change meanwhile: the monochrome page
// record, which renders each object's released state twice, makes one for its pass.
class RenderingReuse {
public:
    RenderingReuse();
    ~RenderingReuse();
    RenderingReuse(const RenderingReuse&) = delete;
    RenderingReuse& operator=(const RenderingReuse&) = delete;
};
