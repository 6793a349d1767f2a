/*
 * Keeps the key codes of a designer object: a list of at most 256 entries held in blocks that are
 * allocated on demand, four single entries, and the text form of the list. An entry holds either
 * code as hexadecimal digits or a link, which is two handles written as hexadecimal text and
 * resolved through the project's tree at each use. FormatKeyCodeText writes the list and the key
 * settings to CodeTextList and ParseKeyCodeText reads them back, so both must agree on headers,
 * line order and block lengths. When an object goes away, RemoveLinksTo and ClearPageSwitchLinks
 * drop what pointed at it and record each change with the project.
 */
#include "BatchCode.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "MainForm.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Classes.h"
#include "SysUtils.h"

#include <cstring>
#include <iterator>
#include <memory>

namespace {
// FormatKeyCodeText writes these headers and ParseKeyCodeText compares whole lines with them.
// Changing one makes text written with the old header unrecognized.
const char* const HeaderBatchCode = "[BatchCode]";
const char* const HeaderKeyId = "按键ID";
const char* const HeaderLatching = "使用自锁功能";
const char* const HeaderGroup = "分组号";
const char* const HeaderSemaphore = "信号量";
const char* const HeaderKeyValue = "按键值";
// Reading takes any answer other than this one as no.
const char* const TextYes = "是";
const char* const TextNo = "否";

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// An odd group gets a leading "0"; the group joins the result and is emptied.
void FlushGroup(std::string& group, std::string& result) {
    // With "12" already in the result and "ABC" in the group, the result becomes "120ABC". An
    // empty group adds nothing, so repeated separators do no harm.
    if (group.size() % 2 != 0)
        result += '0';
    result += group;
    group.clear();
}

// The key settings a text sets.
struct KeySettings {
    uint8_t HasKeyId;
    uint16_t KeyId;
    uint8_t Latching;
    uint8_t GroupOrKind;
    uint16_t Semaphore;
    uint16_t KeyValue;
};
} // namespace

// ---------------------------------------------------------------------------------------
// Entries and links

void ZR_BatchCodeSingleV0100::Clear() {
    Kind = 0;
    Value = 0;
    Length = 0;
    std::memset(Name, 0, sizeof Name);
    Text = "";
}

AnsiString ZR_BatchCodeSingleV0100::NameText() const {
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    return AnsiString(Name, static_cast<int>(strnlen(Name, sizeof Name)));
}

void ZR_BatchCodeSingleV0100::SetName(const AnsiString& name) {
    // At most one byte less than the array is copied below, so this fill also supplies the
    // terminating zero.
    std::memset(Name, 0, sizeof Name);
    // Cut at the last whole character that fits.
    const AnsiString kept = TruncateGbk(name, static_cast<int>(sizeof Name) - 1);
    std::memcpy(Name, kept.c_str(), static_cast<size_t>(kept.Length()));
}

BatchCodeEntries& BatchCodeEntries::operator=(const BatchCodeEntries& other) {
    if (this == &other)
        return *this;
    // Each allocated block is duplicated and a missing one stays missing, so the two lists share
    // no storage afterwards. References into the old blocks become invalid.
    for (size_t b = 0; b < std::size(blocks_); ++b)
        blocks_[b] = other.blocks_[b] ? std::make_unique<Block>(*other.blocks_[b]) : nullptr;
    return *this;
}

// Even a read through this overload allocates the block, so code that only looks should use the
// const one. An index out of range yields a scratch entry, one per thread, which is emptied at the
// next such access: what is written there is lost.
ZR_BatchCodeSingleV0100& BatchCodeEntries::operator[](size_t index) {
    if (index >= MaxBatchCodeEntries) {
        static thread_local ZR_BatchCodeSingleV0100 spare;
        spare.Clear();
        return spare;
    }
    std::unique_ptr<Block>& block = blocks_[index / BlockSize];
    if (!block)
        block = std::make_unique<Block>();
    return (*block)[index % BlockSize];
}

