/*
 * Builds a project's download image in two stages. First a plain body is laid out in memory: a
 * fixed head, then the record that each included child appends through its own BuildDeviceData.
 * Then the protection header is put in front and the result is signed, either at once with given
 * keys or later through closures stored in a SignedImage. Lengths and the child count are written
 * as zeros and patched once known. Refusals raised while the body is built end in
 * BuildCheckedProjectImageBody, which turns them into a message box and a length of 0.
 */
#include "ProjectImage.h"

#include "Classes.h"
#include "DeviceImage.h"
#include "Forms.h"
#include "Gbk.h"
#include "KeyCodeRecords.h"
#include "ObjectTypes.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

const char ImageName[32] = "XJP_MakeFormProject";
constexpr int ImageHeadSize = 74;
// Offsets into the body, fixed by the order of the writes in BuildProjectImageBody. The 32-byte
// name and one word come first, so the head length lies at 34 and the body length at 38. A field
// added before them moves all three.
constexpr int ProjectImageChildCountOffset = 52;
constexpr int HeadLengthOffset = 34;
constexpr int BodyLengthOffset = 38;

} // namespace

uint32_t BuildProjectImageBody(ProjectObjectBaseClassV0100* project, TMemoryStream* body) {
    body->Clear();
    // Offsets left by an earlier compile must not reach this image.
    ClearIconTables();
    // The refusal list outlives a compile, so without this the report shown afterwards would also
    // name codes from an earlier one.
    ClearCodeRefusals();
    body->WriteBuffer(ImageName, 32);
    WriteDeviceWord(body, 100);
    WriteDeviceLong(body, 0);
    WriteDeviceLong(body, 0);
    WriteDeviceLong(body, 0);
    WriteDeviceWord(body, project->ImageTag);
    WriteDeviceWord(body, static_cast<uint16_t>(project->StartPage));
    WriteDeviceWord(body, 100);
    WriteDeviceByte(body, 0);
    // Seven bytes from index 16 of the name array: "ect" and four of its padding zeros.
    body->WriteBuffer(ImageName + 16, 7);
    WriteDeviceByte(body, static_cast<uint8_t>(project->DeviceAddress));
    WriteDeviceByte(body, static_cast<uint8_t>(project->StatusBarFlags));
    WriteDeviceBytes(body, 0xFF, 6);
    WriteDeviceTag(body);
    // Taken before the first child is written, so it covers the head alone.
    PatchDeviceLong(body, HeadLengthOffset, StreamLength(body));

    size_t written = 0;
    AllProjectObjectBaseClassV0100* child = project->FirstItem;
    // Stops at ItemCount or at the end of the chain, whichever comes first.
    for (int i = 0; i < project->ItemCount && child != nullptr; ++i, child = child->NextItem) {
        if (child->ItemType == otMacroDevice)
            continue;
        // The icon library goes into the image only for project type 6.
        if (child->ItemType == otIconLib && ProjectType != 6)
            continue;
        // A child that returns 0 is not counted, so the count byte can be lower than ItemCount.
        if (child->BuildDeviceData(body) > 0)
            ++written;
    }
    // The count has to fit one byte. This check comes before the cast below, which would turn 256
    // into 0.
    CheckByteCount(written, "工程中的设备和页面", project);
    PatchDeviceByte(body, ProjectImageChildCountOffset, static_cast<uint8_t>(written));
    const uint32_t length = StreamLength(body);
    // Patched last because it covers the head and all the child records.
    PatchDeviceLong(body, BodyLengthOffset, length);
    return length;
}

uint32_t BuildCheckedProjectImageBody(ProjectObjectBaseClassV0100* project, TMemoryStream& body) {
    uint32_t length = 0;
    try {
        // A successful build is never 0 long, since the head is written even without children;
        // callers can therefore take 0 as a refusal. Exceptions other than ImageBuildError pass
        // through.
        length = BuildProjectImageBody(project, &body);
    } catch (const ImageBuildError& refusal) {
        Application->MessageBox(refusal.Message, "系统警告", MB_OK);
        return 0;
    }
    // Codes left out of the image are named once the image is built.
    const AnsiString refused = CodeRefusalReport();
    if (!refused.IsEmpty())
        Application->MessageBox(refused, "系统提示", MB_OK);
    return length;
}

uint32_t BuildProjectImage(ProjectObjectBaseClassV0100* project, TStream* stream,
                           const SigningKeySet& keys, TDateTime when) {
    if (project == nullptr || stream == nullptr)
        return 0;
    TMemoryStream body;
    const uint32_t length = BuildCheckedProjectImageBody(project, body);
    if (length == 0)
        return 0;
    std::vector<uint8_t> image =
        ProtectDesignerImage(static_cast<const uint8_t*>(body.Memory()), length, keys, when);
    // The first write to the caller's stream; a refused body has already returned above.
    stream->WriteBuffer(image.data(), static_cast<int>(image.size()));
    return length;
}

bool BuildUnsignedProjectImage(ProjectObjectBaseClassV0100* project, SignedImage& image,
                               TDateTime when) {
    if (project == nullptr)
        return false;
    TMemoryStream stream;
    const uint32_t length = BuildCheckedProjectImageBody(project, stream);
    if (length == 0)
        return false;
    const auto* p = static_cast<const uint8_t*>(stream.Memory());
    // The closure outlives the local stream, so it shares ownership of a copy of the body. Signing
    // again with other keys reuses the same bytes and the same moment.
    auto body = std::make_shared<const std::vector<uint8_t>>(p, p + length);
    image.Sign = [body, when](const SigningKeySet& keys) {
        return ProtectDesignerImage(body->data(), static_cast<uint32_t>(body->size()), keys, when);
    };
    // As the download checks it, but the body's digest, computed for the header just now.
    image.Opens = [](const std::vector<uint8_t>& bytes, const SigningKeySet& keys) {
        return CheckDesignerHeader(bytes.data(), bytes.size(), keys) == ImageCheck::Good;
    };
    // Bytes of an earlier image must not pass for this one before Sign has run.
    image.Bytes.clear();
    return true;
}

bool BuildProjectImage(ProjectObjectBaseClassV0100* project, SignedImage& image, TDateTime when) {
    if (project == nullptr)
        return false;
    // Without a key set there is nothing to build for.
    if (ProgramSigningKeys() == nullptr) {
        Application->MessageBox(SigningKeysFailureText(), "系统警告", MB_OK);
        return false;
    }
    // Signing is tried only when the body was built.
    return BuildUnsignedProjectImage(project, image, when) && SignWithProgramKeys(image);
}

uint32_t ProjectObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    if (stream == nullptr)
        return 0;
    SignedImage image;
    // A key set made for it is kept with the image it signed.
    if (!BuildProjectImage(this, image, Now()) ||
        KeepSigningKeysOfImage(image) == KeyKeeping::Failed)
        return 0;
    // Reached only after both signing and keeping the keys succeeded, so a failure leaves the
    // stream untouched.
    stream->WriteBuffer(image.Bytes.data(), static_cast<int>(image.Bytes.size()));
    // The header is left out of the result, which is thus the body length, as with the stream form
    // of BuildProjectImage.
    return static_cast<uint32_t>(image.Bytes.size() - ProtectionHeaderSize);
}
