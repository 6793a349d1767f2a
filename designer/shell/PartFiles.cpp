// Page, device, icon library and macro device files: saving them and merging
// them into the open project as one undo step.
#include "MainForm.h"

#include "AtomicFile.h"
#include "Classes.h"
#include "DeviceObjectBaseClassV0100.h"
#include "FileHead.h"
#include "FormObjectBaseClassV0100.h"
#include "Gbk.h"
#include "IconObjects.h"
#include "MacroObjects.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"
#include "SysUtils.h"

#include <memory>

namespace {

using Object = AllProjectObjectBaseClassV0100;
using HandlePair = ProjectObjectBaseClassV0100::HandlePair;

const char* const kPartFilesWarningCaption = "系统警告";
const char* const kPageFilter = "Page file (*.XPG)|*.XPG";
const char* const kDeviceFilter = "Device file (*.XDC)|*.XDC";
const char* const kIconLibFilter = "Icon lib file (*.ILF)|*.ILF";
const char* const kMacroDeviceFilter = "Macro Device file (*.MDV)|*.MDV";

const char* const kIconLibDescription = "系统图标库对象类V1.0";
const char* const kIconImageDescription = "系统图标图像对象类V1.0";
const char* const kMacroButtonDescription = "宏按钮对象类V1.0";
const char* const kMacroDeviceDescription = "系统设备宏对象类V1.0";
const char* const kPageDescription = "窗体对象类V1.0";
const char* const kDeviceDescription = "设备对象类V1.0";
const char* const kSysDeviceDescription = "系统设备对象类V1.0";
const char* const kSysButtonDescription = "系统按钮对象类V1.0";
const char* const kButtonDescription = "按钮对象类V1.0";
const char* const kFixedDeviceDescription = "固定设备对象类V1.0";

// The class description that starts the record at the stream's position, trimmed
// of blanks and control characters; the position is left where it was. False when
// fewer than 32 bytes are left.
bool PeekDescription(TStream* stream, AnsiString& description) {
    const int64_t start = stream->Position();
    uint8_t bytes[32];
    if (stream->Size() - start < 32 || stream->Read(bytes, 32) != 32)
        return false;
    stream->Seek(start, soBeginning);
    int first = 0;
    int last = 32;
    while (first < last && bytes[first] < 33)
        ++first;
    while (last > first && bytes[last - 1] < 33)
        --last;
    description = AnsiString(reinterpret_cast<const char*>(bytes + first), last - first);
    return true;
}

// An object read from a record and never linked into the tree.
void DropTemporary(Object* object) {
    if (object == nullptr)
        return;
    object->ItemCount = 0;
    object->FirstItem = nullptr;
    ProjectObjectBaseClassV0100::DeleteObjectByType(object);
}

// Reads the record into a temporary object and drops it; false when it cannot be read.
bool SkipRecord(ProjectObjectBaseClassV0100* project, const AnsiString& description,
                TStream* stream, uint16_t version) {
    Object* skipped = project->CreateObjectFromStream(description, stream, version);
    if (skipped == nullptr)
        return false;
    DropTemporary(skipped);
    return true;
}

// The whole file in memory; null when it cannot be read.
std::unique_ptr<TMemoryStream> LoadFile(const AnsiString& fileName) {
    auto stream = std::make_unique<TMemoryStream>();
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    stream->LoadFromStream(&file);
    stream->SetPosition(0);
    return stream;
}

// A part file is chosen by a name of its own, starting in the open project's
// folder: the dialogs are shared with the project commands, which leave the
// project's name in them.
void StartInProjectFolder(TMainForm* form, TOpenDialog* dialog) {
    dialog->SetFileName("");
    dialog->SetInitialDir(form->Project != nullptr ? ExtractFileDir(form->Project->FileName)
                                                   : AnsiString());
}

// False, after saying so, when the file is not there.
bool ExistsOrSay(const AnsiString& fileName) {
    if (FileExists(fileName))
        return true;
    Application->MessageBox("文件不存在 !", kPartFilesWarningCaption, MB_OKCANCEL);
    return false;
}

// The file heads the recent-file list of its kind.
void RememberFile(const char* history, const AnsiString& fileName) {
    if (OptionForm == nullptr)
        return;
    OptionForm->AddRecentFile(history, fileName);
    OptionForm->RefreshRecentMenus();
}

uint16_t VersionOfFile(TMemoryStream* stream) {
    return ParseFileHead(static_cast<const uint8_t*>(stream->Memory()),
                         static_cast<size_t>(stream->Size()))
        .Version;
}

// Asks for a file with the filter, loads it into the stream and reads its head into
// a temporary part (with the project's colours). Null when the user cancels, the
// file is not there or its head is refused.
template <class Part>
Part* ReadChosenPart(TMainForm* form, const char* filter, std::unique_ptr<TMemoryStream>& stream) {
    StartInProjectFolder(form, form->OpenDialog);
    form->OpenDialog->SetFilter(filter);
    if (!form->OpenDialog->Execute())
        return nullptr;
    const AnsiString name = form->OpenDialog->FileName();
    if (!ExistsOrSay(name))
        return nullptr;
    stream = LoadFile(name);
    auto* part = new Part();
    part->ColorTablePtr = form->Project->ColorTable;
    if (part->ReadForBinaryFile(stream.get()) == 0) {
        DropTemporary(part);
        return nullptr;
    }
    return part;
}

void RemapMergedMacros(const std::vector<Object*>& added, Object* mergedRoot, Object* macroDevice) {
    // Links between macros that came with the file follow them; others are dropped.
    for (Object* object : added)
        if (object->ItemType == otMacroButton)
            object->RemapBatchCodeLinks(mergedRoot != nullptr ? mergedRoot : macroDevice,
                                        macroDevice);
}

} // namespace