// An entry whose block was never allocated reads as the shared empty entry, without allocating
// anything. An index out of range gives the same.
const ZR_BatchCodeSingleV0100& BatchCodeEntries::operator[](size_t index) const {
    static const ZR_BatchCodeSingleV0100 empty;
    const Block* block = index < MaxBatchCodeEntries ? blocks_[index / BlockSize].get() : nullptr;
    return block != nullptr ? (*block)[index % BlockSize] : empty;
}

// Releases the blocks, so references obtained from the index operators must not be kept across
// this call.
void BatchCodeEntries::Clear() {
    for (std::unique_ptr<Block>& block : blocks_)
        block.reset();
}

void ZR_BatchCodeV0100::Clear() {
    Count = 0;
    Flag = 0;
    Entries.Clear();
}

// Writes the container first, then the target, each with its lowest byte first. Container
// 0x00000102 and target 0x0A000003 give "020100000300000A", which is 16 digits.
AnsiString MakeLinkText(uint32_t containerHandle, uint32_t targetHandle) {
    AnsiString text;
    for (uint32_t handle : {containerHandle, targetHandle})
        for (int byte = 0; byte < 4; ++byte)
            text += IntToHex(static_cast<int>((handle >> (8 * byte)) & 0xFF), 2);
    return text;
}

void ReadLinkHandles(const AnsiString& text, uint32_t& containerHandle, uint32_t& targetHandle) {
    // The zero fill decides what a short text means: bytes that are not present count as 0, so an
    // empty text gives two zero handles.
    uint8_t bytes[16] = {};
    AllProjectObjectBaseClassV0100::HexTextToBytes(text, bytes, sizeof bytes);
    containerHandle = targetHandle = 0;
    // Starts at the highest byte because the text holds the lowest first: the bytes 02 01 00 00
    // become 0x00000102.
    for (int byte = 3; byte >= 0; --byte) {
        containerHandle = containerHandle << 8 | bytes[byte];
        targetHandle = targetHandle << 8 | bytes[4 + byte];
    }
}

uint32_t LinkTargetHandle(const AnsiString& text) {
    uint32_t container, target;
    ReadLinkHandles(text, container, target);
    return target;
}

int AllProjectObjectBaseClassV0100::HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // An invalid character counts the same as '0', so callers cannot tell the two apart.
    return 0;
}

uint16_t AllProjectObjectBaseClassV0100::HexTextToBytes(const AnsiString& text, uint8_t* buffer,
                                                        size_t size) {
    const std::string& s = text.str();
    size_t p = 0;
    uint16_t count = 0;
    while (count < size) {
        while (p < s.size() && s[p] == ' ')
            ++p;
        if (p >= s.size())
            break;
        // The first digit is the high half of the byte. A digit followed by a blank or the end of
        // the text leaves the low half 0, so "1 23" gives 0x10 and 0x23.
        int value = HexDigitValue(s[p]) * 16;
        if (p + 1 < s.size() && s[p + 1] != ' ') {
            value += HexDigitValue(s[p + 1]);
            p += 2;
        } else {
            p += 1;
        }
        buffer[count++] = static_cast<uint8_t>(value);
    }
    return count;
}

// ---------------------------------------------------------------------------------------
// Storage

void AllProjectObjectBaseClassV0100::CreateKeyCodes() {
    // The pointers are overwritten without releasing what they held, so this must run on an object
    // that has no key code storage yet.
    UpCode = new ZR_BatchCodeSingleV0100;
    DownCode = new ZR_BatchCodeSingleV0100;
    RepeatCode = new ZR_BatchCodeSingleV0100;
    DelayCode = new ZR_BatchCodeSingleV0100;
    BatchCode = new ZR_BatchCodeV0100;
    CodeTextList = new TStringList;
    ClearKeyCodes();
}

