#include "Recovery.h"

#include "AtomicFile.h"
#include "Classes.h"
#include "Forms.h"
#include "Gbk.h"
#include "Hooks.h"
#include "SysUtils.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const RcvkAskCaption = "系统提示";
const char* const RcvkWarnCaption = "系统警告";
const char* const RcvkRecordHead = "m63 recovery 1";

std::string RcvReadWhole(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok)
        return std::string();
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ok = !in.bad();
    return data;
}

std::string RcvHex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string RcvBootId() {
    bool ok = false;
    std::string id = RcvReadWhole("/proc/sys/kernel/random/boot_id", ok);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

std::string RcvStateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/m63/recovery";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/state/m63/recovery";
}

// Makes the folder and its missing parents; the last level owner-only. 0 or errno.
int RcvMakeFolder(const std::string& folder) {
    std::string path;
    size_t at = 0;
    while (at != std::string::npos) {
        at = folder.find('/', at + 1);
        path = folder.substr(0, at);
        if (path.empty())
            continue;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return errno;
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return errno;
    return 0;
}

std::string RcvLocalTime(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm parts {};
    localtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------

vcl::FileIdentity vcl::IdentityOf(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return id;
    id.Exists = true;
    id.Size = st.st_size;
    id.MtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

namespace {

// The state letter and the start identity of a process from /proc/<pid>/stat; false when
// there is no such process.
bool RcvProcessStat(long pid, char& state, std::string& start) {
    bool ok = false;
    const std::string stat = RcvReadWhole("/proc/" + std::to_string(pid) + "/stat", ok);
    // The command name may hold anything; the fields count from its closing bracket.
    const size_t close = stat.rfind(')');
    if (!ok || close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // Field 3 is the state; the start time is field 22.
    for (int i = 3; i <= 22; ++i) {
        if (!(fields >> field))
            return false;
        if (i == 3)
            state = field[0];
    }
    start = RcvBootId() + ":" + field;
    return true;
}

} // namespace

std::string vcl::ProcessStartIdentity(long pid) {
    char state = 0;
    std::string start;
    return RcvProcessStat(pid, state, start) ? start : std::string();
}

bool vcl::ProcessAlive(long pid, const std::string& startIdentity) {
    if (pid <= 0 || startIdentity.empty())
        return false;
    char state = 0;
    std::string start;
    if (!RcvProcessStat(pid, state, start))
        return false;
    // A zombie (not yet reaped by its parent) or dead process has ended.
    if (state == 'Z' || state == 'X' || state == 'x')
        return false;
    return start == startIdentity;
}

uint64_t vcl::RecoveryHash(const void* data, size_t size) {
    // FNV-1a, 64 bits.
    uint64_t h = 1469598103934665603ULL;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ULL;
    }
    return h;
}

std::string vcl::FormatRecoveryRecord(const RecoveryRecord& r) {
    std::ostringstream out;
    out << RcvkRecordHead << "\n"
        << "program=" << r.Program << "\n"
        << "kind=" << r.Kind << "\n"
        << "file=" << r.File << "\n"
        << "time=" << r.Time << "\n"
        << "pid=" << r.Pid << "\n"
        << "start=" << r.Start << "\n"
        << "size=" << r.Size << "\n"
        << "hash=" << RcvHex(r.Hash) << "\n"
        << "original=" << (r.Original.Exists ? 1 : 0) << ":" << r.Original.Size << ":"
        << r.Original.MtimeNs << "\n";
    if (r.HasPrevious)
        out << "previous=" << r.PreviousSize << ":" << RcvHex(r.PreviousHash) << ":"
            << r.PreviousTime << "\n";
    return out.str();
}

bool vcl::ParseRecoveryRecord(const std::string& text, RecoveryRecord& r) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != RcvkRecordHead)
        return false;
    int seen = 0;
    try {
        while (std::getline(in, line)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos)
                return false;
            const std::string key = line.substr(0, eq);
            const std::string value = line.substr(eq + 1);
            if (key == "program")
                r.Program = value;
            else if (key == "kind")
                r.Kind = value;
            else if (key == "file")
                r.File = value;
            else if (key == "time")
                r.Time = std::stoll(value);
            else if (key == "pid")
                r.Pid = std::stol(value);
            else if (key == "start")
                r.Start = value;
            else if (key == "size")
                r.Size = std::stoull(value);
            else if (key == "hash")
                r.Hash = std::stoull(value, nullptr, 16);
            else if (key == "original") {
                int exists = 0;
                long long size = 0, mtime = 0;
                if (std::sscanf(value.c_str(), "%d:%lld:%lld", &exists, &size, &mtime) != 3)
                    return false;
                r.Original = {exists != 0, size, mtime};
            } else if (key == "previous") {
                unsigned long long size = 0, hash = 0;
                long long time = 0;
                if (std::sscanf(value.c_str(), "%llu:%llx:%lld", &size, &hash, &time) != 3)
                    return false;
                r.HasPrevious = true;
                r.PreviousSize = size;
                r.PreviousHash = hash;
                r.PreviousTime = time;
                continue;
            } else
                continue;
            ++seen;
        }
    } catch (const std::exception&) {
        return false;
    }
    return seen == 9 && !r.Program.empty() && !r.Kind.empty() && r.Pid > 0;
}

