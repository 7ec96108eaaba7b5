// The search library's device description: its reading into a ZSDK_Search_DeviceInfo, the
// firmware stamp text and the mapping of the library's result numbers.
#pragma once

#include "core/InternalApi.h"
#include "core/Json.h"
#include "zsdk/search.h"

#include <string>

namespace zsdk::search {

// Reads a description text into record. On success the whole record is replaced and code 0
// written; on failure the record is left as it was and code 42 (unreadable, a required key
// missing, a value of the wrong kind) or 43 (no MAC or no IP address) written. The text is
// logged; it carries no credentials. result may be null. Never throws.
ZSDK_INTERNAL bool parseDeviceJSON(const std::string& text, ZSDK_Search_DeviceInfo& record,
                                   ZSDK_Result* result);

// Removes each comma that white space and then a closing brace or bracket follow (written by some
// firmware), outside JSON strings; everything else stays as it is. Linear in the text's length.
ZSDK_INTERNAL std::string repairTrailingCommas(const std::string& text);

// "U.<kind>.B.<board>.C.<modules>.S.<stamp>" from the "DEVICE_CONFIG" object; throws
// std::runtime_error when one of the three texts is missing.
ZSDK_INTERNAL std::string buildFirmwareStamp(int32_t kind, const json::Value& deviceConfig);
// "U.<kind>": the stamp of a device that only a vendor search found.
ZSDK_INTERNAL std::string buildFirmwareStamp(int32_t kind);

// 0 -> 0, 1..5 -> 44..48, anything else -> 1; the vendor code is the library's number.
ZSDK_INTERNAL ZSDK_Result searchResultToError(int32_t number);

} // namespace zsdk::search
