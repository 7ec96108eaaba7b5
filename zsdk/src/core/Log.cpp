/*
 * Sends finished lines to a replaceable log or trace sink, or to stderr and stdout when none is
 * set. One mutex guards both sinks and is held during delivery, so lines from different threads do
 * not mix.
 */
#include "core/Log.h"

#include <cstdio>
#include <mutex>

namespace zsdk {
namespace {

struct Sinks
{
    std::mutex mutex;
    LineSink log;
    LineSink trace;
};

Sinks& sinks()
{
    // Created on first use, so logging also works from static initialisers in other files.
    static Sinks instance;
    return instance;
}

void writeTo(std::FILE* stream, const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

} // namespace

void logLine(std::string_view text)
{
    std::string line = "#ZSDK# ";
    line.append(text);
    line += '\n';
    Sinks& s = sinks();
    std::lock_guard lock(s.mutex);
    if (s.log) {
        // Runs under the non-recursive mutex: a sink must not log, trace or replace a sink itself.
        s.log(line);
    } else {
        writeTo(stderr, line);
    }
}

void traceLine(std::string_view text)
{
    std::string line = "\n";
    line.append(text);
    line += '\n';
    Sinks& s = sinks();
    std::lock_guard lock(s.mutex);
    if (s.trace) {
        s.trace(line);
    } else {
        writeTo(stdout, line);
    }
}

void setLogSink(LineSink sink)
{
    std::lock_guard lock(sinks().mutex);
    sinks().log = std::move(sink);
}

void setTraceSink(LineSink sink)
{
    std::lock_guard lock(sinks().mutex);
    sinks().trace = std::move(sink);
}

} // namespace zsdk
