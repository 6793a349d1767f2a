// The head of a page file and its test.
#include "FileHead.h"
#include "FormObjectBaseClassV0100.h"
#include "ObjectFiles.h"

uint32_t FormObjectBaseClassV0100::WriteBinaryFileHead(TStream* stream) {
    return ::WriteBinaryFileHead(stream, ObjectFileTypeText(PageFileTypeText, ModelNumber));
}

uint32_t FormObjectBaseClassV0100::ReadForBinaryFile(TStream* stream) {
    return TestObjectFile(stream, PageFileTypeText, &FileVersion);
}
