/*
 * Plays the device end of a framed request/reply protocol over two FIFOs, so that host code can be
 * run against it and against misbehaviour on demand. A device thread collects bytes, cuts checked
 * frames out of them, updates the simulated state and composes each reply; a second thread sends
 * replies whose due time was queued in pipelined mode. Setters called from other threads change
 * tables that are read while a request is handled, so that state sits behind one mutex, which is
 * released for waiting and writing. Start must succeed before anything is answered, and Stop joins
 * both threads before the descriptors are closed.
 */
#include "DeviceSim.h"
#include "SetupApi.h"
#include "UsbDevice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace devicesim {

namespace {

constexpr uint32_t PageSize = 4096;
// Six header bytes and 4096 data bytes make 4102. The length byte cannot hold that, so 0 stands
// for it in requests.
constexpr size_t LargeRequest = 4102; // payload of a request with L = 0
constexpr int FrameGapMs = 1000;      // a frame that stalls this long is dropped

// Writes all bytes to a non-blocking descriptor. A full FIFO gives EAGAIN, and poll then waits up
// to a second for room; each wait gets its own second. On false, part of the data may already be
// in the FIFO.
bool WriteAll(int fd, const uint8_t* data, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) == 0)
            return false; // nobody reads: give up
    }
    return true;
}

} // namespace

std::vector<uint8_t> DefaultIrCode() {
    constexpr size_t CodeWords = 48;
    std::vector<uint8_t> code(Device::IrCodeSize, 0xFF);
    // Stores a 16-bit word high byte first at word index i.
    auto word = [&code](size_t i, uint16_t value) {
        code[2 * i] = static_cast<uint8_t>(value >> 8);
        code[2 * i + 1] = static_cast<uint8_t>(value);
    };
    word(0, 0xFFFE);
    // Mark and space in microseconds: leader, 0 bit, 1 bit, end; the first third word
    // the carrier in kHz, the second 0xFFFF (the symbols are counted).
    const uint16_t triples[4][3] = {
        {9000, 4500, 38}, {560, 560, 0xFFFF}, {560, 1690, 0}, {560, 40000, 0}};
    // The four triples fill words 1 to 12, which is why the closing 0xFFFF goes to word 13.
    for (size_t t = 0; t < 4; ++t)
        for (size_t k = 0; k < 3; ++k)
            word(1 + 3 * t + k, triples[t][k]);
    word(13, 0xFFFF);
    // Leader, address 0x00 and its inverse, command 0x45 and its inverse (low bit
    // first), end.
    std::vector<uint8_t> symbols = {0};
    // Adding 1 turns a bit into its symbol, the index of its row in the timing table: 0 becomes 1
    // and 1 becomes 2. Thus 0x45, low bit first, gives 2 1 2 1 1 1 2 1.
    for (uint8_t byte : {0x00, 0xFF, 0x45, 0xBA})
        for (int bit = 0; bit < 8; ++bit)
            symbols.push_back(static_cast<uint8_t>(1 + (byte >> bit & 1)));
    symbols.push_back(3);
    symbols.push_back(0xF);
    // The symbols start at byte 96, behind the 48 words, whatever part of those words is used.
    uint8_t* area = code.data() + 2 * CodeWords;
    // Two symbols share a byte, the earlier one in the high half. An even index also sets the low
    // half to F, so an odd count leaves the filler there; the first two symbols, 0 and 1, give
    // 0x01.
    for (size_t i = 0; i < symbols.size(); ++i)
        area[i / 2] = static_cast<uint8_t>(i % 2 == 0 ? (symbols[i] << 4 | 0x0F)
                                                      : (area[i / 2] & 0xF0) | symbols[i]);
    return code;
}

