// Reading the replies of the cloud services and encoding their request bodies.
#pragma once

#include "core/InternalApi.h"
#include "core/Json.h"
#include "zsdk/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zsdk::cloud {

// Internal cloud error codes: the service's "error_code" when it is one the layer knows, else 8.
enum CloudInternalError : int32_t
{
    kCloudOk = 0,
    kCloudUnreadable = 8,
    kCloudAskDeviceManagement = 4000,
};

// The request could not be exchanged at all (refused, reset, timed out). It reads like a reply
// that cannot be read, so no caller ever takes a transport failure for success.
constexpr int32_t kCloudTransportFailure = kCloudUnreadable;

// The one-line JSON object inside a reply: on the first line that has a "{" with a "}" after
// it, the text from its first "{" to its last "}". Empty when there is none.
ZSDK_INTERNAL std::string extractJsonObject(std::string_view reply);

// The internal code of a decoded reply object; empty when "error_code" is missing or no integer.
ZSDK_INTERNAL std::optional<int32_t> mapCloudErrorCode(const json::Value& object);

// The internal code of a reply text; 8 for anything that cannot be read.
ZSDK_INTERNAL int32_t parseCloudReply(std::string_view reply);

// Percent-encoding of request bodies: [0-9A-Za-z-_.~] kept, every other byte as %hh (lower case).
ZSDK_INTERNAL std::string urlEncode(std::string_view text);

// The ZSDK_Error of a cloud login for an internal code.
ZSDK_INTERNAL ZSDK_Error loginErrorFor(int32_t internalCode);

// The ZSDK_Error of a relay lookup for an internal code.
ZSDK_INTERNAL ZSDK_Error relayErrorFor(int32_t internalCode);

// A reply as it may be traced: every "device_password" value blanked, wherever it stands.
// A reply that cannot be decoded is shown by its length only, so that nothing in it leaks.
ZSDK_INTERNAL std::string redactedReply(std::string_view reply);

} // namespace zsdk::cloud
