// Small stateless operations shared by the layer: texts, MAC and IPv4 addresses,
// date-times, the layer's temporary folder and formatters. None of them throws.
#pragma once

#include "core/InternalApi.h"
#include "zsdk/result.h"
#include "zsdk/types.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <string_view>

namespace zsdk {

using StringList = std::list<std::string>;

// Texts (bytes; case conversion changes only A-Z and a-z).
ZSDK_INTERNAL bool containsChar(std::string_view text, char c);
ZSDK_INTERNAL bool containsAnyOf(std::string_view text, std::string_view chars);
ZSDK_INTERNAL bool containsWhitespace(std::string_view text);
ZSDK_INTERNAL void removeChar(char c, std::string& text);
// Replaces left to right; an inserted replacement is not scanned again.
ZSDK_INTERNAL std::string replaceAll(const std::string& text, const std::string& search,
                                     const std::string& replacement);
// Keeps empty pieces, also a last one after a trailing delimiter.
ZSDK_INTERNAL StringList splitToList(const std::string& text, const std::string& delimiter);
// Line-reader pieces: a trailing delimiter adds no empty last piece.
ZSDK_INTERNAL StringList splitByStream(const std::string& text, char delimiter);
ZSDK_INTERNAL std::string toLower(std::string text);
ZSDK_INTERNAL std::string toUpper(std::string text);
ZSDK_INTERNAL std::string twoDigits(int value);

// MAC and IPv4 addresses.
ZSDK_INTERNAL StringList splitMac(const std::string& text);
// True when every part of splitMac is two hexadecimal digits (any number of parts).
ZSDK_INTERNAL bool isMacAddress(const std::string& text);
// ":" and "-" removed, the rest as one hexadecimal number; 0 when it is not wholly one
// or does not fit a signed 64-bit value.
ZSDK_INTERNAL int64_t macToInt64(const std::string& text);
// Cuts text (changed by the call) at the dots into four bytes. Fewer than four pieces
// leave all four bytes 0 and answer false.
ZSDK_INTERNAL bool parseIpv4(std::string& text, uint8_t out[4]);

// Date-times, taken as UTC.
ZSDK_INTERNAL int64_t netTimeToTime(const ZSDK_DateTime& dateTime);
// The date-time of seconds since 1970 (UTC); all zero when they are out of range.
ZSDK_INTERNAL ZSDK_DateTime timeToNetTime(int64_t seconds);
ZSDK_INTERNAL bool isZeroDateTime(const ZSDK_DateTime& dateTime);
// A clock reading run on by the time since `since` (to the nearest second), as a clock runs while
// a call works; the all-zero date-time (no clock) stays as it is.
ZSDK_INTERNAL ZSDK_DateTime runOn(const ZSDK_DateTime& dateTime, std::chrono::steady_clock::time_point since);
// The minute (0 to 1440) of the searched day of month at which the time value lies,
// clipped to that day.
ZSDK_INTERNAL int32_t minuteOfDay(int64_t time, int searchedDay);

// The layer's private temporary folder (mode 0700, owned by the user), with a trailing "/".
ZSDK_INTERNAL std::string sdkTempFolder();
ZSDK_INTERNAL std::string createSdkTempFolder();
ZSDK_INTERNAL void removeSdkTempFolder();
// Size in bytes, or -1 when the file's status cannot be read.
ZSDK_INTERNAL int64_t fileSize(const std::string& path);
// True only when every byte was written.
ZSDK_INTERNAL bool writePacketDump(const void* data, std::size_t length, std::FILE* file);

// Formatters.
// "0x" and the value as upper-case hexadecimal, at least eight digits.
ZSDK_INTERNAL std::string handleToString(uint64_t handle);
ZSDK_INTERNAL std::string handleToString(const void* handle);
ZSDK_INTERNAL std::string resultToString(const ZSDK_Result& result);
// 1 "h264", 2 "avi", 3 "mp4", otherwise "".
ZSDK_INTERNAL std::string exportFormatName(int32_t kind);
// FFmpeg codec number of "h264" (27), "h265" (173), "jpeg" (7), any case; otherwise 0.
ZSDK_INTERNAL int32_t codecFromName(const std::string& name);

} // namespace zsdk