namespace {
std::function<void(vcl::RecoveryStep)> g_stepHook;

void RcvStep(vcl::RecoveryStep step) {
    if (g_stepHook)
        g_stepHook(step);
}

// A whole-file write with its two steps reported.
vcl::FileWriteStatus RcvWriteStepped(const std::string& path, const void* data, size_t size,
                                     vcl::RecoveryStep prepared, vcl::RecoveryStep replaced) {
    vcl::FileReplacement replacement;
    vcl::FileWriteStatus s = replacement.Prepare(path, data, size, 0600);
    if (s != vcl::FileWriteResult::Ok)
        return s;
    RcvStep(prepared);
    s = replacement.Commit();
    if (s == vcl::FileWriteResult::Ok)
        RcvStep(replaced);
    return s;
}
} // namespace

void vcl::SetRecoveryStepHook(std::function<void(RecoveryStep)> hook) {
    g_stepHook = std::move(hook);
}

// ---------------------------------------------------------------------------

struct vcl::Recovery::Impl {
    struct Slot {
        RecoveryDocument Doc;
        bool HaveCopy = false;
        uint64_t LastHash = 0;
        std::string CopiedFile; // the file the last copy names
        std::string File;       // native path of the open file
        FileIdentity Identity;
        std::string Lock; // our lock file, when we hold one
    };
    std::string Program;
    std::string Self; // start identity of this process
    std::vector<Slot> Slots;
    QTimer* Timer = nullptr;
    bool FolderOk = false;
    bool Retrying = false;

    // The writer thread: jobs run in order, so a removal never overtakes a write.
    std::mutex Lock;
    std::condition_variable Wake, Idle;
    std::deque<std::function<void()>> Jobs;
    bool Busy = false;
    bool Stop = false;
    std::thread Worker;
    bool Warned = false; // guarded by Lock
    bool WriteFailed = false;
    // The copy in place per kind, as its record names it; guarded by Lock.
    struct OnDisk {
        uint64_t Size = 0;
        uint64_t Hash = 0;
        int64_t Time = 0;
    };
    std::map<std::string, OnDisk> Disk;

    ~Impl() { StopWorker(); }

    void StopWorker() {
        {
            std::lock_guard<std::mutex> g(Lock);
            Stop = true;
        }
        Wake.notify_all();
        if (Worker.joinable())
            Worker.join();
        Stop = false;
    }

    void Post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> g(Lock);
            Jobs.push_back(std::move(job));
            if (!Worker.joinable())
                Worker = std::thread([this] { Run(); });
        }
        Wake.notify_all();
    }

    void Run() {
        std::unique_lock<std::mutex> g(Lock);
        for (;;) {
            Wake.wait(g, [this] { return Stop || !Jobs.empty(); });
            if (Jobs.empty()) {
                if (Stop)
                    return;
                continue;
            }
            std::function<void()> job = std::move(Jobs.front());
            Jobs.pop_front();
            Busy = true;
            g.unlock();
            job();
            g.lock();
            Busy = false;
            if (Jobs.empty())
                Idle.notify_all();
        }
    }

    void WaitIdle() {
        std::unique_lock<std::mutex> g(Lock);
        Idle.wait(g, [this] { return Jobs.empty() && !Busy; });
    }

    // Said once per run, on stderr, and the program goes on.
    void Warn(const std::string& folder, int error) {
        std::lock_guard<std::mutex> g(Lock);
        if (Warned)
            return;
        Warned = true;
        const char* reason = ::strerrordesc_np(error);
        const std::string text = vcl::GbkToUtf8("不能写入恢复副本，程序继续运行");
        std::fprintf(stderr, "%s: %s: %s (%s)\n", Program.c_str(), folder.c_str(), text.c_str(),
                     reason != nullptr ? reason : "error");
        std::fflush(stderr);
    }

    Slot* Find(const std::string& kind) {
        for (Slot& s : Slots)
            if (s.Doc.Kind == kind)
                return &s;
        return nullptr;
    }
};

