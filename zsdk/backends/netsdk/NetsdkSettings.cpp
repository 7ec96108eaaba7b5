// NetsdkInterface: the wired network, DHCP, MAC address, channel names, Wi-Fi and the digital
// channels of a recorder.

#include "core/Log.h"
#include "core/ResultCodes.h"
#include "netsdk/NetsdkInterface.h"
#include "netsdk/NetsdkSettingsRecords.h"
#include "netsdk/NetsdkTables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace tables = zsdk::backends::netsdk;

namespace {

// The call takes no login, so the code is not tied to a session. Read it straight after the call
// that failed, before another NetSDK call can replace it.
int32_t lastError()
{
    return NetSdk_GetLastError();
}

// A write counts as stored in two cases: a positive answer, or the one code saying that the device
// must restart first. That code has to be matched by itself, because the other methods here would
// otherwise take it for a failure.
bool stored(int32_t answer)
{
    return answer >= 1 || answer == NETSDK_ERR_NEEDS_REBOOT;
}

} // namespace

// Hands back the library's raw answer and leaves judging it to the caller. The byte count goes
// through a local because returned may be null; when it is given, it is set even if the read
// failed, so check the answer as well.
int32_t NetsdkInterface::readConfig(uint32_t command, int32_t channel, void* record, uint32_t size,
                                    int32_t wait, uint32_t* returned) const
{
    uint32_t filled = 0;
    const int32_t answer =
        H264_DVR_GetDevConfig(session_.login(), command, channel, record, size, &filled, wait);
    if (returned)
        *returned = filled;
    return answer;
}

// The raw answer may be NETSDK_ERR_NEEDS_REBOOT, which means stored. Callers must therefore test
// for that code before they treat an answer below 1 as an error.
int32_t NetsdkInterface::writeConfig(uint32_t command, int32_t channel, const void* record, uint32_t size,
                                     int32_t wait) const
{
    return H264_DVR_SetDevConfig(session_.login(), command, channel, record, size, wait);
}

// Returns true in every case so that a method can end with "return succeed(...)", the counterpart
// of zsdk::fail. The result is optional; when present it is overwritten whole, which also clears
// an earlier error, and its last field tells the caller about a restart.
bool NetsdkInterface::succeed(ZSDK_Result* result, bool restartNeeded)
{
    if (result)
        *result = ZSDK_Result{ZSDK_OK, 0, static_cast<uint8_t>(restartNeeded ? 1 : 0)};
    return true;
}

// Both records are read before info is touched, so a failed read leaves the caller's structure as
// it was. Addresses are copied as four octets in the order they stand, with no byte swapping.
bool NetsdkInterface::getDeviceIpInfo(ZSDK_DeviceIpInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    NetsdkNetworkRecord network{};
    if (readConfig(NETSDK_CONFIG_NETWORK, 0, &network, sizeof network, waitMs("network")) < 1)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, lastError());
    NetsdkDnsRecord dns{};
    if (readConfig(NETSDK_CONFIG_DNS, 0, &dns, sizeof dns, waitMs("network")) < 1)
        return zsdk::fail(result, ZSDK_ERR_NET_READ, lastError());
    std::memcpy(info->address.octets, network.address, 4);
    std::memcpy(info->netmask.octets, network.mask, 4);
    std::memcpy(info->gateway.octets, network.gateway, 4);
    std::memcpy(info->dns1.octets, dns.first, 4);
    std::memcpy(info->dns2.octets, dns.second, 4);
    return succeed(result);
}

