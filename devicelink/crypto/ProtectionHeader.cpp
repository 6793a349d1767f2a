/*
 * Builds, opens and checks the signed header of eight RSA blocks that stands before a download
 * image, and scrambles the image body to match it. Blocks 0 to 3 carry copies of one information
 * block; blocks 4 to 7 carry the table that undoes the body's byte substitution. Designer images
 * also carry a digest of the scrambled body, while PDC images rely on a checksum inside the body.
 * The substitution comes from a generator seeded by the given time, so it must be drawn before the
 * body is scrambled and the header signed. The check functions report the first reason found as an
 * ImageCheck, which ImageCheckText turns into a message.
 */
#include "ProtectionHeader.h"

#include "BigNum.h"
#include "Crc8.h"

#include "RsaKeyGen.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

// Exactly eight characters with no terminating zero, so these are copied and compared by length
// and must not be used as C strings.
const char DesignerImageType[8] = {'V', '6', '2', '2', ' ', 'P', 'r', 'j'};
const char PdcImageType[8] = {'5', '1', 'V', 'e', 'k', 'P', 'r', 'j'};

namespace {
// Bytes in one RSA block of the header. The data signed into a block is shorter, 64 bytes, so
// buffers that receive an opened block still have this full size.
constexpr unsigned BlockSize = 128;

void PutLongHighFirst(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t GetLongHighFirst(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint8_t DrawByte() {
    // Takes bits 8 to 15 of the generator's value, not the lowest byte.
    return static_cast<uint8_t>(NextRandom(0) >> 8);
}
} // namespace

// Multiplies the sum of the date parts by the sum of the time parts. Year 2024, month 3, day 15 at
// 10:20:30.500 gives 2042 x 560 = 1143520. The same moment gives the same seed, and with it the
// same substitution table.
uint32_t ProtectionSeed(TDateTime when) {
    Word year, month, day, hour, minute, second, msec;
    DecodeDate(when, year, month, day);
    DecodeTime(when, hour, minute, second, msec);
    return (static_cast<uint32_t>(year) + month + day) *
           (static_cast<uint32_t>(hour) + minute + second + msec);
}

// Packs minute from bit 0, hour from bit 6, day from bit 11, month from bit 16 and years since
// 2000 from bit 20; seconds are dropped. Year 2024, month 3, day 15, 10:20 becomes 0x1837A94.
uint32_t PackedHeaderDate(TDateTime when) {
    Word year, month, day, hour, minute, second, msec;
    DecodeDate(when, year, month, day);
    DecodeTime(when, hour, minute, second, msec);
    return ((static_cast<uint32_t>(year) - 2000u) << 20) + (static_cast<uint32_t>(month) << 16) +
           (static_cast<uint32_t>(day) << 11) + (static_cast<uint32_t>(hour) << 6) + minute;
}

namespace {
// Seeds the generator with the moment and draws the substitution table.
void DrawSubstitution(uint8_t substitution[256], TDateTime when) {
    // Restarts the generator, so the table depends on the time alone and not on earlier draws.
    NextRandom(ProtectionSeed(when));
    // A permutation drawn by rejection: the low 16 bits of the state run through
    // every value, so every byte comes up.
    bool used[256] = {};
    // A byte already used is drawn again. No value may repeat, because SignHeader inverts the
    // table and the body could not be decoded otherwise.
    for (unsigned n = 0; n < 256; ++n) {
        uint8_t v = DrawByte();
        while (used[v])
            v = DrawByte();
        used[v] = true;
        substitution[n] = v;
    }
}

// The header block (its copy index 0, no CRC yet).
void FillHeaderBlock(uint8_t block[HeaderBlockSize], const char typeText[8], uint32_t bodyLength,
                     const uint8_t headerText[16], TDateTime when, const uint8_t* digest) {
    // Bytes not set below stay 0xFF. A missing digest therefore reads as all 0xFF, which is how
    // CheckDesignerBlocks recognises an image without one.
    ClearBytes(block, 0xFF, HeaderBlockSize);
    CopyBytes(block, typeText, 8);
    PutLongHighFirst(&block[8], PackedHeaderDate(when));
    CopyBytes(&block[12], headerText, 16);
    PutLongHighFirst(&block[28], bodyLength);
    if (digest != nullptr)
        CopyBytes(&block[BodyDigestOffset], digest, BodyDigestSize);
    // The index of the copy; SignHeader overwrites it for each copy and then sets the CRC in byte
    // 63.
    block[62] = 0;
}

void SignHeader(uint8_t header[ProtectionHeaderSize], uint8_t block[HeaderBlockSize],
                const uint8_t substitution[256], const RsaPrivateKeyRecord keys[8],
                uint8_t paddingMarker) {
    unsigned length = 0;
    for (unsigned i = 0; i < 4; ++i) {
        // The CRC covers the index, so it must be computed after the index is set. Each copy is
        // signed with its own key.
        block[62] = static_cast<uint8_t>(i);
        block[63] = Crc8(block, 63);
        RsaPrivateEncrypt(&header[i * BlockSize], &length, block, HeaderBlockSize, &keys[i],
                          paddingMarker);
    }

    // The header carries the inverse table, so a reader can look bytes up directly: if
    // substitution[5] is 200, inverse[200] is 5. Its 256 bytes are split into four quarters of 64,
    // signed with keys 4 to 7.
    uint8_t inverse[256];
    for (unsigned i = 0; i < 256; ++i)
        inverse[substitution[i]] = static_cast<uint8_t>(i);
    for (unsigned q = 0; q < 4; ++q)
        RsaPrivateEncrypt(&header[(4 + q) * BlockSize], &length, &inverse[64 * q], 64, &keys[4 + q],
                          paddingMarker);
    ClearBytes(inverse, 0, sizeof(inverse));
}
} // namespace

// Hashes the body as it is stored in the image, after substitution, so a file can be checked
// without decoding it.
void BodyDigest(const uint8_t* body, size_t length, uint8_t digest[BodyDigestSize]) {
    QCryptographicHash hash(QCryptographicHash::Sha224);
    // One call for the whole body: Qt's SHA-224 is fast when fed whole blocks.
    hash.addData(
        QByteArrayView(reinterpret_cast<const char*>(body), static_cast<qsizetype>(length)));
    const QByteArray result = hash.result();
    static_assert(BodyDigestSize == 28);
    CopyBytes(digest, result.constData(), BodyDigestSize);
}

// Makes a header without a digest and hands the substitution table back. The caller must apply
// that same table to the body, since its inverse is already signed into the header.
void MakeProtectionHeader(uint8_t header[ProtectionHeaderSize], uint8_t substitution[256],
                          const char typeText[8], uint32_t bodyLength,
                          const RsaPrivateKeyRecord keys[8], uint8_t paddingMarker,
                          const uint8_t headerText[16], TDateTime when) {
    uint8_t block[HeaderBlockSize];
    FillHeaderBlock(block, typeText, bodyLength, headerText, when, nullptr);
    DrawSubstitution(substitution, when);
    SignHeader(header, block, substitution, keys, paddingMarker);
}

// Replaces each byte through the table and adds its position mod 256, so equal bytes at
// neighbouring places come out different. A table value of 250 at j = 10 is stored as 260 - 256 =
// 4. Bytes from end onward stay as they were.
void SubstituteBody(uint8_t* body, size_t length, const uint8_t substitution[256], size_t end) {
    size_t limit = length < end ? length : end;
    for (size_t j = 0; j < limit; ++j)
        body[j] = static_cast<uint8_t>(substitution[body[j]] + j);
}

std::vector<uint8_t> ProtectDesignerImage(const uint8_t* body, uint32_t length,
                                          const SigningKeySet& keys, TDateTime when) {
    std::vector<uint8_t> image(ProtectionHeaderSize + static_cast<size_t>(length));
    uint8_t substitution[256];
    DrawSubstitution(substitution, when);
    uint8_t* stored = image.data() + ProtectionHeaderSize;
    // The caller's body is left unchanged; the substitution works on the copy behind the space
    // kept for the header.
    CopyBytes(stored, body, length);
    SubstituteBody(stored, length, substitution, DesignerSubstitutionEnd);
    uint8_t digest[BodyDigestSize];
    // Must follow the substitution and precede the signing: the digest covers the stored bytes and
    // is itself part of the signed block.
    BodyDigest(stored, length, digest);
    uint8_t block[HeaderBlockSize];
    FillHeaderBlock(block, DesignerImageType, length, keys.HeaderText, when, digest);
    SignHeader(image.data(), block, substitution, keys.ImageSigningKeys, keys.PaddingMarker);
    ClearBytes(substitution, 0, sizeof(substitution));
    return image;
}

bool protect_download_image(std::vector<uint8_t>& image, const SigningKeySet& keys,
                            TDateTime when) {
    // The header records the body length, so the size is taken before the header is inserted in
    // front.
    uint32_t length = static_cast<uint32_t>(image.size());
    uint8_t header[ProtectionHeaderSize];
    uint8_t substitution[256];
    MakeProtectionHeader(header, substitution, PdcImageType, length, keys.PdcSigningKeys,
                         keys.PaddingMarker, keys.HeaderText, when);
    // The whole body is substituted here, not just a leading part, and DecodeDownloadFile
    // accordingly undoes every byte.
    SubstituteBody(image.data(), image.size(), substitution, image.size());
    image.insert(image.begin(), header, header + ProtectionHeaderSize);
    ClearBytes(substitution, 0, sizeof(substitution));
    return true;
}

// Decodes a PDC image in place and leaves the plain body at the start of buffer. Up to the table
// checks a failure leaves buffer and downloadSize untouched; a checksum failure returns false
// after both have been changed.
bool DecodeDownloadFile(uint8_t* buffer, uint32_t& downloadSize, const SigningKeySet& keys) {
    if (downloadSize < ProtectionHeaderSize)
        return false;
    uint8_t header[ProtectionHeaderSize];
    // Decoding writes over the start of buffer, so the header is copied out first.
    CopyBytes(header, buffer, ProtectionHeaderSize);

    uint8_t opened[BlockSize];
    unsigned length = 0;
    rsa_public_decrypt_block(opened, &length, header, BlockSize, &keys.PdcCheckKeys[0],
                             keys.PaddingMarker);
    if (length != HeaderBlockSize)
        return false;
    uint32_t bodyLength = GetLongHighFirst(&opened[28]);
    // Compared after the minimum size check, so the subtraction cannot wrap.
    if (bodyLength != downloadSize - ProtectionHeaderSize)
        return false;
    // The checksum reads bytes 28-31 of the body.
    if (bodyLength < 32)
        return false;

    uint8_t inverse[256];
    for (unsigned q = 0; q < 4; ++q) {
        length = 0;
        rsa_public_decrypt_block(opened, &length, &header[(4 + q) * BlockSize], BlockSize,
                                 &keys.PdcCheckKeys[1 + q], keys.PaddingMarker);
        if (length != 64)
            return false;
        // Puts the quarters of the inverse table back in the order SignHeader split them.
        CopyBytes(&inverse[64 * q], opened, 64);
    }

    downloadSize = bodyLength;
    uint32_t sum = 0;
    for (uint32_t j = 0; j < bodyLength; ++j) {
        // Takes the position off before the lookup, wrapping in a byte: a stored 4 at j = 10 gives
        // 250, and inverse[250] is the original. Reading runs a full header ahead of writing, so
        // no byte is overwritten before use.
        uint8_t b = inverse[static_cast<uint8_t>(buffer[ProtectionHeaderSize + j] - j)];
        buffer[j] = b;
        sum += b;
    }
    uint32_t check = GetLongHighFirst(&buffer[28]);
    uint32_t checkBytes = static_cast<uint32_t>(buffer[28]) + buffer[29] + buffer[30] + buffer[31];
    // The sum includes the checksum's own four bytes, so they are added to the other side. If the
    // remaining bytes sum to 10000, the stored value must be 9490 = 0x2512; its bytes add 37 + 18
    // = 55, and 9490 + 55 + 510 = 10055 matches.
    return sum == check + checkBytes + 510;
}

namespace {
// Opens a header block with the public part of a key: its 64 bytes, or false.
bool OpenBlock(const uint8_t* file, unsigned index, const RsaPublicKeyRecord& key, uint8_t marker,
               uint8_t opened[BlockSize]) {
    // Starts at 0, so a decryption that sets no length counts as a failure.
    unsigned length = 0;
    rsa_public_decrypt_block(opened, &length, file + index * BlockSize, BlockSize, &key, marker);
    return length == HeaderBlockSize;
}

bool OpensWith(const uint8_t* file, unsigned index, const RsaPrivateKeyRecord& key,
               uint8_t marker) {
    RsaPublicKeyRecord pub;
    // The signing keys are private records, so the public part is derived before a block can be
    // opened.
    PublicKeyOf(key, pub);
    uint8_t opened[BlockSize];
    return OpenBlock(file, index, pub, marker, opened);
}

// A block 0 that does not open with the expected key: the other program's image,
// a damaged header (another of its blocks opens) or another signer.
ImageCheck WhyBlockZeroFails(const uint8_t* file, const SigningKeySet& keys,
                             const RsaPrivateKeyRecord expected[8],
                             const RsaPrivateKeyRecord& otherKindKey) {
    const uint8_t marker = keys.PaddingMarker;
    // Tried first, because a valid image of the other program would open none of the expected
    // blocks and would look like another signer's.
    if (OpensWith(file, 0, otherKindKey, marker))
        return ImageCheck::OtherKind;
    // One later block opening with its expected key shows that the signer is right and only block
    // 0 is spoiled.
    for (unsigned i = 1; i < 8; ++i)
        if (OpensWith(file, i, expected[i], marker))
            return ImageCheck::Damaged;
    return ImageCheck::OtherKeys;
}

ImageCheck LengthCheck(const uint8_t block[HeaderBlockSize], size_t size) {
    // Added in 64 bits, because a recorded length near 2^32 plus the header would wrap in 32 bits
    // and could match a short file.
    const uint64_t whole = uint64_t(ProtectionHeaderSize) + GetLongHighFirst(&block[28]);
    if (size < whole)
        return ImageCheck::CutShort;
    return size > whole ? ImageCheck::WrongLength : ImageCheck::Good;
}
} // namespace

// A quick test without any RSA work: signed blocks look random, while plain text or sparse data
// uses few byte values. True means only that a header is possible. A file too short for one also
// gives true, and the header checks report it as WrongLength.
bool MayHaveSignedHeader(const uint8_t* file, size_t size) {
    if (size < ProtectionHeaderSize)
        return true;
    // 1024 random bytes use about 251 of the 256 values; fewer than 160 has a chance
    // far below 2^-100.
    bool seen[256] = {};
    unsigned values = 0;
    for (size_t i = 0; i < ProtectionHeaderSize; ++i)
        if (!seen[file[i]]) {
            seen[file[i]] = true;
            ++values;
        }
    return values >= 160;
}

namespace {
// CheckDesignerHeader, with block 0's data in first.
ImageCheck CheckDesignerBlocks(const uint8_t* file, size_t size, const SigningKeySet& keys,
                               uint8_t first[BlockSize]) {
    if (size < ProtectionHeaderSize)
        return ImageCheck::WrongLength;
    const uint8_t marker = keys.PaddingMarker;
    RsaPublicKeyRecord pub[8];
    for (unsigned i = 0; i < 8; ++i)
        PublicKeyOf(keys.ImageSigningKeys[i], pub[i]);
    // Block 0 comes first because the later comparisons rely on its contents; only when it fails
    // are other keys tried to find the reason.
    if (!OpenBlock(file, 0, pub[0], marker, first))
        return WhyBlockZeroFails(file, keys, keys.ImageSigningKeys, keys.PdcSigningKeys[0]);
    if (std::memcmp(first, DesignerImageType, 8) != 0)
        return ImageCheck::OtherKind;
    // Block 0 must carry copy index 0 and a matching CRC before its length field is used.
    if (first[62] != 0 || first[63] != Crc8(first, 63))
        return ImageCheck::Damaged;
    const ImageCheck length = LengthCheck(first, size);
    if (length != ImageCheck::Good)
        return length;
    // The copies differ from block 0 only in their index and CRC.
    uint8_t opened[BlockSize];
    for (unsigned i = 1; i < 4; ++i) {
        if (!OpenBlock(file, i, pub[i], marker, opened) || opened[62] != i ||
            opened[63] != Crc8(opened, 63) || std::memcmp(opened, first, 62) != 0)
            return ImageCheck::Damaged;
    }
    // The four quarters hold 256 bytes, so if none repeats, every value occurs once and the table
    // can be inverted.
    bool seen[256] = {};
    for (unsigned q = 0; q < 4; ++q) {
        if (!OpenBlock(file, 4 + q, pub[4 + q], marker, opened))
            return ImageCheck::Damaged;
        for (unsigned i = 0; i < 64; ++i) {
            if (seen[opened[i]])
                return ImageCheck::Damaged;
            seen[opened[i]] = true;
        }
    }
    // Images made before the header carried the digest.
    if (std::all_of(&first[BodyDigestOffset], &first[BodyDigestOffset + BodyDigestSize],
                    [](uint8_t b) { return b == 0xFF; }))
        return ImageCheck::OtherKind;
    // FillHeaderBlock leaves these two bytes at 0xFF, so any other value means the block was not
    // built by it.
    if (first[60] != 0xFF || first[61] != 0xFF)
        return ImageCheck::Damaged;
    return ImageCheck::Good;
}
} // namespace

ImageCheck CheckDesignerHeader(const uint8_t* file, size_t size, const SigningKeySet& keys) {
    uint8_t first[BlockSize];
    // The opened block is needed only by CheckDesignerImage, so it is dropped here.
    return CheckDesignerBlocks(file, size, keys, first);
}

ImageCheck CheckDesignerImage(const uint8_t* file, size_t size, const SigningKeySet& keys) {
    uint8_t first[BlockSize];
    const ImageCheck header = CheckDesignerBlocks(file, size, keys, first);
    if (header != ImageCheck::Good)
        return header;
    uint8_t digest[BodyDigestSize];
    // The header check has already shown that size equals header plus recorded length, so the
    // subtraction cannot wrap and the digest covers exactly the body.
    BodyDigest(file + ProtectionHeaderSize, size - ProtectionHeaderSize, digest);
    if (std::memcmp(&first[BodyDigestOffset], digest, BodyDigestSize) != 0)
        return ImageCheck::Damaged;
    return ImageCheck::Good;
}

// Checks that the blocks DecodeDownloadFile needs will open and that the length fits. The body is
// not read, so damage there only shows up in that function's checksum.
ImageCheck CheckPdcHeader(const uint8_t* file, size_t size, const SigningKeySet& keys) {
    if (size < ProtectionHeaderSize)
        return ImageCheck::WrongLength;
    const uint8_t marker = keys.PaddingMarker;
    uint8_t first[BlockSize];
    if (!OpenBlock(file, 0, keys.PdcCheckKeys[0], marker, first))
        return WhyBlockZeroFails(file, keys, keys.PdcSigningKeys, keys.ImageSigningKeys[0]);
    const ImageCheck length = LengthCheck(first, size);
    if (length != ImageCheck::Good)
        return length;
    // The checksum reads bytes 28-31 of the body.
    if (size - ProtectionHeaderSize < 32)
        return ImageCheck::WrongLength;
    uint8_t opened[BlockSize];
    // PdcCheckKeys holds the key of block 0 and then those of blocks 4 to 7, so table quarter q
    // uses entry 1 + q.
    for (unsigned q = 0; q < 4; ++q)
        if (!OpenBlock(file, 4 + q, keys.PdcCheckKeys[1 + q], marker, opened))
            return ImageCheck::Damaged;
    return ImageCheck::Good;
}

// Gives the message for a failed check and an empty string for Good. Only the OtherKind message
// includes the file name.
AnsiString ImageCheckText(ImageCheck check, const AnsiString& fileName) {
    switch (check) {
    case ImageCheck::Good:
        break;
    case ImageCheck::CutShort:
        return "下载文件不完整 !";
    case ImageCheck::WrongLength:
        return "文件长度无效 !";
    case ImageCheck::Damaged:
        return "下载文件已损坏 !";
    case ImageCheck::OtherKeys:
        return "该文件不是用您的签名密钥签名的下载文件 !";
    case ImageCheck::OtherKind:
        return AnsiString("由于文件类型或者版本不对，不能打开该文件：") + fileName;
    }
    return AnsiString();
}