vcl::Recovery& vcl::Recovery::Instance() {
    static Recovery recovery;
    return recovery;
}

vcl::Recovery::Recovery() : impl_(std::make_unique<Impl>()) {}
vcl::Recovery::~Recovery() = default;

namespace {
std::string RcvCopyStem(const std::string& folder, const std::string& program, long pid,
                        const std::string& kind) {
    return folder + "/" + program + "-" + std::to_string(pid) + "-" + kind;
}

std::string RcvLockPath(const std::string& folder, const std::string& file) {
    return folder + "/lock-" + RcvHex(vcl::RecoveryHash(file.data(), file.size())) + ".lock";
}

struct RcvLockOwner {
    long Pid = 0;
    std::string Start;
    std::string Program;
};

bool RcvReadLock(const std::string& path, RcvLockOwner& owner) {
    bool ok = false;
    const std::string text = RcvReadWhole(path, ok);
    if (!ok)
        return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "pid")
            owner.Pid = std::strtol(value.c_str(), nullptr, 10);
        else if (key == "start")
            owner.Start = value;
        else if (key == "program")
            owner.Program = value;
    }
    return owner.Pid > 0;
}

// One name per file, whatever path and links it was opened by.
std::string RcvCanonical(const AnsiString& fileName) {
    std::error_code ec;
    const fs::path path = fs::absolute(vcl::NativePath(fileName), ec).lexically_normal();
    const fs::path real = fs::weakly_canonical(path, ec);
    return ec ? path.string() : real.string();
}

// Moves a file into the folder's damaged/ under a name not yet taken; the new path.
std::string RcvMoveAside(const std::string& folder, const std::string& path) {
    const std::string aside = folder + "/damaged";
    ::mkdir(aside.c_str(), 0700);
    const std::string base = fs::path(path).filename().string();
    std::string target = aside + "/" + base;
    for (int n = 1; ::access(target.c_str(), F_OK) == 0 && n < 1000; ++n)
        target = aside + "/" + base + "." + std::to_string(n);
    if (::rename(path.c_str(), target.c_str()) != 0)
        return std::string();
    return target;
}
} // namespace

void vcl::Recovery::SetInterval(int ms) {
    interval_ = std::max(ms, 10);
    if (impl_->Timer != nullptr)
        impl_->Timer->setInterval(interval_);
}

void vcl::Recovery::Start(const std::string& program) {
    if (started_)
        return;
    started_ = true;
    impl_->Program = program;
    impl_->Self = ProcessStartIdentity(::getpid());
    if (const char* ms = std::getenv("M63_RECOVERY_INTERVAL_MS"); ms != nullptr && *ms != 0)
        SetInterval(std::atoi(ms));
    folder_ = RcvStateFolder();
    const int error = RcvMakeFolder(folder_);
    impl_->FolderOk = error == 0;
    if (!impl_->FolderOk)
        impl_->Warn(folder_, error);
    impl_->Timer = new QTimer();
    impl_->Timer->setInterval(interval_);
    QObject::connect(impl_->Timer, &QTimer::timeout, [this] { Tick(); });
    impl_->Timer->start();
}

void vcl::Recovery::Watch(RecoveryDocument document) {
    Impl::Slot slot;
    slot.Doc = std::move(document);
    impl_->Slots.push_back(std::move(slot));
}

void vcl::Recovery::Tick() {
    // A modal window may sit in the middle of a command: the copy waits until it closes.
    if (QApplication::activeModalWidget() != nullptr) {
        if (!impl_->Retrying) {
            impl_->Retrying = true;
            QTimer::singleShot(1000, impl_->Timer, [this] {
                impl_->Retrying = false;
                Tick();
            });
        }
        return;
    }
    CopyNow();
}

