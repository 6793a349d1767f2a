// Creating and destroying objects by type id, and adding new objects to the project.
#include "ObjectFactory.h"

#include "DeviceObjectBaseClassV0100.h"
#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "IconObjects.h"
#include "MacroObjects.h"
#include "PanelObjects.h"
#include "ProjectObjectBaseClassV0100.h"

// Links type ids and class descriptions for GetTypeByDescription. The entry with the empty text
// must stay last, as it ends the search. The macro classes pass the same texts to SetIdentity, and
// descriptions are stored in records, so a text changed here no longer matches files already
// written.
const ClassDescriptionEntry ClassDescriptionTable[ClassDescriptionCount] = {
    {0, "没有对应的类型"},
    {otProject, "工程对象类V1.0"},
    {otForm, "窗体对象类V1.0"},
    {otPicture, "图片对象类V1.0"},
    {otLabel, "标签对象类V1.0"},
    {otKeystoke, "按键对象类V1.0"},
    {otTime, "时间对象类V1.0"},
    {otTiming, "定时对象类V1.0"},
    {otLock, "密码锁对象类V1.0"},
    {otButton, "按钮对象类V1.0"},
    {otDevice, "设备对象类V1.0"},
    {otSysButton, "系统按钮对象类V1.0"},
    {otSysDevice, "系统设备对象类V1.0"},
    {otFixedDevice, "固定设备对象类V1.0"},
    {otMacroDevice, "系统设备宏对象类V1.0"},
    {otMacroButton, "宏按钮对象类V1.0"},
    {otIconLib, "系统图标库对象类V1.0"},
    {otIconImage, "系统图标图像对象类V1.0"},
    {otData, "数值显示对象类V1.0"},
    {otVolumeBar, "数值条对象类V1.0"},
    {otSystemItem, "系统状态对象类V1.0"},
    {0, ""},
};

namespace {
// Types that become the current container once added, so that the objects added next go into them.
bool IsContainerType(uint16_t type) {
    return type == otForm || type == otDevice || type == otSysDevice || type == otFixedDevice ||
           type == otMacroDevice || type == otIconLib;
}
} // namespace

// Creates a bare object that belongs to the caller and is in no container yet. Ids without a case,
// otPicture among them, give null. A new type needs a case here and in DeleteObjectByType.
AllProjectObjectBaseClassV0100* ProjectObjectBaseClassV0100::CreateObjectByType(uint16_t type) {
    switch (type) {
    case otProject:
        return new ProjectObjectBaseClassV0100();
    case otForm:
        return new FormObjectBaseClassV0100();
    case otLabel:
        return new LabelObjectBaseClassV0100();
    case otKeystoke:
        return new KeystokeObjectBaseClassV0100();
    case otTime:
        return new TimeObjectBaseClassV0100();
    case otTiming:
        return new TimingObjectBaseClassV0100();
    case otLock:
        return new LockObjectBaseClassV0100();
    case otButton:
        return new ButtonObjectBaseClassV0100();
    case otDevice:
        return new DeviceObjectBaseClassV0100();
    case otSysButton:
        return new SysButtonObjectBaseClassV0100();
    case otSysDevice:
        return new SysDeviceObjectBaseClassV0100();
    case otFixedDevice:
        return new FixedDeviceObjectBaseClassV0100();
    case otMacroDevice:
        return new MacroDeviceObjectBaseClassV0100();
    case otMacroButton:
        return new MacroButtonObjectBaseClassV0100();
    case otIconLib:
        return new IconLibObjectBaseClassV0100();
    case otIconImage:
        return new IconImageObjectBaseClassV0100();
    case otData:
        return new DataObjectBaseClassV0100();
    case otVolumeBar:
        return new VolumeBarObjectClassV0100();
    case otSystemItem:
        return new SystemItemObjectBaseClassV0100();
    default:
        return nullptr;
    }
}

