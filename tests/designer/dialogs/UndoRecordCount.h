// What the newest undo record of a project holds.
#pragma once

#include "DoRecords.h"
#include "ProjectObjectBaseClassV0100.h"

struct UndoRecordSummary {
    uint16_t Code = 0;
    int Befores = 0;
    int Afters = 0;
};

// Reads the slot at Top. An empty ring gives all zeros; a slot whose head is not in use still
// gives its Code, with both counts at 0.
inline UndoRecordSummary NewestUndoRecord(const ProjectObjectBaseClassV0100* project) {
    UndoRecordSummary summary;
    const DoBufferStruct& ring = project->DoBuffer;
    if (ring.Count == 0)
        return summary;
    summary.Code = ring.EditBefore[ring.Top].PropertyId;
    const DoNodeStruct* head = &ring.Head[ring.Top];
    if (head->InUse == 0)
        return summary;
    for (const DoNodeStruct* n = head; n != nullptr; n = n->Next) {
        // The comparison adds 1 for a snapshot and 0 for a null pointer or another type.
        summary.Befores += dynamic_cast<const DoSnapshotStruct*>(n->Before) != nullptr;
        summary.Afters += dynamic_cast<const DoSnapshotStruct*>(n->After) != nullptr;
    }
    return summary;
}
