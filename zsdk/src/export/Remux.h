#pragma once

#include "core/InternalApi.h"

#include <cstdint>
#include <string>

namespace zsdk {

struct RemuxOutcome
{
    bool ok = false;
    int64_t packetsWritten = 0;
    int writeError = 0; // the errno of a failed open or write of the output (ENOSPC ...), else 0
};

// Copies the coded streams of `input` into a new container chosen by the extension of `output`
// ("h264", "avi", "mp4"), without decoding. The output's parent folder is created when missing (one
// level only). An input that yields no packet, or any write error, is a failure; a failed output file
// is removed. Failure messages go to standard error; packet traces to standard output when
// `tracePackets` is set.
ZSDK_INTERNAL RemuxOutcome remuxToFile(const std::string& input, const std::string& output,
                                       bool tracePackets = false);

} // namespace zsdk