// Works from the low bit up: the low bits of crc and data are compared, crc shifts right, and 0x8C
// is mixed in when they differ. Starting from 0, the single byte 0x01 gives 0x5E.
uint8_t Crc8(const uint8_t* data, size_t count) {
    uint8_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            bool mix = ((crc ^ b) & 1) != 0;
            crc >>= 1;
            if (mix)
                crc ^= 0x8C;
            b >>= 1;
        }
    }
    return crc;
}

std::vector<uint8_t> MakeFrame(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame;
    frame.push_back(0x55);
    frame.push_back(static_cast<uint8_t>(payload.size() & 0xFF));
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The CRC covers the length byte and the payload but not the leading 0x55; TakeBytes checks
    // the same range.
    frame.push_back(Crc8(frame.data() + 1, frame.size() - 1));
    frame.push_back(0xAA);
    return frame;
}

std::string CreateDeviceFolder(const std::string& root, const std::string& name,
                               std::string* error) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return std::string();
    };
    // The name becomes one path component, so a slash or a leading dot, which would also allow
    // "..", is refused.
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.')
        return fail("bad device name: " + name);
    std::error_code ec;
    if (!fs::exists(root, ec)) {
        if (!fs::create_directories(root, ec))
            return fail("cannot create " + root + ": " + ec.message());
        fs::permissions(root, fs::perms::owner_all, ec);
    }
    std::string classFolder = win32::DeviceClassFolder(root, DeviceInterfaceGuid);
    // The result is not looked at here: if the class folder is absent, the mkdir below fails and
    // reports it.
    fs::create_directories(classFolder, ec);
    std::string folder = classFolder + "/" + name;
    // mkdir both creates and claims the folder: it fails if the name is already taken, so two
    // devices cannot share one pair of FIFOs.
    if (::mkdir(folder.c_str(), 0700) != 0)
        return fail(folder + (errno == EEXIST ? " exists already" : ": cannot create"));
    for (const char* pipe : {win32::UsbWritePipeName, win32::UsbReadPipeName}) {
        std::string path = folder + "/" + pipe;
        if (::mkfifo(path.c_str(), 0600) != 0) {
            // Removes the folder and a FIFO already made, so that a later try with the same name
            // does not find it taken.
            RemoveDeviceFolder(folder);
            return fail("cannot create " + path);
        }
    }
    return folder;
}

// Failures are ignored, so a half-made folder can be passed too. rmdir removes only an empty
// folder, so one holding other files stays. The empty string, which Stop passes when nothing was
// started, must return early, or the paths would start at the file system root.
void RemoveDeviceFolder(const std::string& folder) {
    if (folder.empty())
        return;
    ::unlink((folder + "/" + win32::UsbWritePipeName).c_str());
    ::unlink((folder + "/" + win32::UsbReadPipeName).c_str());
    ::rmdir(folder.c_str());
}

Device::Device(std::string name, std::string root)
    : name_(std::move(name)), root_(root.empty() ? win32::UsbDeviceRoot() : std::move(root)) {
    irCode_ = DefaultIrCode();
}

Device::~Device() {
    Stop();
}

