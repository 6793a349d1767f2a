#include "HandleIndex.h"

#include "AllProjectObjectBaseClassV0100.h"

#include <algorithm>
#include <bit>

namespace {

using Object = AllProjectObjectBaseClassV0100;

// Handles from here on are not kept: a tree never holds enough objects to need them.
constexpr uint32_t kKeptHandles = uint32_t{1} << 22;

// Calls `visit` for the object and every object below it; the walk keeps its own stack.
template <class Visit> void ForSubtree(const Object* top, Visit visit) {
    thread_local std::vector<const Object*> pending;
    pending.assign(1, top);
    while (!pending.empty()) {
        const Object* object = pending.back();
        pending.pop_back();
        visit(object);
        if (!object->IsContainer)
            continue;
        const Object* child = object->FirstItem;
        for (int i = 0; i < object->ItemCount && child != nullptr; ++i) {
            pending.push_back(child);
            child = child->NextItem;
        }
    }
}

} // namespace

// Of n objects at most n hold a value in [first, first + n), so only that window is
// marked.
uint32_t WalkForFreeHandle(const Object* root, uint32_t first) {
    thread_local std::vector<uint32_t> handles;
    thread_local std::vector<uint8_t> used;
    handles.clear();
    ForSubtree(root, [](const Object* object) { handles.push_back(object->Handle); });
    used.assign(handles.size(), 0);
    for (uint32_t h : handles)
        if (h >= first && h - first < used.size())
            used[h - first] = 1;
    size_t i = 0;
    while (i < used.size() && used[i] != 0)
        ++i;
    return first + static_cast<uint32_t>(i);
}

void HandleIndex::Mark(uint32_t handle) {
    if (handle >= kKeptHandles)
        return;
    const size_t word = handle / 64;
    if (word >= used_.size())
        used_.resize(std::max(word + 1, used_.size() * 2), 0);
    used_[word] |= uint64_t{1} << (handle % 64);
}

void HandleIndex::Mark(const Object* object) {
    ForSubtree(object, [this](const Object* o) { Mark(o->Handle); });
}

void HandleIndex::Rebuild(const Object* root) {
    used_.assign(used_.size(), 0);
    Mark(root);
    valid_ = true;
}

void HandleIndex::NoteAdded(const Object* object) {
    if (valid_ && object != nullptr)
        Mark(object);
}

uint32_t HandleIndex::SmallestFree(const Object* root, uint32_t first) {
    if (root == nullptr)
        return first;
    if (!valid_)
        Rebuild(root);
    if (first >= kKeptHandles)
        return WalkForFreeHandle(root, first);
    size_t word = first / 64;
    // Bits below `first` in its word count as taken.
    uint64_t taken = word < used_.size() ? used_[word] : 0;
    taken |= (uint64_t{1} << (first % 64)) - 1;
    while (taken == ~uint64_t{0}) {
        ++word;
        taken = word < used_.size() ? used_[word] : 0;
    }
    const uint64_t free = static_cast<uint64_t>(word) * 64 + std::countr_one(taken);
    if (free >= kKeptHandles)
        return WalkForFreeHandle(root, first);
    return static_cast<uint32_t>(free);
}
