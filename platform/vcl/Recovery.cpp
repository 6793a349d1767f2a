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
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const RcvkAskCaption = "系统提示";
const char* const RcvkWarnCaption = "系统警告";
const char* const RcvkRecordHead = "m63 recovery 1";

std::string RcvHex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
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
        << "start=" << r.Start << "\n";
    if (!r.Instance.empty())
        out << "instance=" << r.Instance << "\n";
    out << "size=" << r.Size << "\n"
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
            else if (key == "instance") {
                if (!vcl::IsInstanceId(value))
                    return false;
                r.Instance = value;
                continue;
            } else if (key == "size")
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
    RecoveryInstances Own;
    std::vector<Slot> Slots;
    QTimer* Timer = nullptr;
    bool Retrying = false;
    std::function<void(const AnsiString&)> Show; // where the window tells its user

    // The writer thread: jobs run in order, so a removal never overtakes a write.
    std::mutex Lock;
    std::condition_variable Wake, Idle;
    std::deque<std::function<void()>> Jobs;
    bool Busy = false;
    bool Stop = false;
    std::thread Worker;
    // Said once while copies cannot be written; a copy written says it again next time.
    bool Warned = false; // guarded by Lock
    bool WriteFailed = false;
    // The copy in place per kind, as its record names it; guarded by Lock.
    struct OnDisk {
        uint64_t Size = 0;
        uint64_t Hash = 0;
        int64_t Time = 0;
    };
    std::map<std::string, OnDisk> Disk;

    ~Impl() {
        StopWorker();
        Own.Release();
    }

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

    // Said once while copies cannot be written, on stderr and in the window, and the
    // program goes on.
    void Warn(const std::string& folder, int error) {
        std::function<void(const AnsiString&)> show;
        {
            std::lock_guard<std::mutex> g(Lock);
            if (Warned)
                return;
            Warned = true;
            show = Show;
        }
        const char* reason = ::strerrordesc_np(error);
        const std::string why = reason != nullptr ? reason : "error";
        const std::string text = vcl::GbkToUtf8("不能写入恢复副本，程序继续运行");
        std::fprintf(stderr, "%s: %s: %s (%s)\n", Program.c_str(), folder.c_str(), text.c_str(),
                     why.c_str());
        std::fflush(stderr);
        const AnsiString line = AnsiString("不能写入恢复副本，程序继续运行：") +
                                vcl::FromNativePath(folder) + " (" + AnsiString(why) + ")";
        if (show && qApp != nullptr)
            QMetaObject::invokeMethod(
                qApp, [show, line] { show(line); }, Qt::QueuedConnection);
    }
    void Written() {
        std::lock_guard<std::mutex> g(Lock);
        Warned = false;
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
std::string RcvCopyStem(const std::string& folder, const std::string& program,
                        const std::string& instance, const std::string& kind) {
    return folder + "/" + program + "-" + instance + "-" + kind;
}

// The open-file locks of a file start with this; the instance's own ends with its id.
std::string RcvLockStem(const std::string& file) {
    return "lock-" + RcvHex(vcl::RecoveryHash(file.data(), file.size()));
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

namespace {
void RcvTakeOpenLock(const vcl::Recovery::Impl& impl, const std::string& folder,
                     vcl::Recovery::Impl::Slot& slot);
} // namespace

void vcl::Recovery::Start(const std::string& program) {
    if (started_)
        return;
    started_ = true;
    impl_->Program = program;
    if (const char* ms = std::getenv("M63_RECOVERY_INTERVAL_MS"); ms != nullptr && *ms != 0)
        SetInterval(std::atoi(ms));
    folder_ = RcvStateFolder();
    impl_->Own.Identify(program);
    TakeInstance();
    impl_->Timer = new QTimer();
    impl_->Timer->setInterval(interval_);
    QObject::connect(impl_->Timer, &QTimer::timeout, [this] { Tick(); });
    impl_->Timer->start();
}

// Without its instance's lock no copy of this process could be told from a dead one's:
// until it is taken, each round tries again.
bool vcl::Recovery::TakeInstance() {
    if (impl_->Own.Taken())
        return true;
    int error = RcvMakeFolder(folder_);
    if (error == 0)
        error = impl_->Own.Take(folder_);
    if (error != 0) {
        impl_->Warn(folder_, error);
        return false;
    }
    // The files this instance had open before are its own from here on.
    for (Impl::Slot& slot : impl_->Slots)
        RcvTakeOpenLock(*impl_, folder_, slot);
    return true;
}

void vcl::Recovery::ShowWarningsIn(std::function<void(const AnsiString&)> show) {
    std::lock_guard<std::mutex> g(impl_->Lock);
    impl_->Show = std::move(show);
}

std::string vcl::Recovery::InstanceId() const {
    return impl_->Own.Id();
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
    if (!started_ || !TakeInstance())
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
        record.Pid = impl_->Own.This().Pid;
        record.Start = impl_->Own.This().Start;
        record.Instance = impl_->Own.Id();
        record.Size = size;
        record.Hash = hash;
        record.Original = file == slot.File ? slot.Identity : IdentityOf(file);
        slot.HaveCopy = true;
        slot.LastHash = hash;
        slot.CopiedFile = file;
        const std::string stem =
            RcvCopyStem(folder_, impl_->Program, impl_->Own.Id(), slot.Doc.Kind);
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
            impl->Written();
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
    const std::string stem = RcvCopyStem(folder, program, impl->Own.Id(), doc.Kind);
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
    ::unlink(slot.Lock.c_str()); // named by this instance: no one else's
    slot.Lock.clear();
}
} // namespace

namespace {
// True when no other live instance may have the file open, or the user said to open it
// all the same. except: an instance whose lock is not asked about.
bool RcvMayOpen(const vcl::Recovery::Impl& impl, const std::string& folder,
                const AnsiString& fileName, const std::string& except = std::string()) {
    const std::string stem = RcvLockStem(RcvCanonical(fileName));
    bool held = false;
    long named = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stem, 0) != 0 || !name.ends_with(".lock"))
            continue;
        const vcl::FileWriter holder = vcl::LockHolder(entry.path().string());
        if (!holder.Instance.empty() && holder.Instance == except)
            continue;
        vcl::InstanceInfo info;
        // A holder that cannot be told dead may have it open: the user decides.
        if ((impl.Own.Taken() && holder.Instance == impl.Own.Id()) ||
            impl.Own.Life(folder, holder, info) == vcl::WriterLife::Gone)
            continue;
        held = true;
        // A pid means something only in this system's own PID namespace.
        if (named == 0 && impl.Own.SharesProcesses(info))
            named = info.Pid;
    }
    if (!held)
        return true;
    const AnsiString text =
        AnsiString("该工程已在另一个程序窗口中打开") +
        (named != 0 ? AnsiString("（进程 ") + IntToStr(static_cast<int>(named)) + "）"
                    : AnsiString()) +
        "：\r\n" + fileName + "\r\n两个窗口保存同一个工程会互相覆盖对方的修改。仍然打开它吗？";
    return Application->MessageBox(text, RcvkWarnCaption, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

// This instance's lock of the slot's file; each instance has its own, another's stays
// as it is.
void RcvTakeOpenLock(const vcl::Recovery::Impl& impl, const std::string& folder,
                     vcl::Recovery::Impl::Slot& slot) {
    if (slot.File.empty() || !impl.Own.Taken() || !slot.Lock.empty())
        return;
    const std::string lock = folder + "/" + RcvLockStem(slot.File) + "-" + impl.Own.Id() + ".lock";
    const std::string text = "program=" + impl.Program + "\nfile=" + slot.File + "\n";
    if (vcl::WriteFileReplacing(lock, text.data(), text.size(), 0600) == vcl::FileWriteResult::Ok)
        slot.Lock = lock;
}
} // namespace

