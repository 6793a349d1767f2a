/*
 * Keeps a most-recently-used list of paths in numbered registry values and turns it into menu
 * items. The list object holds just the root and key, so each call opens the registry afresh.
 * Changes run in one order: the stored size is settled, the old entries are read and deleted, and
 * the new list is written back from "1" up. The menu half stores each path in an item's caption
 * alone, so writing and reading captions must stay inverse.
 */
#include "RecentFiles.h"

#include "Menus.h"
#include "StdCtrls.h"
#include "SysUtils.h"

#include <algorithm>
#include <memory>

namespace vcl {
namespace {
const char* const SizeValue = "FileSaveMaximum";

// Text that is no number or lies outside 0 to Largest gives the default: "20" yields 8, while "0"
// is valid and means an empty list.
int ListSize(const AnsiString& text) {
    int v = 0;
    if (!TryStrToInt(text.Trim(), v) || v < 0 || v > RecentFileList::Largest)
        return RecentFileList::DefaultSize;
    return v;
}

// Takes the paths out of the key, the newest first, up to the first empty one.
std::vector<AnsiString> TakeEntries(TRegistry& reg, int size) {
    std::vector<AnsiString> list;
    for (int i = 1; i <= size; ++i) {
        AnsiString entry = reg.ReadString(IntToStr(i));
        if (entry.IsEmpty())
            break;
        // Deleting while reading means a shorter list written back leaves no stale tail behind.
        reg.DeleteValue(IntToStr(i));
        list.push_back(entry);
    }
    return list;
}

void PutEntries(TRegistry& reg, const std::vector<AnsiString>& list, int size) {
    int n = std::min(static_cast<int>(list.size()), size);
    for (int i = 0; i < n; ++i)
        reg.WriteString(IntToStr(i + 1), list[static_cast<size_t>(i)]);
}
} // namespace

// On false, files is empty but size keeps the caller's value.
bool RecentFileList::Read(int& size, std::vector<AnsiString>& files) const {
    files.clear();
    TRegistry reg;
    reg.SetRootKey(root_);
    if (!reg.OpenKey(key_, false))
        return false;
    AnsiString sizeText = reg.ReadString(SizeValue);
    if (sizeText.IsEmpty())
        return false;
    size = ListSize(sizeText);
    for (int i = 1; i <= size; ++i) {
        AnsiString path = reg.ReadString(IntToStr(i));
        if (path.IsEmpty())
            break;
        files.push_back(path);
    }
    return true;
}

std::vector<AnsiString> RecentFileList::Files() const {
    int size = 0;
    std::vector<AnsiString> files;
    Read(size, files);
    return files;
}

void RecentFileList::Add(const AnsiString& file) const {
    if (file.IsEmpty())
        return;
    TRegistry reg;
    reg.SetRootKey(root_);
    if (!reg.OpenKey(key_, true))
        return;
    AnsiString sizeText = reg.ReadString(SizeValue);
    int size = ListSize(sizeText);
    // Stored "20" parses to 8, which differs from the text, so 8 is written back and the value
    // agrees with the size used here.
    if (sizeText.IsEmpty() || IntToStr(size) != sizeText.Trim()) {
        size = DefaultSize;
        reg.WriteString(SizeValue, IntToStr(DefaultSize));
    }
    std::vector<AnsiString> list{file};
    for (const AnsiString& entry : TakeEntries(reg, size))
        if (entry != file)
            list.push_back(entry);
    // The list may be one longer than size: with size 3 and A, B, C stored, adding D gives D, A,
    // B, C, and C is dropped. Adding B gives B, A, C.
    PutEntries(reg, list, size);
}

void RecentFileList::SetMaximum(int size) const {
    size = std::clamp(size, 0, Largest);
    TRegistry reg;
    reg.SetRootKey(root_);
    if (!reg.OpenKey(key_, false))
        return;
    AnsiString old = reg.ReadString(SizeValue);
    if (old.IsEmpty()) {
        reg.WriteString(SizeValue, IntToStr(size));
        return;
    }
    // Entries are taken by the old size before the new one is stored; going from 8 to 3 by the new
    // size would leave "4" to "8" in the key.
    std::vector<AnsiString> list = TakeEntries(reg, ListSize(old));
    reg.WriteString(SizeValue, IntToStr(size));
    PutEntries(reg, list, size);
}

void RecentFileList::WriteDefaultSize() const {
    TRegistry reg;
    reg.SetRootKey(root_);
    if (reg.OpenKey(key_, true))
        reg.WriteString(SizeValue, IntToStr(DefaultSize));
}

AnsiString RecentFileCaption(const AnsiString& path) {
    AnsiString caption;
    for (char c : path.str()) {
        caption += c;
        if (c == '&')
            caption += '&';
    }
    return caption;
}

// Relies on StripAccelChars to undo the doubling done by RecentFileCaption; a null item gives an
// empty path.
AnsiString RecentFilePath(const TMenuItem* item) {
    return item != nullptr ? StripAccelChars(item->Caption()) : AnsiString();
}

TMenuItem* AddRecentFilesMenu(TMenuItem* menu, TComponent* owner, const AnsiString& caption,
                              const std::vector<AnsiString>& files, const TNotifyEvent& onClick) {
    if (menu == nullptr || files.empty())
        return nullptr;
    auto* sub = new TMenuItem(owner);
    // Set as given, unlike the paths below, so an '&' in it can mark an accelerator.
    sub->SetCaption(caption);
    menu->Add(sub);
    for (const AnsiString& path : files) {
        auto* item = new TMenuItem(owner);
        item->SetCaption(RecentFileCaption(path));
        item->OnClick = onClick;
        sub->Add(item);
    }
    return sub;
}

} // namespace vcl
