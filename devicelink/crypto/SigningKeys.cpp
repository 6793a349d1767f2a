#include "SigningKeys.h"

#include "AtomicFile.h"
#include "BigNum.h"
#include "CommandLineTool.h"
#include "Forms.h"
#include "Gbk.h"
#include "Registry.h"
#include "RsaKeyGen.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const uint8_t KeyFileMagic[8] = {'M', '6', '3', 'K', 'E', 'Y', 'S', '1'};
const uint8_t DefaultHeaderText[16] = {'M', '6', '3', ' ', 'D', 'o', 'w', 'n',
                                       'l', 'o', 'a', 'd', 'F', 'i', 'l', 'e'};
constexpr uint32_t KeyBits = 1024;
constexpr unsigned KeyDigits = KeyBits / 32;
constexpr unsigned HalfDigits = KeyDigits / 2;

// The modulus of a record: exactly KeyBits bits, its first byte above the marker.
bool ModulusFits(const uint8_t bits[4], const uint8_t* modulus, uint8_t paddingMarker) {
    return RsaKeyBits(bits) == KeyBits && (modulus[0] & 0x80) != 0 && paddingMarker != 0 &&
           paddingMarker < modulus[0];
}

struct KeyNumbers {
    BigDigit n[BigMaxDigits], e[BigMaxDigits], p[BigMaxDigits], q[BigMaxDigits], dP[BigMaxDigits],
        dQ[BigMaxDigits], qInv[BigMaxDigits], one[BigMaxDigits], pm1[BigMaxDigits],
        qm1[BigMaxDigits], r[BigMaxDigits], t[BigMaxDigits], pq[BigProductDigits];
    ~KeyNumbers() { ClearBytes(this, 0, sizeof(*this)); }
};

// Reads up to a little more than limit bytes into room reserved once, so that
// no copy of the keys is left behind in freed memory.
bool ReadAll(int fd, std::vector<uint8_t>& bytes, size_t limit) {
    bytes.resize(limit + 1);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return true;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t put = write(fd, bytes + done, length - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

std::string ParentDir(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Creates the missing folders of the path, owner-only; on failure why names the folder.
bool MakeFolders(const std::string& dir, KeyFileError& why) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        why = {ENOTDIR, dir};
        return false;
    }
    std::string parent = ParentDir(dir);
    if (parent != dir && !MakeFolders(parent, why))
        return false;
    if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    why = {errno, dir};
    return false;
}

// The half-made key file, for the signal handlers to remove.
char g_keyTemp[PATH_MAX];
std::atomic<bool> g_keyTempSet{false};
static_assert(std::atomic<bool>::is_always_lock_free);
const int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[3];

int SignalIndex(int signal) {
    for (int i = 0; i < 3; ++i)
        if (CleanupSignals[i] == signal)
            return i;
    return -1;
}

void RemoveKeyTemp(int signal) {
    if (g_keyTempSet.load())
        unlink(g_keyTemp);
    // The program's own handler, or the default end, takes the signal once this returns.
    const int i = SignalIndex(signal);
    if (i >= 0)
        sigaction(signal, &g_previous[i], nullptr);
    raise(signal);
}

sigset_t CleanupSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : CleanupSignals)
        sigaddset(&set, signal);
    return set;
}

