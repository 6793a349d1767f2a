// Page, device, macro-device and icon-library files (*.XPG, *.XDC, *.MDV, *.ILF): the
// head test of the kind the type text names, then every record through the record
// readers into detached objects; a file whose records all read also through the import
// path into a project, which is then saved. One input in kMergeShare goes on through the
// main window's merge command of its kind.
//
// The import runs on a project of its own that no window shows: the records are read
// and added the same way, but the tree nodes and page drawing that follow in the main
// window (most of the time of a merge: some 160 ms under the sanitizers against about a
// millisecond for the rest) are left to the merged inputs. Which inputs are merged
// follows from their bytes, so a run repeats and a finding reproduces; a mutation of a
// merged input is merged again with the same chance, so the merge commands keep being
// explored.
#include "FuzzSupport.h"

#include "Classes.h"
#include "DeviceObjectBaseClassV0100.h"
#include "FileHead.h"
#include "FormObjectBaseClassV0100.h"
#include "Gbk.h"
#include "Hooks.h"
#include "IconObjects.h"
#include "MacroObjects.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "ProjectObjectBaseClassV0100.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstring>
#include <memory>

namespace {

using Object = AllProjectObjectBaseClassV0100;

constexpr uint32_t kMergeShare = 64;

// FNV-1a of the input: which inputs are merged.
bool MergeThisInput(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h % kMergeShare == 0;
}

// The description of the record at the stream's position, its blanks trimmed.
bool PeekDescription(TStream* stream, AnsiString& description) {
    const int64_t start = stream->Position();
    uint8_t d[32];
    if (stream->Read(d, 32) != 32)
        return false;
    stream->SetPosition(start);
    int first = 0, last = 32;
    while (first < last && d[first] < 33)
        ++first;
    while (last > first && d[last - 1] < 33)
        --last;
    description = AnsiString(reinterpret_cast<const char*>(d + first), last - first);
    return true;
}

// The head test of the file's kind; the version of the file or 0.
uint16_t TestHead(TStream* stream, const std::vector<uint8_t>& image, uint16_t& type_id) {
    const FileHead head = ParseFileHead(image.data(), image.size());
    const std::string type = head.TypeText.str();
    auto starts = [&](const AnsiString& magic) { return type.rfind(magic.str(), 0) == 0; };
    type_id = 0;
    if (starts(PageFileTypeText))
        type_id = otForm;
    else if (starts(DeviceFileTypeText))
        type_id = otDevice;
    else if (starts(MacroDeviceFileTypeText))
        type_id = otMacroDevice;
    else if (starts(IconLibFileTypeText))
        type_id = otIconLib;
    else
        return 0;
    std::unique_ptr<Object> reader(ProjectObjectBaseClassV0100::CreateObjectByType(type_id));
    if (!reader)
        return 0;
    uint32_t passed = 0;
    switch (type_id) {
    case otForm:
        passed = static_cast<FormObjectBaseClassV0100*>(reader.get())->ReadForBinaryFile(stream);
        break;
    case otDevice:
        passed = static_cast<DeviceObjectBaseClassV0100*>(reader.get())->ReadForBinaryFile(stream);
        break;
    case otMacroDevice:
        passed = static_cast<MacroDeviceObjectBaseClassV0100*>(reader.get())->ReadForBinaryFile(stream);
        break;
    default:
        passed = static_cast<IconLibObjectBaseClassV0100*>(reader.get())->ReadForBinaryFile(stream);
        break;
    }
    return passed == 48 ? (head.Version == 0 ? 1 : head.Version) : 0;
}

// The file merged by the main window's command for its kind into a new project with
// a device, as a person opens it.
void MergeThroughCommands(const std::vector<uint8_t>& image, uint16_t type_id) {
    MainForm->NewPrjClick(MainForm);
    ProjectObjectBaseClassV0100* project = MainForm->Project;
    if (project == nullptr)
        return;
    auto* device = new DeviceObjectBaseClassV0100();
    if (project->AddItem(device))
        project->ActivationItem(device);
    const AnsiString name =
        vcl::FromNativePath(fuzz::WriteScratchFile("merged.part", image.data(), image.size()));
    vcl::FileDialogHook previous = vcl::SetFileDialogHook([name](vcl::FileDialogRequest& request) {
        request.FileName = name;
        return true;
    });
    switch (type_id) {
    case otForm:
        MainForm->L1Click(MainForm);
        break;
    case otDevice:
        MainForm->R2Click(MainForm);
        break;
    case otIconLib:
        MainForm->OpenIconLibraryFile(name);
        break;
    default:
        MainForm->OpenMacroDeviceFile(name);
        break;
    }
    vcl::SetFileDialogHook(previous);
    if (MainForm->Project != nullptr) {
        MainForm->Project->Modified = 0;
        MainForm->MMCloseProjectClick(nullptr);
    }
    // Closed page windows are freed through the event loop, which the fuzzer does not
    // run: without this they pile up from input to input.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The main window is made once, before the first input and its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    MainForm = new TMainForm(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image = fuzz::Resealed(data, size);
    TMemoryStream stream;
    stream.Write(image.data(), static_cast<int>(image.size()));
    stream.SetPosition(0);
    uint16_t type_id = 0;
    const uint16_t version = TestHead(&stream, image, type_id);
    if (version == 0)
        return 0;

    std::unique_ptr<ProjectObjectBaseClassV0100> owner(new ProjectObjectBaseClassV0100());
    ProjectObjectBaseClassV0100* project = owner.get();

    // The record readers, each object detached.
    std::vector<Object*> read;
    AnsiString description;
    bool whole = true;
    while (stream.Position() < stream.Size()) {
        const int64_t start = stream.Position();
        Object* o = PeekDescription(&stream, description)
                        ? project->CreateObjectFromStream(description, &stream, version)
                        : nullptr;
        if (o == nullptr) {
            whole = false;
            break;
        }
        read.push_back(o);
        if (stream.Position() <= start) {
            whole = false;
            break;
        }
    }
    for (Object* o : read)
        ProjectObjectBaseClassV0100::DeleteObjectByType(o);
    const bool merge = MergeThisInput(data, size);
    if (!whole) {
        owner.reset();
        // The merge commands end at the record that fails.
        if (merge)
            MergeThroughCommands(image, type_id);
        return 0;
    }

    // The import path: every record becomes an object of the project's current container.
    stream.SetPosition(48);
    project->CurrentItem = project;
    while (stream.Position() < stream.Size() && PeekDescription(&stream, description)) {
        const int64_t start = stream.Position();
        if (project->AddObjectFromStream(description, &stream, version) == nullptr)
            break;
        if (stream.Position() <= start)
            break;
    }
    TMemoryStream saved;
    project->WriteToBinaryFile(&saved);
    owner.reset();

    if (merge)
        MergeThroughCommands(image, type_id);
    return 0;
}