// Empties the contents but keeps the storage. Objects without some or all of the entries are
// accepted.
void AllProjectObjectBaseClassV0100::ClearKeyCodes() {
    for (ZR_BatchCodeSingleV0100* entry : {UpCode, DownCode, RepeatCode, DelayCode})
        if (entry != nullptr)
            entry->Clear();
    if (BatchCode != nullptr)
        BatchCode->Clear();
}

void AllProjectObjectBaseClassV0100::FreeKeyCodes() {
    for (ZR_BatchCodeSingleV0100** entry : {&UpCode, &DownCode, &RepeatCode, &DelayCode}) {
        // Resetting each pointer makes a second call harmless and lets the null checks elsewhere
        // see that the storage is gone. CodeTextList is not released here.
        delete *entry;
        *entry = nullptr;
    }
    delete BatchCode;
    BatchCode = nullptr;
}

void AllProjectObjectBaseClassV0100::CopyBatchCodeSingle(ZR_BatchCodeSingleV0100* destination,
                                                         const ZR_BatchCodeSingleV0100* source) {
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    destination->Kind = source->Kind;
    destination->Value = source->Value;
    destination->Length = source->Length;
    std::memcpy(destination->Name, source->Name, sizeof destination->Name);
    destination->Text = source->Text;
}

void AllProjectObjectBaseClassV0100::CopyKeyCodes(const AllProjectObjectBaseClassV0100* source) {
    if (source == nullptr || source == this)
        return;
    // A part is copied only when both objects have it. The key settings and CodeTextList are left
    // as they are.
    if (BatchCode != nullptr && source->BatchCode != nullptr)
        *BatchCode = *source->BatchCode;
    CopyBatchCodeSingle(UpCode, source->UpCode);
    CopyBatchCodeSingle(DownCode, source->DownCode);
    CopyBatchCodeSingle(RepeatCode, source->RepeatCode);
    CopyBatchCodeSingle(DelayCode, source->DelayCode);
}

void AllProjectObjectBaseClassV0100::RemoveBatchCodeEntry(int index) {
    if (BatchCode == nullptr || index < 0 || index >= BatchCode->Count)
        return;
    // Later entries move down by one, lowest first, so each is read before it is overwritten. With
    // three entries and index 0, entry 1 goes to 0 and then 2 to 1.
    for (int i = index; i + 1 < BatchCode->Count; ++i)
        CopyBatchCodeSingle(&BatchCode->Entries[i], &BatchCode->Entries[i + 1]);
    // The former last slot still holds its old contents, so readers must go by Count.
    --BatchCode->Count;
}

bool AllProjectObjectBaseClassV0100::InsertLinkEntry(AllProjectObjectBaseClassV0100* target,
                                                     int index) {
    // Refusing a full list here guarantees that the slot at Count, which the shift below writes
    // to, is a real entry and not the scratch one.
    if (BatchCode == nullptr || target == nullptr || BatchCode->Count >= MaxBatchCodeEntries)
        return false;
    const int count = BatchCode->Count;
    if (index < 0)
        index = 0;
    if (index > count)
        index = count;
    // Runs from the top down so that no entry is overwritten before it is moved. With three
    // entries and index 1, entry 2 goes to 3, then 1 to 2, and slot 1 is free for the link.
    for (int i = count; i > index; --i)
        CopyBatchCodeSingle(&BatchCode->Entries[i], &BatchCode->Entries[i - 1]);
    ZR_BatchCodeSingleV0100& entry = BatchCode->Entries[index];
    entry.Kind = bcLink;
    entry.Text = MakeLinkText(target->ParentHandle, target->Handle);
    entry.Length = static_cast<uint16_t>(entry.Text.Length());
    ++BatchCode->Count;
    return true;
}

// ---------------------------------------------------------------------------------------
// Titles

