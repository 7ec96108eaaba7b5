// zlnetsdk's LAN device search: synchronous, whole records only.

#include "Library.h"
#include "zlnetsdk.h"
#include "zstandin/Discovery.h"
#include "zstandin/RecordText.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

// Records are laid back to back in the caller's buffer, so the size is also the step between them.
static_assert(sizeof(ZlnetSearchRecord) == 156, "zlnetsdk search record layout");
static_assert(offsetof(ZlnetSearchRecord, port) == 16, "zlnetsdk search record layout");
static_assert(offsetof(ZlnetSearchRecord, netmask) == 24, "zlnetsdk search record layout");
static_assert(offsetof(ZlnetSearchRecord, gateway) == 40, "zlnetsdk search record layout");
static_assert(offsetof(ZlnetSearchRecord, mac) == 56, "zlnetsdk search record layout");

namespace {

using nlohmann::json;
using zstandin::copyText;

} // namespace

// Returns 1 with the bytes written in returnedLength, or 0 with the last error set. Finding no
// device is not in itself a failure.
int32_t ZLNET_SearchDevices(char* buffer, int32_t size, int32_t* returnedLength, int32_t waitMs)
{
    if (!buffer || size < 0 || !returnedLength) {
        zlnet::setLastError(ZLNET_ERR_BAD_ARGUMENT);
        return 0;
    }
    // Rounds down to whole records: 400 bytes hold 2 of 156, and the last 88 stay untouched.
    const std::size_t capacity = static_cast<std::size_t>(size) / sizeof(ZlnetSearchRecord);
    std::size_t count = 0;
    zstandin::discovery::Search search;
    const auto end = search.run("zlnetsdk", zwire::Millis(std::max(waitMs, 0)), [&](const json& device) {
        // Devices beyond the capacity are dropped without an error.
        if (count >= capacity)
            return;
        ZlnetSearchRecord record{};
        copyText(record.ip, device, "ip");
        const auto port = device.find("port");
        // A missing or non-integer port becomes 0.
        record.port = port != device.end() && port->is_number_integer() ? port->get<int32_t>() : 0;
        copyText(record.netmask, device, "mask");
        copyText(record.gateway, device, "gateway");
        copyText(record.mac, device, "mac");
        // Copied bytewise because a char buffer need not be aligned for the record.
        std::memcpy(buffer + count * sizeof record, &record, sizeof record);
        ++count;
    });
    // With no wait asked for, an unreachable network still counts as success.
    if (end == zstandin::discovery::SearchEnd::Unreachable && waitMs > 0) {
        *returnedLength = 0;
        zlnet::setLastError(ZLNET_ERR_NETWORK);
        return 0;
    }
    *returnedLength = static_cast<int32_t>(count * sizeof(ZlnetSearchRecord));
    return 1;
}