// Null is accepted, which lets the callers pass an object that was never made. The casts are
// unchecked, so ItemType must still be the one the object was created with; an object whose type
// has no case is not deleted.
void ProjectObjectBaseClassV0100::DeleteObjectByType(AllProjectObjectBaseClassV0100* object) {
    if (object == nullptr)
        return;
    switch (object->ItemType) {
    case otProject:
        delete static_cast<ProjectObjectBaseClassV0100*>(object);
        break;
    case otForm:
        delete static_cast<FormObjectBaseClassV0100*>(object);
        break;
    case otLabel:
        delete static_cast<LabelObjectBaseClassV0100*>(object);
        break;
    case otKeystoke:
        delete static_cast<KeystokeObjectBaseClassV0100*>(object);
        break;
    case otTime:
        delete static_cast<TimeObjectBaseClassV0100*>(object);
        break;
    case otTiming:
        delete static_cast<TimingObjectBaseClassV0100*>(object);
        break;
    case otLock:
        delete static_cast<LockObjectBaseClassV0100*>(object);
        break;
    case otButton:
        delete static_cast<ButtonObjectBaseClassV0100*>(object);
        break;
    case otDevice:
        delete static_cast<DeviceObjectBaseClassV0100*>(object);
        break;
    case otSysButton:
        delete static_cast<SysButtonObjectBaseClassV0100*>(object);
        break;
    case otSysDevice:
        delete static_cast<SysDeviceObjectBaseClassV0100*>(object);
        break;
    case otFixedDevice:
        delete static_cast<FixedDeviceObjectBaseClassV0100*>(object);
        break;
    case otMacroDevice:
        delete static_cast<MacroDeviceObjectBaseClassV0100*>(object);
        break;
    case otMacroButton:
        delete static_cast<MacroButtonObjectBaseClassV0100*>(object);
        break;
    case otIconLib:
        delete static_cast<IconLibObjectBaseClassV0100*>(object);
        break;
    case otIconImage:
        delete static_cast<IconImageObjectBaseClassV0100*>(object);
        break;
    case otData:
        delete static_cast<DataObjectBaseClassV0100*>(object);
        break;
    case otVolumeBar:
        delete static_cast<VolumeBarObjectClassV0100*>(object);
        break;
    case otSystemItem:
        delete static_cast<SystemItemObjectBaseClassV0100*>(object);
        break;
    default:
        break;
    }
}

// The whole text must match. An empty or unknown description gives 0, for which CreateObjectByType
// returns null.
uint16_t ProjectObjectBaseClassV0100::GetTypeByDescription(const AnsiString& description) {
    for (const ClassDescriptionEntry& entry : ClassDescriptionTable) {
        if (entry.Description[0] == '\0')
            break;
        if (description == entry.Description)
            return static_cast<uint16_t>(entry.Type);
    }
    return 0;
}