AnsiString AllProjectObjectBaseClassV0100::GetObjectTitle() const {
    // For a button "OK" with handle 0x12 on page "Main" of device "TV" the title is "TV的Main的OK -
    // [00000012]". The page itself gives "TV的Main - [...]", because its grandparent is the
    // project.
    AnsiString title;
    const AllProjectObjectBaseClassV0100* parent = ParentItem;
    if (parent != nullptr && parent->ParentItem != nullptr &&
        parent->ParentItem->ItemType != otProject)
        title += parent->ParentItem->ItemName + "的";
    if (parent != nullptr && parent->ItemType != otProject)
        title += parent->ItemName + "的";
    return title + TreeNodeText();
}

AnsiString AllProjectObjectBaseClassV0100::GetObjectTitleByHandle(uint32_t handle) {
    // A detached object has no root and searches its own subtree. A handle that is not found gives
    // an empty title.
    AllProjectObjectBaseClassV0100* project = RootItem != nullptr ? RootItem : this;
    AllProjectObjectBaseClassV0100* object = project->FindObjectByHandle(handle);
    return object != nullptr ? object->GetObjectTitle() : AnsiString();
}

void AllProjectObjectBaseClassV0100::RedrawAllPages() {
    AllProjectObjectBaseClassV0100* child = FirstItem;
    // The walk ends at the count or at the end of the chain, whichever comes first, so a count
    // that is too high does not follow a null link.
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem) {
        if (child->ItemType == otForm && child->PageWindow != nullptr) {
            child->NeedRedraw = 1;
            child->RefreshView();
        }
        child->RedrawAllPages();
    }
}

// ---------------------------------------------------------------------------------------
// Text form

uint16_t AllProjectObjectBaseClassV0100::NormalizeCodeText(const AnsiString& text,
                                                           AnsiString& code) {
    // The text 1 2,'AB' becomes "01024142" and the result is 8, the number of digits. Other
    // characters are dropped without ending a group, so "1x2" gives "12".
    const std::string& s = text.str();
    std::string result, group;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < s.size()) {
            ++i; // a double-byte character: its trail byte is no digit
        } else if (IsHexDigit(c)) {
            group += c;
        } else if (c == ' ' || c == ',') {
            // Blanks and commas separate the bytes.
            FlushGroup(group, result);
        } else if (c == '\'' || c == '"') {
            // Quoted bytes; a quote that is never closed quotes the rest of the text.
            FlushGroup(group, result);
            // Inside quotes every byte counts as data, including blanks, commas and the other kind
            // of quote. Each gives two digits, so the group is even and gets no extra "0".
            size_t j = i + 1;
            for (; j < s.size() && s[j] != c; ++j)
                group += IntToHex(static_cast<unsigned char>(s[j]), 2).str();
            FlushGroup(group, result);
            // Continues behind the closing quote. Without one, j is the end of the text and the
            // outer loop stops.
            i = j;
        }
    }
    FlushGroup(group, result);
    code = result;
    return static_cast<uint16_t>(code.Length());
}

