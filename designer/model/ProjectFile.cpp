// The project file: writing the whole file, testing its head, reading its records
// and relinking the tree, and saving through a temporary file.
#include "ProjectFile.h"

#include "AtomicFile.h"
#include "Classes.h"
#include "ColorDialogSlots.h"
#include "FileHead.h"
#include "FormObjectBaseClassV0100.h"
#include "Forms.h"
#include "Gbk.h"
#include "ObjectRecords.h"
#include "ObjectTypes.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "SysUtils.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The 32 bytes of a class description with bytes below 33 stripped from both ends.
AnsiString TrimDescription(const uint8_t* bytes) {
    int first = 0;
    int last = 32;
    while (first < last && bytes[first] < 33)
        ++first;
    while (last > first && bytes[last - 1] < 33)
        --last;
    return AnsiString(reinterpret_cast<const char*>(bytes + first), last - first);
}

using ObjectTable = std::vector<AllProjectObjectBaseClassV0100*>;

// Detaches every entry from every other and destroys all but the project, which is
// left empty for its owner.
void DiscardTable(ObjectTable& table, ProjectObjectBaseClassV0100* project) {
    for (AllProjectObjectBaseClassV0100* object : table) {
        object->ParentItem = object->FirstItem = object->PrevItem = object->NextItem = nullptr;
        object->ActiveItem = nullptr;
        object->ItemCount = 0;
    }
    for (AllProjectObjectBaseClassV0100* object : table)
        if (object != project)
            ProjectObjectBaseClassV0100::DeleteObjectByType(object);
    project->ActiveItem = project;
    project->CurrentItem = project;
    table.clear();
}

// A link pointer from its stored handle: 0 and a handle that names no record give none,
// and the handle mirror then holds 0 too.
AllProjectObjectBaseClassV0100*
Resolve(const std::unordered_map<uint32_t, AllProjectObjectBaseClassV0100*>& byHandle,
        uint32_t& handle) {
    const auto it = handle != 0 ? byHandle.find(handle) : byHandle.end();
    if (it == byHandle.end()) {
        handle = 0;
        return nullptr;
    }
    return it->second;
}

bool MayContain(const AllProjectObjectBaseClassV0100* parent,
                const AllProjectObjectBaseClassV0100* child) {
    if (!parent->IsContainer || child->ItemType == otProject)
        return false;
    if (parent->ItemLevel == ilProject)
        return child->ItemLevel == ilDevice || child->ItemLevel == ilForm;
    if (parent->ItemLevel == ilDevice)
        return child->ItemLevel >= ilDevice;
    // A page takes the fixed keys that a device file's merge puts into it.
    if (parent->ItemLevel == ilForm && child->ItemType == otFixedDevice)
        return true;
    return child->ItemLevel > parent->ItemLevel;
}

// The objects reached from the project through the child chains, each once.
size_t CountReachable(AllProjectObjectBaseClassV0100* project, size_t limit) {
    std::unordered_set<const AllProjectObjectBaseClassV0100*> seen{project};
    std::vector<AllProjectObjectBaseClassV0100*> pending{project};
    while (!pending.empty() && seen.size() <= limit) {
        AllProjectObjectBaseClassV0100* object = pending.back();
        pending.pop_back();
        for (AllProjectObjectBaseClassV0100* c = object->FirstItem; c != nullptr; c = c->NextItem) {
            if (!seen.insert(c).second)
                return 0;
            pending.push_back(c);
        }
    }
    return seen.size();
}

// No path from the project passes more device-level containers than the designer
// builds. The tree is linked and checked; levels rise along a path but for device-level
// containers, so each walk up ends after a few steps.
bool DeviceNestingAllowed(const ObjectTable& table) {
    for (const AllProjectObjectBaseClassV0100* object : table) {
        int nesting = 0;
        for (const AllProjectObjectBaseClassV0100* p = object; p != nullptr; p = p->ParentItem)
            if (p->ItemLevel == ilDevice && ++nesting > MaxDeviceLevelNesting)
                return false;
    }
    return true;
}