bool Device::Start() {
    // A second Start while running changes nothing and reports success.
    if (thread_.joinable())
        return true;
    folder_ = CreateDeviceFolder(root_, name_, &error_);
    if (folder_.empty())
        return false;
    // Both ends held open for reading and writing: the host coming and going never
    // ends a read or breaks a write.
    in_ =
        ::open((folder_ + "/" + win32::UsbWritePipeName).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    out_ =
        ::open((folder_ + "/" + win32::UsbReadPipeName).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (in_ < 0 || out_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = "cannot open the pipes of " + folder_;
        // No thread runs yet, so Stop just closes whatever was opened and removes the folder.
        Stop();
        return false;
    }
    // Stop leaves this flag set, so it must be cleared before the threads start or they would end
    // at once.
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    writer_ = std::thread([this] { RunWriter(); });
    return true;
}

void Device::Stop() {
    if (thread_.joinable()) {
        // The flag must be set before the wake byte is written. Nobody reads that byte, so the
        // wake pipe stays readable and ends the poll in Run as well as the one in Pause.
        stopping_ = true;
        uint8_t b = 1;
        (void)!::write(wake_[1], &b, 1);
        thread_.join();
        {
            // The writer tests stopping_ with the mutex held. Taking the mutex here means it is
            // either already waiting, and gets the notification, or will still see the flag;
            // without it the wake-up could fall between its test and its wait.
            std::lock_guard<std::mutex> lock(mutex_);
            dueChanged_.notify_all();
        }
        writer_.join();
    }
    // Both threads are joined by now, so nobody uses the descriptors. Setting them to -1 lets Stop
    // run again, as the destructor does after an explicit Stop.
    for (int* fd : {&in_, &out_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    RemoveDeviceFolder(folder_);
    folder_.clear();
}

void Device::Run() {
    uint8_t chunk[8192];
    while (!stopping_) {
        pollfd fds[2] = {{in_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // With no partial frame there is nothing to time out, so the wait is unlimited; otherwise
        // a silence of FrameGapMs drops the partial frame.
        int r = ::poll(fds, 2, pending_.empty() ? -1 : FrameGapMs);
        if (stopping_)
            break;
        if (r == 0) {
            pending_.clear(); // the rest of a frame never came
            continue;
        }
        if (r < 0 || (fds[0].revents & POLLIN) == 0)
            continue;
        ssize_t n = ::read(in_, chunk, sizeof chunk);
        if (n > 0)
            TakeBytes(chunk, static_cast<size_t>(n));
    }
}

// Cuts complete frames out of the byte stream; a frame may arrive in several reads, or several in
// one. What is left over stays in pending_ for the next call, and only the device thread touches
// it.
void Device::TakeBytes(const uint8_t* data, size_t count) {
    pending_.insert(pending_.end(), data, data + count);
    while (!pending_.empty() && !stopping_) {
        if (pending_[0] != 0x55) {
            pending_.erase(pending_.begin());
            continue;
        }
        if (pending_.size() < 2)
            return;
        // A frame is n + 4 bytes: 0x55, L, n payload bytes, CRC, 0xAA. For L = 2 that is 6 bytes,
        // with the CRC at index 4 and 0xAA at index 5.
        size_t n = pending_[1] == 0 ? LargeRequest : pending_[1];
        if (pending_.size() < n + 4)
            return;
        if (Crc8(pending_.data() + 1, n + 1) != pending_[n + 2] || pending_[n + 3] != 0xAA) {
            // Only the start byte goes, since a real frame may begin inside the bytes that were
            // taken for this one.
            pending_.erase(pending_.begin()); // not a frame: look for the next start
            continue;
        }
        // The request keeps L in front of the payload. As n is at least 1, request[1], the
        // command, exists for every request that reaches Handle.
        std::vector<uint8_t> request(pending_.begin() + 1,
                                     pending_.begin() + 2 + static_cast<long>(n));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n) + 4);
        Handle(request);
    }
}

// Takes one request through its whole course on the device thread. Everything that reads or
// changes shared state happens in one locked section, whose results go into locals; the log, the
// vanishing folder and the reply come after it without the mutex.
void Device::Handle(const std::vector<uint8_t>& request) {
    std::function<void(const std::vector<uint8_t>&)> log;
    std::vector<uint8_t> payload;
    bool silent;
    unsigned delay;
    size_t index;
    Fate fate;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        index = requests_.size();
        requests_.push_back(request);
        delay = DelayOf(index, request[1]);
        fate = DrawFate(index, request[1]);
        // Remembered before the reply is built, because the unasked and noise fates imitate the
        // acknowledgement of the latest data block.
        if (request[1] == 0x90 || request[1] == 0x78)
            blockAck_ = request[1] == 0x90 ? 0x08 : 0x78;
        if (fate == Fate::LateWithin)
            delay += Windows(0.2, 0.8);
        if (fate == Fate::LateBeyond)
            delay += Windows(1.2, 2.5);
        // silent_ is copied further down, so this request already goes unanswered. It stays set
        // until SetSilent(false).
        if (fate == Fate::Dead)
            silent_ = true;
        auto refused = std::find(refusedFrames_.begin(), refusedFrames_.end(), index);
        // Answer is not called here, so the block is not stored. DrawFate leaves this fate only on
        // 0x90 and 0x78.
        if (fate == Fate::Refuse) {
            payload = {static_cast<uint8_t>(request[1] == 0x90 ? 0x90 : 0x79), 0xFF};
        } else if (refused == refusedFrames_.end()) {
            // Answer runs even when its reply is replaced or held back by silence, so blocks are
            // still stored and counters still move. A replacement is used only where the command
            // would have been answered.
            payload = Answer(request);
            if (auto a = answers_.find(request[1]); a != answers_.end() && !payload.empty())
                payload = a->second;
        } else {
            // The entry is used up. Commands other than the two block commands keep an empty
            // payload and so get no reply.
            refusedFrames_.erase(refused);
            if (request[1] == 0x90)
                payload = {0x90, 0xFF};
            else if (request[1] == 0x78)
                payload = {0x79, 0xFF};
        }
        silent = silent_;
        log = log_;
    }
    // A waiter that sees the new count also sees the data this request stored, as both changed in
    // one locked section. Its reply may not have gone out yet.
    arrived_.notify_all();
    // Called without the mutex, so the log function may itself use methods that lock it, such as
    // RequestCount.
    if (log)
        log(request);
    if (fate == Fate::PipesGone)
        Vanish();
    // Queued faults and unasked frames are taken in Reply, so a request without an answer leaves
    // them for the next answered one.
    if (!silent && !payload.empty())
        Reply(std::move(payload), delay, index, fate);
}

const char* FateName(Fate fate) {
    // Indexed by the value of the enum, so the order here must follow Fate and a new fate needs
    // its name at the same place.
    static const char* const names[] = {
        "clean",        "crc spoiled", "dropped",
        "cut short",    "lengthened",  "late within",
        "late beyond",  "sent twice",  "unasked acknowledgement before",
        "noise around", "in pieces",   "block refused",
        "pipes gone",   "dead"};
    return names[static_cast<int>(fate)];
}

Fate Device::DrawFate(size_t index, uint8_t command) {
    Fate fate = Fate::Clean;
    // A fate set for this index wins, and no random number is drawn for it. Otherwise one draw
    // decides whether there is a fault and a second picks a kind from 1 to FateKinds, which skips
    // Clean.
    if (auto f = fates_.find(index); f != fates_.end())
        fate = f->second;
    else if (fateEvery_ > 0 && random_() % fateEvery_ == 0)
        fate = static_cast<Fate>(1 + random_() % FateKinds);
    // Changed before the record is made, so Fates does not list a refusal that was not applied.
    if (fate == Fate::Refuse && command != 0x90 && command != 0x78)
        fate = Fate::Clean;
    if (fate != Fate::Clean)
        dealt_.push_back({index, fate, std::chrono::steady_clock::now()});
    return fate;
}

unsigned Device::Windows(double low, double high) {
    const double windows = std::uniform_real_distribution<double>(low, high)(random_);
    return static_cast<unsigned>(windows * fateWindow_ * scale_ + 0.5);
}

// The device folder is away for a moment, long enough for a host that looks every
// tenth of a second to notice.
void Device::Vanish() {
    unsigned away;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The 300 ms floor ignores the time scale: a 200 ms window would give only 60 to 100 ms.
        away = std::max(Windows(0.3, 0.5), 300u);
    }
    // The open descriptors follow the FIFOs through the rename, so the device can still reply
    // afterwards.
    const std::string hidden = folder_ + ".away";
    if (::rename(folder_.c_str(), hidden.c_str()) != 0)
        return;
    // The result is ignored on purpose: even when stopping, the folder must get its name back, or
    // Stop would not find it to remove.
    Pause(away);
    ::rename(hidden.c_str(), folder_.c_str());
}

void Device::SetRandomFates(unsigned seed, unsigned every, unsigned windowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    random_.seed(seed);
    fateEvery_ = every;
    fateWindow_ = windowMs;
}

void Device::SetFate(size_t index, Fate fate, unsigned windowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    fates_[index] = fate;
    fateWindow_ = windowMs;
}

std::vector<Device::FateRecord> Device::Fates() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dealt_;
}

// Later lookups override earlier ones, from general to specific, and the chosen delay is scaled
// once and rounded: 250 ms at scale 0.1 becomes 25.
unsigned Device::DelayOf(size_t index, uint8_t command) const {
    unsigned delay = delay_;
    if (auto c = commandDelays_.find(command); c != commandDelays_.end())
        delay = c->second;
    if (auto r = replyDelays_.find(index); r != replyDelays_.end())
        delay = r->second;
    return static_cast<unsigned>(delay * scale_ + 0.5);
}

// The reply payload of a request (L, command, arguments); empty when the device
// does not answer. Runs under the mutex.
std::vector<uint8_t> Device::Answer(const std::vector<uint8_t>& r) {
    // r[0] is the length byte, so payload byte k is r[k + 1] and block data, after six header
    // bytes, begins at r[7].
    size_t n = r.size() - 1; // payload bytes, command first
    uint8_t command = r[1];
    switch (command) {
    case 0x00:
        if (n == 1)
            return {0x00, 0x00}; // query
        if (n == 2)
            return {0x00, 0x07, 0x00}; // hello
        return {};
    case 0x90: { // 00 90 a3 a2 a1 a0 len, then the data
        if (n < 6)
            return {};
        // Only the low four bits of the first address byte count: A1 02 03 04 is address
        // 0x01020304.
        uint32_t address = static_cast<uint32_t>(r[2] & 0x0F) << 24 |
                           static_cast<uint32_t>(r[3]) << 16 | static_cast<uint32_t>(r[4]) << 8 |
                           r[5];
        if (std::find(refused_.begin(), refused_.end(), address) != refused_.end())
            return {0x90, 0xFF};
        // The number of bytes comes from the frame length, not from the len byte: a large request
        // stores 4102 - 6 = 4096.
        Store(address, r.data() + 7, n - 6);
        return {0x08, 0x00};
    }
    case 0x10:
        ++ends_;
        return {0x10, 0x00};
    // L = 0x86 is 134, which leaves 128 data bytes after the six header bytes. The address has 24
    // bits here; the 00 before it is not used.
    case 0x78: { // 86 78 00 a2 a1 a0 80, then the data
        if (n < 6)
            return {};
        const uint32_t address =
            static_cast<uint32_t>(r[3]) << 16 | static_cast<uint32_t>(r[4]) << 8 | r[5];
        if (std::find(refused_.begin(), refused_.end(), address) != refused_.end())
            return {0x79, 0xFF};
        Store(static_cast<uint32_t>(r[3]) << 16 | static_cast<uint32_t>(r[4]) << 8 | r[5],
              r.data() + 7, n - 6);
        return {0x78, 0x00};
    }
    case 0x7A:
        ++scriptEnds_;
        return {0x7A, 0x00};
    case 0x40:
        learning_ = true;
        codeReady_ = false;
        polls_ = 0;
        return {0x40, 0x00};
    case 0x60:
        // Polls count only while learning. With pollsBeforeCode_ at 1 the first poll reports 0 and
        // the second 1; later polls keep reporting 1 until a new 0x40 starts over.
        if (learning_ && ++polls_ > pollsBeforeCode_) {
            learning_ = false;
            codeReady_ = true;
        }
        return {0x60, 0x00, static_cast<uint8_t>(codeReady_ ? 1 : 0)};
    case 0x50: { // 55 E2 50 00, the 224 code bytes, CRC, AA
        std::vector<uint8_t> payload = {0x50, 0x00};
        payload.insert(payload.end(), irCode_.begin(), irCode_.end());
        payload.resize(2 + IrCodeSize, 0);
        return payload;
    }
    case 0x48:
        ++tests_;
        return {0x48, 0x00};
    default:
        return {};
    }
}

void Device::RefuseBlockAt(uint32_t address) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Compared with the start address of a block only; a block that merely covers this address is
    // stored.
    refused_.push_back(address);
}

