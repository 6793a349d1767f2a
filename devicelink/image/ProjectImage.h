// The download image of a project: the body built from every child's record, the
// signed header in front of it.
#pragma once

#include "SysUtils.h"

#include <cstdint>

class ProjectObjectBaseClassV0100;
class TStream;
class TMemoryStream;
struct SigningKeySet;
struct SignedImage;

// The body of the image into `body` (emptied first); its length. A refused compile
// raises ImageBuildError and leaves the project as it was.
uint32_t BuildProjectImageBody(ProjectObjectBaseClassV0100* project, TMemoryStream* body);

// The body as a compile makes it: 0 after the box of a refusal (系统警告); the codes
// left out of it are named (系统提示) once it is built.
uint32_t BuildCheckedProjectImageBody(ProjectObjectBaseClassV0100* project, TMemoryStream& body);

// Header and substituted body appended to the stream, signed with the keys at the
// moment given; the body length. 0 when the compile is refused, after its message
// (caption "系统警告"), with nothing written.
uint32_t BuildProjectImage(ProjectObjectBaseClassV0100* project, TStream* stream,
                           const SigningKeySet& keys, TDateTime when);
// How to sign the image of the moment given (Sign), not signed yet; false after the box of
// a refusal.
bool BuildUnsignedProjectImage(ProjectObjectBaseClassV0100* project, SignedImage& image,
                               TDateTime when);
// The same signed with the program's key set; false after the box of a refusal or of a
// key set that cannot be had.
bool BuildProjectImage(ProjectObjectBaseClassV0100* project, SignedImage& image, TDateTime when);
