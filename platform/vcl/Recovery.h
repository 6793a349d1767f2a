// Recovery copies of unsaved work, one writer per project, and files changed on disk
// behind the program's back.
//
// Copies live in $XDG_STATE_HOME/m63/recovery/ (default ~/.local/state/m63/recovery/,
// folder 0700, files 0600): "<program>-<instance>-<kind>.<ext>" in the project's own
// format and beside it "<program>-<instance>-<kind>.rec", a text record of the file the
// copy belongs to, its time, the writing instance, the copy's size and hash. The record
// is replaced before the copy and also names the copy it replaces, so that a death at
// any step leaves a copy its record names.
// Each running instance has a random id and its file "instance-<id>.lock" in the folder
// (RecoveryInstances.h tells whose a file is and whether its writer lives). A copy of a
// writer that is gone is offered at the next start. A copy whose writer cannot be told
// alive or dead (an instance of another machine, whose locks may not reach this one) is
// shown with where it was written; its work can be taken into a window, while its files
// stay unless the user says to remove the copy. A start that cannot make its instance's
// file tries again at each round of copies.
// A lock "lock-<hash of the path>-<instance>.lock" says that the instance has a project
// open. What writers that are gone left (temporary files, copies without a record,
// locks, instance files) is removed at the next start.
// Nothing is read or written before Start, so tests and the command-line modes leave
// no trace. The interval between copies is 60 s, or M63_RECOVERY_INTERVAL_MS.
// A copy restored while its kind's work is already filled opens in a new instance of
// the program, started with M63_RECOVERY_COPY naming the copy's stem in the folder.
#pragma once

#include "AnsiString.h"
#include "RecoveryInstances.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMemoryStream;

namespace vcl {

// One kind of work of a program that is kept: its hooks into the program's model.
struct RecoveryDocument {
    std::string Kind;      // one copy per kind and process: "project"
    std::string Extension; // of the copy: "MFP"
    // Kinds of one family take each other's copies: a copy restores into the first of
    // them not yet filled at this start. Empty: the kind alone.
    std::string Family;
    // How the start-up question names work never saved; empty: "从未保存的工程".
    AnsiString NeverSaved;
    std::string Head; // the bytes every file of the kind starts with
    std::function<bool()> Modified;
    // The work's file, empty for work never saved.
    std::function<AnsiString()> FileName;
    // Writes the bytes a save would write into the empty stream, which is then handed
    // to the writer thread; false when none can be made now.
    std::function<bool(TMemoryStream&)> Serialise;
    // Opens the copy as the work, named as original (empty: never saved), marked changed.
    std::function<bool(const AnsiString& copy, const AnsiString& original)> Restore;
};

// Identifies a file's content as seen at open or save: size and modification time.
struct FileIdentity {
    bool Exists = false;
    int64_t Size = 0;
    int64_t MtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::string& path);

// A copy's record as written beside it.
struct RecoveryRecord {
    std::string Program;
    std::string Kind;
    std::string File; // native path of the original, empty for never saved
    int64_t Time = 0; // seconds since 1970
    long Pid = 0;     // in the writer's own PID namespace
    std::string Start;
    std::string Instance; // the writing instance's id; empty in records of the older form
    uint64_t Size = 0;
    uint64_t Hash = 0;
    FileIdentity Original; // the original file when the copy was made
    // The copy still in place while the new one is written.
    bool HasPrevious = false;
    uint64_t PreviousSize = 0;
    uint64_t PreviousHash = 0;
    int64_t PreviousTime = 0;
};
std::string FormatRecoveryRecord(const RecoveryRecord& record);
bool ParseRecoveryRecord(const std::string& text, RecoveryRecord& record);
uint64_t RecoveryHash(const void* data, size_t size);

// The steps of a copy's write (on the writer thread) and of a restored copy's hand-over
// to this process; a test's hook may end the process there as a death would.
enum class RecoveryStep {
    RecordPrepared,
    RecordReplaced,
    CopyPrepared,
    CopyReplaced,
    RestoreRecordWritten,
    RestoreCopyMoved,
};
void SetRecoveryStepHook(std::function<void(RecoveryStep)> hook);

class Recovery {
public:
    static Recovery& Instance();
    ~Recovery();

    // Starts the service for the program's window; before it every call does nothing.
    void Start(const std::string& program);
    bool Started() const { return started_; }
    void Watch(RecoveryDocument document);

    // The start-up question for each copy whose writer is gone, one after the other,
    // oldest first; damaged copies are moved aside to damaged/ and named once. A copy
    // whose family is filled restores in a new instance. Started with
    // M63_RECOVERY_COPY, only that copy is restored, unasked.
    void OfferCopies();

    // One writer per project: true when the file may be opened here (no other live
    // instance has it, or the user said to open it all the same).
    bool MayOpen(const AnsiString& fileName);
    // The work of the kind is now fileName: its lock is taken, its identity noted.
    void Opened(const std::string& kind, const AnsiString& fileName);
    // Before a save to fileName: true when the file is as it was at open or last save,
    // or the user said to overwrite it.
    bool MayOverwrite(const std::string& kind, const AnsiString& fileName);
    // A save of the kind to fileName succeeded: the copy goes, the lock follows the file.
    void Saved(const std::string& kind, const AnsiString& fileName);
    // The work of the kind was closed (saved or discarded): copy and lock go.
    void Closed(const std::string& kind);
    // A clean exit: what is no longer modified leaves no copy or lock; writes finish.
    void Finish();

    // Where the window tells its user that copies cannot be written (once until one is
    // written again; also said on stderr). Called on the GUI thread.
    void ShowWarningsIn(std::function<void(const AnsiString&)> show);

    // The copy interval in milliseconds.
    void SetInterval(int ms);
    int Interval() const { return interval_; }
    std::string Folder() const { return folder_; }
    // This instance's id, once started with a usable folder; else empty.
    std::string InstanceId() const;
    // A copy round now, as the timer runs it; and a wait until every write is done.
    void CopyNow();
    void WaitForWrites();
    // Forgets everything (tests): stops the timer, waits for writes, back to unstarted.
    void Reset();

    struct Impl;

private:
    Recovery();
    void Tick();
    bool TakeInstance();
    std::unique_ptr<Impl> impl_;
    bool started_ = false;
    int interval_ = 60000;
    std::string folder_;
};

} // namespace vcl