// ---------------------------------------------------------------------------
// Merging

bool TMainForm::HasActivePage() const {
    if (Project == nullptr || Project->ActiveItem == nullptr)
        return false;
    Object* active = Project->ActiveItem;
    if (active->ItemType == otForm)
        return true;
    return active->ActiveItem != nullptr && active->ActiveItem != active &&
           active->ActiveItem->ItemType == otForm;
}

AllProjectObjectBaseClassV0100* TMainForm::FindIconByPicture(KQBitmap*) {
    // Icons are never matched: a merge adds every icon it reads.
    return nullptr;
}

uint32_t TMainForm::MergeIconImage(AllProjectObjectBaseClassV0100* icon,
                                   std::vector<AllProjectObjectBaseClassV0100*>& added) {
    auto* read = dynamic_cast<IconImageObjectBaseClassV0100*>(icon);
    if (read == nullptr || read->Picture == nullptr || Project == nullptr || IconLibrary == nullptr)
        return 0;
    if (Object* same = FindIconByPicture(read->Picture))
        return same->Handle;
    auto* image = new IconImageObjectBaseClassV0100();
    if (!IconLibrary->AddItem(image))
        return 0;
    image->CopyFrom(read);
    added.push_back(image);
    Project->InsertTreeNodes(image);
    return image->Handle;
}

bool TMainForm::MergeMacroButton(TStream* stream, uint16_t version,
                                 std::vector<AllProjectObjectBaseClassV0100*>& added) {
    if (Project == nullptr)
        return false;
    Object* read = Project->CreateObjectFromStream(kMacroButtonDescription, stream, version);
    if (read == nullptr)
        return false;
    // Without a macro device the record is passed over; links to it are dropped later.
    if (MacroDevice != nullptr) {
        auto* macro = new MacroButtonObjectBaseClassV0100();
        if (MacroDevice->AddItem(macro)) {
            macro->CopyFrom(read);
            added.push_back(macro);
            Project->InsertTreeNodes(macro);
        }
    }
    DropTemporary(read);
    return true;
}

void TMainForm::RecordAddedObjects(const std::vector<AllProjectObjectBaseClassV0100*>& added) {
    if (Project == nullptr)
        return;
    Project->BeginDoRecord(DoAddObjects);
    for (Object* object : added)
        Project->AddDoBefore(object);
    Project->CommitDoRecord();
    RefreshUndoRedo();
}