void vcl::Recovery::CopyNow() {
    if (!started_ || !impl_->FolderOk)
        return;
    {
        std::lock_guard<std::mutex> g(impl_->Lock);
        if (impl_->WriteFailed) {
            // A failed write is tried again with the next round's bytes.
            impl_->WriteFailed = false;
            for (Impl::Slot& s : impl_->Slots)
                s.HaveCopy = false;
        }
    }
    for (Impl::Slot& slot : impl_->Slots) {
        if (!slot.Doc.Modified || !slot.Doc.Modified())
            continue;
        if (!slot.Doc.Serialise)
            continue;
        auto image = std::make_shared<TMemoryStream>();
        // Work the writer refuses now is refused by a box at the next save, not here.
        bool refused = false;
        MessageBoxHook previous =
            SetMessageBoxHook([&refused](const AnsiString&, const AnsiString&, int) -> int {
                refused = true;
                return IDOK;
            });
        const bool made = slot.Doc.Serialise(*image);
        SetMessageBoxHook(previous);
        if (!made || refused)
            continue;
        const auto size = static_cast<size_t>(image->Size());
        const uint64_t hash = RecoveryHash(image->Memory(), size);
        const AnsiString name = slot.Doc.FileName ? slot.Doc.FileName() : AnsiString();
        const std::string file = name.IsEmpty() ? std::string() : RcvCanonical(name);
        if (slot.HaveCopy && hash == slot.LastHash && file == slot.CopiedFile)
            continue;
        RecoveryRecord record;
        record.Program = impl_->Program;
        record.Kind = slot.Doc.Kind;
        record.File = file;
        record.Time = static_cast<int64_t>(std::time(nullptr));
        record.Pid = ::getpid();
        record.Start = impl_->Self;
        record.Size = size;
        record.Hash = hash;
        record.Original = file == slot.File ? slot.Identity : IdentityOf(file);
        slot.HaveCopy = true;
        slot.LastHash = hash;
        slot.CopiedFile = file;
        const std::string stem = RcvCopyStem(folder_, impl_->Program, ::getpid(), slot.Doc.Kind);
        const std::string copy = stem + "." + slot.Doc.Extension;
        const std::string folder = folder_;
        Impl* impl = impl_.get();
        // The record first, naming the new copy and the one still in place; then the
        // copy. A death between the two leaves the copy before, whole and named. The
        // stream goes to the writer thread as it is; the job holds the only reference.
        impl_->Post([impl, image = std::move(image), record, copy, stem, folder]() mutable {
            {
                std::lock_guard<std::mutex> g(impl->Lock);
                const auto it = impl->Disk.find(record.Kind);
                if (it != impl->Disk.end() &&
                    (it->second.Size != record.Size || it->second.Hash != record.Hash)) {
                    record.HasPrevious = true;
                    record.PreviousSize = it->second.Size;
                    record.PreviousHash = it->second.Hash;
                    record.PreviousTime = it->second.Time;
                }
            }
            const std::string text = FormatRecoveryRecord(record);
            FileWriteStatus s =
                RcvWriteStepped(stem + ".rec", text.data(), text.size(),
                                RecoveryStep::RecordPrepared, RecoveryStep::RecordReplaced);
            if (s == FileWriteResult::Ok)
                s = RcvWriteStepped(copy, image->Memory(), static_cast<size_t>(record.Size),
                                    RecoveryStep::CopyPrepared, RecoveryStep::CopyReplaced);
            if (s != FileWriteResult::Ok) {
                impl->Warn(folder, s.Error);
                std::lock_guard<std::mutex> g(impl->Lock);
                impl->WriteFailed = true;
                return;
            }
            std::lock_guard<std::mutex> g(impl->Lock);
            impl->Disk[record.Kind] = {record.Size, record.Hash, record.Time};
        });
    }
}

void vcl::Recovery::WaitForWrites() {
    impl_->WaitIdle();
}

namespace {
void RcvRemoveCopy(vcl::Recovery::Impl* impl, const std::string& folder, const std::string& program,
                   const vcl::RecoveryDocument& doc) {
    const std::string stem = RcvCopyStem(folder, program, ::getpid(), doc.Kind);
    const std::string ext = doc.Extension;
    const std::string kind = doc.Kind;
    // The record goes first: a copy without its record is never offered.
    impl->Post([impl, stem, ext, kind] {
        ::unlink((stem + ".rec").c_str());
        ::unlink((stem + "." + ext).c_str());
        std::lock_guard<std::mutex> g(impl->Lock);
        impl->Disk.erase(kind);
    });
}
} // namespace

// ---------------------------------------------------------------------------
// Locks and files changed on disk