// Works in two read-change-write rounds, DNS first and the address record second. The rounds are
// not undone: if the second fails, the new DNS servers are already stored although the method
// returns false.
bool NetsdkInterface::setDeviceIpInfo(const ZSDK_DeviceIpInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const int32_t wait = waitMs("network write");
    // Each record is written only over what was read: a record that could not be read would go
    // back as zeros (the MAC address and every other field with it).
    NetsdkDnsRecord dns{};
    if (readConfig(NETSDK_CONFIG_DNS, 0, &dns, sizeof dns, wait) < 1)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, lastError());
    std::memcpy(dns.first, info->dns1.octets, 4);
    std::memcpy(dns.second, info->dns2.octets, 4);
    int32_t answer = writeConfig(NETSDK_CONFIG_DNS, 0, &dns, sizeof dns, wait);
    // A restart asked for by the DNS write is only noted here, because the address record still
    // has to be written. One restart at the end then serves both.
    bool rebootDue = answer == NETSDK_ERR_NEEDS_REBOOT;
    // NETSDK_ERR_CONNECT does not end the sequence: the address record is still read and written
    // after it. Every other answer below 1, apart from the restart code, stops the method.
    if (!rebootDue && answer < 1 && answer != NETSDK_ERR_CONNECT)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, lastError());

    NetsdkNetworkRecord network{};
    if (readConfig(NETSDK_CONFIG_NETWORK, 0, &network, sizeof network, wait) < 1)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, lastError());
    std::memcpy(network.address, info->address.octets, 4);
    std::memcpy(network.mask, info->netmask.octets, 4);
    std::memcpy(network.gateway, info->gateway.octets, 4);
    answer = writeConfig(NETSDK_CONFIG_NETWORK, 0, &network, sizeof network, wait);
    if (answer == NETSDK_ERR_NEEDS_REBOOT)
        rebootDue = true;
    else if (answer < 1 && answer != NETSDK_ERR_CONNECT)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, lastError());
    if (!rebootDue)
        return succeed(result);
    // Sent only after both records are written, since acting on the device earlier could interrupt
    // the second round. The answer is not looked at, so success here means that the settings were
    // stored and a restart is due, not that this call worked.
    NetSdk_ControlDevice(session_.login(), 0, wait);
    return succeed(result, true);
}

// The record carries separate wired and Wi-Fi flags, and only the wired one is reported here;
// getWIFIsettings reads the other.
bool NetsdkInterface::getDhcpState(bool* enabled, ZSDK_Result* result)
{
    if (!enabled)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    NetsdkDhcpRecord dhcp{};
    if (readConfig(NETSDK_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, waitMs("general")) < 1)
        return zsdk::fail(result, ZSDK_ERR_DHCP_READ, lastError());
    *enabled = dhcp.wired != 0;
    return succeed(result);
}

// The record is read first because it also holds the Wi-Fi flag, which a write from a zeroed
// record would switch off. Unlike setDeviceIpInfo, this method sends no control command when a
// restart is needed; it only reports the need through the result.
bool NetsdkInterface::setDhcpState(bool enable, ZSDK_Result* result)
{
    NetsdkDhcpRecord dhcp{};
    if (readConfig(NETSDK_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, waitMs("general")) < 1)
        return zsdk::fail(result, ZSDK_ERR_DHCP_READ, lastError());
    dhcp.wired = enable ? 1 : 0;
    const int32_t answer = writeConfig(NETSDK_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, waitMs("general"));
    if (answer == NETSDK_ERR_NEEDS_REBOOT)
        return succeed(result, true);
    if (answer < 1)
        return zsdk::fail(result, ZSDK_ERR_DHCP_WRITE, lastError());
    return succeed(result);
}

bool NetsdkInterface::getMacAddress(std::string* mac, ZSDK_Result* result)
{
    if (!mac)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    NetsdkNetworkRecord network{};
    uint32_t returned = 0;
    // The read must also have filled the whole record. After a shorter one the MAC field could
    // still hold the zeros it started with and come out as an empty text. The order matters too:
    // returned is set by the call on the left of the "or".
    if (readConfig(NETSDK_CONFIG_NETWORK, 0, &network, sizeof network, waitMs("general"), &returned) < 1 ||
        returned != sizeof network)
        return zsdk::fail(result, ZSDK_ERR_DEVICE_INFO_2, lastError());
    *mac = zsdk::backends::fixedText(network.mac, sizeof network.mac);
    zsdk::traceLine("NetsdkInterface::getMacAddress mac " + *mac);
    return succeed(result);
}

bool NetsdkInterface::getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result)
{
    if (!names)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // Cleared before the read, so a failure leaves the caller with an empty list, not with old
    // names.
    names->clear();
    auto record = std::make_unique<NetsdkChannelNameRecord>();
    *record = NetsdkChannelNameRecord{};
    // Channel -1 goes with records that cover all channels at once, in contrast to the per-channel
    // reads of getDigitalChannelSettings.
    if (readConfig(NETSDK_CONFIG_CHANNEL_NAMES, -1, record.get(), sizeof *record, waitMs("general")) < 1)
        return zsdk::fail(result, ZSDK_ERR_CHANNEL_NAMES, lastError());
    // Bounded by the slots in the record as well as by the device's channels: a device with 8
    // channels yields 8 names, including empty ones. A negative cached count yields none, as the
    // loop does not start.
    const int32_t count =
        std::min(cachedDeviceInfo_.totalChannels, static_cast<int32_t>(NETSDK_MAX_CHANNELS));
    for (int32_t i = 0; i < count; ++i)
        names->push_back(zsdk::backends::fixedText(record->names[i], sizeof record->names[i]));
    return succeed(result);
}

