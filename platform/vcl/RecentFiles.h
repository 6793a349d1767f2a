// Lists of recently used files kept in the registry, and their menus.
#pragma once

#include "AnsiString.h"
#include "Classes.h"
#include "Registry.h"

#include <vector>

class TComponent;
class TMenuItem;

namespace vcl {

// One list under a registry key: the value "FileSaveMaximum" is its size (0 to
// 16; anything else counts as 8) and the values "1" up to the size hold the
// paths, the newest first, up to the first empty one.
class RecentFileList {
public:
    static constexpr int Largest = 16;
    static constexpr int DefaultSize = 8;

    RecentFileList(HKEY root, const AnsiString& key) : root_(root), key_(key) {}

    // The size and the paths; false (and nothing) while the key or its size is missing.
    bool Read(int& size, std::vector<AnsiString>& files) const;
    std::vector<AnsiString> Files() const;
    // Puts the file at the head and drops its older entry. A missing key is made,
    // and a missing or unreadable size becomes 8.
    void Add(const AnsiString& file) const;
    // A new size (brought into 0-16) keeps the newest paths that fit. Nothing
    // happens while the key is missing; a key without a size only gets the size.
    void SetMaximum(int size) const;
    // Gives a key the size 8, making the key when missing.
    void WriteDefaultSize() const;

private:
    HKEY root_;
    AnsiString key_;
};

// A path as a menu caption: every '&' doubled so that none marks an accelerator.
AnsiString RecentFileCaption(const AnsiString& path);
// The path an item of a recent-file menu stands for.
AnsiString RecentFilePath(const TMenuItem* item);
// Adds to the menu a sub-menu with the caption and one item per path, each
// running onClick with itself as Sender. Items are owned by owner. No paths, no
// sub-menu: null.
TMenuItem* AddRecentFilesMenu(TMenuItem* menu, TComponent* owner, const AnsiString& caption,
                              const std::vector<AnsiString>& files, const TNotifyEvent& onClick);

} // namespace vcl