namespace {
void RcvReleaseLock(vcl::Recovery::Impl::Slot& slot) {
    if (slot.Lock.empty())
        return;
    RcvLockOwner owner;
    // Only a lock that still names this process is ours to remove.
    if (RcvReadLock(slot.Lock, owner) && owner.Pid == ::getpid())
        ::unlink(slot.Lock.c_str());
    slot.Lock.clear();
}
} // namespace

bool vcl::Recovery::MayOpen(const AnsiString& fileName) {
    if (!started_ || !impl_->FolderOk)
        return true;
    const std::string file = RcvCanonical(fileName);
    RcvLockOwner owner;
    if (!RcvReadLock(RcvLockPath(folder_, file), owner) || owner.Pid == ::getpid() ||
        !ProcessAlive(owner.Pid, owner.Start))
        return true;
    const AnsiString text = AnsiString("该工程已在另一个程序窗口中打开（进程 ") +
                            IntToStr(static_cast<int>(owner.Pid)) + "）：\r\n" + fileName +
                            "\r\n两个窗口保存同一个工程会互相覆盖对方的修改。仍然打开它吗？";
    return Application->MessageBox(text, RcvkWarnCaption, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

void vcl::Recovery::Opened(const std::string& kind, const AnsiString& fileName) {
    Impl::Slot* slot = impl_->Find(kind);
    if (!started_ || slot == nullptr)
        return;
    const std::string file = fileName.IsEmpty() ? std::string() : RcvCanonical(fileName);
    if (file != slot->File)
        RcvReleaseLock(*slot);
    slot->File = file;
    slot->Identity = IdentityOf(file);
    if (file.empty() || !impl_->FolderOk || !slot->Lock.empty())
        return;
    const std::string lock = RcvLockPath(folder_, file);
    RcvLockOwner owner;
    if (RcvReadLock(lock, owner) && owner.Pid != ::getpid() && ProcessAlive(owner.Pid, owner.Start))
        return; // the other instance keeps its lock; this one was told
    const std::string text = "program=" + impl_->Program + "\npid=" + std::to_string(::getpid()) +
                             "\nstart=" + impl_->Self + "\nfile=" + file + "\n";
    if (WriteFileReplacing(lock, text.data(), text.size(), 0600) == FileWriteResult::Ok)
        slot->Lock = lock;
}

bool vcl::Recovery::MayOverwrite(const std::string& kind, const AnsiString& fileName) {
    Impl::Slot* slot = impl_->Find(kind);
    if (!started_ || slot == nullptr || slot->File.empty())
        return true;
    const std::string file = RcvCanonical(fileName);
    if (file != slot->File)
        return true;
    const FileIdentity now = IdentityOf(file);
    if (now == slot->Identity || !now.Exists)
        return true;
    const AnsiString text = AnsiString("文件在本窗口打开或保存之后已被其它程序修改：\r\n") +
                            fileName + "\r\n覆盖它吗？";
    return Application->MessageBox(text, RcvkWarnCaption, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

void vcl::Recovery::Saved(const std::string& kind, const AnsiString& fileName) {
    Impl::Slot* slot = impl_->Find(kind);
    if (!started_ || slot == nullptr)
        return;
    if (slot->HaveCopy || impl_->FolderOk)
        RcvRemoveCopy(impl_.get(), folder_, impl_->Program, slot->Doc);
    slot->HaveCopy = false;
    Opened(kind, fileName);
}

void vcl::Recovery::Closed(const std::string& kind) {
    Impl::Slot* slot = impl_->Find(kind);
    if (!started_ || slot == nullptr)
        return;
    if (impl_->FolderOk)
        RcvRemoveCopy(impl_.get(), folder_, impl_->Program, slot->Doc);
    slot->HaveCopy = false;
    RcvReleaseLock(*slot);
    slot->File.clear();
    slot->Identity = FileIdentity{};
}

void vcl::Recovery::Finish() {
    if (!started_)
        return;
    delete impl_->Timer;
    impl_->Timer = nullptr;
    // Work still modified (an exit past the close question) keeps its copy.
    for (Impl::Slot& slot : impl_->Slots)
        if (!slot.Doc.Modified || !slot.Doc.Modified())
            Closed(slot.Doc.Kind);
    impl_->WaitIdle();
}

void vcl::Recovery::Reset() {
    delete impl_->Timer;
    impl_->Timer = nullptr;
    impl_->WaitIdle();
    impl_->StopWorker();
    impl_ = std::make_unique<Impl>();
    started_ = false;
    interval_ = 60000;
    folder_.clear();
}

// ---------------------------------------------------------------------------
// The start-up question

namespace {
const char* const RcvkHandover = "M63_RECOVERY_COPY";

// The copy a new instance was started for: a plain name whose record is a regular
// file in the folder; empty for anything else. The variable goes with the reading.
std::string RcvTakeHandover(const std::string& folder, const std::string& prefix) {
    const std::string name = qEnvironmentVariable(RcvkHandover).toStdString();
    qunsetenv(RcvkHandover);
    if (name.rfind(prefix, 0) != 0 || name.find('/') != std::string::npos)
        return std::string();
    struct stat st {};
    const std::string record = folder + "/" + name + ".rec";
    if (::lstat(record.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::string();
    return name;
}

// Seconds since 1970 at which the system started, or 0.
int64_t RcvBootTime() {
    bool ok = false;
    const std::string stat = RcvReadWhole("/proc/stat", ok);
    const size_t at = stat.find("\nbtime ");
    return ok && at != std::string::npos ? std::strtoll(stat.c_str() + at + 7, nullptr, 10) : 0;
}

// Whether the process that last wrote a file at mtime (seconds) is gone: no process has
// its pid now, or the one that has it started after the write.
bool RcvWriterGone(long pid, int64_t mtime) {
    char state = 0;
    std::string start;
    if (pid <= 0 || !RcvProcessStat(pid, state, start))
        return true;
    if (state == 'Z' || state == 'X' || state == 'x')
        return true;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    const int64_t boot = RcvBootTime();
    if (ticks <= 0 || boot <= 0)
        return false;
    const int64_t started =
        boot + std::strtoll(start.c_str() + start.rfind(':') + 1, nullptr, 10) / ticks;
    return started > mtime + 1;
}

// The digits of name from at up to the next character that is none; 0 when there are none.
long RcvPidAt(const std::string& name, size_t at) {
    const size_t end = name.find_first_not_of("0123456789", at);
    if (at >= name.size() || end == at)
        return 0;
    return std::strtol(name.substr(at, end - at).c_str(), nullptr, 10);
}

// What killed writes of processes that are gone left: temporary files
// (".<name>.<pid>.<n>.<random>.tmp") and copies of the program without their record.
void RcvRemoveLeftovers(const std::string& folder, const std::string& prefix) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        long pid = 0;
        if (name[0] == '.' && name.ends_with(".tmp")) {
            const size_t random = name.rfind('.', name.size() - 5);
            const size_t counter = random == std::string::npos || random == 0
                                       ? std::string::npos
                                       : name.rfind('.', random - 1);
            const size_t at = counter == std::string::npos || counter == 0
                                  ? std::string::npos
                                  : name.rfind('.', counter - 1);
            if (at == std::string::npos || at == 0 ||
                name.find_first_not_of("0123456789", at + 1) != counter)
                continue;
            pid = RcvPidAt(name, at + 1);
            if (pid == 0)
                continue;
        } else if (name.rfind(prefix, 0) == 0 && !name.ends_with(".rec")) {
            const size_t dot = name.rfind('.');
            if (dot == std::string::npos ||
                ::access((folder + "/" + name.substr(0, dot) + ".rec").c_str(), F_OK) == 0)
                continue;
            pid = RcvPidAt(name, prefix.size());
            if (pid == 0 || name[prefix.size() + std::to_string(pid).size()] != '-')
                continue;
        } else
            continue;
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            RcvWriterGone(pid, st.st_mtim.tv_sec))
            ::unlink(entry.path().c_str());
    }
}

// A new instance of the running program that restores the copy of that stem.
bool RcvStartInstance(const std::string& stemName) {
    QProcess child;
    // The program's own path, so that the new instance is named as this one is (its
    // process name, its window class); /proc/self/exe only when that is unknown.
    const QString self = QCoreApplication::applicationFilePath();
    child.setProgram(self.isEmpty() ? QStringLiteral("/proc/self/exe") : self);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(RcvkHandover), QString::fromStdString(stemName));
    child.setProcessEnvironment(env);
    return child.startDetached();
}
} // namespace

void vcl::Recovery::OfferCopies() {
    if (!started_ || !impl_->FolderOk)
        return;
    struct Found {
        std::string Stem;
        RecoveryRecord Record;
    };
    std::vector<Found> found;
    std::vector<std::string> damaged;
    const std::string prefix = impl_->Program + "-";
    // An instance started for one copy restores that one, unasked; the others are
    // the starting instance's to ask about.
    const bool handover = qEnvironmentVariableIsSet(RcvkHandover);
    const std::string handed = handover ? RcvTakeHandover(folder_, prefix) : std::string();
    if (handover && handed.empty())
        return;
    if (!handover)
        RcvRemoveLeftovers(folder_, prefix);
    std::error_code ec;
    // The names first: damaged files move while the list is looked at.
    std::vector<fs::path> records, locks;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".rec") {
            if (!handover || name == handed + ".rec")
                records.push_back(entry.path());
        } else if (name.rfind("lock-", 0) == 0 && entry.path().extension() == ".lock")
            locks.push_back(entry.path());
    }
    // Locks of instances that are gone hold nothing.
    for (const fs::path& lock : locks) {
        RcvLockOwner owner;
        if (RcvReadLock(lock.string(), owner) && !ProcessAlive(owner.Pid, owner.Start))
            ::unlink(lock.c_str());
    }
    std::sort(records.begin(), records.end());
    for (const fs::path& path : records) {
        const std::string rec = path.string();
        const std::string stem = rec.substr(0, rec.size() - 4);
        bool ok = false;
        const std::string text = RcvReadWhole(rec, ok);
        RecoveryRecord record;
        if (!ok || !ParseRecoveryRecord(text, record) || record.Program != impl_->Program) {
            // The record and whatever copy shares its name.
            const std::string base = fs::path(stem).filename().string() + ".";
            std::vector<std::string> copies;
            for (const fs::directory_entry& other : fs::directory_iterator(folder_, ec)) {
                const std::string n = other.path().filename().string();
                if (n.rfind(base, 0) == 0 && other.path() != path)
                    copies.push_back(other.path().string());
            }
            damaged.push_back(RcvMoveAside(folder_, rec));
            for (const std::string& c : copies)
                damaged.push_back(RcvMoveAside(folder_, c));
            continue;
        }
        // A copy of a live process, this one or a second instance, is not ours.
        if (record.Pid == ::getpid() || ProcessAlive(record.Pid, record.Start))
            continue;
        found.push_back({stem, record});
    }
    // Oldest first; copies of one second in the order of their names.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.Record.Time < b.Record.Time; });

    std::vector<std::string> filled;
    for (Found& f : found) {
        Impl::Slot* slot = impl_->Find(f.Record.Kind);
        if (slot == nullptr)
            continue;
        const std::string copy = f.Stem + "." + slot->Doc.Extension;
        bool ok = false;
        const std::string bytes = RcvReadWhole(copy, ok);
        const uint64_t hash = RecoveryHash(bytes.data(), bytes.size());
        const bool made = ok && bytes.compare(0, slot->Doc.Head.size(), slot->Doc.Head) == 0;
        bool whole = made && bytes.size() == f.Record.Size && hash == f.Record.Hash;
        if (!whole && made && f.Record.HasPrevious && bytes.size() == f.Record.PreviousSize &&
            hash == f.Record.PreviousHash) {
            // The writer died before the new copy was in place: the one before it.
            f.Record.Size = f.Record.PreviousSize;
            f.Record.Hash = f.Record.PreviousHash;
            f.Record.Time = f.Record.PreviousTime;
            whole = true;
        }
        f.Record.HasPrevious = false;
        struct stat st {};
        if (!ok && ::lstat(copy.c_str(), &st) != 0 && errno == ENOENT) {
            // The writer died before its first copy was in place, or while a restored
            // copy moved to a record of its own: nothing is lost.
            ::unlink((f.Stem + ".rec").c_str());
            continue;
        }
        if (!whole) {
            if (ok)
                damaged.push_back(RcvMoveAside(folder_, copy));
            const std::string rec = RcvMoveAside(folder_, f.Stem + ".rec");
            if (!ok)
                damaged.push_back(rec);
            continue;
        }
        // The first kind of the family not filled at this start takes the copy; with
        // none left it opens in a new instance.
        const std::string family = slot->Doc.Family.empty() ? slot->Doc.Kind : slot->Doc.Family;
        Impl::Slot* target = nullptr;
        for (Impl::Slot& s : impl_->Slots)
            if ((s.Doc.Family.empty() ? s.Doc.Kind : s.Doc.Family) == family &&
                std::find(filled.begin(), filled.end(), s.Doc.Kind) == filled.end()) {
                target = &s;
                break;
            }
        const AnsiString original =
            f.Record.File.empty() ? AnsiString() : FromNativePath(f.Record.File);
        int answer = IDYES;
        if (!handover) {
            AnsiString text;
            const FileIdentity now = IdentityOf(f.Record.File);
            if (!f.Record.File.empty() && now.Exists && !(now == f.Record.Original))
                text = AnsiString("注意：原文件在这个恢复副本之后已被修改。\r\n\r\n");
            const AnsiString neverSaved = slot->Doc.NeverSaved.IsEmpty()
                                              ? AnsiString("从未保存的工程")
                                              : slot->Doc.NeverSaved;
            text = text + "发现一个未保存工作的恢复副本（上次程序没有正常退出）。\r\n文件：" +
                   (original.IsEmpty() ? neverSaved : original) + "\r\n时间：" +
                   AnsiString(RcvLocalTime(f.Record.Time)) + "\r\n\r\n恢复它吗？\r\n" +
                   (target != nullptr ? "是：恢复" : "是：在新窗口中恢复") +
                   "　否：删除这个副本　取消：保留副本，下次启动时再问";
            answer = Application->MessageBox(text, RcvkAskCaption, MB_YESNOCANCEL);
        }
        if (answer == IDYES && target == nullptr) {
            // The copy is the new instance's from here on.
            if (!RcvStartInstance(fs::path(f.Stem).filename().string()))
                Application->MessageBox("不能打开新窗口恢复这个副本，副本保留到下次启动时再问。",
                                        RcvkAskCaption, MB_OK);
            continue;
        }
        if (answer == IDYES) {
            // The copy becomes this process's own before it opens: its new record first,
            // so that a death at any step leaves the copy under a record that names it.
            const std::string stem =
                RcvCopyStem(folder_, impl_->Program, ::getpid(), target->Doc.Kind);
            const std::string mine = stem + "." + target->Doc.Extension;
            RecoveryRecord record = f.Record;
            record.Kind = target->Doc.Kind;
            record.Pid = ::getpid();
            record.Start = impl_->Self;
            const std::string recText = FormatRecoveryRecord(record);
            const FileWriteStatus written =
                WriteFileReplacing(stem + ".rec", recText.data(), recText.size(), 0600);
            if (written != FileWriteResult::Ok) {
                impl_->Warn(folder_, written.Error);
                continue;
            }
            RcvStep(RecoveryStep::RestoreRecordWritten);
            if (::rename(copy.c_str(), mine.c_str()) != 0) {
                const int error = errno;
                ::unlink((stem + ".rec").c_str());
                impl_->Warn(folder_, error);
                continue;
            }
            RcvStep(RecoveryStep::RestoreCopyMoved);
            ::unlink((f.Stem + ".rec").c_str());
            {
                std::lock_guard<std::mutex> g(impl_->Lock);
                impl_->Disk[target->Doc.Kind] = {record.Size, record.Hash, record.Time};
            }
            bool restored = false;
            try {
                restored =
                    target->Doc.Restore && target->Doc.Restore(FromNativePath(mine), original);
            } catch (const std::exception&) {
                restored = false;
            }
            if (!restored) {
                // The program's reader refused it: aside, as a damaged copy.
                ::unlink((stem + ".rec").c_str());
                {
                    std::lock_guard<std::mutex> g(impl_->Lock);
                    impl_->Disk.erase(target->Doc.Kind);
                }
                damaged.push_back(RcvMoveAside(folder_, mine));
                continue;
            }
            filled.push_back(target->Doc.Kind);
            target->HaveCopy = true;
            target->LastHash = f.Record.Hash;
            target->CopiedFile = f.Record.File;
            Opened(target->Doc.Kind, original);
            // A save asks when the file changed after the copy.
            target->Identity = f.Record.Original;
        } else if (answer == IDNO) {
            ::unlink((f.Stem + ".rec").c_str());
            ::unlink(copy.c_str());
        }
    }
    damaged.erase(std::remove(damaged.begin(), damaged.end(), std::string()), damaged.end());
    if (damaged.empty())
        return;
    AnsiString text = "恢复副本已损坏，不能打开，已移到：";
    for (const std::string& path : damaged)
        text = text + "\r\n" + FromNativePath(path);
    Application->MessageBox(text, RcvkAskCaption, MB_OK);
}