namespace {

// The records of a page or device file that every merge handles alike: the icon
// library, its icons and the macros. Kept in one place with what was added.
struct PartFileMerge {
    TMainForm* Form;
    ProjectObjectBaseClassV0100* Project;
    TStream* Stream;
    uint16_t Version;
    std::vector<HandlePair> IconPairs;
    std::vector<Object*> Added;

    // Handles a library, icon or macro record. 1 handled, 0 not such a record,
    // -1 a record that cannot be read.
    int MergeLibraryRecord(const AnsiString& description) {
        if (description == kIconLibDescription || description == kMacroDeviceDescription) {
            Object* library = Project->CreateObjectFromStream(description, Stream, Version);
            if (library == nullptr)
                return -1;
            if (library->ItemType == otIconLib)
                IconPairs.reserve(IconPairs.size() + library->ItemCount);
            DropTemporary(library);
            return 1;
        }
        if (description == kIconImageDescription) {
            Object* icon = Project->CreateObjectFromStream(description, Stream, Version);
            if (icon == nullptr)
                return -1;
            IconPairs.push_back({icon->Handle, Form->MergeIconImage(icon, Added)});
            DropTemporary(icon);
            return 1;
        }
        if (description == kMacroButtonDescription)
            return Form->MergeMacroButton(Stream, Version, Added) ? 1 : -1;
        return 0;
    }

    // A panel object read into the page with its icon references renewed.
    bool MergePanelObject(const AnsiString& description, Object* page) {
        Project->CurrentItem = page;
        Object* object = Project->AddObjectFromStream(description, Stream, Version);
        if (object == nullptr)
            return false;
        Project->RemapObjectHandles(IconPairs.data(), static_cast<int>(IconPairs.size()), object);
        Project->LinkObjectIcons(object, Form->IconLibrary);
        Added.push_back(object);
        page->NeedRedraw = 1;
        return true;
    }

    // The common end of a merge, however it ended: links renewed, file handles
    // cleared, everything added recorded as one step.
    void Finish(Object* mergedRoot) {
        if (mergedRoot != nullptr) {
            mergedRoot->RemapBatchCodeLinks(mergedRoot, Form->MacroDevice);
            mergedRoot->RemapPageSwitchLinks(mergedRoot);
        }
        RemapMergedMacros(Added, mergedRoot, Form->MacroDevice);
        Project->ClearFileHandles();
        Form->RecordAddedObjects(Added);
        Project->Modified = 1;
    }
};

} // namespace

void TMainForm::L1Click(TObject*) {
    if (Project == nullptr)
        return;
    const uint32_t selected = SelectedHandle();
    std::unique_ptr<TMemoryStream> stream;
    auto* a = ReadChosenPart<FormObjectBaseClassV0100>(this, kPageFilter, stream);
    if (a == nullptr) {
        SelectObjectNode(selected);
        return;
    }
    Project->Modified = 1;
    PartFileMerge merge{this, Project, stream.get(), a->FileVersion, {}, {}};
    Object* b = nullptr;
    stream->Seek(FileHeadSize, soBeginning);
    AnsiString description;
    while (PeekDescription(stream.get(), description)) {
        const int64_t start = stream->Position();
        const int library = merge.MergeLibraryRecord(description);
        if (library < 0)
            break;
        if (library == 0) {
            if (description == kPageDescription) {
                // One page per file: a second page record ends the merge.
                if (b != nullptr || !a->ReadForBinaryStream(stream.get(), a->FileVersion))
                    break;
                auto* page = new FormObjectBaseClassV0100();
                if (Project->ActiveItem == nullptr || !Project->ActiveItem->AddItem(page))
                    break;
                b = page;
                Project->CurrentItem = b;
                merge.Added.push_back(b);
                Project->InsertTreeNodes(b);
                b->CopyFrom(a);
                Project->RefreshView();
            } else if (b == nullptr) {
                // Nothing to hold the object yet.
                if (!SkipRecord(Project, description, stream.get(), a->FileVersion))
                    break;
            } else if (Object::GetPanelObjectKindByDescription(description) != 0) {
                if (!merge.MergePanelObject(description, b))
                    break;
            } else {
                Object* object =
                    Project->AddObjectFromStream(description, stream.get(), a->FileVersion);
                if (object == nullptr)
                    break;
                merge.Added.push_back(object);
                b->NeedRedraw = 1;
            }
        }
        if (stream->Position() <= start)
            break;
    }
    merge.Finish(b);
    if (b != nullptr) {
        Project->CurrentItem = b;
        if (b->ParentItem != nullptr)
            b->ParentItem->ActivationItem(b);
        b->NeedRedraw = 1;
    }
    Project->RefreshView();
    DropTemporary(a);
}