// Picks the page for each byte, so a block may cross pages: two bytes at 0x1FFF go to offset 4095
// of page 1 and offset 0 of page 2. A page is created full of 0xFF at its first byte, and written_
// tells a stored 0xFF from an untouched one. The mutex must be held.
void Device::Store(uint32_t address, const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t a = address + static_cast<uint32_t>(i);
        std::vector<uint8_t>& page = pages_[a / PageSize];
        std::vector<bool>& written = written_[a / PageSize];
        if (page.empty()) {
            page.assign(PageSize, 0xFF);
            written.assign(PageSize, false);
        }
        page[a % PageSize] = data[i];
        written[a % PageSize] = true;
    }
}

// Builds and sends one reply in three stages: under the mutex it collects what applies to this
// reply, then it builds the bytes from locals, then it queues or writes them. A fate is mostly
// turned into the same entries the setters make, so both take one path.
void Device::Reply(std::vector<uint8_t> payload, unsigned delay, size_t index, Fate fate) {
    bool spoil = false;
    Fault fault = Fault::Drop;
    std::vector<uint8_t> unasked;
    std::vector<uint8_t> after;
    std::vector<unsigned> pieces; // gaps before the second and later pieces
    bool repeat = false;
    unsigned gap = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        switch (fate) {
        case Fate::CorruptCrc:
            // Put at the front so that it hits this very reply; faults queued earlier wait for
            // later ones.
            faults_.push_front(Fault::CorruptCrc);
            break;
        case Fate::Drop:
            faults_.push_front(Fault::Drop);
            break;
        case Fate::Truncate:
            faults_.push_front(Fault::Truncate);
            break;
        case Fate::LongerFrame:
            faults_.push_front(Fault::LongerFrame);
            break;
        case Fate::Twice:
            // Windows has already scaled the gap and the lookup below scales it again, hence the
            // division: 100 ms at scale 0.5 is stored as 200 and comes out as 100.
            repeatGaps_[index] = static_cast<unsigned>(Windows(0.02, 0.3) / scale_ + 0.5);
            break;
        case Fate::UnaskedBefore:
            unaskedBefore_[index] = {blockAck_, 0x00};
            break;
        case Fate::Noise: {
            // Junk, a frame's start and a whole but spoiled frame before; junk after.
            std::vector<uint8_t> spoiled = MakeFrame({blockAck_, 0x00});
            // Byte 4 is the CRC of this six-byte frame, so the frame looks whole but fails the
            // check.
            spoiled[4] ^= 0x21;
            for (unsigned i = 1 + random_() % 4; i > 0; --i)
                unasked.push_back(static_cast<uint8_t>(random_()));
            unasked.insert(unasked.end(), {0x55, 0x02, blockAck_});
            unasked.insert(unasked.end(), spoiled.begin(), spoiled.end());
            for (unsigned i = 1 + random_() % 4; i > 0; --i)
                after.push_back(static_cast<uint8_t>(random_() | 0x01));
            // Ends on a lone start byte, so the host must find the next reply behind a false
            // start.
            after.push_back(0x55);
            break;
        }
        case Fate::Pieces:
            // One to three gaps make two to four pieces; three gaps of at most 0.15 windows stay
            // below half a window.
            for (unsigned i = 1 + random_() % 3; i > 0; --i)
                pieces.push_back(Windows(0.02, 0.15));
            break;
        default:
            break;
        }
        if (!unasked_.empty()) {
            unasked = MakeFrame(unasked_.front());
            unasked_.pop_front();
        }
        if (auto u = unaskedBefore_.find(index); u != unaskedBefore_.end()) {
            const std::vector<uint8_t> frame = MakeFrame(u->second);
            unasked.insert(unasked.end(), frame.begin(), frame.end());
            unaskedBefore_.erase(u);
        }
        if (auto r = repeatGaps_.find(index); r != repeatGaps_.end()) {
            repeat = true;
            gap = static_cast<unsigned>(r->second * scale_ + 0.5);
            repeatGaps_.erase(r);
        }
        // At most one fault is taken per reply.
        if (!faults_.empty()) {
            spoil = true;
            fault = faults_.front();
            faults_.pop_front();
        }
    }
    // Length changes come before MakeFrame, so L and CRC fit the altered payload; damage to the
    // CRC or the end comes after it.
    if (spoil && fault == Fault::LongerFrame)
        payload.push_back(0x00);
    if (spoil && fault == Fault::ShorterFrame && payload.size() > 1)
        payload.pop_back();
    std::vector<uint8_t> frame = MakeFrame(payload);
    if (spoil && fault == Fault::CorruptCrc)
        frame[frame.size() - 2] ^= 0x5A;
    if (spoil && fault == Fault::Truncate)
        frame.resize(frame.size() - 2);
    // The unasked frames collected above are dropped along with the reply, having already left
    // their queues.
    if (spoil && fault == Fault::Drop)
        return;
    if (spoil && fault == Fault::Twice) {
        const std::vector<uint8_t> copy = frame;
        frame.insert(frame.end(), copy.begin(), copy.end());
    }
    // Copied before the extra bytes are put around the reply, so the repetition holds the reply
    // alone.
    const std::vector<uint8_t> copy = repeat ? frame : std::vector<uint8_t>();
    frame.insert(frame.begin(), unasked.begin(), unasked.end());
    frame.insert(frame.end(), after.begin(), after.end());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The device thread only notes the due time and returns to reading. The frame goes out
        // whole here; pieces apply to direct writing only.
        if (pipelined_) {
            const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
            due_.emplace(due, std::move(frame));
            if (repeat)
                due_.emplace(due + std::chrono::milliseconds(gap), copy);
            dueChanged_.notify_all();
            return;
        }
    }
    // Waits on the device thread without the mutex: no further request is read meanwhile, but
    // setters and queries still work.
    if (delay > 0 && !Pause(delay))
        return;
    size_t written = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Cuts at equal shares: 6 bytes with two gaps are cut at 2 and 4, and the rest follows
        // after the loop.
        const size_t piece = frame.size() * (i + 1) / (pieces.size() + 1);
        WriteAll(out_, frame.data() + written, piece - written);
        written = piece;
        if (!Pause(pieces[i]))
            return;
    }
    WriteAll(out_, frame.data() + written, frame.size() - written);
    if (repeat && Pause(gap))
        WriteAll(out_, copy.data(), copy.size());
}