bool vcl::Recovery::MayOpen(const AnsiString& fileName) {
    // Read whether or not this instance could take its own lock.
    return !started_ || RcvMayOpen(*impl_, folder_, fileName);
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
    RcvTakeOpenLock(*impl_, folder_, *slot);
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
    if (impl_->Own.Taken())
        RcvRemoveCopy(impl_.get(), folder_, impl_->Program, slot->Doc);
    slot->HaveCopy = false;
    Opened(kind, fileName);
}

void vcl::Recovery::Closed(const std::string& kind) {
    Impl::Slot* slot = impl_->Find(kind);
    if (!started_ || slot == nullptr)
        return;
    if (impl_->Own.Taken())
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
    // What stays is a dead instance's from here on: offered at the next start.
    impl_->Own.Release();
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

// What writers that are gone left: temporary files of killed writes
// (".<name>.<pid>.<n>.<random>.tmp"), copies of the program without their record,
// open-file locks and the instances' own files; those of the older form by their pid.
void RcvRemoveLeftovers(const vcl::Recovery::Impl& impl, const std::string& folder,
                        const std::string& prefix) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const bool lock = name.rfind("lock-", 0) == 0 && name.ends_with(".lock");
        const bool instance = name.rfind("instance-", 0) == 0 && name.ends_with(".lock");
        const size_t dot = name.rfind('.');
        const bool unrecorded =
            name.rfind(prefix, 0) == 0 && dot != std::string::npos && !name.ends_with(".rec") &&
            ::access((folder + "/" + name.substr(0, dot) + ".rec").c_str(), F_OK) != 0;
        struct stat st {};
        if (!(name[0] == '.' && name.ends_with(".tmp")) && !lock && !instance && !unrecorded)
            continue;
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const vcl::FileWriter writer =
            lock ? vcl::LockHolder(entry.path().string()) : vcl::WriterOfName(name);
        vcl::InstanceInfo info;
        if (instance)
            impl.Own.Life(folder, writer, info, true);
        else if (impl.Own.Life(folder, writer, info) == vcl::WriterLife::Gone)
            ::unlink(entry.path().c_str());
    }
}