// While alive, the cleanup signals remove the temporary key file first. Making the
// file and noting it happen with the signals held back.
class KeyTempGuard {
public:
    KeyTempGuard() {
        const sigset_t set = CleanupSet();
        pthread_sigmask(SIG_BLOCK, &set, &mask_);
    }
    // Called with the signals still held, once the file exists.
    void Note(const std::string& temp) {
        if (temp.size() >= sizeof g_keyTemp || g_keyTempSet.load())
            return;
        std::memcpy(g_keyTemp, temp.c_str(), temp.size() + 1);
        g_keyTempSet.store(true);
        noted_ = true;
        for (int i = 0; i < 3; ++i) {
            sigaction(CleanupSignals[i], nullptr, &g_previous[i]);
            // A signal the program ignores stays ignored.
            installed_[i] = g_previous[i].sa_handler != SIG_IGN;
            if (!installed_[i])
                continue;
            struct sigaction action {};
            action.sa_handler = RemoveKeyTemp;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            sigaction(CleanupSignals[i], &action, nullptr);
        }
    }
    // The file may be delivered to signals again; they are let through.
    void Release() {
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
        released_ = true;
    }
    ~KeyTempGuard() {
        const sigset_t set = CleanupSet();
        sigset_t during;
        pthread_sigmask(SIG_BLOCK, &set, &during);
        if (noted_) {
            for (int i = 0; i < 3; ++i)
                if (installed_[i])
                    sigaction(CleanupSignals[i], &g_previous[i], nullptr);
            g_keyTempSet.store(false);
        }
        pthread_sigmask(SIG_SETMASK, released_ ? &during : &mask_, nullptr);
    }
    KeyTempGuard(const KeyTempGuard&) = delete;
    KeyTempGuard& operator=(const KeyTempGuard&) = delete;

private:
    sigset_t mask_;
    bool noted_ = false;
    bool released_ = false;
    bool installed_[3] = {};
};

// A temporary file beside the target, owner-only; -1 when the folder cannot take it.
int OpenTemporary(const std::string& path, std::string& temp, KeyFileError& why) {
    std::string dir = ParentDir(path);
    if (!MakeFolders(dir, why))
        return -1;
    temp = dir + "/.signing-keys-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = {errno, std::string()};
        return -1;
    }
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        why = {errno, std::string()};
        close(fd);
        unlink(temp.c_str());
        return -1;
    }
    return fd;
}

enum class StoreResult { Stored, Exists, Failed };

// Completes the temporary file and moves it into place only when no key file
// has appeared there meanwhile.
StoreResult StoreOnce(int fd, const std::string& temp, const std::string& path,
                      const uint8_t* bytes, size_t length, KeyFileError& why) {
    int error = WriteAll(fd, bytes, length) ? 0 : errno;
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        unlink(temp.c_str());
        why = {error, std::string()};
        return StoreResult::Failed;
    }
    int rc = renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    bool linked = false;
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // No atomic no-replace rename on this file system: a hard link refuses the same way.
        rc = link(temp.c_str(), path.c_str());
        linked = true;
    }
    int saved = errno;
    if (rc != 0 || linked)
        unlink(temp.c_str());
    if (rc != 0) {
        why = {saved, std::string()};
        return saved == EEXIST ? StoreResult::Exists : StoreResult::Failed;
    }
    return StoreResult::Stored;
}

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadKeyFile(const std::string& path, SigningKeySet& keys, KeyFileError& why) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = {errno, std::string()};
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    }
    std::vector<uint8_t> bytes;
    bool complete = ReadAll(fd, bytes, SigningKeyFileSize);
    why = {complete ? 0 : errno, std::string()};
    close(fd);
    const KeySetCheck check = complete && ParseSigningKeys(bytes.data(), bytes.size(), keys)
                                  ? CheckSigningKeys(keys)
                                  : KeySetCheck::Damaged;
    ClearBytes(bytes.data(), 0, bytes.size());
    why.NotOpening = check == KeySetCheck::NotOpening;
    return check == KeySetCheck::Good ? ReadResult::Read : ReadResult::Failed;
}

// The reason of a key set whose numbers agree but whose signatures do not open.
const char* const NotOpeningReason = "用其中的密钥签名的数据不能用相应的公钥打开";

// Why a read or a write failed, in the user's words.
const char* ReadReason(int error) {
    switch (error) {
    case 0:
        return "文件已损坏，或者不是签名密钥文件";
    case ENOENT:
    case ENOTDIR:
        return "文件不存在";
    case EACCES:
    case EPERM:
        return "没有读权限";
    case EISDIR:
        return "这是文件夹，不是文件";
    }
    return nullptr;
}