void Device::RunWriter() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (due_.empty()) {
            dueChanged_.wait(lock);
            continue;
        }
        auto first = due_.begin();
        if (std::chrono::steady_clock::now() < first->first) {
            // A reply queued meanwhile wakes this wait, and the loop looks at the first entry
            // again, as the new one may be due earlier.
            dueChanged_.wait_until(lock, first->first);
            continue;
        }
        // Moved out and erased before unlocking, because the write can block for a second and must
        // hold up neither the setters nor the device thread.
        std::vector<uint8_t> frame = std::move(first->second);
        due_.erase(first);
        lock.unlock();
        WriteAll(out_, frame.data(), frame.size());
        lock.lock();
    }
}

// Sleeps on the wake pipe so that Stop can cut it short. The loop recomputes the time left after
// each poll, so an early return does not shorten the pause.
bool Device::Pause(unsigned milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopping_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd p{wake_[0], POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    return false;
}

void Device::QueueFault(Fault fault, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < count; ++i)
        faults_.push_back(fault);
}

void Device::SetReplyDelay(unsigned milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    delay_ = milliseconds;
}

void Device::SetCommandDelay(uint8_t command, unsigned milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (milliseconds == 0)
        commandDelays_.erase(command);
    else
        commandDelays_[command] = milliseconds;
}

