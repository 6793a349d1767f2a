/*
 * Stores registry keys and values in per-user text files and serves TRegistry from them. A lookup
 * or change parses the root's whole store with Load into a fresh RegKey tree, walks it by path
 * components, and drops it afterwards; a TRegistry keeps just its root and the open key's path, no
 * pointer into a tree. Changes alter the tree and hand it to Save, which writes out the whole
 * text. Load and Save need g_registryMutex held, and a change needs one WriteLock from before Load
 * until after Save, or another program's change made in between would be lost.
 */
#include "Registry.h"
#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// File layout, one line each (lines end in LF):
//   ; comment
//   [path]                 a key; path components joined by '\', "" for the root
//   "name"=sz:"text"       a string value of the key above
//   "name"=dword:123       a 32-bit value, decimal
// Inside names, paths and texts the bytes 00-1F, 7F, '"' and '%' are written as
// %XX; every other byte (GBK included) as it is.

namespace {
struct RegValue {
    AnsiString name;
    bool isDword = false;
    std::string text;
    uint32_t number = 0;
};

// The form in which key and value names are compared and keys are indexed. The spelling given by
// the caller is kept separately in the name fields, so "Font" and "FONT" meet in one entry that
// shows the first spelling.
std::string Fold(const AnsiString& s) {
    return s.UpperCase().str();
}

struct RegKey {
    AnsiString name;
    std::vector<RegValue> values;
    std::map<std::string, std::unique_ptr<RegKey>> keys; // by folded name

