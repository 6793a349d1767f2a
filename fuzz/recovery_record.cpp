// The record beside a recovery copy, as a damaged or foreign file may hold it: a record
// that parses is written out and parsed again to the same record.
#include "FuzzSupport.h"

#include "Recovery.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vcl::RecoveryRecord record;
    if (!vcl::ParseRecoveryRecord(text, record))
        return 0;
    if (record.Pid <= 0 || record.Program.empty() || record.Kind.empty())
        std::abort();
    const std::string written = vcl::FormatRecoveryRecord(record);
    vcl::RecoveryRecord again;
    if (!vcl::ParseRecoveryRecord(written, again) || vcl::FormatRecoveryRecord(again) != written)
        std::abort();
    return 0;
}