// Every container's chain holds exactly ItemCount children that name it as parent and
// their neighbours consistently; every object but the project lies in exactly one chain,
// at a legal level, and is reached from the project.
bool CheckLinkedTree(const ObjectTable& table) {
    std::unordered_set<const AllProjectObjectBaseClassV0100*> placed;
    for (AllProjectObjectBaseClassV0100* object : table) {
        if (!object->IsContainer && (object->ItemCount != 0 || object->FirstItem != nullptr))
            return false;
        AllProjectObjectBaseClassV0100* previous = nullptr;
        AllProjectObjectBaseClassV0100* child = object->FirstItem;
        for (int i = 0; i < object->ItemCount; ++i) {
            if (child == nullptr || child->ParentItem != object || child->PrevItem != previous ||
                !MayContain(object, child) || !placed.insert(child).second)
                return false;
            previous = child;
            child = child->NextItem;
        }
        if (child != nullptr || (previous != nullptr && previous->NextItem != nullptr))
            return false;
    }
    if (placed.size() != table.size() - 1 || table.front()->ParentItem != nullptr ||
        table.front()->PrevItem != nullptr || table.front()->NextItem != nullptr)
        return false;
    // Containers that hold each other apart from the project would be lost with it.
    return CountReachable(table.front(), table.size()) == table.size() &&
           DeviceNestingAllowed(table);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The project's own file operations

uint32_t ProjectObjectBaseClassV0100::WriteToBinaryFile(TStream* stream) {
    if (stream == nullptr)
        return 0;
    records::RecordSink image(stream);
    if (::WriteBinaryFileHead(image.Stream(), ProjectTypeText(ProjectType)) == 0 ||
        WriteProjectRecord(image.Stream()) == 0 ||
        WriteChildRecords(image.Stream(), "ProjectObjectBaseClassV0100::WriteToBinaryFile", true) ==
            0)
        return 0;
    const int64_t size = image.Size();
    if (!SealWithCheckSum(image.Bytes(), size) || !image.Keep())
        return 0;
    Modified = 0;
    return static_cast<uint32_t>(size);
}

bool ProjectObjectBaseClassV0100::ReadForBinaryStream(TStream* stream, uint16_t) {
    return ReadProjectRecord(stream) != 0;
}

uint32_t ProjectObjectBaseClassV0100::ReadForBinaryFile(TStream* stream) {
    if (stream == nullptr)
        return 0;
    // A file beyond what a stream read can take counts as damaged.
    const int64_t size = stream->Size();
    const size_t readable = size > 0 && size <= 0x7FFFFFFF ? static_cast<size_t>(size) : 0;
    // A memory stream is looked at where it lies; any other is read whole.
    std::vector<uint8_t> copy;
    const uint8_t* data = nullptr;
    size_t length = 0;
    auto* memory = dynamic_cast<TMemoryStream*>(stream);
    if (memory != nullptr && readable != 0) {
        data = static_cast<const uint8_t*>(memory->Memory());
        length = readable;
        stream->Seek(0, soEnd);
    } else {
        copy.resize(readable);
        stream->Seek(0, soBeginning);
        if (!copy.empty() && stream->Read(copy.data(), static_cast<int>(copy.size())) !=
                                 static_cast<int>(copy.size()))
            copy.clear();
        data = copy.data();
        length = copy.size();
    }
    const FileHead head = ParseFileHead(data, length);
    const uint16_t model =
        length < static_cast<size_t>(FileHeadSize) ? 0 : ProjectModelOfHead(head);
    if (model == 0 && length >= static_cast<size_t>(FileHeadSize)) {
        ReportUnknownProperty(head.TypeText, " - " + IntToStr(head.Version));
        return 0;
    }
    if (model != 0) {
        ModelNumber = model;
        ProjectType = GetProjectType(model);
        ScreenWidth = ScreenSizeTable[model].Width;
        ScreenHeight = ScreenSizeTable[model].Height;
        Height = static_cast<int16_t>(ScreenHeight);
        Width = static_cast<int16_t>(ScreenWidth);
        SetupPalette();
        if (TComponent* dialog = ColorDialogOfType(ProjectType))
            ColorDialog = dialog;
    }
    // A file cut short (shorter than its head, or than the size its head gives) or
    // changed on its way is refused as damaged, by the path it was opened from.
    if (model == 0 || head.FileSize != length || head.CheckSum != FileImageCheckSum(data, length)) {
        Application->MessageBox("由于文件被损坏，不能打开该文件：" + FileName, "系统警告", MB_OK);
        return 0;
    }
    return FileHeadSize;
}

// ---------------------------------------------------------------------------------------
// Loading and saving

bool ReadProjectRecords(ProjectObjectBaseClassV0100* project, TStream* stream,
                        ProjectFileLinks& links) {
    links = ProjectFileLinks{};
    if (project == nullptr || stream == nullptr)
        return false;
    // The tree is linked here from the records' handles, not through AddItem.
    project->HandlesChanged();
    ObjectTable table;
    const int64_t size = stream->Size();
    stream->Seek(FileHeadSize, soBeginning);
    while (stream->Position() < size) {
        const int64_t start = stream->Position();
        uint8_t bytes[32];
        if (static_cast<int>(table.size()) >= MaxProjectRecords || size - start < 32 ||
            stream->Read(bytes, 32) != 32) {
            DiscardTable(table, project);
            return false;
        }
        stream->Seek(start, soBeginning);
        const AnsiString description = TrimDescription(bytes);
        AllProjectObjectBaseClassV0100* object = nullptr;
        if (description == project->Description) {
            // The project's own record comes first, once.
            if (table.empty() && project->ReadForBinaryStream(stream, project->UserVersion))
                object = project;
        } else if (!table.empty()) {
            object = project->CreateObjectFromStream(description, stream, project->UserVersion);
        }
        if (object == nullptr || stream->Position() <= start) {
            if (object != nullptr && object != project)
                ProjectObjectBaseClassV0100::DeleteObjectByType(object);
            DiscardTable(table, project);
            return false;
        }
        table.push_back(object);
    }
    if (table.empty())
        return false;

    project->UserVersion = 200;
    std::unordered_map<uint32_t, AllProjectObjectBaseClassV0100*> byHandle;
    for (AllProjectObjectBaseClassV0100* object : table) {
        if (!byHandle.emplace(object->Handle, object).second) {
            DiscardTable(table, project);
            return false;
        }
    }
    for (AllProjectObjectBaseClassV0100* object : table) {
        object->RootItem = project;
        if (object->ItemType == otMacroDevice)
            links.MacroDevice = object;
        else if (object->ItemType == otIconLib)
            links.IconLibrary = object;
        object->ParentItem = Resolve(byHandle, object->ParentHandle);
        object->ActiveItem = Resolve(byHandle, object->ActiveHandle);
        object->FirstItem = Resolve(byHandle, object->FirstHandle);
        object->PrevItem = Resolve(byHandle, object->PrevHandle);
        object->NextItem = Resolve(byHandle, object->NextHandle);
    }
    if (!CheckLinkedTree(table)) {
        links = ProjectFileLinks{};
        DiscardTable(table, project);
        return false;
    }
    // An active item that is neither the object nor one of its children is dropped.
    for (AllProjectObjectBaseClassV0100* object : table)
        if (object->ActiveItem != nullptr && object->ActiveItem != object &&
            object->ActiveItem->ParentItem != object) {
            object->ActiveItem = nullptr;
            object->ActiveHandle = 0;
        }

    for (AllProjectObjectBaseClassV0100* object : table)
        object->InitNewObjectDefaults();
    for (AllProjectObjectBaseClassV0100* object : table)
        if (AllProjectObjectBaseClassV0100::GetPanelObjectKind(object) != 0)
            project->LinkObjectIcons(object, links.IconLibrary);
    return true;
}

const char* const SystemPageName = "System Page";

void PrepareOpenedProject(ProjectObjectBaseClassV0100* project) {
    project->CurrentItem = project;
    project->ActiveItem = project;
    project->ClearFileHandles();
    for (AllProjectObjectBaseClassV0100* c = project->FirstItem; c != nullptr; c = c->NextItem)
        if (c->ItemType == otForm)
            return;
    auto* page = new FormObjectBaseClassV0100();
    if (project->AddItem(page)) {
        page->ItemName = SystemPageName;
        project->CurrentItem = page;
        project->ActiveItem = page;
    }
}

bool SaveProjectFile(ProjectObjectBaseClassV0100* project, const AnsiString& fileName, int* error) {
    if (error != nullptr)
        *error = 0;
    if (project == nullptr || fileName.IsEmpty())
        return false;
    const uint8_t modified = project->Modified;
    TMemoryStream image;
    if (project->WriteToBinaryFile(&image) == 0) {
        project->Modified = modified;
        return false;
    }
    const vcl::FileWriteStatus written = vcl::WriteFileReplacing(
        vcl::NativePath(fileName), image.Memory(), static_cast<size_t>(image.Size()));
    if (written != vcl::FileWriteResult::Ok) {
        if (error != nullptr)
            *error = written.Error;
        project->Modified = modified;
        return false;
    }
    project->Modified = 0;
    return true;
}
