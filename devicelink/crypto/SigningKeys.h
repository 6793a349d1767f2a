// The signing keys of both programs, kept in a key file of the user's own.
#pragma once

#include "Rsa.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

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

enum class KeyFileResult { Loaded, Created, Invalid, WriteFailed, NoRandom, Missing };

// $M63_SIGNING_KEYS, else m63/signing-keys in the settings folder
// (vcl::ConfigHome); empty when the user has no settings folder.
std::string SigningKeyFilePath();
// Whether the path is the one $M63_SIGNING_KEYS names.
bool SigningKeyFileNamed();

// Reads the key file; when there is none, generates a set and stores it
// owner-only. An existing file that does not hold a valid set is left alone.
KeyFileResult LoadOrCreateSigningKeys(const std::string& path, SigningKeySet& keys);
// Reads the key file only: Missing when there is none.
KeyFileResult LoadSigningKeys(const std::string& path, SigningKeySet& keys);
// The program's set from SigningKeyFilePath(): a file that $M63_SIGNING_KEYS
// names must exist; the default one is created when missing, and the notice
// then hears its path.
KeyFileResult LoadProgramSigningKeys(SigningKeySet& keys);
// The program's key set, loaded once; null when there is no valid set.
const SigningKeySet* ProgramSigningKeys();
// Called with the key file's path when the program creates its key set.
void SetSigningKeysCreatedNotice(std::function<void(const std::string& path)> notice);
// The command line's notice: one line "program: PATH: ..." on stderr.
void TellCreatedSigningKeysOnStderr(const char* program);

void SerializeSigningKeys(const SigningKeySet& keys, uint8_t out[SigningKeyFileSize]);
bool ParseSigningKeys(const uint8_t* bytes, size_t length, SigningKeySet& keys);
// Structure and consistency of every key, the marker below every modulus.
bool ValidateSigningKeys(const SigningKeySet& keys);
bool ValidatePrivateKey(const RsaPrivateKeyRecord& key, uint8_t paddingMarker);
bool ValidatePublicKey(const RsaPublicKeyRecord& key, uint8_t paddingMarker);

// A fresh set: sixteen private keys, the check keys their counterparts, a
// marker below every modulus' first byte and the default header text.
bool GenerateSigningKeys(SigningKeySet& keys);