void Device::DelayReply(size_t index, unsigned milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A zero is kept as an entry, unlike in SetCommandDelay, so it can exempt one reply from a
    // longer general delay.
    replyDelays_[index] = milliseconds;
}

void Device::SetPipelined(bool pipelined) {
    std::lock_guard<std::mutex> lock(mutex_);
    pipelined_ = pipelined;
}

void Device::SetTimeScale(double scale) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Zero or less falls back to 1, which also keeps the division in Reply away from zero.
    scale_ = scale > 0 ? scale : 1.0;
}

void Device::RefuseFrame(size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    refusedFrames_.push_back(index);
}

void Device::QueueUnaskedReply(const std::vector<uint8_t>& payload) {
    std::lock_guard<std::mutex> lock(mutex_);
    unasked_.push_back(payload);
}

void Device::RepeatReply(size_t index, unsigned gap) {
    std::lock_guard<std::mutex> lock(mutex_);
    repeatGaps_[index] = gap;
}

void Device::UnaskedBeforeReply(size_t index, const std::vector<uint8_t>& payload) {
    std::lock_guard<std::mutex> lock(mutex_);
    unaskedBefore_[index] = payload;
}

void Device::AnswerWith(uint8_t command, const std::vector<uint8_t>& payload) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (payload.empty())
        answers_.erase(command);
    else
        answers_[command] = payload;
}