// Names beyond the device's channel count are dropped without an error: with 4 channels and 6
// names, the first 4 are written. A negative cached count is raised to 0 before the cast to
// std::size_t, where it would otherwise turn into a huge number and no longer limit anything.
bool NetsdkInterface::setChannelsInfo(const std::vector<std::string>* names, ZSDK_Result* result)
{
    if (!names)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    auto record = std::make_unique<NetsdkChannelNameRecord>();
    *record = NetsdkChannelNameRecord{};
    if (readConfig(NETSDK_CONFIG_CHANNEL_NAMES, -1, record.get(), sizeof *record, waitMs("general")) < 1)
        return zsdk::fail(result, ZSDK_ERR_CHANNEL_NAMES, lastError());
    // Channels the list does not reach keep their names; a name longer than a slot is cut.
    const std::size_t count =
        std::min({names->size(), static_cast<std::size_t>(NETSDK_MAX_CHANNELS),
                  static_cast<std::size_t>(std::max(cachedDeviceInfo_.totalChannels, 0))});
    for (std::size_t i = 0; i < count; ++i)
        tables::putField(record->names[i], sizeof record->names[i], (*names)[i]);
    const int32_t answer = writeConfig(NETSDK_CONFIG_CHANNEL_NAMES, -1, record.get(), sizeof *record,
                                       waitMs("channel names write"));
    zsdk::traceLine(" E_SDK_CONFIG_CHANNEL_NAME bSuccess = " + std::to_string(answer) +
                    " SUCCESSE error = " + std::to_string(lastError()));
    // Has to come before the test for answers below 1, so that names stored pending a restart are
    // not reported as a failure.
    if (answer == NETSDK_ERR_NEEDS_REBOOT) {
        zsdk::traceLine("Need to reboot");
        return succeed(result, true);
    }
    // Only a positive answer means stored.
    if (answer < 1)
        return zsdk::fail(result, ZSDK_ERR_CHANNEL_NAMES, lastError());
    return succeed(result);
}

// Fills settings in stages: the Wi-Fi record, then the DHCP flag, then the scan when Wi-Fi is
// enabled. A failure at a later stage returns false with the earlier fields already overwritten,
// so the contents count only when the method returns true.
bool NetsdkInterface::getWIFIsettings(ZSDK_WIFIsettings* settings, ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    NetsdkWifiRecord wifi{};
    if (readConfig(NETSDK_CONFIG_WIFI, 0, &wifi, sizeof wifi, waitMs("network")) < 1)
        return zsdk::fail(result, ZSDK_ERR_WIFI, lastError());
    settings->enabled = wifi.enabled;
    std::memcpy(settings->ssid, wifi.ssid, sizeof settings->ssid);
    // The device may fill the field to its last byte, so the terminator is forced, here and for
    // the password. A text that long loses its last character.
    settings->ssid[sizeof settings->ssid - 1] = '\0';
    settings->deviceValue1 = wifi.channel;
    std::memcpy(settings->deviceBlock, wifi.security, sizeof settings->deviceBlock);
    settings->deviceValue2 = wifi.reserved2;
    std::memcpy(settings->password, wifi.key, sizeof settings->password);
    settings->password[sizeof settings->password - 1] = '\0';
    std::memcpy(settings->address.octets, wifi.address, 4);
    std::memcpy(settings->netmask.octets, wifi.mask, 4);
    std::memcpy(settings->gateway.octets, wifi.gateway, 4);
    NetsdkDhcpRecord dhcp{};
    if (readConfig(NETSDK_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, waitMs("network")) < 1) {
        zsdk::logLine("Get wifi DHCP state failed");
        return zsdk::fail(result, ZSDK_ERR_WIFI, lastError());
    }
    settings->dhcp = dhcp.wifi;
    // The settings also serve as the scan result, so the networks found land in the same
    // structure. wifiScan has already put its own error code into the result, and returning false
    // directly keeps that code.
    if (settings->enabled && !wifiScan(settings, result))
        return false;
    return succeed(result);
}