const char* WriteReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "磁盘已满";
    case EROFS:
    case EACCES:
    case EPERM:
        return "文件夹或文件只读，或者没有写权限";
    case ENOENT:
        return "文件夹不存在";
    case EEXIST:
        return "已有同名的文件";
    }
    return nullptr;
}

AnsiString SystemReason(const char* words, int error) {
    if (words != nullptr)
        return words;
    const char* system = strerrordesc_np(error);
    return system != nullptr ? AnsiString(system) : "error " + IntToStr(error);
}
} // namespace

bool SigningKeyFileNamed() {
    const char* setting = std::getenv("M63_SIGNING_KEYS");
    return setting != nullptr && *setting != '\0';
}

std::string SigningKeyFilePath() {
    if (SigningKeyFileNamed())
        return std::getenv("M63_SIGNING_KEYS");
    const std::string base = vcl::ConfigHome();
    return base.empty() ? std::string() : base + "/m63/signing-keys";
}

void SerializeSigningKeys(const SigningKeySet& keys, uint8_t out[SigningKeyFileSize]) {
    uint8_t* p = out;
    CopyBytes(p, KeyFileMagic, sizeof(KeyFileMagic));
    p += sizeof(KeyFileMagic);
    *p++ = keys.PaddingMarker;
    CopyBytes(p, keys.HeaderText, sizeof(keys.HeaderText));
    p += sizeof(keys.HeaderText);
    CopyBytes(p, keys.ImageSigningKeys, sizeof(keys.ImageSigningKeys));
    p += sizeof(keys.ImageSigningKeys);
    CopyBytes(p, keys.PdcSigningKeys, sizeof(keys.PdcSigningKeys));
    p += sizeof(keys.PdcSigningKeys);
    CopyBytes(p, keys.PdcCheckKeys, sizeof(keys.PdcCheckKeys));
}

bool ParseSigningKeys(const uint8_t* bytes, size_t length, SigningKeySet& keys) {
    if (length != SigningKeyFileSize || std::memcmp(bytes, KeyFileMagic, sizeof(KeyFileMagic)) != 0)
        return false;
    const uint8_t* p = bytes + sizeof(KeyFileMagic);
    keys.PaddingMarker = *p++;
    CopyBytes(keys.HeaderText, p, sizeof(keys.HeaderText));
    p += sizeof(keys.HeaderText);
    CopyBytes(keys.ImageSigningKeys, p, sizeof(keys.ImageSigningKeys));
    p += sizeof(keys.ImageSigningKeys);
    CopyBytes(keys.PdcSigningKeys, p, sizeof(keys.PdcSigningKeys));
    p += sizeof(keys.PdcSigningKeys);
    CopyBytes(keys.PdcCheckKeys, p, sizeof(keys.PdcCheckKeys));
    return true;
}

bool ValidatePublicKey(const RsaPublicKeyRecord& key, uint8_t paddingMarker) {
    if (!ModulusFits(key.bits, key.modulus, paddingMarker))
        return false;
    BigDigit n[BigMaxDigits], e[BigMaxDigits];
    BigFromBytes(n, BigMaxDigits, key.modulus, sizeof(key.modulus));
    BigFromBytes(e, BigMaxDigits, key.exponent, sizeof(key.exponent));
    return BigDigitCount(e, BigMaxDigits) != 0 && BigCompare(e, n, BigMaxDigits) < 0 &&
           (n[0] & 1) != 0;
}