// Creates an object and, except with aoReadRecord, puts it into the project. The flags choose
// where its contents come from: aoReadRecord comes first, then aoCopySource, then aoImportRecord;
// with none of them a new object is added as it is. Null means that nothing was added, and
// whatever was created on the way has been disposed of.
AllProjectObjectBaseClassV0100*
ProjectObjectBaseClassV0100::AddNewObject(AllProjectObjectBaseClassV0100* source, uint8_t type,
                                          uint8_t flags, uint16_t version, TStream* stream) {
    AllProjectObjectBaseClassV0100* object = CreateObjectByType(type);
    if (object == nullptr)
        return nullptr;

    // This path returns before any container is involved: the object read belongs to the caller
    // and has no place in the tree. The colour table is set before the record is read.
    if (flags & aoReadRecord) {
        object->ColorTablePtr = ColorTable;
        if (object->ReadForBinaryStream(stream, version))
            return object;
        DeleteObjectByType(object);
        return nullptr;
    }

    // With aoCopySource and a null source nothing is copied, and the import below is skipped as
    // well, so the object is added without contents.
    const bool copy = (flags & aoCopySource) != 0 && source != nullptr;
    // An imported record is read before anything is added: a record that fails adds
    // nothing.
    AllProjectObjectBaseClassV0100* imported = nullptr;
    if (!(flags & aoCopySource) && (flags & aoImportRecord)) {
        // Not tested for null, because the same type has already produced an object above. This
        // second object only holds the record until its contents are copied into the one that is
        // added.
        imported = CreateObjectByType(type);
        imported->ColorTablePtr = ColorTable;
        if (!imported->ReadForImportStream(stream, version)) {
            DeleteObjectByType(imported);
            DeleteObjectByType(object);
            return nullptr;
        }
    }

    // Forms go into the active item, all other types into the current container.
    AllProjectObjectBaseClassV0100* container = type == otForm ? ActiveItem : CurrentItem;
    if (container == nullptr || !container->AddItem(object)) {
        // AddItem has disposed of a refused object.
        if (container == nullptr)
            DeleteObjectByType(object);
        DeleteObjectByType(imported);
        return nullptr;
    }
    // Set only after AddItem has accepted the object, so a refused container never becomes the
    // current one.
    if (IsContainerType(type))
        CurrentItem = object;

    if (copy) {
        object->CopyFrom(source);
        // Comes after CopyFrom, so the source's handle is the one that stays. Without aoKeepHandle
        // the handle is not taken over here.
        if (flags & aoKeepHandle)
            object->RenewHandle(source->Handle);
    } else if (imported != nullptr) {
        object->CopyFrom(imported);
        DeleteObjectByType(imported);
    }
    // Done after copying and renewing the handle, so the nodes are made from the final name and
    // handle.
    if (flags & aoAddTreeNodes)
        InsertTreeNodes(object);
    if (IsContainerType(type))
        RefreshView();
    return object;
}

AllProjectObjectBaseClassV0100*
ProjectObjectBaseClassV0100::AddCopyOfObject(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr)
        return nullptr;
    return AddNewObject(source, static_cast<uint8_t>(source->ItemType),
                        aoCopySource | aoAddTreeNodes, 0, nullptr);
}

// As handles are unique in the project, the source must not remain in it beside this copy.
AllProjectObjectBaseClassV0100*
ProjectObjectBaseClassV0100::AddCopyKeepHandle(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr)
        return nullptr;
    return AddNewObject(source, static_cast<uint8_t>(source->ItemType),
                        aoCopySource | aoAddTreeNodes | aoKeepHandle, 0, nullptr);
}

// Imports a record and adds the object with its tree nodes. An unknown description returns null
// before anything is read from the stream.
AllProjectObjectBaseClassV0100*
ProjectObjectBaseClassV0100::AddObjectFromStream(const AnsiString& description, TStream* stream,
                                                 uint16_t version) {
    return AddNewObject(nullptr, static_cast<uint8_t>(GetTypeByDescription(description)),
                        aoImportRecord | aoAddTreeNodes, version, stream);
}

// Unlike AddObjectFromStream, this uses ReadForBinaryStream and leaves the object outside the
// project; the caller has to place or delete it.
AllProjectObjectBaseClassV0100*
ProjectObjectBaseClassV0100::CreateObjectFromStream(const AnsiString& description, TStream* stream,
                                                    uint16_t version) {
    return AddNewObject(nullptr, static_cast<uint8_t>(GetTypeByDescription(description)),
                        aoReadRecord, version, stream);
}

// Makes a free-standing copy with the source's handle, for the caller to delete with
// DeleteObjectByType. It points to the source's parent, but it is not added to the parent's
// children here.
AllProjectObjectBaseClassV0100*
ProjectObjectBaseClassV0100::CloneObject(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr)
        return nullptr;
    AllProjectObjectBaseClassV0100* copy = CreateObjectByType(source->ItemType);
    if (copy == nullptr)
        return nullptr;
    // Identity and links are set first, so they are already in place when the defaults and the
    // copy run.
    copy->Handle = source->Handle;
    copy->ItemName = source->ItemName;
    copy->RootItem = source->RootItem;
    copy->ParentItem = source->ParentItem;
    copy->InitNewObjectDefaults();
    copy->CopyFrom(source);
    // Set again so that the parent is the source's, whatever the two calls before did to it.
    copy->ParentItem = source->ParentItem;
    return copy;
}