struct RcvFound {
    std::string Stem;
    vcl::RecoveryRecord Record;
    // Its writer cannot be told alive or dead: what its instance file says of it.
    bool Unknown = false;
    vcl::InstanceInfo Writer;
};

// The copies of writers that are gone or cannot be told alive, oldest first (copies of
// one second in the order of their names). A record that cannot be read moves to
// damaged/ with what shares its name. handed: the only stem looked at, when not empty.
std::vector<RcvFound> RcvCopiesToOffer(const vcl::Recovery::Impl& impl, const std::string& folder,
                                       const std::string& prefix, const std::string& handed,
                                       std::vector<std::string>& damaged) {
    std::error_code ec;
    // The names first: damaged files move while the list is looked at.
    std::vector<fs::path> records;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".rec" &&
            (handed.empty() || name == handed + ".rec"))
            records.push_back(entry.path());
    }
    std::sort(records.begin(), records.end());
    std::vector<RcvFound> found;
    for (const fs::path& path : records) {
        const std::string rec = path.string();
        const std::string stem = rec.substr(0, rec.size() - 4);
        bool ok = false;
        const std::string text = vcl::ReadWholeFile(rec, ok);
        vcl::RecoveryRecord record;
        if (!ok || !vcl::ParseRecoveryRecord(text, record) || record.Program != impl.Program) {
            const std::string base = fs::path(stem).filename().string() + ".";
            std::vector<std::string> copies;
            for (const fs::directory_entry& other : fs::directory_iterator(folder, ec))
                if (other.path().filename().string().rfind(base, 0) == 0 && other.path() != path)
                    copies.push_back(other.path().string());
            damaged.push_back(RcvMoveAside(folder, rec));
            for (const std::string& c : copies)
                damaged.push_back(RcvMoveAside(folder, c));
            continue;
        }
        // A copy of a live instance, this one or another, is not ours.
        vcl::InstanceInfo info;
        const vcl::WriterLife life =
            impl.Own.Life(folder, {record.Instance, record.Pid, record.Start}, info);
        if (life != vcl::WriterLife::Alive)
            found.push_back({stem, record, life == vcl::WriterLife::Unknown, info});
    }
    std::stable_sort(found.begin(), found.end(), [](const RcvFound& a, const RcvFound& b) {
        return a.Record.Time < b.Record.Time;
    });
    return found;
}

