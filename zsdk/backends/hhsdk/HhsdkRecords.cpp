/*
 * Converts between the vendor library's fixed-size records and the layer's own types, in both
 * directions. The functions keep no state between calls and work only on what the caller passes
 * in. Those that can meet unusable input return an empty optional instead of a partly filled
 * result; the others write straight into the caller's object.
 */
#include "hhsdk/HhsdkRecords.h"

#include "backend/BaseSdkInterface.h"
#include "common/FramePacket.h"
#include "core/Utils.h"
#include "hhsdk/HhsdkTables.h"

#include <algorithm>
#include <cstring>

namespace zsdk::backends::hhsdk {
namespace {

// The array reference fixes the size at four bytes, which are copied in order with no byte swap.
void copyAddress(const uint8_t (&from)[4], ZSDK_IPv4& to)
{
    std::memcpy(to.octets, from, 4);
}

void copyAddress(const ZSDK_IPv4& from, uint8_t (&to)[4])
{
    std::memcpy(to, from.octets, 4);
}

template <std::size_t N> bool putText(char (&field)[N], const std::string& text)
{
    // The NUL needs a byte too: a 32-byte field takes 31 characters and refuses 32, before
    // anything is written.
    if (text.size() >= N)
        return false;
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    return true;
}

} // namespace

std::optional<ZSDK_DeviceInfo> deviceInfoFromRecord(const HhsdkDeviceRecord& record)
{
    const int32_t analog = record.analogChannels;
    const int32_t digital = record.digitalChannels;
    // Comparing digital with what analog leaves avoids a sum that could overflow: 16 analog
    // channels allow 48 digital, and 49 is refused.
    if (analog < 0 || digital < 0 || analog > kMaxChannels || digital > kMaxChannels - analog)
        return std::nullopt;
    std::string firmware;
    std::size_t kept = 0;
    for (const std::string& part : splitToList(fixedText(record.firmware, sizeof record.firmware), ".")) {
        if (kept == kFirmwareParts)
            break;
        firmware += (kept++ ? "." : "") + part;
    }

    ZSDK_DeviceInfo info;
    // A kind outside the table, such as 2 or 6, gives type 2.
    const bool recorder =
        std::find(kRecorderKinds.begin(), kRecorderKinds.end(), record.deviceKind) != kRecorderKinds.end();
    info.deviceType = recorder ? 1 : 2;
    info.typeName = BaseSdkInterface::deviceTypeName(info.deviceType);
    info.firmwareStamp = "U.4.B." + firmware;
    info.analogChannels = analog;
    info.digitalChannels = digital;
    info.totalChannels = analog + digital;
    return info;
}

void fillMediaPacket(const HhsdkFrameRecord& frame, const FamilyDescriptor& family, PacketClock& clock,
                     ZSDK_MediaPacket& packet)
{
    // The library gives no speed: live plays run at level 0.
    fillPacketFromFrame(frame, frame.frameType == VIDEONET_FRAME_AUDIO, 0, family, clock, packet);
}

void ipInfoFromRecords(const HhsdkNetworkRecord& network, const HhsdkDnsRecord& dns, ZSDK_DeviceIpInfo& info)
{
    copyAddress(network.address, info.address);
    copyAddress(network.mask, info.netmask);
    copyAddress(network.gateway, info.gateway);
    copyAddress(dns.first, info.dns1);
    copyAddress(dns.second, info.dns2);
}

// Anything else the record holds stays as the caller passed it.
void addressesIntoRecord(const ZSDK_DeviceIpInfo& info, HhsdkNetworkRecord& network)
{
    copyAddress(info.address, network.address);
    copyAddress(info.netmask, network.mask);
    copyAddress(info.gateway, network.gateway);
}

void dnsIntoRecord(const ZSDK_DeviceIpInfo& info, HhsdkDnsRecord& dns)
{
    copyAddress(info.dns1, dns.first);
    copyAddress(info.dns2, dns.second);
}

std::optional<HhsdkPasswordRecord> passwordRecord(const std::string& user, const std::string& current,
                                                  const std::string& next)
{
    // Zeroed first, so the bytes behind each text are zero.
    HhsdkPasswordRecord record{};
    if (!putText(record.user, user) || !putText(record.currentPassword, current) ||
        !putText(record.newPassword, next))
        return std::nullopt;
    return record;
}

} // namespace zsdk::backends::hhsdk