void Device::SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    silent_ = silent;
}

void Device::SetIrCode(const std::vector<uint8_t>& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    irCode_ = code;
    // Cut or filled with zeros to 224 bytes, the length the 0x50 reply carries.
    irCode_.resize(IrCodeSize, 0);
}

void Device::SetPollsBeforeCode(int polls) {
    std::lock_guard<std::mutex> lock(mutex_);
    pollsBeforeCode_ = polls;
}

std::vector<std::vector<uint8_t>> Device::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t Device::RequestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

bool Device::WaitForRequests(size_t count, unsigned timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The count is tested before waiting, so requests that came earlier satisfy it at once; false
    // means the time ran out.
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return requests_.size() >= count; });
}

std::vector<uint8_t> Device::Memory(uint32_t address, size_t count) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> bytes(count, 0xFF);
    for (size_t i = 0; i < count; ++i) {
        uint32_t a = address + static_cast<uint32_t>(i);
        // Uses find rather than the index operator, so that reading does not create pages.
        auto it = pages_.find(a / PageSize);
        if (it != pages_.end())
            bytes[i] = it->second[a % PageSize];
    }
    return bytes;
}

bool Device::Written(uint32_t address, size_t count) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty range counts as written.
    for (size_t i = 0; i < count; ++i) {
        uint32_t a = address + static_cast<uint32_t>(i);
        auto it = written_.find(a / PageSize);
        if (it == written_.end() || !it->second[a % PageSize])
            return false;
    }
    return true;
}

int Device::EndCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ends_;
}

int Device::ScriptEndCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scriptEnds_;
}

int Device::TestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tests_;
}

void Device::SetRequestLog(std::function<void(const std::vector<uint8_t>&)> log) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_ = std::move(log);
}

} // namespace devicesim