enum class RcvCopyState { Whole, Damaged, Missing };

// Whether the copy is whole: the one its record names or, when the writer died before
// the new one was in place, the one before it (the record then describes that one).
RcvCopyState RcvCheckCopy(const std::string& copy, const std::string& head,
                          vcl::RecoveryRecord& record) {
    bool ok = false;
    const std::string bytes = vcl::ReadWholeFile(copy, ok);
    struct stat st {};
    if (!ok && ::lstat(copy.c_str(), &st) != 0 && errno == ENOENT)
        return RcvCopyState::Missing;
    const uint64_t hash = vcl::RecoveryHash(bytes.data(), bytes.size());
    const bool made = ok && bytes.compare(0, head.size(), head) == 0;
    const bool previous =
        record.HasPrevious && bytes.size() == record.PreviousSize && hash == record.PreviousHash;
    record.HasPrevious = false;
    if (made && bytes.size() == record.Size && hash == record.Hash)
        return RcvCopyState::Whole;
    if (!made || !previous)
        return RcvCopyState::Damaged;
    record.Size = record.PreviousSize;
    record.Hash = record.PreviousHash;
    record.Time = record.PreviousTime;
    return RcvCopyState::Whole;
}

// The start-up question about a whole copy; here: it restores in this window.
int RcvAsk(const vcl::RecoveryRecord& record, const vcl::RecoveryDocument& doc, bool here) {
    AnsiString text;
    const vcl::FileIdentity now = vcl::IdentityOf(record.File);
    if (!record.File.empty() && now.Exists && !(now == record.Original))
        text = AnsiString("注意：原文件在这个恢复副本之后已被修改。\r\n\r\n");
    const AnsiString neverSaved =
        doc.NeverSaved.IsEmpty() ? AnsiString("从未保存的工程") : doc.NeverSaved;
    const AnsiString original = record.File.empty() ? neverSaved : vcl::FromNativePath(record.File);
    text = text + "发现一个未保存工作的恢复副本（上次程序没有正常退出）。\r\n文件：" + original +
           "\r\n时间：" + AnsiString(RcvLocalTime(record.Time)) + "\r\n\r\n恢复它吗？\r\n" +
           (here ? "是：恢复" : "是：在新窗口中恢复") +
           "　否：删除这个副本　取消：保留副本，下次启动时再问";
    return Application->MessageBox(text, RcvkAskCaption, MB_YESNOCANCEL);
}

// The start-up question about a whole copy whose writer may still run elsewhere: its
// work can be taken into a window while its files stay.
int RcvAskUnknown(const RcvFound& f, const vcl::RecoveryDocument& doc, bool here) {
    const vcl::RecoveryRecord& record = f.Record;
    const AnsiString neverSaved =
        doc.NeverSaved.IsEmpty() ? AnsiString("从未保存的工程") : doc.NeverSaved;
    const AnsiString original = record.File.empty() ? neverSaved : vcl::FromNativePath(record.File);
    const AnsiString host =
        f.Writer.Host.empty() ? AnsiString("未知") : vcl::FromNativePath(f.Writer.Host);
    const AnsiString text =
        AnsiString("发现另一个程序窗口的未保存工作的恢复副本。\r\n文件：") + original +
        "\r\n时间：" + AnsiString(RcvLocalTime(record.Time)) + "\r\n计算机：" + host +
        "\r\n\r\n写它的程序可能仍在那台计算机上运行，本机不能判断它是否已经退出。\r\n" +
        (here ? "是：在本窗口中打开它的内容" : "是：在新窗口中打开它的内容") +
        "（副本保留不变）　否：删除这个副本　取消：保留副本，下次启动时再问";
    return Application->MessageBox(text, RcvkAskCaption, MB_YESNOCANCEL);
}