// The Wi-Fi record is built from settings alone, without reading the device's first. deviceValue1,
// deviceBlock and deviceValue2 go back into the fields getWIFIsettings took them from, so start
// from settings that method has filled and change only what is needed.
bool NetsdkInterface::setWIFIsettings(const ZSDK_WIFIsettings* settings, ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const int32_t wait = waitMs("network");
    NetsdkWifiRecord wifi{};
    wifi.enabled = settings->enabled;
    // The copies of ssid and password take the record's field sizes here but the settings' sizes
    // in getWIFIsettings. The arrays of both types must therefore keep equal lengths, or one
    // direction would read past its source.
    std::memcpy(wifi.ssid, settings->ssid, sizeof wifi.ssid);
    wifi.ssid[sizeof wifi.ssid - 1] = '\0';
    wifi.channel = settings->deviceValue1;
    std::memcpy(wifi.security, settings->deviceBlock, sizeof settings->deviceBlock);
    wifi.reserved2 = settings->deviceValue2;
    std::memcpy(wifi.key, settings->password, sizeof wifi.key);
    wifi.key[sizeof wifi.key - 1] = '\0';
    std::memcpy(wifi.address, settings->address.octets, 4);
    std::memcpy(wifi.mask, settings->netmask.octets, 4);
    std::memcpy(wifi.gateway, settings->gateway.octets, 4);
    int32_t answer = writeConfig(NETSDK_CONFIG_WIFI, -1, &wifi, sizeof wifi, wait);
    bool rebootDue = answer == NETSDK_ERR_NEEDS_REBOOT;
    if (!rebootDue && answer < 1)
        return zsdk::fail(result, ZSDK_ERR_WIFI, lastError());

    // The DHCP flag lives in a record shared with the wired network, so it is read and changed,
    // not built anew. By now the Wi-Fi record is stored, and a failure from here on does not take
    // it back.
    NetsdkDhcpRecord dhcp{};
    if (readConfig(NETSDK_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, wait) < 1) {
        zsdk::logLine("Get wifi DHCP state failed");
        return zsdk::fail(result, ZSDK_ERR_WIFI, lastError());
    }
    dhcp.wifi = settings->dhcp ? 1 : 0;
    answer = writeConfig(NETSDK_CONFIG_DHCP, -1, &dhcp, sizeof dhcp, wait);
    if (answer == NETSDK_ERR_NEEDS_REBOOT) {
        rebootDue = true;
    } else if (answer < 1) {
        zsdk::logLine("Set wifi DHCP state failed");
        return zsdk::fail(result, ZSDK_ERR_WIFI, lastError());
    }
    if (!rebootDue)
        return succeed(result);
    // Reached when either write asked for a restart, and only once both are done. As in
    // setDeviceIpInfo, the answer is not checked and the result carries the restart flag.
    NetSdk_ControlDevice(session_.login(), 0, wait);
    return succeed(result, true);
}

bool NetsdkInterface::wifiScan(ZSDK_WifiScanResult* scan, ZSDK_Result* result)
{
    // Entries are copied below as raw bytes, which needs both types to have the same layout. This
    // check catches a difference in size only; fields swapped within either type would still
    // compile.
    static_assert(sizeof(ZSDK_WifiNetwork) == sizeof(NetsdkWifiNetwork));
    if (!scan)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    auto record = std::make_unique<NetsdkWifiScanRecord>();
    *record = NetsdkWifiScanRecord{};
    if (readConfig(NETSDK_CONFIG_WIFI_SCAN, -1, record.get(), sizeof *record, waitMs("network")) < 1)
        return zsdk::fail(result, ZSDK_ERR_WIFI_SCAN, lastError());
    // The device's count is outside input: never more entries than both lists hold.
    const int32_t count = std::clamp(record->count, 0, static_cast<int32_t>(ZSDK_WIFI_MAX_NETWORKS));
    // Set only after a successful read, so a failed scan leaves the previous count and list in
    // place.
    scan->networkCount = count;
    for (int32_t i = 0; i < count; ++i) {
        if (record->networks[i].state >= 1)
            std::memcpy(static_cast<void*>(&scan->networks[i]), &record->networks[i],
                        sizeof scan->networks[i]);
    }
    return succeed(result);
}

