// Sending a download image's body to the device in 4096-byte blocks, apart from
// any window: progress, status and cancel reach the caller through callbacks.
#pragma once

#include "AnsiString.h"
#include "BlockTransfer.h"
#include "WinTypes.h"

#include <cstdint>

class TStream;

inline constexpr uint32_t DownloadHeaderSize = 1024;
inline constexpr uint32_t DownloadMinFileSize = 1152;
inline constexpr uint32_t DownloadMaxFileSize = 0x3200000;
inline constexpr uint32_t DownloadBlockSize = 4096;
// Every reply of the download is waited for this long.
inline constexpr DWORD DownloadTimeout = 1000;

inline const char* const DownloadFinishText = "Down Load Finish !";
inline const char* const DownloadFailText = "Download Fail !";

// True when a file of this size may be sent.
bool DownloadFileSizeValid(int64_t fileSize);
// The bytes the device receives for a file of this size: the body and 32 bytes
// 0xFF, rounded up to a multiple of 0x10000, within 28 address bits.
uint32_t DownloadTransferSize(uint32_t fileSize);

// The transfer over the open pipes. The stream stands after the 1024-byte header;
// fileSize is the whole file's. A monochrome project's transfer begins with the
// query; the blocks go out through SendBlocks (a block may go out again, read anew
// from the stream), the end command only after they were confirmed. Every failure
// reports why (LinkFaultText), then "Download Fail !"; a cancel (the callback, or the
// link stopped) reports DownloadCancelledText.
DownloadOutcome RunDownload(TStream& body, uint32_t fileSize, bool monochrome,
                            const DownloadCallbacks& callbacks);

// One 0x90 block of 4096 bytes at the address; true when it was acknowledged.
bool SendDownloadBlock(uint32_t address, const uint8_t* data);