namespace {
// The structure and numbers of a private key: what its private operation needs, and the
// congruences that make what it signs open when p and q are primes.
bool KeyNumbersAgree(const RsaPrivateKeyRecord& key, uint8_t paddingMarker) {
    RsaPublicKeyRecord pub;
    PublicKeyOf(key, pub);
    if (!ValidatePublicKey(pub, paddingMarker))
        return false;

    // The private operation needs p > q > 1, both of at most half the modulus' digits,
    // p x q = n and its exponents and coefficient reduced.
    auto k = std::make_unique<KeyNumbers>();
    BigFromBytes(k->n, BigMaxDigits, key.modulus, sizeof(key.modulus));
    BigFromBytes(k->e, BigMaxDigits, key.publicExponent, sizeof(key.publicExponent));
    BigFromBytes(k->p, BigMaxDigits, key.prime[0], sizeof(key.prime[0]));
    BigFromBytes(k->q, BigMaxDigits, key.prime[1], sizeof(key.prime[1]));
    BigFromBytes(k->dP, BigMaxDigits, key.primeExponent[0], sizeof(key.primeExponent[0]));
    BigFromBytes(k->dQ, BigMaxDigits, key.primeExponent[1], sizeof(key.primeExponent[1]));
    BigFromBytes(k->qInv, BigMaxDigits, key.coefficient, sizeof(key.coefficient));
    BigZero(k->one, BigMaxDigits);
    k->one[0] = 1;
    if (BigDigitCount(k->p, BigMaxDigits) > HalfDigits ||
        BigCompare(k->q, k->one, BigMaxDigits) <= 0 || BigCompare(k->p, k->q, BigMaxDigits) <= 0)
        return false;
    if (BigCompare(k->dP, k->p, BigMaxDigits) >= 0 || BigCompare(k->dQ, k->q, BigMaxDigits) >= 0 ||
        BigCompare(k->qInv, k->p, BigMaxDigits) >= 0)
        return false;
    BigZero(k->pq, BigProductDigits);
    BigMul(k->pq, k->p, k->q, HalfDigits);
    if (BigCompare(k->pq, k->n, KeyDigits) != 0)
        return false;

    // Every block the key signs opens with its public part when, p and q being the primes
    // of n, e x dP = 1 (mod p - 1), e x dQ = 1 (mod q - 1) and qInv x q = 1 (mod p). These
    // cost a few multiplications; that p and q are primes they cannot tell, which signing
    // and opening a block does (SignatureOpens).
    BigSub(k->pm1, k->p, k->one, BigMaxDigits);
    BigSub(k->qm1, k->q, k->one, BigMaxDigits);
    auto isOne = [&](const BigDigit* x) { return BigCompare(x, k->one, HalfDigits) == 0; };
    BigMod(k->r, k->e, KeyDigits, k->pm1, HalfDigits);
    BigModMul(k->t, k->r, k->dP, k->pm1, HalfDigits);
    if (!isOne(k->t))
        return false;
    BigMod(k->r, k->e, KeyDigits, k->qm1, HalfDigits);
    BigModMul(k->t, k->r, k->dQ, k->qm1, HalfDigits);
    if (!isOne(k->t))
        return false;
    BigModMul(k->t, k->qInv, k->q, k->p, HalfDigits);
    return isOne(k->t);
}

constexpr unsigned ProbeBytes = 64;
constexpr unsigned KeyBytes = KeyBits / 8;

void ProbeData(uint8_t data[ProbeBytes]) {
    for (unsigned i = 0; i < ProbeBytes; ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
}

// A block of probe data signed with a key whose numbers agree (one private-key operation).
struct SignedProbe {
    uint8_t Block[KeyBytes];
    bool Signed = false;
    SignedProbe(const RsaPrivateKeyRecord& key, uint8_t paddingMarker) {
        uint8_t data[ProbeBytes];
        ProbeData(data);
        unsigned length = 0;
        Signed = RsaPrivateEncrypt(Block, &length, data, ProbeBytes, &key, paddingMarker) == 0 &&
                 length == KeyBytes;
    }
    ~SignedProbe() { ClearBytes(Block, 0, sizeof(Block)); }
    SignedProbe(const SignedProbe&) = delete;
    SignedProbe& operator=(const SignedProbe&) = delete;

    // Whether the block opens with the public key to the probe data (one public-key
    // operation).
    bool OpensWith(const RsaPublicKeyRecord& pub, uint8_t paddingMarker) const {
        if (!Signed)
            return false;
        uint8_t data[ProbeBytes], opened[KeyBytes];
        ProbeData(data);
        unsigned length = 0;
        return rsa_public_decrypt_block(opened, &length, Block, KeyBytes, &pub, paddingMarker) ==
                   0 &&
               length == ProbeBytes && std::memcmp(opened, data, ProbeBytes) == 0;
    }
};

// Whether a block the key signs opens with its public part.
bool SignatureOpens(const RsaPrivateKeyRecord& key, const SignedProbe& probe,
                    uint8_t paddingMarker) {
    RsaPublicKeyRecord pub;
    PublicKeyOf(key, pub);
    return probe.OpensWith(pub, paddingMarker);
}

// The script tool's signing keys that its check keys open, in their order.
constexpr int CheckKeyOf[5] = {0, 4, 5, 6, 7};
} // namespace

bool ValidatePrivateKey(const RsaPrivateKeyRecord& key, uint8_t paddingMarker) {
    return KeyNumbersAgree(key, paddingMarker) &&
           SignatureOpens(key, SignedProbe(key, paddingMarker), paddingMarker);
}

KeySetCheck CheckSigningKeys(const SigningKeySet& keys) {
    const uint8_t marker = keys.PaddingMarker;
    // The numbers first: a damaged file costs no private-key operation.
    for (const RsaPrivateKeyRecord& key : keys.ImageSigningKeys)
        if (!KeyNumbersAgree(key, marker))
            return KeySetCheck::Damaged;
    for (const RsaPrivateKeyRecord& key : keys.PdcSigningKeys)
        if (!KeyNumbersAgree(key, marker))
            return KeySetCheck::Damaged;
    for (const RsaPublicKeyRecord& key : keys.PdcCheckKeys)
        if (!ValidatePublicKey(key, marker))
            return KeySetCheck::Damaged;
    // What each key signs opens with its public part, and the script tool's blocks with
    // the check keys a download opens them with.
    for (const RsaPrivateKeyRecord& key : keys.ImageSigningKeys)
        if (!SignatureOpens(key, SignedProbe(key, marker), marker))
            return KeySetCheck::NotOpening;
    for (int i = 0; i < 8; ++i) {
        const RsaPrivateKeyRecord& key = keys.PdcSigningKeys[i];
        const SignedProbe probe(key, marker);
        if (!SignatureOpens(key, probe, marker))
            return KeySetCheck::NotOpening;
        for (int c = 0; c < 5; ++c)
            if (CheckKeyOf[c] == i && !probe.OpensWith(keys.PdcCheckKeys[c], marker))
                return KeySetCheck::NotOpening;
    }
    return KeySetCheck::Good;
}

bool ValidateSigningKeys(const SigningKeySet& keys) {
    return CheckSigningKeys(keys) == KeySetCheck::Good;
}

bool GenerateSigningKeys(SigningKeySet& keys) {
    ClearBytes(&keys, 0, sizeof(keys));
    for (RsaPrivateKeyRecord& key : keys.ImageSigningKeys)
        if (!GenerateRsaKey(key))
            return false;
    for (RsaPrivateKeyRecord& key : keys.PdcSigningKeys)
        if (!GenerateRsaKey(key))
            return false;
    for (int i = 0; i < 5; ++i)
        PublicKeyOf(keys.PdcSigningKeys[CheckKeyOf[i]], keys.PdcCheckKeys[i]);

    // A marker below the first byte of every modulus keeps every padded block below it.
    uint8_t lowest = 0xFF;
    for (const RsaPrivateKeyRecord& key : keys.ImageSigningKeys)
        lowest = std::min(lowest, key.modulus[0]);
    for (const RsaPrivateKeyRecord& key : keys.PdcSigningKeys)
        lowest = std::min(lowest, key.modulus[0]);
    uint8_t r = 0;
    if (lowest < 2 || !FillRandom(&r, 1))
        return false;
    keys.PaddingMarker = static_cast<uint8_t>(1 + r % (lowest - 1));
    CopyBytes(keys.HeaderText, DefaultHeaderText, sizeof(keys.HeaderText));
    return true;
}

KeyFileResult LoadSigningKeys(const std::string& path, SigningKeySet& keys, KeyFileError* why) {
    KeyFileError error;
    const ReadResult read = ReadKeyFile(path, keys, error);
    if (why != nullptr)
        *why = error;
    switch (read) {
    case ReadResult::Read:
        return KeyFileResult::Loaded;
    case ReadResult::Failed:
        return KeyFileResult::Invalid;
    case ReadResult::Missing:
        break;
    }
    return KeyFileResult::Missing;
}

namespace {
// Stores the set at path, generated first when asked (once the place is made ready, so
// that nothing is generated in vain), unless a key file appears there meanwhile:
// Created; Loaded or Invalid with that file read into keys; else keys are cleared.
KeyFileResult StoreNewSigningKeys(const std::string& path, SigningKeySet& keys, bool generate,
                                  KeyFileError& error) {
    std::string temp;
    KeyTempGuard guard;
    int fd = OpenTemporary(path, temp, error);
    if (fd < 0)
        return KeyFileResult::WriteFailed;
    guard.Note(temp);
    guard.Release();
    if (generate && !GenerateSigningKeys(keys)) {
        error = {};
        close(fd);
        unlink(temp.c_str());
        return KeyFileResult::NoRandom;
    }
    auto bytes = std::make_unique<uint8_t[]>(SigningKeyFileSize);
    SerializeSigningKeys(keys, bytes.get());
    StoreResult stored = StoreOnce(fd, temp, path, bytes.get(), SigningKeyFileSize, error);
    ClearBytes(bytes.get(), 0, SigningKeyFileSize);
    switch (stored) {
    case StoreResult::Stored:
        return KeyFileResult::Created;
    case StoreResult::Exists:
        // Another run created the file first: use its keys.
        return ReadKeyFile(path, keys, error) == ReadResult::Read ? KeyFileResult::Loaded
                                                                  : KeyFileResult::Invalid;
    case StoreResult::Failed:
        break;
    }
    ClearBytes(&keys, 0, sizeof(keys));
    return KeyFileResult::WriteFailed;
}
} // namespace

KeyFileResult LoadOrCreateSigningKeys(const std::string& path, SigningKeySet& keys,
                                      KeyFileError* why) {
    KeyFileError error;
    KeyFileResult result = LoadSigningKeys(path, keys, &error);
    if (result == KeyFileResult::Missing)
        result = StoreNewSigningKeys(path, keys, true, error);
    if (why != nullptr)
        *why = error;
    return result;
}

namespace {
std::mutex noticeMutex;
std::function<void(const std::string&)>& CreatedNotice() {
    static std::function<void(const std::string&)> notice;
    return notice;
}
} // namespace

void SetSigningKeysCreatedNotice(std::function<void(const std::string& path)> notice) {
    std::lock_guard<std::mutex> lock(noticeMutex);
    CreatedNotice() = std::move(notice);
}

void TellCreatedSigningKeysOnStderr(const char* program) {
    SetSigningKeysCreatedNotice([program](const std::string& path) {
        std::fprintf(stderr,
                     "%s: %s: made a new signing key set; images it signs download only "
                     "with it (keep it private, keep a copy)\n",
                     program, path.c_str());
        std::fflush(stderr);
    });
}

KeyFileResult LoadProgramSigningKeys(SigningKeySet& keys, KeyUse use, KeyFileError* why) {
    const std::string path = SigningKeyFilePath();
    if (path.empty())
        return KeyFileResult::Missing;
    const KeyFileResult read = LoadSigningKeys(path, keys, why);
    // A named file that is not there is a mistake, not a place for a new set; a
    // download only checks with a set that exists.
    if (read != KeyFileResult::Missing || SigningKeyFileNamed() || use == KeyUse::Check)
        return read;
    if (!GenerateSigningKeys(keys)) {
        if (why != nullptr)
            *why = {};
        return KeyFileResult::NoRandom;
    }
    return KeyFileResult::Generated;
}

KeyFileResult StoreProgramSigningKeys(SigningKeySet& keys, KeyFileError* why) {
    const std::string path = SigningKeyFilePath();
    if (path.empty())
        return KeyFileResult::Missing;
    KeyFileError error;
    const KeyFileResult result = StoreNewSigningKeys(path, keys, false, error);
    if (why != nullptr)
        *why = error;
    if (result == KeyFileResult::Created) {
        std::function<void(const std::string&)> notice;
        {
            std::lock_guard<std::mutex> lock(noticeMutex);
            notice = CreatedNotice();
        }
        if (notice)
            notice(path);
    }
    return result;
}

AnsiString SigningKeysFailureText(KeyFileResult result, const KeyFileError& why,
                                  const std::string& path, KeyUse use) {
    const char* const useSetting = "可以用环境变量 M63_SIGNING_KEYS 指定签名密钥文件";
    if (path.empty())
        return AnsiString("找不到签名密钥文件：没有用户设置文件夹 (HOME)\r\n") + useSetting;
    const AnsiString file = vcl::FromNativePath(path);
    // Where a download looked: the default file, which only a compile makes.
    if (result == KeyFileResult::Missing && use == KeyUse::Check && !SigningKeyFileNamed())
        return "找不到签名密钥文件：" + file + "\r\n" + useSetting;
    AnsiString reason;
    switch (result) {
    case KeyFileResult::Loaded:
    case KeyFileResult::Created:
    case KeyFileResult::Generated:
        return AnsiString();
    case KeyFileResult::Missing:
    case KeyFileResult::Invalid:
        reason = why.Error == 0 && why.NotOpening ? AnsiString(NotOpeningReason)
                                                  : SystemReason(ReadReason(why.Error), why.Error);
        break;
    case KeyFileResult::WriteFailed:
        reason = why.Folder.empty() || why.Error != ENOTDIR
                     ? SystemReason(WriteReason(why.Error), why.Error)
                     : AnsiString("已有同名的文件");
        if (!why.Folder.empty())
            reason = "不能建立文件夹 " + vcl::FromNativePath(why.Folder) + "：" + reason;
        break;
    case KeyFileResult::NoRandom:
        reason = AnsiString("系统没有提供随机数");
        break;
    }
    return "签名密钥文件无效：" + file + "\r\n原因：" + reason;
}

namespace {
struct ProgramKeyFailure {
    KeyFileResult Result = KeyFileResult::Missing;
    KeyFileError Why;
    std::string Path;
    KeyUse Use = KeyUse::Sign;
};
std::mutex programKeysMutex;
ProgramKeyFailure g_failure;
} // namespace

namespace {
struct ClearingKeys {
    void operator()(SigningKeySet* keys) const {
        ClearBytes(keys, 0, sizeof(*keys));
        delete keys;
    }
};
std::unique_ptr<SigningKeySet, ClearingKeys> g_loaded;
// The loaded set was generated by this run and no file holds it yet.
bool g_unsaved = false;
} // namespace

const SigningKeySet* ProgramSigningKeys(KeyUse use) {
    std::lock_guard<std::mutex> lock(programKeysMutex);
    if (g_loaded && !g_unsaved)
        return g_loaded.get();
    if (g_loaded) {
        // The set generated here signs only while no run has stored one: a stored set is
        // what images are checked with.
        const std::string path = SigningKeyFilePath();
        std::unique_ptr<SigningKeySet, ClearingKeys> stored(new SigningKeySet);
        KeyFileError why;
        const KeyFileResult read =
            path.empty() ? KeyFileResult::Missing : LoadSigningKeys(path, *stored, &why);
        if (read == KeyFileResult::Loaded) {
            g_loaded = std::move(stored);
            g_unsaved = false;
            return g_loaded.get();
        }
        if (read == KeyFileResult::Missing && use == KeyUse::Sign)
            return g_loaded.get();
        g_failure = {read, why, path, use};
        return nullptr;
    }
    std::unique_ptr<SigningKeySet, ClearingKeys> keys(new SigningKeySet);
    KeyFileError why;
    const KeyFileResult result = LoadProgramSigningKeys(*keys, use, &why);
    if (result == KeyFileResult::Loaded || result == KeyFileResult::Generated) {
        g_loaded = std::move(keys);
        g_unsaved = result == KeyFileResult::Generated;
        return g_loaded.get();
    }
    g_failure = {result, why, SigningKeyFilePath(), use};
    return nullptr;
}

KeyKeeping KeepProgramSigningKeys() {
    std::lock_guard<std::mutex> lock(programKeysMutex);
    if (!g_loaded || !g_unsaved)
        return KeyKeeping::Kept;
    KeyFileError why;
    const KeyFileResult result = StoreProgramSigningKeys(*g_loaded, &why);
    // Loaded: another run stored a set first, now in g_loaded.
    g_unsaved = false;
    if (result == KeyFileResult::Created)
        return KeyKeeping::Kept;
    if (result == KeyFileResult::Loaded)
        return KeyKeeping::Replaced;
    g_loaded.reset();
    g_failure = {result, why, SigningKeyFilePath(), KeyUse::Sign};
    return KeyKeeping::Failed;
}

AnsiString SigningKeysFailureText() {
    std::lock_guard<std::mutex> lock(programKeysMutex);
    return SigningKeysFailureText(g_failure.Result, g_failure.Why, g_failure.Path, g_failure.Use);
}

namespace {
// Signs the image with the program's set, keys. An image its public keys do not open is
// not kept: false, the failure noted for SigningKeysFailureText, and the set dropped, so
// that the next image reads the key file anew.
bool SignImage(SignedImage& image, const SigningKeySet& keys) {
    image.Bytes = image.Sign(keys);
    if (image.Opens && image.Opens(image.Bytes, keys))
        return true;
    image.Bytes.clear();
    std::lock_guard<std::mutex> lock(programKeysMutex);
    KeyFileError why;
    why.NotOpening = true;
    g_failure = {KeyFileResult::Invalid, why, SigningKeyFilePath(), KeyUse::Sign};
    if (g_loaded.get() == &keys) {
        g_loaded.reset();
        g_unsaved = false;
    }
    return false;
}
} // namespace

bool SignWithProgramKeys(SignedImage& image) {
    const SigningKeySet* keys = ProgramSigningKeys();
    if (keys == nullptr || !SignImage(image, *keys)) {
        Application->MessageBox(SigningKeysFailureText(), "系统警告", MB_OK);
        return false;
    }
    return true;
}

KeyKeeping KeepSigningKeysOfImage(SignedImage& image) {
    KeyKeeping kept = KeepProgramSigningKeys();
    if (kept == KeyKeeping::Replaced && !SignImage(image, *ProgramSigningKeys()))
        kept = KeyKeeping::Failed;
    if (kept == KeyKeeping::Failed)
        Application->MessageBox(SigningKeysFailureText(), "系统警告", MB_OK);
    return kept;
}

vcl::ImageReadiness SignCompiledImage(SignedImage& image, std::vector<uint8_t>& bytes) {
    if (!SignWithProgramKeys(image) || KeepSigningKeysOfImage(image) == KeyKeeping::Failed)
        return vcl::ImageReadiness::Refused;
    bytes = image.Bytes;
    return vcl::ImageReadiness::Changed;
}

bool WriteSignedImageFile(const AnsiString& name, SignedImage& image) {
    vcl::FileReplacement output;
    vcl::FileWriteStatus written =
        output.Prepare(vcl::NativePath(name), image.Bytes.data(), image.Bytes.size());
    if (written == vcl::FileWriteResult::Ok) {
        const KeyKeeping kept = KeepSigningKeysOfImage(image);
        if (kept == KeyKeeping::Failed)
            return false;
        if (kept == KeyKeeping::Replaced)
            written = output.Rewrite(image.Bytes.data(), image.Bytes.size());
    }
    if (written == vcl::FileWriteResult::Ok)
        written = output.Commit();
    if (written == vcl::FileWriteResult::Ok)
        return true;
    Application->MessageBox(vcl::FileWriteErrorText(name, written.Error), "系统警告", MB_OK);
    return false;
}
