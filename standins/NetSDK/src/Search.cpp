// NetSDK's LAN device search, answered by the simulator's discovery service.

#include "Library.h"
#include "NetSDK.h"
#include "zstandin/Discovery.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <string>

// The caller's callback reads this record by its binary layout, so these checks stop the build if
// a field moves.
static_assert(sizeof(NetsdkSearchRecord) == 304, "NetSDK search record layout");
static_assert(offsetof(NetsdkSearchRecord, ip) == 64, "NetSDK search record layout");
static_assert(offsetof(NetsdkSearchRecord, netmask) == 68, "NetSDK search record layout");
static_assert(offsetof(NetsdkSearchRecord, gateway) == 72, "NetSDK search record layout");
static_assert(offsetof(NetsdkSearchRecord, port) == 240, "NetSDK search record layout");
static_assert(offsetof(NetsdkSearchRecord, mac) == 269, "NetSDK search record layout");

namespace {

using nlohmann::json;

std::string textOf(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A dotted address as the record holds it (network order in memory: first octet lowest); 0 when
// the text is no IPv4 address.
std::uint32_t addressValue(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 ? address.s_addr : 0;
}

NetsdkSearchRecord recordOf(const json& device)
{
    NetsdkSearchRecord record{};
    record.ip = addressValue(textOf(device, "ip"));
    record.netmask = addressValue(textOf(device, "mask"));
    record.gateway = addressValue(textOf(device, "gateway"));
    const auto port = device.find("port");
    record.port = port != device.end() && port->is_number_integer() ? port->get<int32_t>() : 0;
    const std::string mac = textOf(device, "mac");
    // The record starts zeroed and at most one byte less than the field is copied, so a long text
    // is cut and still ends in a NUL.
    std::memcpy(record.mac, mac.data(), std::min(mac.size(), sizeof record.mac - 1));
    return record;
}

} // namespace

int32_t H264_DVR_SearchDevice_V2(NetsdkSearchCallback callback, void* user, int32_t waitMs)
{
    if (!callback) {
        netsdk::core().setLastError(NETSDK_ERR_BAD_ARGUMENT);
        return 0;
    }
    zstandin::discovery::Search search;
    // A negative wait is raised to 0 before the search runs.
    const auto end = search.run("NetSDK", zwire::Millis(std::max(waitMs, 0)), [&](const json& device) {
        const NetsdkSearchRecord record = recordOf(device);
        // The record is a local of this handler, so the pointer holds only during the callback; a
        // caller that wants to keep the data must copy it.
        callback(&record, user);
    });
    // An unreachable discovery service is an error only when the caller asked for a positive wait.
    // With a wait of 0 or less the function returns 1 all the same, as it does when no device was
    // found.
    if (end == zstandin::discovery::SearchEnd::Unreachable && waitMs > 0) {
        netsdk::core().setLastError(NETSDK_ERR_CONNECT);
        return 0;
    }
    return 1;
}