void AllProjectObjectBaseClassV0100::FormatKeyCodeText() {
    if (CodeTextList == nullptr || BatchCode == nullptr)
        return;
    AllProjectObjectBaseClassV0100* project = RootItem != nullptr ? RootItem : this;
    CodeTextList->Clear();
    for (int i = 0; i < BatchCode->Count; ++i) {
        const ZR_BatchCodeSingleV0100& entry = BatchCode->Entries[i];
        AnsiString code = entry.Text;
        if (entry.Kind == bcLink) {
            // Links without text or with a missing target are left out, so a block's position in
            // the text can differ from the entry's index in the list.
            if (entry.Text.IsEmpty())
                continue;
            const uint32_t target = LinkTargetHandle(entry.Text);
            if (project->FindObjectByHandle(target) == nullptr)
                continue;
            code = GetObjectTitleByHandle(target);
        }
        // Each value line starts with a dot, which keeps a code or name from being taken for a
        // header and which the reader removes again. The order is code or title, value, kind,
        // name. The whole block is passed to one Add, while ParseKeyCodeText expects one line per
        // item.
        CodeTextList->Add(AnsiString(HeaderBatchCode) + "\r\n." + code + "\r\n." +
                          IntToStr(entry.Value) + "\r\n." + IntToStr(entry.Kind) + "\r\n." +
                          entry.NameText());
    }
    // The closing "\r\n." makes an empty last line that counts in the block length: four lines
    // here, three for each setting below.
    CodeTextList->Add(AnsiString(HeaderKeyId) + "\r\n." + (HasKeyId ? TextYes : TextNo) + "\r\n." +
                      IntToStr(KeyId) + "\r\n.");
    CodeTextList->Add(AnsiString(HeaderLatching) + "\r\n." + (Latching ? TextYes : TextNo) +
                      "\r\n.");
    CodeTextList->Add(AnsiString(HeaderGroup) + "\r\n." + IntToStr(GroupOrKind) + "\r\n.");
    CodeTextList->Add(AnsiString(HeaderSemaphore) + "\r\n." + IntToStr(Semaphore) + "\r\n.");
    CodeTextList->Add(AnsiString(HeaderKeyValue) + "\r\n." + IntToStr(KeyValue) + "\r\n.");
}

void AllProjectObjectBaseClassV0100::ParseKeyCodeText() {
    if (CodeTextList == nullptr || BatchCode == nullptr) {
        // Without a text or a list to work on, whatever codes exist are emptied and the key
        // settings stay.
        ClearKeyCodes();
        return;
    }
    // Everything is read into a list and settings of its own first, so that a bad
    // number or a block cut short leaves the object as it was.
    AllProjectObjectBaseClassV0100* project = RootItem != nullptr ? RootItem : this;
    const TStringList& lines = *CodeTextList;
    auto list = std::make_unique<ZR_BatchCodeV0100>();
    // Starting from the present values means that a setting whose block is absent from the text
    // keeps its value.
    KeySettings settings{HasKeyId, KeyId, Latching, GroupOrKind, Semaphore, KeyValue};
    // Trimming comes before the dot is removed, so blanks right after the dot survive while those
    // at the end of the line are lost.
    auto field = [&lines](int i, int k) {
        AnsiString text = lines.Strings(i + k).Trim();
        return text.Delete(1, 1);
    };
    auto number = [&field](int i, int k) { return StrToInt(field(i, k)); };

    const int count = lines.Count();
    int i = 0;
    while (i < count) {
        const AnsiString header = lines.Strings(i);
        if (header == HeaderBatchCode) {
            // Once the list is full, further blocks are stepped over without reading their
            // numbers.
            if (list->Count < MaxBatchCodeEntries) {
                ZR_BatchCodeSingleV0100& entry = list->Entries[list->Count];
                // The casts keep the low bits only: a value of 65537 is stored as 1.
                entry.Value = static_cast<uint16_t>(number(i, 2));
                entry.Kind = static_cast<uint8_t>(number(i, 3));
                bool keep = true;
                if (entry.Kind == bcLink) {
                    // A link is written as an object title, so its handle is taken from the title
                    // and the container's handle from the object found, not from the text.
                    const uint32_t handle = GetTitleObjectHandle(field(i, 1));
                    AllProjectObjectBaseClassV0100* target = project->FindObjectByHandle(handle);
                    if (target != nullptr) {
                        entry.Text = MakeLinkText(target->ParentHandle, handle);
                        entry.Length = LinkTextLength;
                    } else {
                        keep = false; // as the writer leaves out links to missing objects
                    }
                } else {
                    entry.Length = NormalizeCodeText(field(i, 1), entry.Text);
                }
                entry.SetName(field(i, 4));
                // Count grows only for a kept entry. A rejected slot is emptied and used by the
                // next block, so the list has no gaps.
                if (keep)
                    ++list->Count;
                else
                    entry.Clear();
            }
            i += 5;
        } else if (header == HeaderKeyId) {
            settings.HasKeyId = field(i, 1) == TextYes ? 1 : 0;
            settings.KeyId = static_cast<uint16_t>(number(i, 2));
            i += 4;
        } else if (header == HeaderLatching) {
            settings.Latching = field(i, 1) == TextYes ? 1 : 0;
            i += 3;
        } else if (header == HeaderGroup) {
            settings.GroupOrKind = static_cast<uint8_t>(number(i, 1));
            i += 3;
        } else if (header == HeaderSemaphore) {
            settings.Semaphore = static_cast<uint16_t>(number(i, 1));
            i += 3;
        } else if (header == HeaderKeyValue) {
            settings.KeyValue = static_cast<uint16_t>(number(i, 1));
            i += 3;
        } else {
            // An unknown line is skipped together with the one after it, so a foreign block of odd
            // length shifts which lines are tested as headers.
            i += 2;
        }
    }

    // All reading is done by now, so no bad number can interrupt the change. This also empties the
    // four single entries, which the text does not carry.
    ClearKeyCodes();
    BatchCode->Count = list->Count;
    BatchCode->Flag = list->Flag;
    for (int n = 0; n < list->Count; ++n)
        CopyBatchCodeSingle(&BatchCode->Entries[n], &list->Entries[n]);
    HasKeyId = settings.HasKeyId;
    KeyId = settings.KeyId;
    Latching = settings.Latching;
    GroupOrKind = settings.GroupOrKind;
    Semaphore = settings.Semaphore;
    KeyValue = settings.KeyValue;
}