    RegKey* Child(const AnsiString& n) const {
        auto it = keys.find(Fold(n));
        return it == keys.end() ? nullptr : it->second.get();
    }
    // Finds or creates in one step: operator[] leaves a null slot for a new name, which is then
    // filled. created is set to true for a new key and otherwise left alone, so one flag can
    // gather the result over a whole path. The returned pointer survives later insertions, because
    // the map holds the key through a unique_ptr.
    RegKey* AddChild(const AnsiString& n, bool* created = nullptr) {
        std::unique_ptr<RegKey>& slot = keys[Fold(n)];
        if (!slot) {
            slot = std::make_unique<RegKey>();
            slot->name = n;
            if (created)
                *created = true;
        }
        return slot.get();
    }
    RegValue* Value(const AnsiString& n) {
        std::string f = Fold(n);
        for (RegValue& v : values)
            if (Fold(v.name) == f)
                return &v;
        return nullptr;
    }
    // An existing value keeps its position and its spelling; the caller overwrites its type and
    // data. The reference points into the vector and is good only until the next value is added or
    // erased.
    RegValue& SetValue(const AnsiString& n) {
        if (RegValue* v = Value(n))
            return *v;
        values.push_back(RegValue{n, false, {}, 0});
        return values.back();
    }
};

// These names are also the file names of the stores, so changing one would leave the data saved
// under the old name unread. A null result marks an unknown root, which RegistryFile turns into an
// empty path.
const char* RootName(HKEY root) {
    switch (reinterpret_cast<uintptr_t>(root)) {
    case 0x80000000u:
        return "HKEY_CLASSES_ROOT";
    case 0x80000001u:
        return "HKEY_CURRENT_USER";
    case 0x80000002u:
        return "HKEY_LOCAL_MACHINE";
    case 0x80000003u:
        return "HKEY_USERS";
    case 0x80000005u:
        return "HKEY_CURRENT_CONFIG";
    default:
        return nullptr;
    }
}

std::string Folder() {
    std::string home = vcl::ConfigHome();
    return home.empty() ? std::string() : home + "/m63/registry";
}

// A directory that exists already counts as success, also when another program creates it at the
// same moment. EEXIST alone is not enough, since the name may belong to a plain file.
bool MakeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the folder (and missing parents) owner-only.
bool EnsureFolder(const std::string& folder) {
    if (folder.empty())
        return false;
    // The search starts at 1 to pass over the leading '/'. For "/a/b/c" the loop makes "/a" and
    // "/a/b", and the last component follows after it.
    for (size_t p = folder.find('/', 1); p != std::string::npos; p = folder.find('/', p + 1))
        if (!MakeDir(folder.substr(0, p)))
            return false;
    if (!MakeDir(folder))
        return false;
    // lstat does not follow links, so the last component must itself be a directory owned by this
    // user. The parents may be symbolic links, because MakeDir uses stat.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    return (st.st_mode & 0777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

// Keeps a record on one line and its quotes unambiguous: an LF becomes %0A, a '"' becomes %22, and
// '%' itself becomes %25 so that Unescape can reverse it. The '\' stays as it is, since in a path
// it separates the components. unsigned char matters here: with a signed char, bytes from 80 up
// would be negative and pass the c < 0x20 test.
std::string Escape(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == '"' || c == '%') {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 0xF];
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reverses Escape and also takes lower-case hex digits. On false, out holds the part decoded so
// far and must not be used.
bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must be present: in "%4" i is 0 and the size 2, so 2 >= 2 rejects it, while
        // "%41" has size 3 and passes.
        if (i + 2 >= s.size())
            return false;
        int hi = HexDigit(s[i + 1]);
        int lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Empty components are left out, so "A\\B", "\A\B" and "A\B\" give the same two parts, and an
// empty path gives none, which stands for the root itself.
std::vector<AnsiString> Split(const std::string& path) {
    std::vector<AnsiString> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Names are C strings to the registry: they end at a 0 byte.
AnsiString NameOf(const AnsiString& s) {
    return AnsiString(s.c_str());
}

// Takes one line into the tree. current carries the key of the last header from line to line, and
// value lines go to it. A line that does not fit the format is skipped without stopping the load;
// when a value occurs twice, the later line wins.
void ParseLine(const std::string& line, RegKey& root, RegKey*& current) {
    if (line.empty() || line[0] == ';')
        return;
    std::string text;
    if (line[0] == '[') {
        // Only the last character closes the header, so a ']' inside a key name needs no escape.
        if (line.size() < 2 || line.back() != ']' ||
            !Unescape(line.substr(1, line.size() - 2), text)) {
            current = nullptr; // values of a bad key line are dropped
            return;
        }
        // Header paths are absolute, so the walk restarts at the root. AddChild also creates
        // parents that have no header of their own, and "[]" has no parts and selects the root.
        current = &root;
        for (const AnsiString& part : Split(text))
            current = current->AddChild(part);
        return;
    }
    if (line[0] != '"' || current == nullptr)
        return;
    // The first quote after the opening one ends the name, because quotes inside it are written as
    // %22.
    size_t q = line.find('"', 1);
    std::string name;
    if (q == std::string::npos || q + 1 >= line.size() || line[q + 1] != '=' ||
        !Unescape(line.substr(1, q - 1), name))
        return;
    std::string data = line.substr(q + 2);
    // The minimum of 5 is the four characters of sz:" plus the closing quote; without it the
    // opening quote could pass for the closing one and size() - 5 would wrap. For sz:"ab" the size
    // is 7, so substr(4, 2) yields ab.
    if (data.rfind("sz:\"", 0) == 0 && data.size() >= 5 && data.back() == '"') {
        if (!Unescape(data.substr(4, data.size() - 5), text))
            return;
        RegValue& v = current->SetValue(AnsiString(name));
        v.isDword = false;
        v.text = text;
        // "dword:" takes 6 characters, so a size of up to 16 allows ten digits, enough for
        // 4294967295. The limit also keeps n far from overflowing 64 bits before the range check
        // below.
        v.number = 0;
    } else if (data.rfind("dword:", 0) == 0 && data.size() > 6 && data.size() <= 16) {
        uint64_t n = 0;
        for (size_t i = 6; i < data.size(); ++i) {
            if (data[i] < '0' || data[i] > '9')
                return;
            n = n * 10 + static_cast<unsigned>(data[i] - '0');
        }
        if (n > 0xFFFFFFFFu)
            return;
        RegValue& v = current->SetValue(AnsiString(name));
        v.isDword = true;
        v.text.clear();
        v.number = static_cast<uint32_t>(n);
    }
}

// Writes a key depth first: header, values, then sub-keys. The values must come before the
// sub-keys, since ParseLine assigns a value to the latest header. A non-root key gets its header
// even when it is empty, as that line is what keeps it in existence; the root gets "[]" only when
// it has values. Sub-keys come out in the order of their folded names, so equal trees give equal
// text.
void WriteKey(const RegKey& key, const std::string& path, std::string& out, bool isRoot) {
    if (!isRoot || !key.values.empty()) {
        out += '[';
        out += Escape(path);
        out += "]\n";
    }
    for (const RegValue& v : key.values) {
        out += '"';
        out += Escape(v.name.str());
        out += "\"=";
        if (v.isDword) {
            out += "dword:";
            out += std::to_string(v.number);
        } else {
            out += "sz:\"";
            out += Escape(v.text);
            out += '"';
        }
        out += '\n';
    }
    for (const auto& child : key.keys) {
        std::string childPath =
            isRoot ? child.second->name.str() : path + "\\" + child.second->name.str();
        WriteKey(*child.second, childPath, out, false);
    }
}

std::recursive_mutex g_registryMutex;
// Set for a command-line run: changes stay in this process, by store file, under the mutex.
std::atomic<bool> g_keepUnwritten{false};
// Maps a store's file path to its complete text, in the form that Save would have put on disk.
std::map<std::string, std::string> g_unwritten;

// Reads a whole file; a missing file is empty. False when the file exists but cannot be
// read.
bool ReadFile(const std::string& file, std::string& content) {
    content.clear();
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // Other errors, such as missing permission, must not look like an empty store: a change would
    // then replace the real content with a nearly empty tree.
    if (fd < 0)
        return errno == ENOENT;
    char buf[65536];
    bool ok = true;
    for (;;) {
        // A read interrupted by a signal is repeated, 0 means the end of the file, and after any
        // other error content may hold just a part.
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        content.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Reads a root's store: its file, or what this process keeps of it in memory.
bool Load(HKEY root, RegKey& tree) {
    std::string file = vcl::RegistryFile(root);
    if (file.empty())
        return false;
    std::string content;
    // Text kept in memory takes precedence over the file, so that a run which does not write still
    // sees its own earlier changes.
    auto kept = g_unwritten.find(file);
    if (kept != g_unwritten.end())
        content = kept->second;
    else if (!ReadFile(file, content))
        return false;
    // Value lines before the first header belong to the root.
    RegKey* current = &tree;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        // Accepts files with CR LF line ends. No data is lost by this, since a CR inside a name or
        // text is written as %0D.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ParseLine(line, tree, current);
        start = end + 1;
    }
    return true;
}

// Replaces the root's whole store by the tree. Comment lines and lines that ParseLine skipped are
// not in the tree, so a rewrite drops them.
bool Save(HKEY root, const RegKey& tree) {
    std::string file = vcl::RegistryFile(root);
    if (file.empty())
        return false;
    std::string out = "; m63 registry\n";
    WriteKey(tree, std::string(), out, true);
    // This comes before the disk is touched, so neither the folder nor the file is created.
    if (g_keepUnwritten) {
        g_unwritten[file] = out;
        return true;
    }
    // A store whose content stays is left as it is, if it is the owner's only.
    std::string current;
    struct stat st {};
    // A missing file reads as empty and out has at least its first line, so a missing store does
    // not match and gets written. A file with the same content but another mode is written again
    // with 0600.
    if (ReadFile(file, current) && current == out && ::stat(file.c_str(), &st) == 0 &&
        st.st_uid == getuid() && (st.st_mode & 0777) == 0600)
        return true;
    if (!EnsureFolder(Folder()))
        return false;
    return vcl::WriteFileReplacing(file, out.data(), out.size(), 0600) == vcl::FileWriteResult::Ok;
}

// Serialises changes: one thread of this program at a time, and one program at
// a time through a lock file beside the store.
class WriteLock {
public:
    // Blocks until the lock is free. Failure does not throw, so callers must ask Held() before
    // they load. Do not nest two of these in one thread: the recursive mutex would let the second
    // in, but its flock, on a separately opened file, would wait for the first for ever.
    WriteLock() : guard_(g_registryMutex) {
        // No file will be written, so the mutex is enough and no lock file is made.
        if (g_keepUnwritten) {
            held_ = true;
            return;
        }
        std::string folder = Folder();
        if (!EnsureFolder(folder))
            return;
        fd_ = ::open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    // Closing the descriptor releases the flock; the mutex follows when guard_ is destroyed. The
    // lock file itself stays in place.
    ~WriteLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool Held() const { return held_ || fd_ >= 0; }

private:
    std::lock_guard<std::recursive_mutex> guard_;
    int fd_ = -1;
    bool held_ = false;
};

RegKey* Find(RegKey& tree, const std::vector<AnsiString>& parts) {
    RegKey* k = &tree;
    for (const AnsiString& p : parts) {
        k = k->Child(p);
        if (k == nullptr)
            return nullptr;
    }
    return k;
}

[[noreturn]] void DataError(const char* what, const AnsiString& name) {
    throw ERegistryException(AnsiString(what) + " '" + name + "'");
}
} // namespace

std::string vcl::RegistryFile(HKEY root) {
    const char* name = RootName(root);
    std::string folder = Folder();
    if (name == nullptr || folder.empty())
        return std::string();
    return folder + "/" + name;
}

void TRegistry::SetRootKey(HKEY root) {
    if (root == root_)
        return;
    // The path parts of the open key have meaning only under the old root, so they are dropped
    // with it.
    root_ = root;
    CloseKey();
}

void TRegistry::CloseKey() {
    open_ = false;
    currentPath_ = AnsiString();
    parts_.clear();
}

// Turns a key argument into path components from the root. With "Software\App" open, "Sub" gives
// Software, App, Sub, while "\Sub" gives just Sub. rest receives the text without its leading '\';
// relative tells whether that '\' was absent, even when no key is open.
std::vector<AnsiString> TRegistry::Resolve(const AnsiString& key, AnsiString* rest,
                                           bool* relative) const {
    AnsiString s = NameOf(key);
    bool rel = s.IsEmpty() || s.str()[0] != '\\';
    if (!rel)
        s = s.SubString(2, s.Length());
    std::vector<AnsiString> parts = (open_ && rel) ? parts_ : std::vector<AnsiString>();
    for (AnsiString& p : Split(s.str()))
        parts.push_back(std::move(p));
    if (rest)
        *rest = s;
    if (relative)
        *relative = rel;
    return parts;
}

// On failure the previously open key stays open, because the members change only at the end.
bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
    AnsiString rest;
    bool relative;
    std::vector<AnsiString> parts = Resolve(key, &rest, &relative);
    if (RootName(root_) == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> guard(g_registryMutex);
    // An empty rest names the root or the key already open, so there is nothing to create and a
    // plain lookup does.
    if (!canCreate || rest.IsEmpty()) {
        RegKey tree;
        if (!Load(root_, tree) || Find(tree, parts) == nullptr)
            return false;
    } else {
        // Locks g_registryMutex a second time in this thread, which is why that mutex is
        // recursive.
        WriteLock lock;
        RegKey tree;
        if (!lock.Held() || !Load(root_, tree))
            return false;
        bool created = false;
        RegKey* k = &tree;
        for (const AnsiString& p : parts)
            k = k->AddChild(p, &created);
        // Opening a path that exists in full leaves the store unwritten.
        if (created && !Save(root_, tree))
            return false;
    }
    // Uses the old open_ and currentPath_, so it has to run before open_ is set.
    currentPath_ = (open_ && relative) ? currentPath_ + "\\" + rest : rest;
    parts_ = std::move(parts);
    open_ = true;
    return true;
}

bool TRegistry::KeyExists(const AnsiString& key) {
    std::vector<AnsiString> parts = Resolve(key, nullptr, nullptr);
    std::lock_guard<std::recursive_mutex> guard(g_registryMutex);
    RegKey tree;
    return Load(root_, tree) && Find(tree, parts) != nullptr;
}

bool TRegistry::DeleteKey(const AnsiString& key) {
    std::vector<AnsiString> parts = Resolve(key, nullptr, nullptr);
    // The root itself cannot be deleted. An empty key while one is open resolves to the open key
    // and deletes that.
    if (parts.empty())
        return false;
    WriteLock lock;
    RegKey tree;
    if (!lock.Held() || !Load(root_, tree))
        return false;
    AnsiString last = parts.back();
    parts.pop_back();
    RegKey* parent = Find(tree, parts);
    // Erasing the map entry destroys the whole subtree with it. Objects that have a key in it open
    // keep their path; their later lookups simply find nothing.
    if (parent == nullptr || parent->keys.erase(Fold(last)) == 0)
        return false;
    return Save(root_, tree);
}

void TRegistry::GetKeyNames(TStrings* strings) {
    if (strings == nullptr)
        return;
    strings->Clear();
    if (!open_)
        return;
    std::lock_guard<std::recursive_mutex> guard(g_registryMutex);
    RegKey tree;
    // The open key is looked up anew, as it may have been deleted since OpenKey; the list then
    // stays empty.
    RegKey* k = Load(root_, tree) ? Find(tree, parts_) : nullptr;
    if (k != nullptr)
        for (const auto& child : k->keys)
            strings->Add(child.second->name);
}

bool TRegistry::ValueExists(const AnsiString& name) {
    if (!open_)
        return false;
    std::lock_guard<std::recursive_mutex> guard(g_registryMutex);
    RegKey tree;
    RegKey* k = Load(root_, tree) ? Find(tree, parts_) : nullptr;
    return k != nullptr && k->Value(NameOf(name)) != nullptr;
}

bool TRegistry::DeleteValue(const AnsiString& name) {
    if (!open_)
        return false;
    WriteLock lock;
    RegKey tree;
    if (!lock.Held() || !Load(root_, tree))
        return false;
    RegKey* k = Find(tree, parts_);
    RegValue* v = k != nullptr ? k->Value(NameOf(name)) : nullptr;
    if (v == nullptr)
        return false;
    // Turns the pointer into an index, because erase wants an iterator.
    k->values.erase(k->values.begin() + (v - k->values.data()));
    return Save(root_, tree);
}

void TRegistry::GetValueNames(TStrings* strings) {
    if (strings == nullptr)
        return;
    strings->Clear();
    if (!open_)
        return;
    std::lock_guard<std::recursive_mutex> guard(g_registryMutex);
    RegKey tree;
    RegKey* k = Load(root_, tree) ? Find(tree, parts_) : nullptr;
    if (k != nullptr)
        for (const RegValue& v : k->values)
            strings->Add(v.name);
}

AnsiString TRegistry::ReadString(const AnsiString& name) {
    if (!open_)
        return AnsiString();
    std::lock_guard<std::recursive_mutex> guard(g_registryMutex);
    RegKey tree;
    RegKey* k = Load(root_, tree) ? Find(tree, parts_) : nullptr;
    RegValue* v = k != nullptr ? k->Value(NameOf(name)) : nullptr;
    if (v == nullptr)
        return AnsiString();
    if (v->isDword)
        DataError("Invalid data type for", name);
    return AnsiString(v->text.c_str()); // the text ends at a 0 byte
}

int TRegistry::ReadInteger(const AnsiString& name) {
    // A copy, since the tree that owns the value ends with the block below. The errors are raised
    // after that block, with the mutex released.
    RegValue found;
    bool have = false;
    if (open_) {
        std::lock_guard<std::recursive_mutex> guard(g_registryMutex);
        RegKey tree;
        RegKey* k = Load(root_, tree) ? Find(tree, parts_) : nullptr;
        RegValue* v = k != nullptr ? k->Value(NameOf(name)) : nullptr;
        if (v != nullptr) {
            found = *v;
            have = true;
        }
    }
    if (!have)
        DataError("Failed to get data for", name);
    if (!found.isDword)
        DataError("Invalid data type for", name);
    // Undoes the cast in WriteInteger: -1 is stored as 4294967295 and comes back as -1.
    return static_cast<int>(found.number);
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
    // Stays false when no key is open, the lock or load fails, the key has been deleted meanwhile,
    // or Save fails; all of these end in the same exception.
    bool ok = false;
    if (open_) {
        WriteLock lock;
        RegKey tree;
        RegKey* k = lock.Held() && Load(root_, tree) ? Find(tree, parts_) : nullptr;
        if (k != nullptr) {
            RegValue& v = k->SetValue(NameOf(name));
            v.isDword = false;
            v.text = value.str();
            v.number = 0;
            ok = Save(root_, tree);
        }
    }
    if (!ok)
        DataError("Failed to set data for", name);
}

void TRegistry::WriteInteger(const AnsiString& name, int value) {
    bool ok = false;
    if (open_) {
        WriteLock lock;
        RegKey tree;
        RegKey* k = lock.Held() && Load(root_, tree) ? Find(tree, parts_) : nullptr;
        if (k != nullptr) {
            RegValue& v = k->SetValue(NameOf(name));
            v.isDword = true;
            v.text.clear();
            v.number = static_cast<uint32_t>(value);
            ok = Save(root_, tree);
        }
    }
    if (!ok)
        DataError("Failed to set data for", name);
}

std::string vcl::ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    std::string h = home != nullptr ? home : "";
    // An unset, empty or relative HOME falls back to the password database. If that lookup fails
    // too, a relative HOME is still in h, and the test on the return line rejects it.
    if (h.empty() || h[0] != '/') {
        struct passwd pw {};
        struct passwd* found = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr)
            h = found->pw_dir;
    }
    return h.empty() || h[0] != '/' ? std::string() : h + "/.config";
}

// Call this before the first change: what was saved earlier is already on disk. Once a root has
// been changed in memory, changes that other programs make to its file are no longer seen here.
void vcl::KeepRegistryUnwritten() {
    g_keepUnwritten = true;
}