void TMainForm::R2Click(TObject*) {
    if (Project == nullptr)
        return;
    const uint32_t selected = SelectedHandle();
    std::unique_ptr<TMemoryStream> stream;
    auto* a = ReadChosenPart<DeviceObjectBaseClassV0100>(this, kDeviceFilter, stream);
    if (a == nullptr) {
        SelectObjectNode(selected);
        return;
    }
    const uint16_t version = VersionOfFile(stream.get());
    Project->Modified = 1;
    PartFileMerge merge{this, Project, stream.get(), version, {}, {}};
    Object* b = nullptr;
    Object* p = nullptr;
    stream->Seek(FileHeadSize, soBeginning);
    AnsiString description;
    while (PeekDescription(stream.get(), description)) {
        const int64_t start = stream->Position();
        const int library = merge.MergeLibraryRecord(description);
        if (library < 0)
            break;
        if (library == 0) {
            Object* object = nullptr;
            bool placed = true;
            if (description == kDeviceDescription) {
                // One device per file: a second device record ends the merge.
                if (b != nullptr || !a->ReadForBinaryStream(stream.get(), version))
                    break;
                auto* device = new DeviceObjectBaseClassV0100();
                if (!Project->AddItem(device))
                    break;
                b = device;
                Project->CurrentItem = b;
                merge.Added.push_back(b);
                b->CopyFrom(a);
                Project->InsertTreeNodes(b);
                Project->RefreshView();
            } else if (b == nullptr) {
                placed = false;
            } else if (description == kSysDeviceDescription) {
                Project->CurrentItem = b;
                object = Project->AddObjectFromStream(description, stream.get(), version);
                if (object == nullptr)
                    break;
            } else if (description == kSysButtonDescription || description == kButtonDescription) {
                // Keys belong to the system device or fixed device read before them.
                const uint16_t holder = Project->CurrentItem != nullptr
                                            ? Project->CurrentItem->ItemType
                                            : static_cast<uint16_t>(otNone);
                if (holder != otSysDevice && holder != otFixedDevice) {
                    placed = false;
                } else {
                    object = Project->AddObjectFromStream(description, stream.get(), version);
                    if (object == nullptr)
                        break;
                }
            } else if (description == kPageDescription) {
                if (p != nullptr)
                    p->RefreshView();
                Project->CurrentItem = b;
                Project->ActivationItem(b);
                object = Project->AddObjectFromStream(description, stream.get(), version);
                if (object == nullptr)
                    break;
                p = object;
            } else if (p == nullptr) {
                placed = false;
            } else if (Object::GetPanelObjectKindByDescription(description) != 0) {
                if (!merge.MergePanelObject(description, p))
                    break;
            } else {
                if (description == kFixedDeviceDescription)
                    Project->CurrentItem = p;
                object = Project->AddObjectFromStream(description, stream.get(), version);
                if (object == nullptr)
                    break;
            }
            if (!placed) {
                // A record with no place to go is read and dropped.
                if (!SkipRecord(Project, description, stream.get(), version))
                    break;
            } else if (object != nullptr) {
                merge.Added.push_back(object);
                object->NeedRedraw = 1;
            }
        }
        if (stream->Position() <= start)
            break;
    }
    merge.Finish(b);
    if (p != nullptr) {
        Project->CurrentItem = p;
        if (p->ParentItem != nullptr)
            p->ParentItem->ActivationItem(p);
    } else if (b != nullptr) {
        Project->CurrentItem = b;
        Project->ActivationItem(b);
    }
    Project->RefreshView();
    DropTemporary(a);
}

