/*
 * Builds object files as complete images in memory, checks files that are read back, and writes
 * finished images to disk. A builder clears the caller's stream, lets the object write its head,
 * adds the optional icon and macro parts, then the object's own records, and ends in Complete.
 * Only an image whose builder returned true should go on to WriteObjectFile. Reading runs the
 * other way: TestObjectFile checks the whole file and leaves the stream just behind the head.
 */
#include "ObjectFiles.h"

#include "AtomicFile.h"
#include "Classes.h"
#include "DeviceObjectBaseClassV0100.h"
#include "FileHead.h"
#include "FormObjectBaseClassV0100.h"
#include "Gbk.h"
#include "IconObjects.h"
#include "MacroObjects.h"

namespace {

// The object-file reader whose name the damaged-file warning carries.
const char* const FileTestMethodText = "ProjectObjectBaseClassV0100::ReadForBinaryFile";

// Completes the head of an image in place.
bool Complete(TMemoryStream& image) {
    TMemoryStream completed;
    if (SaveWithCheckSum(&image, &completed) == 0)
        return false;
    // WriteObjectFile goes by Memory and Size, but a caller that reads the image as a stream needs
    // it to start at the head.
    image.SetPosition(0);
    return true;
}

} // namespace

AnsiString ObjectFileTypeText(const AnsiString& magic, uint16_t number) {
    return magic + "." + IntToStr(number);
}

uint32_t TestObjectFile(TStream* stream, const AnsiString& magic, uint16_t* version) {
    if (stream == nullptr)
        return 0;
    // A file beyond what a memory image can hold is tested as an empty, damaged one.
    TMemoryStream image;
    if (stream->Size() <= 0x7FFFFFFF)
        image.LoadFromStream(stream);
    const auto* data = static_cast<const uint8_t*>(image.Memory());
    const auto size = static_cast<size_t>(image.Size());
    const FileHead head = ParseFileHead(data, size);
    // The version is handed out before the full test below, so a caller can receive it even when
    // the result is 0. Otherwise the variable keeps its old value. The type text only has to begin
    // with the magic, so "ABC.100" passes for "ABC".
    if (version != nullptr && size >= static_cast<size_t>(FileHeadSize) &&
        head.TypeText.str().compare(0, magic.str().size(), magic.str()) == 0 &&
        head.Version <= FileHeadWriteVersion)
        *version = head.Version;
    if (TestFileHead(data, size, magic, 0, FileHeadWriteVersion, FileTestMethodText) !=
        HeadTestResult::Passed)
        return 0;
    stream->SetPosition(FileHeadSize);
    return FileHeadSize;
}

// A failure can leave a partly written image behind, so the result has to be checked before the
// stream is used.
bool BuildPageFileImage(FormObjectBaseClassV0100* page, IconLibObjectBaseClassV0100* icons,
                        MacroDeviceObjectBaseClassV0100* macros, TMemoryStream& image) {
    image.Clear();
    if (page == nullptr || page->WriteBinaryFileHead(&image) == 0)
        return false;
    if (icons != nullptr)
        icons->WriteUsedIcons(&image, page);
    if (macros != nullptr)
        macros->WriteUsedMacros(&image, page);
    if (page->WriteToBinaryFile(&image) == 0)
        return false;
    // This comes last because the size and checksum have to cover every part.
    return Complete(image);
}

bool BuildDeviceFileImage(DeviceObjectBaseClassV0100* device, IconLibObjectBaseClassV0100* icons,
                          MacroDeviceObjectBaseClassV0100* macros, TMemoryStream& image) {
    image.Clear();
    if (device == nullptr || device->WriteBinaryFileHead(&image) == 0)
        return false;
    if (icons != nullptr)
        icons->WriteUsedIcons(&image, device);
    if (macros != nullptr)
        macros->WriteUsedMacros(&image, device);
    if (device->WriteToBinaryFile(&image) == 0)
        return false;
    return Complete(image);
}

bool BuildMacroDeviceFileImage(MacroDeviceObjectBaseClassV0100* macros, TMemoryStream& image) {
    image.Clear();
    if (macros == nullptr || macros->WriteBinaryFileHead(&image) == 0 ||
        macros->WriteToBinaryFile(&image) == 0)
        return false;
    return Complete(image);
}

bool BuildIconLibFileImage(IconLibObjectBaseClassV0100* icons, TMemoryStream& image) {
    image.Clear();
    if (icons == nullptr || icons->WriteBinaryFileHead(&image) == 0 ||
        icons->WriteToBinaryFile(&image) == 0)
        return false;
    return Complete(image);
}

bool WriteObjectFile(TMemoryStream& image, const AnsiString& fileName) {
    // An image shorter than a head is refused before the file is touched.
    if (image.Size() < FileHeadSize)
        return false;
    return vcl::WriteFileReplacing(vcl::NativePath(fileName), image.Memory(),
                                   static_cast<size_t>(image.Size())) == vcl::FileWriteResult::Ok;
}
