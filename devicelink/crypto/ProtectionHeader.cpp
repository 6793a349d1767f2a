#include "ProtectionHeader.h"

#include "BigNum.h"
#include "Crc8.h"

const char DesignerImageType[8] = {'V', '6', '2', '2', ' ', 'P', 'r', 'j'};
const char PdcImageType[8] = {'5', '1', 'V', 'e', 'k', 'P', 'r', 'j'};

namespace {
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
    return static_cast<uint8_t>(NextRandom(0) >> 8);
}
} // namespace

uint32_t ProtectionSeed(TDateTime when) {
    Word year, month, day, hour, minute, second, msec;
    DecodeDate(when, year, month, day);
    DecodeTime(when, hour, minute, second, msec);
    return (static_cast<uint32_t>(year) + month + day) *
           (static_cast<uint32_t>(hour) + minute + second + msec);
}

uint32_t PackedHeaderDate(TDateTime when) {
    Word year, month, day, hour, minute, second, msec;
    DecodeDate(when, year, month, day);
    DecodeTime(when, hour, minute, second, msec);
    return ((static_cast<uint32_t>(year) - 2000u) << 20) + (static_cast<uint32_t>(month) << 16) +
           (static_cast<uint32_t>(day) << 11) + (static_cast<uint32_t>(hour) << 6) + minute;
}

void MakeProtectionHeader(uint8_t header[ProtectionHeaderSize], uint8_t substitution[256],
                          const char typeText[8], uint32_t bodyLength,
                          const RsaPrivateKeyRecord keys[8], uint8_t paddingMarker,
                          const uint8_t headerText[16], TDateTime when) {
    NextRandom(ProtectionSeed(when));

    uint8_t block[HeaderBlockSize];
    ClearBytes(block, 0xFF, sizeof(block));
    CopyBytes(block, typeText, 8);
    PutLongHighFirst(&block[8], PackedHeaderDate(when));
    CopyBytes(&block[12], headerText, 16);
    PutLongHighFirst(&block[28], bodyLength);
    block[62] = 0;

    // A permutation drawn by rejection: the low 16 bits of the state run through
    // every value, so every byte comes up.
    bool used[256] = {};
    for (unsigned n = 0; n < 256; ++n) {
        uint8_t v = DrawByte();
        while (used[v])
            v = DrawByte();
        used[v] = true;
        substitution[n] = v;
    }

    unsigned length = 0;
    for (unsigned i = 0; i < 4; ++i) {
        block[62] = static_cast<uint8_t>(i);
        block[63] = Crc8(block, 63);
        RsaPrivateEncrypt(&header[i * BlockSize], &length, block, sizeof(block), &keys[i],
                          paddingMarker);
    }

    uint8_t inverse[256];
    for (unsigned i = 0; i < 256; ++i)
        inverse[substitution[i]] = static_cast<uint8_t>(i);
    for (unsigned q = 0; q < 4; ++q)
        RsaPrivateEncrypt(&header[(4 + q) * BlockSize], &length, &inverse[64 * q], 64, &keys[4 + q],
                          paddingMarker);
    ClearBytes(inverse, 0, sizeof(inverse));
}

void SubstituteBody(uint8_t* body, size_t length, const uint8_t substitution[256], size_t end) {
    size_t limit = length < end ? length : end;
    for (size_t j = 0; j < limit; ++j)
        body[j] = static_cast<uint8_t>(substitution[body[j]] + j);
}

std::vector<uint8_t> ProtectDesignerImage(const uint8_t* body, uint32_t length,
                                          const SigningKeySet& keys, TDateTime when) {
    std::vector<uint8_t> image(ProtectionHeaderSize + static_cast<size_t>(length));
    uint8_t substitution[256];
    MakeProtectionHeader(image.data(), substitution, DesignerImageType, length,
                         keys.ImageSigningKeys, keys.PaddingMarker, keys.HeaderText, when);
    CopyBytes(image.data() + ProtectionHeaderSize, body, length);
    SubstituteBody(image.data() + ProtectionHeaderSize, length, substitution,
                   DesignerSubstitutionEnd);
    ClearBytes(substitution, 0, sizeof(substitution));
    return image;
}

bool protect_download_image(std::vector<uint8_t>& image, const SigningKeySet& keys,
                            TDateTime when) {
    uint32_t length = static_cast<uint32_t>(image.size());
    uint8_t header[ProtectionHeaderSize];
    uint8_t substitution[256];
    MakeProtectionHeader(header, substitution, PdcImageType, length, keys.PdcSigningKeys,
                         keys.PaddingMarker, keys.HeaderText, when);
    SubstituteBody(image.data(), image.size(), substitution, image.size());
    image.insert(image.begin(), header, header + ProtectionHeaderSize);
    ClearBytes(substitution, 0, sizeof(substitution));
    return true;
}

bool DecodeDownloadFile(uint8_t* buffer, uint32_t& downloadSize, const SigningKeySet& keys) {
    if (downloadSize < ProtectionHeaderSize)
        return false;
    uint8_t header[ProtectionHeaderSize];
    CopyBytes(header, buffer, ProtectionHeaderSize);

    uint8_t opened[BlockSize];
    unsigned length = 0;
    rsa_public_decrypt_block(opened, &length, header, BlockSize, &keys.PdcCheckKeys[0],
                             keys.PaddingMarker);
    if (length != HeaderBlockSize)
        return false;
    uint32_t bodyLength = GetLongHighFirst(&opened[28]);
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
        CopyBytes(&inverse[64 * q], opened, 64);
    }

    downloadSize = bodyLength;
    uint32_t sum = 0;
    for (uint32_t j = 0; j < bodyLength; ++j) {
        uint8_t b = inverse[static_cast<uint8_t>(buffer[ProtectionHeaderSize + j] - j)];
        buffer[j] = b;
        sum += b;
    }
    uint32_t check = GetLongHighFirst(&buffer[28]);
    uint32_t checkBytes = static_cast<uint32_t>(buffer[28]) + buffer[29] + buffer[30] + buffer[31];
    return sum == check + checkBytes + 510;
}
