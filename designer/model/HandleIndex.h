// The handles a project's tree holds, kept beside the tree so that a new object's
// handle is found without walking the project. Adding an object notes its handles;
// every other change of the tree (removing, moving, relinking, renewing a handle,
// reading a file) makes the index stale, and the next request walks the tree once.
#pragma once

#include <cstdint>
#include <vector>

class AllProjectObjectBaseClassV0100;

class HandleIndex {
public:
    // The smallest value from `first` on that no object of the root's subtree holds.
    uint32_t SmallestFree(const AllProjectObjectBaseClassV0100* root, uint32_t first);
    // Notes the handles of an object just linked into the tree, and of its subtree.
    void NoteAdded(const AllProjectObjectBaseClassV0100* object);
    void Invalidate() { valid_ = false; }

private:
    void Rebuild(const AllProjectObjectBaseClassV0100* root);
    void Mark(const AllProjectObjectBaseClassV0100* object);
    void Mark(uint32_t handle);

    // One bit per handle below the end of the vector: set when an object holds it.
    std::vector<uint64_t> used_;
    bool valid_ = false;
};

// The smallest value from `first` on that no object of the subtree holds, by a walk.
uint32_t WalkForFreeHandle(const AllProjectObjectBaseClassV0100* root, uint32_t first);