void TMainForm::OpenIconLibraryFile(const AnsiString& fileName) {
    if (Project == nullptr || IconLibrary == nullptr || !ExistsOrSay(fileName))
        return;
    std::unique_ptr<TMemoryStream> stream = LoadFile(fileName);
    if (static_cast<IconLibObjectBaseClassV0100*>(IconLibrary)->ReadForBinaryFile(stream.get()) ==
        0)
        return;
    Project->Modified = 1;
    PartFileMerge merge{this, Project, stream.get(), VersionOfFile(stream.get()), {}, {}};
    stream->Seek(FileHeadSize, soBeginning);
    AnsiString description;
    while (PeekDescription(stream.get(), description)) {
        const int64_t start = stream->Position();
        if (description != kIconLibDescription && description != kIconImageDescription)
            break;
        if (merge.MergeLibraryRecord(description) <= 0 || stream->Position() <= start)
            break;
    }
    Project->ClearFileHandles();
    RecordAddedObjects(merge.Added);
    Project->Modified = 1;
    RememberFile(IconHistory, fileName);
}

void TMainForm::OpenMacroDeviceFile(const AnsiString& fileName) {
    if (Project == nullptr || MacroDevice == nullptr || !ExistsOrSay(fileName))
        return;
    std::unique_ptr<TMemoryStream> stream = LoadFile(fileName);
    if (static_cast<MacroDeviceObjectBaseClassV0100*>(MacroDevice)
            ->ReadForBinaryFile(stream.get()) == 0)
        return;
    const uint16_t version = VersionOfFile(stream.get());
    Project->Modified = 1;
    std::vector<Object*> added;
    stream->Seek(FileHeadSize, soBeginning);
    AnsiString description;
    while (PeekDescription(stream.get(), description)) {
        const int64_t start = stream->Position();
        if (description == kMacroDeviceDescription) {
            if (!SkipRecord(Project, description, stream.get(), version))
                break;
        } else if (description == kMacroButtonDescription) {
            Object* a = Project->CreateObjectFromStream(description, stream.get(), version);
            if (a == nullptr)
                break;
            auto* b = new MacroButtonObjectBaseClassV0100();
            if (!MacroDevice->AddItem(b)) {
                DropTemporary(a);
                break;
            }
            b->CopyFrom(a);
            added.push_back(b);
            Project->InsertTreeNodes(b);
            DropTemporary(a);
        } else {
            break;
        }
        if (stream->Position() <= start)
            break;
    }
    RemapMergedMacros(added, nullptr, MacroDevice);
    Project->ClearFileHandles();
    RecordAddedObjects(added);
    Project->Modified = 1;
    RememberFile(MacroHistory, fileName);
}

void TMainForm::N27Click(TObject*) {
    if (Project == nullptr)
        return;
    const uint32_t selected = SelectedHandle();
    StartInProjectFolder(this, OpenDialog);
    OpenDialog->SetFilter(kIconLibFilter);
    if (OpenDialog->Execute()) {
        OpenIconLibraryFile(OpenDialog->FileName());
        RefreshIconList();
    }
    SelectObjectNode(selected);
}

void TMainForm::E5Click(TObject*) {
    if (Project == nullptr)
        return;
    const uint32_t selected = SelectedHandle();
    StartInProjectFolder(this, OpenDialog);
    OpenDialog->SetFilter(kMacroDeviceFilter);
    if (OpenDialog->Execute())
        OpenMacroDeviceFile(OpenDialog->FileName());
    SelectObjectNode(selected);
}

// ---------------------------------------------------------------------------
// Saving

