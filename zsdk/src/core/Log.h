// The layer's two outputs: the log ("#ZSDK# " lines, standard error by default) and the
// trace (standard output). Both go through replaceable sinks so that tests can capture
// them. No line may carry a password, key, access text, client key or cookie.
#pragma once

#include "core/InternalApi.h"

#include <functional>
#include <string>
#include <string_view>

namespace zsdk {

// Receives one whole line, with its prefix and line feed.
using LineSink = std::function<void(const std::string& line)>;

// Writes "#ZSDK# " + text + "\n" to the log sink.
ZSDK_INTERNAL void logLine(std::string_view text);
// Writes "\n" + text + "\n" to the trace sink.
ZSDK_INTERNAL void traceLine(std::string_view text);

// Replaces a sink; an empty sink restores the default (stderr for the log, stdout for
// the trace). Thread-safe; a line is delivered whole.
ZSDK_INTERNAL void setLogSink(LineSink sink);
ZSDK_INTERNAL void setTraceSink(LineSink sink);

} // namespace zsdk
