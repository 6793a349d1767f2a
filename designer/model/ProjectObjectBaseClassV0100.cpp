/*
 * Builds and tears down the root of the object tree and keeps the small rules tied to it: the
 * colour class of a model, the palette of a colour class, and what can be undone or redone. The
 * constructor reads the page size and ProjectType from the globals, so they have to be set before
 * a project is created. ReadProjectRecord calls SetupPalette again when a stored project replaces
 * these defaults.
 */
#include "ProjectObjectBaseClassV0100.h"

#include "KQBitmap.h"
#include "ProjectGlobals.h"

#include "SysUtils.h"

#include <cstdlib>

ProjectObjectBaseClassV0100::ProjectObjectBaseClassV0100() {
    SetIdentity(otProject, "工程对象类V1.0", ckSuperContain, ilProject, "MFP", true);
    FileName = "";
    Modified = 1;
    UserVersion = 200;
    ItemCount = 0;
    // An empty project is its own root, active and current item; RefreshView ends its descent on
    // ActiveItem being the project itself.
    RootItem = this;
    ParentItem = nullptr;
    ActiveItem = this;
    FirstItem = PrevItem = NextItem = nullptr;
    CurrentItem = this;
    Locked = 0;
    Active = 1;
    MultiSelected = 0;
    Enabled = 1;
    Handle = ProjectHandle;
    ActiveHandle = Handle;
    PageSwitch = 0;
    ParentHandle = 0;
    StartPage = 0;
    KeyValue = 0;
    StatusBarFlags = 0;
    DeviceAddress = 1;
    Height = static_cast<int16_t>(ScreenHeight);
    Width = static_cast<int16_t>(ScreenWidth);
    SetupPalette();
    ColorTablePtr = ColorTable;

    // Takes the first number without a file of that name: if files for 1 and 2 exist, the project
    // becomes Project3.
    ItemName = "";
    for (int n = 1; n <= 99; ++n) {
        AnsiString name = "Project" + IntToStr(n);
        if (!FileExists(name + "." + NamePrefix)) {
            ItemName = name;
            break;
        }
    }
    // When 1 to 99 are all taken, a number from 1000 to 1999 is drawn.
    if (ItemName.IsEmpty())
        ItemName = "Project" + IntToStr(1000 + std::rand() % 1000);
    Content = ItemName;
}

ProjectObjectBaseClassV0100::~ProjectObjectBaseClassV0100() {
    ReleaseDoRecords();
    // The project owns both bitmaps of its environment block; objects only point at them.
    delete WorkBitmap;
    // The base destructor still runs after this body, so the pointers must not keep the deleted
    // bitmaps.
    WorkBitmap = nullptr;
    delete CompositionBitmap;
    CompositionBitmap = nullptr;
}

uint8_t ProjectObjectBaseClassV0100::GetProjectType(uint16_t model) {
    switch (model) {
    case 13:
        return 4;
    case 14:
        return 5;
    case 15:
        return 6;
    default:
        return 0;
    }
}

void ProjectObjectBaseClassV0100::SetupPalette() {
    if (ProjectType == 4) {
        ColorCount = 4;
        // Entries beyond the greys set below keep this colour, so no index of the table is left
        // undefined.
        for (uint32_t& entry : ColorTable)
            entry = 0xF8F8F8;
        const uint32_t greys[5] = {0xF8F8F8, 0xC0C0C0, 0x808080, 0x101010, 0x404040};
        for (int i = 0; i < 5; ++i)
            ColorTable[i] = greys[i];
    } else {
        // Types other than 4, 0 included, get a table computed from the index.
        ColorCount = 256;
        for (uint32_t i = 0; i < 256; ++i)
            ColorTable[i] = RGB332ToColor(i);
    }
}

bool ProjectObjectBaseClassV0100::CanUndo() const {
    // Undone counts the records already taken back: with Count 5 and Undone 2, three can be undone
    // and two redone.
    return DoBuffer.Count != 0 && DoBuffer.Count > DoBuffer.Undone;
}

bool ProjectObjectBaseClassV0100::CanRedo() const {
    return DoBuffer.Count != 0 && DoBuffer.Undone != 0;
}

bool ProjectObjectBaseClassV0100::CopyFrom(AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr)
        return false;
    Content = source->Content;
    ItemName = source->ItemName;
    PageSwitch = source->PageSwitch;
    DeviceAddress = source->DeviceAddress;
    KeyValue = source->KeyValue;
    // The base type of the source has no StatusBarFlags, so the flags come through KeyValue, where
    // SetPropertiy stores them.
    StatusBarFlags = source->KeyValue;
    return true;
}

void ProjectObjectBaseClassV0100::InitNewObjectDefaults() {}

bool ProjectObjectBaseClassV0100::ReservedWrite(TStream*) {
    return false;
}

bool ProjectObjectBaseClassV0100::ReadForImportStream(TStream*, uint16_t) {
    return false;
}