// Appends to list->channels without clearing it. The settings come first, one read per channel,
// and the connection states follow from a single read for all channels. On failure, the entries
// appended so far stay in the list.
bool NetsdkInterface::getDigitalChannelSettings(ZSDK_DigitalChannelList* list, ZSDK_Result* result)
{
    if (!list)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const int32_t digital =
        std::clamp(cachedDeviceInfo_.digitalChannels, 0, static_cast<int32_t>(NETSDK_MAX_CHANNELS));
    zsdk::logLine("Digital channel count = " + std::to_string(digital));
    auto record = std::make_unique<NetsdkDigitalChannelRecord>();
    // The one record is zeroed in each round, so that nothing from the previous channel shows
    // through where the device fills in less.
    for (int32_t i = 0; i < digital; ++i) {
        *record = NetsdkDigitalChannelRecord{};
        const int32_t answer =
            readConfig(NETSDK_CONFIG_DIGITAL_CHANNEL, i, record.get(), sizeof *record, waitMs("network"));
        if (answer != 1) {
            zsdk::logLine("get digital channels failed with code " + std::to_string(answer));
            return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS, lastError());
        }
        list->channels.push_back(tables::digitalChannelFromRecord(*record));
    }
    // The field is one byte wide, so the count is limited before the cast: 300 becomes 255, where
    // a bare cast would give 44.
    list->analogChannelCount = static_cast<uint8_t>(std::clamp(cachedDeviceInfo_.analogChannels, 0, 255));
    auto states = std::make_unique<NetsdkDigitalStateRecord>();
    *states = NetsdkDigitalStateRecord{};
    const int32_t answer =
        readConfig(NETSDK_CONFIG_DIGITAL_STATE, -1, states.get(), sizeof *states, waitMs("network"));
    if (answer != 1) {
        zsdk::logLine("get SDK_NetDecorderChnStatusAll failed with code " + std::to_string(answer));
        return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS, lastError());
    }
    // Finds the first entry added by this call, as the list may have held others. With 2 entries
    // before and 4 digital channels the size is 6 and first is 2, so states 0 to 3 go to entries 2
    // to 5.
    const std::size_t first = list->channels.size() - static_cast<std::size_t>(digital);
    for (int32_t i = 0; i < digital; ++i)
        list->channels[first + static_cast<std::size_t>(i)].connectionState =
            tables::digitalStateOf(states->channels[i]);
    return succeed(result);
}

// An entry's position in the list is the channel number it is written to, so the order of the list
// matters. Too long a list is refused before anything is written, but a failed write halfway
// leaves the channels before it changed.
bool NetsdkInterface::setDigitalChannelSettings(const ZSDK_DigitalChannelList* list, ZSDK_Result* result)
{
    if (!list)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    if (list->channels.size() > NETSDK_MAX_CHANNELS)
        return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS);
    auto record = std::make_unique<NetsdkDigitalChannelRecord>();
    bool restartNeeded = false;
    for (std::size_t i = 0; i < list->channels.size(); ++i) {
        tables::digitalChannelToRecord(list->channels[i], *record);
        const int32_t answer = writeConfig(NETSDK_CONFIG_DIGITAL_CHANNEL, static_cast<int32_t>(i),
                                           record.get(), sizeof *record, waitMs("network"));
        if (!stored(answer)) {
            zsdk::logLine("set digital channels failed with code " + std::to_string(answer));
            return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS, lastError());
        }
        // Any channel stored for after a restart makes the restart needed.
        restartNeeded = restartNeeded || answer == NETSDK_ERR_NEEDS_REBOOT;
    }
    // No control command is sent here: the caller learns from the result that a restart is needed.
    // An empty list writes nothing and succeeds.
    return succeed(result, restartNeeded);
}

// Searches twice, with kind 0 and then kind 1, and appends the devices of both passes to found.
// The kind is handed to the conversion of each entry. Earlier contents of found stay, repeated
// devices are not filtered out, and a failure in the second pass leaves the first pass's devices
// in place.
bool NetsdkInterface::digitChannelConfig_SearchDevice(ZSDK_DigitalChannelDecorderConfig* found,
                                                      ZSDK_Result* result)
{
    if (!found)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    auto devices = std::make_unique<NetsdkDeviceSearchResult>();
    for (int32_t kind = 0; kind <= 1; ++kind) {
        *devices = NetsdkDeviceSearchResult{};
        const uint8_t answer =
            NetSdk_SearchDigitalDevices(session_.login(), devices.get(), kind, waitMs("network"));
        if (answer != 1) {
            zsdk::logLine("get ZSDK_DigitalChannelDecorderConfig failed with code " + std::to_string(answer));
            return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS, lastError());
        }
        // The count comes from outside, so it is held to the size of the array before it drives
        // the loop; a negative count becomes 0 and adds nothing.
        const int32_t count = std::clamp(devices->count, 0, static_cast<int32_t>(NETSDK_MAX_FOUND_DEVICES));
        for (int32_t i = 0; i < count; ++i)
            found->push_back(tables::foundDeviceOf(devices->devices[i], kind));
    }
    return succeed(result);
}
