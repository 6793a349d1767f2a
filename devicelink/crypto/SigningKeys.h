// The signing keys of both programs, kept in a key file of the user's own.
#pragma once

#include "AnsiString.h"
#include "Rsa.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {
enum class ImageReadiness;
}

struct SigningKeySet {
    uint8_t PaddingMarker;
    uint8_t HeaderText[16];
    // The designer's keys for the *.XJP header.
    RsaPrivateKeyRecord ImageSigningKeys[8];
    // The script tool's keys for the *.PDC header, and the counterparts of
    // PdcSigningKeys 0, 4, 5, 6 and 7 with which it opens it again.
    RsaPrivateKeyRecord PdcSigningKeys[8];
    RsaPublicKeyRecord PdcCheckKeys[5];
};

// Bytes of a key file: a magic, the marker, the text and the records in the order above.
constexpr size_t SigningKeyFileSize =
    8 + 1 + 16 + 16 * sizeof(RsaPrivateKeyRecord) + 5 * sizeof(RsaPublicKeyRecord);

// Generated: a new set that no file holds yet.
enum class KeyFileResult { Loaded, Created, Generated, Invalid, WriteFailed, NoRandom, Missing };

// Why a key file could not be had: the errno of the call that failed (0 for a file
// whose content is no valid set), the folder that could not be made, if any, and for a
// set whose numbers all agree, that what its keys sign would not open.
struct KeyFileError {
    int Error = 0;
    std::string Folder;
    bool NotOpening = false;
};

// What the program wants its key set for: a compile signs, with a new set when there is
// none; a download only checks and never makes one.
enum class KeyUse { Sign, Check };

// $M63_SIGNING_KEYS, else m63/signing-keys in the settings folder
// (vcl::ConfigHome); empty when the user has no settings folder.
std::string SigningKeyFilePath();
// Whether the path is the one $M63_SIGNING_KEYS names.
bool SigningKeyFileNamed();

// Reads the key file; when there is none, generates a set and stores it
// owner-only. An existing file that does not hold a valid set is left alone.
// SIGINT, SIGTERM and SIGHUP (unless ignored) remove the half-made file before the
// handler the program had for them runs.
KeyFileResult LoadOrCreateSigningKeys(const std::string& path, SigningKeySet& keys,
                                      KeyFileError* why = nullptr);
// Reads the key file only: Missing when there is none.
KeyFileResult LoadSigningKeys(const std::string& path, SigningKeySet& keys,
                              KeyFileError* why = nullptr);
// The program's set from SigningKeyFilePath(): a file that $M63_SIGNING_KEYS
// names must exist; for signing, a missing default one gives a Generated set.
KeyFileResult LoadProgramSigningKeys(SigningKeySet& keys, KeyUse use = KeyUse::Sign,
                                     KeyFileError* why = nullptr);
// Stores a Generated set as the default key file, owner-only: Created, and the notice
// hears its path; Loaded, with the stored set in keys, when another run stored one
// first; or why it could not.
KeyFileResult StoreProgramSigningKeys(SigningKeySet& keys, KeyFileError* why = nullptr);
// The program's key set, loaded once; null when there is no valid set, and
// SigningKeysFailureText() then says why. A set generated for signing is kept in no
// file until KeepProgramSigningKeys, and signs only while no other run has stored one:
// once a set is stored, that one is used. A download does not check with a generated set.
const SigningKeySet* ProgramSigningKeys(KeyUse use = KeyUse::Sign);
// How the key set that signed an image was kept.
enum class KeyKeeping {
    Kept,     // stored now, or there was none to store
    Replaced, // another run stored a set first; ProgramSigningKeys() now gives that one
    Failed,   // it cannot be stored; SigningKeysFailureText() says why
};
// Stores the set ProgramSigningKeys generated, once an image it signed is about to be
// written.
KeyKeeping KeepProgramSigningKeys();
// A compile's image: its bytes signed with a key set, how to sign it with another, and
// whether bytes signed with a set open with that set's public keys as a download opens
// them (required: an image that would not open is never handed out).
struct SignedImage {
    std::function<std::vector<uint8_t>(const SigningKeySet& keys)> Sign;
    std::function<bool(const std::vector<uint8_t>& bytes, const SigningKeySet& keys)> Opens;
    std::vector<uint8_t> Bytes;
};
// Bytes signed by Sign with the program's key set; false after the box (系统警告) that
// says why there is none, or that the key file's keys sign what does not open (Bytes are
// then empty, and the set is read anew for the next image).
bool SignWithProgramKeys(SignedImage& image);
// KeepProgramSigningKeys for the image: Replaced with it signed again with the stored
// set, so that it downloads; Failed after the box (系统警告) that says why, or when the
// stored set signs what does not open.
KeyKeeping KeepSigningKeysOfImage(SignedImage& image);
// The command line's last step before the image replaces its output, once nothing else
// refuses it: signed with the program's key set and that set kept (KeepSigningKeysOfImage),
// bytes the image to write; Refused after the box that says why. A refused compile thus
// makes no key set.
vcl::ImageReadiness SignCompiledImage(SignedImage& image, std::vector<uint8_t>& bytes);
// A compile's signed image written from the window: the key set that signed it kept
// first (signed again when another run stored a set meanwhile), then the file replaced
// once complete; false after the box of what failed.
bool WriteSignedImageFile(const AnsiString& name, SignedImage& image);
// The box text of the last null ProgramSigningKeys (or refused signature): no key set
// found and where it was looked for, or "签名密钥文件无效：" with the file and the reason
// (GBK).
AnsiString SigningKeysFailureText();
// The same for a result and its error, about the file at path.
AnsiString SigningKeysFailureText(KeyFileResult result, const KeyFileError& why,
                                  const std::string& path, KeyUse use);
// Called with the key file's path when the program creates its key set.
void SetSigningKeysCreatedNotice(std::function<void(const std::string& path)> notice);
// The command line's notice: one line "program: PATH: ..." on stderr.
void TellCreatedSigningKeysOnStderr(const char* program);

void SerializeSigningKeys(const SigningKeySet& keys, uint8_t out[SigningKeyFileSize]);
bool ParseSigningKeys(const uint8_t* bytes, size_t length, SigningKeySet& keys);
enum class KeySetCheck {
    Good,
    Damaged,    // a key's structure or numbers do not agree, or the marker is not below a modulus
    NotOpening, // the numbers agree, but what a key signs does not open with its public part
                // (a p or q that is no prime) or a check key is not its signing key's
};
// Structure and consistency of every key, the marker below every modulus, and a block
// signed with each private key opening with its public part and, for the script tool's
// keys 0, 4, 5, 6 and 7, with their check keys: sixteen private-key operations.
KeySetCheck CheckSigningKeys(const SigningKeySet& keys);
bool ValidateSigningKeys(const SigningKeySet& keys);
// Structure and consistency of the key, and a block it signs opening with its public part.
bool ValidatePrivateKey(const RsaPrivateKeyRecord& key, uint8_t paddingMarker);
bool ValidatePublicKey(const RsaPublicKeyRecord& key, uint8_t paddingMarker);

// A fresh set: sixteen private keys, the check keys their counterparts, a
// marker below every modulus' first byte and the default header text.
bool GenerateSigningKeys(SigningKeySet& keys);
