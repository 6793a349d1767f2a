// The download image of a project: the body built from every child's record, the
// signed header in front of it.
#pragma once

#include "SysUtils.h"

#include <cstdint>

class ProjectObjectBaseClassV0100;
class TStream;
class TMemoryStream;
struct SigningKeySet;

// The body of the image into `body` (emptied first); its length. A refused compile
// raises ImageBuildError and leaves the project as it was.
uint32_t BuildProjectImageBody(ProjectObjectBaseClassV0100* project, TMemoryStream* body);

// Header and substituted body appended to the stream, signed with the keys at the
// moment given; the body length. 0 when the compile is refused, after its message
// (caption "系统警告"), with nothing written.
uint32_t BuildProjectImage(ProjectObjectBaseClassV0100* project, TStream* stream,
                           const SigningKeySet& keys, TDateTime when);
