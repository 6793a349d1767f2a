// The signed header of a download image and the substitution of its body.
#pragma once

#include "Rsa.h"
#include "SigningKeys.h"
#include "SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr unsigned ProtectionHeaderSize = 1024;
constexpr unsigned HeaderBlockSize = 64;
// The designer stores the body from this offset on unchanged: it is device
// address 0x100000, as the download puts 32 bytes in front of the body.
constexpr size_t DesignerSubstitutionEnd = 0xFFFE0;

extern const char DesignerImageType[8]; // "V622 Prj"
extern const char PdcImageType[8];      // "51VekPrj"

// The designer's header block carries the SHA-224 of the stored body here, so
// that its signature covers the body too; the bytes after it stay 0xFF.
constexpr size_t BodyDigestOffset = 32;
constexpr size_t BodyDigestSize = 28;

// The SHA-224 of a body as stored, which the designer's header block carries (Qt's,
// fed the whole body at once).
void BodyDigest(const uint8_t* body, size_t length, uint8_t digest[BodyDigestSize]);

// (year + month + day) x (hour + minute + second + millisecond) of the moment.
uint32_t ProtectionSeed(TDateTime when);
// (year - 2000) x 2^20 + month x 2^16 + day x 2^11 + hour x 2^6 + minute.
uint32_t PackedHeaderDate(TDateTime when);

// The eight blocks of the header for a body of bodyLength bytes, made at the
// moment given; draws the substitution table P (seeding NextRandom).
void MakeProtectionHeader(uint8_t header[ProtectionHeaderSize], uint8_t substitution[256],
                          const char typeText[8], uint32_t bodyLength,
                          const RsaPrivateKeyRecord keys[8], uint8_t paddingMarker,
                          const uint8_t headerText[16], TDateTime when);

// Substitutes the bytes of body offsets below end: b at offset j becomes
// (P[b] + j) mod 256.
void SubstituteBody(uint8_t* body, size_t length, const uint8_t substitution[256], size_t end);

// The designer's *.XJP: the header and the body, substituted below
// DesignerSubstitutionEnd, to append to the file. The header block carries the
// digest of the body as stored.
std::vector<uint8_t> ProtectDesignerImage(const uint8_t* body, uint32_t length,
                                          const SigningKeySet& keys, TDateTime when = Now());

// The script tool's *.PDC: replaces the body by the header and the whole body
// substituted.
bool protect_download_image(std::vector<uint8_t>& image, const SigningKeySet& keys,
                            TDateTime when = Now());

// Opens and checks the header of a *.PDC file of downloadSize bytes at buffer.
// On success the body stands at the start of the buffer and downloadSize is its
// length. On failure the buffer is unchanged unless the body's checksum failed.
bool DecodeDownloadFile(uint8_t* buffer, uint32_t& downloadSize, const SigningKeySet& keys);

// What a download file is, checked with the user's keys before it is sent.
enum class ImageCheck {
    Good,
    CutShort,    // shorter than its header says
    WrongLength, // longer than its header says, or too short a body
    Damaged,     // a header block or the body changed
    OtherKeys,   // not signed with these keys (another key set, or no image)
    OtherKind,   // the other program's image, or an image without a body digest
};

// Whether the file can start with a signed header at all: its blocks read as random
// bytes, so a start that uses few byte values (text, a project file, zeros) is no
// download image. Needs no keys; a file shorter than the header is left to the
// length check.
bool MayHaveSignedHeader(const uint8_t* file, size_t size);
// A designer image file: every header block opens with the keys and agrees
// with the others, the length it carries is the file's and the body's digest
// is the one it carries.
ImageCheck CheckDesignerImage(const uint8_t* file, size_t size, const SigningKeySet& keys);
// The same but the body's digest: what a compile checks of the image it has just signed
// and whose digest it has just computed.
ImageCheck CheckDesignerHeader(const uint8_t* file, size_t size, const SigningKeySet& keys);
// The tests of DecodeDownloadFile before the body is decoded: its header
// blocks and the length they carry. Good leaves the checksum to the decoder.
ImageCheck CheckPdcHeader(const uint8_t* file, size_t size, const SigningKeySet& keys);
// The box text of a refused download file; empty for Good.
AnsiString ImageCheckText(ImageCheck check, const AnsiString& fileName);
