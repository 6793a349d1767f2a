// Stand-in for TStrings until Classes.h is part of the tree: the same names
// and the same protected interface, so the controls' item lists derive from it
// unchanged.
#pragma once

#include "AnsiString.h"
#include "SysUtils.h"
#include "System.h"

#include <vector>

// A concrete list supplies Get, GetCount, Insert, Delete and Clear, and the rest is built on these
// five. Without overrides of GetObject and PutObject, objects passed in are dropped and Objects
// returns null.
class TStrings : public TObject {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Count() const { return GetCount(); }
    AnsiString Strings(int index) const { return Get(index); }
    void SetStrings(int index, const AnsiString& s) { Put(index, s); }
    void* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, void* object) { PutObject(index, object); }
    AnsiString operator[](int index) const { return Get(index); }

    // Returns the count taken before the insert, and AddObject attaches its object at that index.
    // A list whose Insert may place the item elsewhere must override Add as well.
    virtual int Add(const AnsiString& s) {
        int i = GetCount();
        Insert(i, s);
        return i;
    }
    virtual int AddObject(const AnsiString& s, void* object) {
        int i = Add(s);
        PutObject(i, object);
        return i;
    }
    virtual void Insert(int index, const AnsiString& s) = 0;
    virtual void InsertObject(int index, const AnsiString& s, void* object) {
        Insert(index, s);
        PutObject(index, object);
    }
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    // Linear search without regard to case. With duplicates the lowest index wins, and -1 means
    // not found.
    virtual int IndexOf(const AnsiString& s) const {
        for (int i = 0; i < GetCount(); ++i)
            if (SameText(Get(i), s))
                return i;
        return -1;
    }
    AnsiString Text() const { return GetTextStr(); }
    void SetText(const AnsiString& text) { SetTextStr(text); }
    virtual void Assign(const TStrings& source) {
        Clear();
        for (int i = 0; i < source.Count(); ++i)
            AddObject(source.Strings(i), source.Objects(i));
    }
    // Calls nest: only the outermost BeginUpdate and its matching EndUpdate reach SetUpdateState,
    // so each begin needs its own end.
    void BeginUpdate() {
        if (updateCount_++ == 0)
            SetUpdateState(true);
    }
    void EndUpdate() {
        if (--updateCount_ == 0)
            SetUpdateState(false);
    }

protected:
    virtual AnsiString Get(int index) const = 0;
    virtual void Put(int index, const AnsiString& s) {
        // The object is read before Delete removes the entry, so that it can be attached again to
        // the new text.
        void* o = GetObject(index);
        Delete(index);
        InsertObject(index, s, o);
    }
    virtual int GetCount() const = 0;
    virtual void* GetObject(int) const { return nullptr; }
    virtual void PutObject(int, void*) {}
    virtual AnsiString GetTextStr() const {
        AnsiString r;
        for (int i = 0; i < GetCount(); ++i)
            r += Get(i) + "\r\n";
        return r;
    }
    virtual void SetTextStr(const AnsiString& text) {
        BeginUpdate();
        Clear();
        const std::string& s = text.str();
        size_t i = 0;
        // CR, LF and CR LF each count as one line break. "a\r\n\r\nb" gives "a", "" and "b", while
        // a break at the very end adds no empty item, so "a\r\n" gives just "a" and matches what
        // GetTextStr writes.
        while (i < s.size()) {
            size_t j = i;
            while (j < s.size() && s[j] != '\r' && s[j] != '\n')
                ++j;
            Add(AnsiString(s.substr(i, j - i)));
            if (j < s.size() && s[j] == '\r')
                ++j;
            if (j < s.size() && s[j] == '\n')
                ++j;
            i = j;
        }
        EndUpdate();
    }
    virtual void SetUpdateState(bool) {}
    int UpdateCount() const { return updateCount_; }
    [[noreturn]] static void ListIndexError(int index) {
        throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
    }

private:
    int updateCount_ = 0;
};
