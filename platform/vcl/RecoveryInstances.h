// Whose file of the recovery folder it is, and whether its writer still runs.
//
// Each running instance has a random id and holds a lock (flock) on its file
// "instance-<id>.lock" for its whole life; the kernel, or a network file system's lock
// manager, drops it when the instance dies. The file says the program, the pid and start
// of its process, the boot, the machine (its machine id, and its host name), and the PID
// namespace. A held lock is a live writer. A free lock is a dead one when the file names
// this boot, or this machine in another boot (by its machine id; by its host name where
// neither side has one). Where the folder's file system has no locks, the instance says
// so in its file and is judged by the process table of its boot and PID namespace.
// Anything else cannot be told here: what such a writer wrote is never taken for a dead
// writer's. Files of the older form, named by a pid, are judged by the process table.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vcl {

// A small file's bytes; ok false when it cannot be read.
std::string ReadWholeFile(const std::string& path, bool& ok);

// A process as the system knows it: its pid and the boot and start time that make a
// reused pid a different process.
std::string ProcessStartIdentity(long pid);
bool ProcessAlive(long pid, const std::string& startIdentity);

// Where this machine's identities come from; tests point them elsewhere.
struct MachineIdentitySources {
    std::string BootIdPath = "/proc/sys/kernel/random/boot_id";
    std::vector<std::string> MachineIdPaths = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
    std::string HostName; // empty: the system's
    int LockError = 0;    // not 0: every lock fails with it, as on a file system without locks
};
void SetMachineIdentitySources(const MachineIdentitySources& sources);

enum class WriterLife { Alive, Gone, Unknown };

// An instance as its file describes it.
struct InstanceInfo {
    std::string Program;
    long Pid = 0;      // in its own PID namespace
    std::string Start; // its process's start identity
    std::string Boot;  // one kernel, one boot
    std::string Machine;
    std::string Host;
    std::string PidNamespace;
    bool Locked = true; // false: its folder had no locks when it started
};

// The writer of a copy, a record, a temporary file or a lock: an instance, or a process
// of the older form (a pid, with its start identity when known).
struct FileWriter {
    std::string Instance;
    long Pid = 0;
    std::string Start;
};

// An instance's id: 32 hex digits, so that it names no other path.
bool IsInstanceId(const std::string& text);
// The writer a file's name gives: the instance id among its parts, else the pid of a
// file of the older form ("<program>-<pid>-<kind>.<ext>" and the temporary files a
// write leaves, ".<name>.<pid>.<n>.<random>.tmp"); neither for other names.
FileWriter WriterOfName(const std::string& name);
// The holder of an open-file lock: the instance its name ends with, else (the older form
// "lock-<hash>.lock") the process its content names.
FileWriter LockHolder(const std::string& path);

// This process's instance: its id, its file and its lock.
class RecoveryInstances {
public:
    RecoveryInstances() = default;
    ~RecoveryInstances();
    RecoveryInstances(const RecoveryInstances&) = delete;
    RecoveryInstances& operator=(const RecoveryInstances&) = delete;

    // Reads this process and its machine.
    void Identify(const std::string& program);
    // Makes and locks this instance's file in the folder (a new id each time); 0 or the
    // errno of the step that failed. On a file system without locks the file is made
    // and says so. Until it succeeds the instance has no id.
    int Take(const std::string& folder);
    bool Taken() const { return fd_ >= 0; }
    const std::string& Id() const { return id_; }
    const InstanceInfo& This() const { return self_; }
    // A clean exit: the file goes. A forked child leaves its parent's file and lock.
    void Release();

    // Whether the writer of a file in folder lives; what its instance file says in
    // info. removeWhenGone: a dead instance's file is removed (with the probe's lock
    // held, so that nothing brings the dead id back).
    WriterLife Life(const std::string& folder, const FileWriter& writer, InstanceInfo& info,
                    bool removeWhenGone = false) const;
    // Whether info's pid names a process of this system and PID namespace.
    bool SharesProcesses(const InstanceInfo& info) const;

private:
    WriterLife InstanceLife(const std::string& folder, const std::string& id, InstanceInfo& info,
                            bool removeWhenGone) const;
    WriterLife ByProcessTable(const InstanceInfo& info) const;
    bool SameMachine(const InstanceInfo& info) const;

    InstanceInfo self_;
    std::string id_;
    std::string path_;
    int fd_ = -1;
    pid_t owner_ = 0;
};

} // namespace vcl
