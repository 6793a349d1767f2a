#include "AllProjectObjectBaseClassV0100.h"
#include "DoRecords.h"
#include "ProjectObjectBaseClassV0100.h"

// ---------------------------------------------------------------------------------------
// Snapshots

void AllProjectObjectBaseClassV0100::ReleaseSnapshotLinks() {
    RootItem = nullptr;
    ParentItem = nullptr;
    ActiveItem = nullptr;
    FirstItem = nullptr;
    PrevItem = nullptr;
    NextItem = nullptr;
    ItemCount = 0;
    PageWindow = nullptr;
    IconPicture = nullptr;
    PressedIconPicture = nullptr;
    DrawBitmap = nullptr;
    CurrentDrawTarget = nullptr;
    CompositionBitmap = nullptr;
    WorkBitmap = nullptr;
    ColorTablePtr = nullptr;
}

void AllProjectObjectBaseClassV0100::DisposeSnapshot(AllProjectObjectBaseClassV0100* snapshot) {
    if (snapshot == nullptr)
        return;
    snapshot->ReleaseSnapshotLinks();
    delete snapshot;
}