// ---------------------------------------------------------------------------------------
// Links to deleted objects

void AllProjectObjectBaseClassV0100::RemoveLinksTo(uint32_t handle) {
    if (BatchCode == nullptr)
        return;
    // Without a main form or project the links are still removed, but nothing is recorded.
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    int i = 0;
    while (i < BatchCode->Count) {
        const ZR_BatchCodeSingleV0100& entry = BatchCode->Entries[i];
        if (entry.Kind == bcLink && LinkTargetHandle(entry.Text) == handle) {
            // The index is the position at the moment of removal. Two adjacent links at 1 and 2
            // are both recorded with index 1, since the second has moved down by then.
            if (project != nullptr)
                project->AddDoCodeLinkRemove(Handle, handle, static_cast<uint16_t>(i));
            // The next entry now stands at i, so i must not advance or that entry would be passed
            // over.
            RemoveBatchCodeEntry(i);
        } else {
            ++i;
        }
    }
}

void AllProjectObjectBaseClassV0100::DeleteBatchCodeLinks(AllProjectObjectBaseClassV0100* container,
                                                          uint32_t handle) {
    if (container == nullptr)
        return;
    AllProjectObjectBaseClassV0100* child = container->FirstItem;
    for (int i = 0; i < container->ItemCount && child != nullptr; ++i, child = child->NextItem) {
        // A child can have links of its own and also contain others, so it is handled first and
        // then its subtree.
        child->RemoveLinksTo(handle);
        DeleteBatchCodeLinks(child, handle);
    }
}

void AllProjectObjectBaseClassV0100::ClearPageSwitchLinks(uint32_t handle) {
    // Handle 0 means no page switch. Letting it through would match every object without one and
    // record changes that change nothing.
    if (!IsContainer || handle == 0)
        return;
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    AllProjectObjectBaseClassV0100* child = FirstItem;
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem) {
        if (child->PageSwitch == handle) {
            child->PageSwitch = psNone;
            // The old target is recorded with the object's handle, because the field itself no
            // longer holds it.
            if (project != nullptr)
                project->AddDoPageSwitchClear(child->Handle, handle);
        }
        child->ClearPageSwitchLinks(handle);
    }
}