// Whether a copy that is no longer where its record said moved to another window's
// record (taken) rather than being removed: a record of the program names the same work.
bool RcvTakenElsewhere(const std::string& folder, const std::string& prefix, const RcvFound& f) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !name.ends_with(".rec") ||
            entry.path().string() == f.Stem + ".rec")
            continue;
        bool ok = false;
        vcl::RecoveryRecord other;
        if (vcl::ParseRecoveryRecord(vcl::ReadWholeFile(entry.path().string(), ok), other) &&
            other.File == f.Record.File && other.Time == f.Record.Time &&
            other.Size == f.Record.Size && other.Hash == f.Record.Hash)
            return true;
    }
    return false;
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

namespace {
// The copy becomes this instance's own, then opens as the target's work: its new record
// first, so that a death at any step leaves the copy under a record that names it. The
// copy of a writer that may still run is copied, its files left as they are. False when
// it did not open; a copy another window took or removed first is said so.
bool RcvTakeOver(vcl::Recovery::Impl& impl, const std::string& folder, const std::string& prefix,
                 const RcvFound& f, const std::string& copy, vcl::Recovery::Impl::Slot& target,
                 std::vector<std::string>& damaged) {
    const std::string stem = RcvCopyStem(folder, impl.Program, impl.Own.Id(), target.Doc.Kind);
    const std::string mine = stem + "." + target.Doc.Extension;
    vcl::RecoveryRecord record = f.Record;
    record.Kind = target.Doc.Kind;
    record.Pid = impl.Own.This().Pid;
    record.Start = impl.Own.This().Start;
    record.Instance = impl.Own.Id();
    // A copy gone under the question: another window took it to a record of its own, or
    // removed it.
    auto lost = [&](int error) {
        if (error != ENOENT)
            impl.Warn(folder, error);
        else if (RcvTakenElsewhere(folder, prefix, f))
            Application->MessageBox("这个恢复副本已被另一个程序窗口取走。", RcvkAskCaption, MB_OK);
        else
            Application->MessageBox("这个恢复副本已被另一个程序窗口删除。", RcvkAskCaption, MB_OK);
        return false;
    };
    // Copies are replaced whole: what is read is the copy asked about or a newer one.
    std::string bytes;
    if (f.Unknown) {
        bool read = false;
        bytes = vcl::ReadWholeFile(copy, read);
        if (!read)
            return lost(ENOENT);
        record.Size = bytes.size();
        record.Hash = vcl::RecoveryHash(bytes.data(), bytes.size());
    }
    const std::string text = vcl::FormatRecoveryRecord(record);
    vcl::FileWriteStatus written =
        vcl::WriteFileReplacing(stem + ".rec", text.data(), text.size(), 0600);
    if (written != vcl::FileWriteResult::Ok) {
        impl.Warn(folder, written.Error);
        return false;
    }
    RcvStep(vcl::RecoveryStep::RestoreRecordWritten);
    int error = 0;
    if (f.Unknown) {
        written = vcl::WriteFileReplacing(mine, bytes.data(), bytes.size(), 0600);
        error = written != vcl::FileWriteResult::Ok ? written.Error : 0;
    } else if (::rename(copy.c_str(), mine.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink((stem + ".rec").c_str());
        return lost(error);
    }
    RcvStep(vcl::RecoveryStep::RestoreCopyMoved);
    if (!f.Unknown)
        ::unlink((f.Stem + ".rec").c_str());
    {
        std::lock_guard<std::mutex> g(impl.Lock);
        impl.Disk[target.Doc.Kind] = {record.Size, record.Hash, record.Time};
    }
    const AnsiString original =
        f.Record.File.empty() ? AnsiString() : vcl::FromNativePath(f.Record.File);
    bool restored = false;
    try {
        restored = target.Doc.Restore && target.Doc.Restore(vcl::FromNativePath(mine), original);
    } catch (const std::exception&) {
        restored = false;
    }
    if (restored)
        return true;
    // The program's reader refused it: aside, as a damaged copy.
    ::unlink((stem + ".rec").c_str());
    {
        std::lock_guard<std::mutex> g(impl.Lock);
        impl.Disk.erase(target.Doc.Kind);
    }
    damaged.push_back(RcvMoveAside(folder, mine));
    return false;
}
} // namespace

void vcl::Recovery::OfferCopies() {
    if (!started_ || !TakeInstance())
        return;
    std::vector<std::string> damaged;
    const std::string prefix = impl_->Program + "-";
    // An instance started for one copy restores that one, unasked; the others are
    // the starting instance's to ask about.
    const bool handover = qEnvironmentVariableIsSet(RcvkHandover);
    const std::string handed = handover ? RcvTakeHandover(folder_, prefix) : std::string();
    if (handover && handed.empty())
        return;
    if (!handover)
        RcvRemoveLeftovers(*impl_, folder_, prefix);
    std::vector<std::string> filled;
    for (RcvFound& f : RcvCopiesToOffer(*impl_, folder_, prefix, handed, damaged)) {
        Impl::Slot* slot = impl_->Find(f.Record.Kind);
        if (slot == nullptr)
            continue;
        const std::string copy = f.Stem + "." + slot->Doc.Extension;
        const RcvCopyState state = RcvCheckCopy(copy, slot->Doc.Head, f.Record);
        // A writer that may still run may be in the middle of a write: nothing of it is
        // touched but a whole copy.
        if (f.Unknown && state != RcvCopyState::Whole)
            continue;
        if (state == RcvCopyState::Missing) {
            // The writer died before its first copy was in place, or while a restored
            // copy moved to a record of its own: nothing is lost.
            ::unlink((f.Stem + ".rec").c_str());
            continue;
        }
        if (state == RcvCopyState::Damaged) {
            const std::string moved = RcvMoveAside(folder_, copy);
            const std::string rec = RcvMoveAside(folder_, f.Stem + ".rec");
            damaged.push_back(moved.empty() ? rec : moved);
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
        const int answer = handover    ? IDYES
                           : f.Unknown ? RcvAskUnknown(f, slot->Doc, target != nullptr)
                                       : RcvAsk(f.Record, slot->Doc, target != nullptr);
        if (answer == IDYES && target == nullptr) {
            // The copy is the new instance's from here on.
            if (!RcvStartInstance(fs::path(f.Stem).filename().string()))
                Application->MessageBox("不能打开新窗口恢复这个副本，副本保留到下次启动时再问。",
                                        RcvkAskCaption, MB_OK);
        } else if (answer == IDYES) {
            // A file another live window holds asks as its opening would; not opened,
            // the copy stays for the next start.
            if (!f.Record.File.empty() &&
                !RcvMayOpen(*impl_, folder_, FromNativePath(f.Record.File), f.Record.Instance))
                continue;
            if (!RcvTakeOver(*impl_, folder_, prefix, f, copy, *target, damaged))
                continue;
            filled.push_back(target->Doc.Kind);
            target->HaveCopy = true;
            target->LastHash = f.Record.Hash;
            target->CopiedFile = f.Record.File;
            Opened(target->Doc.Kind,
                   f.Record.File.empty() ? AnsiString() : FromNativePath(f.Record.File));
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
