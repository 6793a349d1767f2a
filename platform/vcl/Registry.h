// The class library's registry access, over a per-user file store.
#pragma once

#include "AnsiString.h"
#include "Classes.h"
#include "SysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct HKEY__* HKEY;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000005u)))

VCL_DECLARE_EXCEPTION(ERegistryException, Exception)

// Each root key is one file of this user, $XDG_CONFIG_HOME/m63/registry/<root name>
// (default ~/.config), readable by the owner only; HKEY_LOCAL_MACHINE is the
// user's own file too. Every change is written through at once, so several
// TRegistry objects (and programs) see each other's writes; a change that leaves a
// file's content as it was does not touch the file. Key and value names are
// case-insensitive; names and string values keep every byte.
class TRegistry : public TObject {
public:
    TRegistry() = default;
    ~TRegistry() override = default;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return root_; }
    // A new root closes the current key.
    void SetRootKey(HKEY root);
    // The open key's path without the leading "\".
    AnsiString CurrentPath() const { return currentPath_; }

    // key is relative to the open key unless it starts with "\".
    bool OpenKey(const AnsiString& key, bool canCreate);
    void CloseKey();
    bool KeyExists(const AnsiString& key);
    // Deletes the key with all its sub-keys.
    bool DeleteKey(const AnsiString& key);
    void GetKeyNames(TStrings* strings);

    bool ValueExists(const AnsiString& name);
    bool DeleteValue(const AnsiString& name);
    void GetValueNames(TStrings* strings);

    // A missing string value reads as "".
    AnsiString ReadString(const AnsiString& name);
    void WriteString(const AnsiString& name, const AnsiString& value);
    // A missing value raises ERegistryException "Failed to get data for 'name'",
    // one of another type "Invalid data type for 'name'".
    int ReadInteger(const AnsiString& name);
    void WriteInteger(const AnsiString& name, int value);
    bool ReadBool(const AnsiString& name) { return ReadInteger(name) != 0; }
    void WriteBool(const AnsiString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

private:
    std::vector<AnsiString> Resolve(const AnsiString& key, AnsiString* rest, bool* relative) const;

    HKEY root_ = HKEY_CURRENT_USER;
    bool open_ = false;
    AnsiString currentPath_;
    std::vector<AnsiString> parts_;
};

namespace vcl {
// The file that holds a root key (UTF-8 path); empty for an unknown root.
std::string RegistryFile(HKEY root);
// The user's settings folder: $XDG_CONFIG_HOME when it is an absolute path, else
// .config in the home ($HOME when absolute, else the password database's); empty
// when there is none. Never relative to the current folder.
std::string ConfigHome();
// From now on the registry's changes stay in this process: a command-line run reads the
// user's settings and writes none.
void KeepRegistryUnwritten();
} // namespace vcl