namespace {

// Asks for the file name with the filter; the name with its extension forced, or
// empty when the user cancels or refuses to overwrite.
AnsiString ChoosePartFileName(TMainForm* form, const char* filter, const char* ext,
                              bool refreshView) {
    StartInProjectFolder(form, form->SaveDialog);
    form->SaveDialog->SetFilter(filter);
    if (!form->SaveDialog->Execute())
        return AnsiString();
    const AnsiString name = TMainForm::ForceFileExtension(form->SaveDialog->FileName(), ext);
    if (refreshView && form->Project != nullptr)
        form->Project->RefreshView();
    if (FileExists(name) && Application->MessageBox("文件已存在,按'Y'覆盖,按'N'取消 !",
                                                    kPartFilesWarningCaption, MB_YESNO) != IDYES)
        return AnsiString();
    return name;
}

// The finished image with its size and checksum, written beside the target and
// moved over it only when complete. False after the write-error message.
bool StorePartFile(TMemoryStream* image, const AnsiString& fileName) {
    TMemoryStream completed;
    vcl::FileWriteStatus written{vcl::FileWriteResult::WriteFailed, 0};
    if (SaveWithCheckSum(image, &completed) != 0)
        written = vcl::WriteFileReplacing(vcl::NativePath(fileName), completed.Memory(),
                                          static_cast<size_t>(completed.Size()));
    if (written != vcl::FileWriteResult::Ok) {
        Application->MessageBox(vcl::FileWriteErrorText(fileName, written.Error),
                                kPartFilesWarningCaption, MB_OK);
        return false;
    }
    return true;
}

// The part's file: its head, for a page or a device the icons and macros its
// objects use, then its records. Nothing is stored when a record cannot be
// written (that has been reported). False when no file was stored.
template <class Part>
bool SavePartFile(TMainForm* form, Part* part, const AnsiString& fileName, bool withUsedItems) {
    TMemoryStream image;
    part->WriteBinaryFileHead(&image);
    if (withUsedItems) {
        if (auto* icons = dynamic_cast<IconLibObjectBaseClassV0100*>(form->IconLibrary))
            icons->WriteUsedIcons(&image, part);
        if (auto* macros = dynamic_cast<MacroDeviceObjectBaseClassV0100*>(form->MacroDevice))
            macros->WriteUsedMacros(&image, part);
    }
    if (part->WriteToBinaryFile(&image) == 0)
        return false;
    return StorePartFile(&image, fileName);
}

} // namespace

void TMainForm::SaveFormClick(TObject*) {
    if (!HasActivePage())
        return;
    // The page the page commands work on, the system page included.
    auto* page = dynamic_cast<FormObjectBaseClassV0100*>(GetActivePage());
    if (page == nullptr)
        return;
    const AnsiString name = ChoosePartFileName(this, kPageFilter, "XPG", true);
    if (!name.IsEmpty())
        SavePartFile(this, page, name, true);
}

void TMainForm::D3Click(TObject*) {
    if (Project == nullptr)
        return;
    auto* device = dynamic_cast<DeviceObjectBaseClassV0100*>(Project->ActiveItem);
    if (device == nullptr || device->ItemType != otDevice)
        return;
    const uint32_t selected = device->Handle;
    const AnsiString name = ChoosePartFileName(this, kDeviceFilter, "XDC", true);
    if (!name.IsEmpty())
        SavePartFile(this, device, name, true);
    SelectObjectNode(selected);
}

void TMainForm::I2Click(TObject*) {
    if (Project == nullptr)
        return;
    auto* library = dynamic_cast<IconLibObjectBaseClassV0100*>(IconLibrary);
    if (library == nullptr || library->ItemCount == 0)
        return;
    const uint32_t selected = SelectedHandle();
    const AnsiString name = ChoosePartFileName(this, kIconLibFilter, "ILF", false);
    if (!name.IsEmpty() && SavePartFile(this, library, name, false))
        RememberFile(IconHistory, name);
    SelectObjectNode(selected);
}

void TMainForm::N35Click(TObject*) {
    if (Project == nullptr)
        return;
    auto* device = dynamic_cast<MacroDeviceObjectBaseClassV0100*>(MacroDevice);
    if (device == nullptr || device->ItemCount == 0)
        return;
    const uint32_t selected = SelectedHandle();
    const AnsiString name = ChoosePartFileName(this, kMacroDeviceFilter, "MDV", false);
    if (!name.IsEmpty() && SavePartFile(this, device, name, false))
        RememberFile(MacroHistory, name);
    SelectObjectNode(selected);
}
