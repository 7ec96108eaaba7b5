// The protocol-7 backend's device settings: network and DHCP, MAC address, Wi-Fi read, channel names,
// digital channels and their camera search, time, storage and format, reset, reboot and password.
#include "common/ResetLock.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "rssdk/RssdkInterface.h"
#include "rssdk/RssdkQueries.h"
#include "rssdk/RssdkRecords.h"
#include "rssdk/RssdkResults.h"
#include "rssdk/RssdkTables.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace rssdk = zsdk::backends::rssdk;
using rssdk::lastError;
using rssdk::succeed;
using zsdk::backends::fixedText;

namespace {

// A camera search's list: the library's late reports find it closed and are dropped.
struct CameraSearch
{
    // Guards open and found, which the callback and the searching call both touch.
    std::mutex mutex;
    bool open = true;
    ZSDK_DigitalChannelDecorderConfig found;
};

// Runs once per reported element. Elements of a protocol other than ONVIF or 0 are dropped; the
// rest become list entries as long as the search is still open. The user pointer must be the
// CameraSearch given in the query.
void foundCameraCallback(const void* element, void* user)
{
    // The element comes as untyped bytes, so it is copied into a local record rather than read
    // through a cast pointer. The query's elementSize is the size of this same record, which keeps
    // the copy within the element.
    RssdkFoundCameraRecord record;
    std::memcpy(&record, element, sizeof record);
    if (record.protocol != RSNET_PROTOCOL_ONVIF && record.protocol != 0)
        return;
    ZSDK_DigitalChannelDevice device;
    device.name = fixedText(record.name, sizeof record.name);
    // The four octets are copied in the order they stand, with no byte swapping.
    std::memcpy(device.address.octets, record.address, 4);
    std::memcpy(device.netmask.octets, record.netmask, 4);
    std::memcpy(device.gateway.octets, record.gateway, 4);
    device.port = static_cast<int32_t>(record.port);
    device.mac = fixedText(record.mac, sizeof record.mac);
    device.deviceKind = 2;
    // The same coding as in the digital channel settings: 1 for ONVIF, 0 for the vendor's protocol
    // 0.
    device.protocol = record.protocol == RSNET_PROTOCOL_ONVIF ? 1 : 0;
    auto* search = static_cast<CameraSearch*>(user);
    // The entry is built before the lock is taken, so the lock covers just the check of open and
    // the append.
    std::lock_guard lock(search->mutex);
    if (search->open)
        search->found.push_back(std::move(device));
}

// Each format waits on its own record: a report that comes after the wait ended, or for another disk,
// changes nothing that a later format reads.
struct FormatWaitState
{
    std::mutex mutex;
    std::condition_variable changed;
    // Counts from zero, while the layer's disk numbers count from one: disk number 3 is kept here
    // as 2.
    uint8_t disk = 0;
    // Set by a report of progress 100 or more with status 0. Like failed, it is written and read
    // under the mutex.
    bool done = false;
    bool failed = false;
};

} // namespace

namespace zsdk::backends::rssdk {
// What the format request's user pointer points at. formatCallback casts the pointer back to this
// type, so a request must pass a FormatWait and not the state inside it.
struct FormatWait
{
    std::shared_ptr<FormatWaitState> state;
};
} // namespace zsdk::backends::rssdk

// Reads the whole network record into the caller's. On false the reason is still in lastError(),
// so callers fetch it before they make another library call.
bool RssdkInterface::readNetwork(RssdkNetworkRecord& record)
{
    // Cleared in full, so nothing the caller had in the record survives, then stamped with its own
    // size before the query.
    record = RssdkNetworkRecord{};
    record.size = sizeof record;
    RssdkParamExQuery query{};
    query.kind = RSNET_PARAM_NETWORK;
    query.record = &record;
    query.size = sizeof record;
    query.timeoutMs = static_cast<uint32_t>(waitMs("general"));
    return RSNetQueryParamEx(connection_, &query) != 0;
}

namespace {

// Writes one parameter kind: a single record goes in main, a list in elements with its count, and
// the user write passes both. The library's answer is returned unjudged because callers read it
// differently: 0 is a failure for most, the time write accepts nothing but 1, and the channel
// names write treats 2 apart from other successes.
uint32_t setRecord(RSHANDLE connection, uint32_t kind, const void* main, const void* elements, uint32_t count,
                   uint32_t timeoutMs = 0)
{
    RssdkSetParamRequest request{};
    request.kind = kind;
    request.main = main;
    request.elements = elements;
    request.count = count;
    request.timeoutMs = timeoutMs;
    return static_cast<uint32_t>(RSNetSetParam(connection, &request));
}

} // namespace

// The caller's structure is filled after a good read and stays as it was when the read fails.
bool RssdkInterface::getDeviceIpInfo(ZSDK_DeviceIpInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    RssdkNetworkRecord record;
    if (!readNetwork(record))
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, lastError());
    std::memcpy(info->address.octets, record.address, 4);
    std::memcpy(info->netmask.octets, record.netmask, 4);
    std::memcpy(info->gateway.octets, record.gateway, 4);
    std::memcpy(info->dns1.octets, record.dns1, 4);
    std::memcpy(info->dns2.octets, record.dns2, 4);
    return succeed(result);
}

bool RssdkInterface::setDeviceIpInfo(const ZSDK_DeviceIpInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // The record is read first and written back with just the five addresses replaced. Starting
    // from an empty record would overwrite the device's other network fields, the DHCP mode among
    // them, with zeros.
    RssdkNetworkRecord record;
    if (!readNetwork(record))
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, lastError());
    std::memcpy(record.address, info->address.octets, 4);
    std::memcpy(record.netmask, info->netmask.octets, 4);
    std::memcpy(record.gateway, info->gateway.octets, 4);
    std::memcpy(record.dns1, info->dns1.octets, 4);
    std::memcpy(record.dns2, info->dns2.octets, 4);
    if (setRecord(connection_, RSNET_PARAM_NETWORK, &record, nullptr, 0,
                  static_cast<uint32_t>(waitMs("general"))) == 0)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, lastError());
    return succeed(result);
}

// Judges by the record's mode alone: 0 is DHCP on, any other value is off. setDhcpState writes 0
// or 2 there, so the two agree.
bool RssdkInterface::getDhcpState(bool* enabled, ZSDK_Result* result)
{
    if (!enabled)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    RssdkNetworkRecord record;
    if (!readNetwork(record))
        return zsdk::fail(result, ZSDK_ERR_DHCP_READ, lastError());
    *enabled = record.mode == 0;
    return succeed(result);
}

bool RssdkInterface::setDhcpState(bool enable, ZSDK_Result* result)
{
    // Read, change, write back: the addresses in the record go back as the device gave them.
    RssdkNetworkRecord record;
    if (!readNetwork(record))
        return zsdk::fail(result, ZSDK_ERR_DHCP_READ, lastError());
    // The two fields are set together: dhcp 1 with mode 0 to switch on, dhcp 0 with mode 2 to
    // switch off. getDhcpState looks at mode, so changing dhcp alone would not show there.
    record.dhcp = enable ? 1 : 0;
    record.mode = enable ? 0 : 2;
    const auto wait = static_cast<uint32_t>(waitMs("general"));
    // The device takes the change from the second write; the first one's answer says nothing.
    setRecord(connection_, RSNET_PARAM_NETWORK, &record, nullptr, 0, wait);
    if (setRecord(connection_, RSNET_PARAM_NETWORK, &record, nullptr, 0, wait) == 0)
        return zsdk::fail(result, ZSDK_ERR_DHCP_WRITE, lastError());
    return succeed(result);
}

// Takes two requests: the system record holds the MAC address, and the device information holds
// the device word. The caller's string is written when both have succeeded, and each failure has
// its own code.
bool RssdkInterface::getMacAddress(std::string* mac, ZSDK_Result* result)
{
    if (!mac)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    RssdkSystemRecord system{};
    system.size = sizeof system;
    RssdkParamExQuery query{};
    query.kind = RSNET_PARAM_DEVICE;
    query.record = &system;
    query.size = sizeof system;
    if (RSNetQueryParamEx(connection_, &query) == 0)
        return zsdk::fail(result, ZSDK_ERR_DEVICE_INFO, lastError());
    RssdkDeviceRecord device{};
    if (RSNetGetDevInfo(connection_, &device, sizeof device) == 0)
        return zsdk::fail(result, ZSDK_ERR_DEVICE_INFO_2, lastError());
    // Kept as a side effect of this call: digitChannelConfig_SearchDevice sends deviceWord_ as the
    // input of its camera search.
    deviceWord_ = device.deviceWord;
    *mac = fixedText(system.mac, sizeof system.mac);
    return succeed(result);
}

bool RssdkInterface::getWIFIsettings(ZSDK_WIFIsettings*, ZSDK_Result* result)
{
    // With wifi_ unset nothing is asked of the device, and the call counts as a success.
    if (!wifi_)
        return succeed(result);
    RssdkWifiRecord record{};
    record.size = sizeof record;
    RssdkParamExQuery query{};
    query.kind = RSNET_PARAM_WIFI;
    query.record = &record;
    query.size = sizeof record;
    query.timeoutMs = static_cast<uint32_t>(waitMs("general"));
    if (RSNetQueryParamEx(connection_, &query) == 0)
        return zsdk::fail(result, ZSDK_ERR_WIFI, lastError());
    zsdk::traceLine(fixedText(record.ssid, sizeof record.ssid));
    return succeed(result);
}

bool RssdkInterface::getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result)
{
    if (!names)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // Emptied first: a failed read leaves no names behind, as with the other families.
    names->clear();
    std::vector<RssdkChannelRecord> records;
    if (!rssdk::queryList(connection_, RSNET_PARAM_CHANNELS, records)) {
        // Fetched once before the trace, so the trace line and the result carry the same number.
        const int32_t error = lastError();
        zsdk::traceLine("RSNetQueryParam(MsgParamUser) error:" + std::to_string(error));
        return zsdk::fail(result, ZSDK_ERR_CHANNEL_NAMES, error);
    }
    for (const RssdkChannelRecord& record : records)
        names->push_back(fixedText(record.name, sizeof record.name));
    return succeed(result);
}

bool RssdkInterface::setChannelsInfo(const std::vector<std::string>* names, ZSDK_Result* result)
{
    if (!names)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // The present list is read first because the write sends whole channel records back: only
    // newName is replaced in them, and the other fields return as they were read.
    std::vector<RssdkChannelRecord> records;
    if (!rssdk::queryList(connection_, RSNET_PARAM_CHANNELS, records)) {
        const int32_t error = lastError();
        zsdk::traceLine("RSNetQueryParam(MsgParamUser) error:" + std::to_string(error));
        return zsdk::fail(result, ZSDK_ERR_CHANNEL_NAMES, error);
    }
    // A negative count becomes 0 before the cast; without that, -1 would turn into a huge unsigned
    // number and each list would be refused as too short.
    const std::size_t total = static_cast<std::size_t>(std::max(cachedDeviceInfo_.totalChannels, 0));
    // A name or an element short of the device's channel count cannot be written whole.
    if (names->size() < total || records.size() < total)
        return zsdk::fail(result, ZSDK_ERR_CHANNEL_NAMES);
    for (std::size_t i = 0; i < total; ++i) {
        const std::string& name = (*names)[i];
        // Cleared first, so a shorter name leaves no tail of the earlier contents. A name longer
        // than the field is cut to it, and one that fills it exactly has no terminating zero.
        std::memset(records[i].newName, 0, sizeof records[i].newName);
        std::memcpy(records[i].newName, name.data(), std::min(name.size(), sizeof records[i].newName));
    }
    // Sends back the records read, including those past the channel count, whose newName is
    // untouched.
    const uint32_t answer = setRecord(connection_, RSNET_PARAM_CHANNELS, nullptr, records.data(),
                                      static_cast<uint32_t>(records.size()));
    if (answer == 0) {
        const int32_t error = lastError();
        zsdk::traceLine("RSNetSetParam error:" + std::to_string(error));
        return zsdk::fail(result, ZSDK_ERR_CHANNEL_NAMES, error);
    }
    // An answer other than 0 and 2 is still a success; it is traced with the library's error
    // number for diagnosis.
    if (answer != 2)
        zsdk::traceLine("RSNetSetParam MsgParamModifyLiving success :" + std::to_string(lastError()));
    return succeed(result);
}

// Adds one entry per device record. Entries are appended, so positions in the list match the
// device's channels only when the caller passes an empty list; setDigitalChannelSettings derives
// the channel from that position.
bool RssdkInterface::getDigitalChannelSettings(ZSDK_DigitalChannelList* list, ZSDK_Result* result)
{
    if (!list)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    std::vector<RssdkDigitalChannelRecord> records;
    if (!rssdk::queryList(connection_, RSNET_PARAM_DIGITAL, records)) {
        zsdk::logLine("get digital channels failed ");
        return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS, lastError());
    }
    for (const RssdkDigitalChannelRecord& record : records) {
        // A disabled channel is still added, as an entry with default values. Skipping it would
        // move the later channels one position down and a write of the list would address the
        // wrong ones.
        ZSDK_DigitalChannelSettings entry;
        if (record.enabled != 0) {
            entry.enabled = record.enabled;
            entry.user = fixedText(record.user, sizeof record.user);
            entry.password = fixedText(record.password, sizeof record.password);
            std::string address = fixedText(record.address, sizeof record.address);
            // The device holds the address as text, the layer as four octets;
            // setDigitalChannelSettings builds the text again.
            zsdk::parseIpv4(address, entry.address.octets);
            entry.protocol = record.protocol == RSNET_PROTOCOL_ONVIF ? 1 : 0;
            entry.port = static_cast<int32_t>(record.port);
            entry.configName = fixedText(record.configName, sizeof record.configName);
            // Vendor state 0 becomes 2, states 2 and 3 become 0, and any other state, such as 1,
            // becomes 1.
            entry.connectionState = record.state == 0 ? 2 : (record.state == 2 || record.state == 3) ? 0 : 1;
        }
        list->channels.push_back(std::move(entry));
    }
    // Only the low byte is kept, as the list's field is eight bits wide.
    list->analogChannelCount = static_cast<uint8_t>(cachedDeviceInfo_.analogChannels & 0xFF);
    return succeed(result);
}

// Builds a fresh record for each entry and sends them in one request. Since the write comes after
// the loop, one refused entry means that nothing reaches the device.
bool RssdkInterface::setDigitalChannelSettings(const ZSDK_DigitalChannelList* list, ZSDK_Result* result)
{
    if (!list)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    std::vector<RssdkDigitalChannelRecord> records;
    for (std::size_t i = 0; i < list->channels.size(); ++i) {
        const ZSDK_DigitalChannelSettings& entry = list->channels[i];
        // Starts zeroed, so texts shorter than their fields are padded with zeros. A text exactly
        // as long as its field is accepted and has no terminating zero.
        RssdkDigitalChannelRecord record{};
        // Texts that do not fit their fields would reach the device cut: refused instead.
        if (entry.user.size() > sizeof record.user || entry.password.size() > sizeof record.password)
            return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS);
        record.size = sizeof record;
        const auto position = static_cast<int64_t>(i);
        // The first 32 channels are named by a bit: position 3 gives 8. Later ones carry their
        // position in the low 16 bits with the high 16 bits set: position 32 gives 32 - 65536,
        // which is 0xFFFF0020 as an unsigned number. The shift must not be used from 32 on, where
        // it is undefined for a 32-bit value.
        record.mask = position < 32 ? 1u << position : static_cast<uint32_t>(position - 65536);
        record.port = static_cast<uint32_t>(entry.port);
        std::memcpy(record.user, entry.user.data(), entry.user.size());
        std::memcpy(record.password, entry.password.data(), entry.password.size());
        record.protocol = entry.protocol == 1 ? RSNET_PROTOCOL_ONVIF : 0;
        record.enabled = entry.enabled;
        if (entry.address.octets[0] != 0) {
            const std::string text =
                std::to_string(entry.address.octets[0]) + "." + std::to_string(entry.address.octets[1]) +
                "." + std::to_string(entry.address.octets[2]) + "." + std::to_string(entry.address.octets[3]);
            std::memcpy(record.address, text.data(), text.size());
        }
        records.push_back(record);
    }
    // An empty list is sent as a null pointer with count 0.
    if (setRecord(connection_, RSNET_PARAM_DIGITAL, nullptr, records.empty() ? nullptr : records.data(),
                  static_cast<uint32_t>(records.size())) == 0) {
        zsdk::logLine("set digital channels failed ");
        return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS, lastError());
    }
    return succeed(result);
}

// Starts the search, sleeps for the fixed cameraSearch wait while foundCameraCallback collects,
// then closes the search and appends what came to the caller's list. Finding no camera is a
// success with nothing added.
bool RssdkInterface::digitChannelConfig_SearchDevice(ZSDK_DigitalChannelDecorderConfig* found,
                                                     ZSDK_Result* result)
{
    if (!found)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // The library holds its own share of the search: reports after the wait find it closed.
    auto search = std::make_shared<CameraSearch>();
    RssdkTempParamQuery query{};
    query.kind = RSNET_PARAM_FIND_CAMERAS;
    query.input = &deviceWord_;
    query.inputSize = sizeof deviceWord_;
    query.elementSize = sizeof(RssdkFoundCameraRecord);
    query.elementCallback = &foundCameraCallback;
    // A bare pointer that owns nothing. After this call returns, the share put into
    // callbackTargets_ below is what keeps the record alive for late reports.
    query.user = search.get();
    if (RSNetQueryTemporaryParam(connection_, &query) == 0) {
        zsdk::logLine("search digital channels failed ");
        return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS, lastError());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs("cameraSearch")));
    {
        // Closing and copying happen under one lock: a report running at this moment is either in
        // the list before the copy or finds the search closed. None can change the vector while it
        // is copied.
        std::lock_guard lock(search->mutex);
        search->open = false;
        found->insert(found->end(), search->found.begin(), search->found.end());
    }
    // The library may still report into the search: it lives until the connection ends.
    callbackTargets_.push_back(search);
    return succeed(result);
}

// Reads the time record; an answer other than 1 is a failure, even when it is not 0. The raw
// answer is handed out as well, and both pointers are needed by the caller: answer is written
// without a check.
bool RssdkInterface::readTime(RssdkTimeRecord& record, int32_t* answer)
{
    record = RssdkTimeRecord{};
    record.size = sizeof record;
    RssdkParamExQuery query{};
    query.kind = RSNET_PARAM_TIME;
    query.record = &record;
    query.size = sizeof record;
    *answer = RSNetQueryParamEx(connection_, &query);
    if (*answer != 1) {
        zsdk::logLine("get sdkSysTime failed with code " + std::to_string(lastError()));
        return false;
    }
    return true;
}

bool RssdkInterface::GetTimeAndTimeSettings(ZSDK_TimeSettings* settings, ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    RssdkTimeRecord record;
    int32_t answer = 0;
    if (!readTime(record, &answer))
        return zsdk::fail(result, ZSDK_ERR_TIME, lastError());
    settings->daylightSaving = record.dst;
    settings->ntp = record.ntp;
    // A zone outside the vendor's table is given as 14, the same fallback that the write uses.
    settings->timeZone = record.zone < RSNET_TIME_ZONES ? record.zone : 14;
    const uint32_t server = record.ntpServer;
    // Vendor numbers 0, 1 and 2 become 2, 1 and 0, and a higher one also becomes 0.
    // SetTimeAndTimeSettings turns them back with kServers.
    settings->ntpServer = server == 0 ? 2 : server == 1 ? 1 : 0;
    // The device counts years from 2000: 24 in the record is 2024 here, and the write subtracts
    // the same 2000.
    settings->deviceTime.year = static_cast<uint16_t>(record.year + 2000);
    settings->deviceTime.month = record.month;
    settings->deviceTime.day = record.day;
    settings->deviceTime.hour = record.hour;
    settings->deviceTime.minute = record.minute;
    settings->deviceTime.second = record.second;
    return succeed(result);
}

bool RssdkInterface::SetTimeAndTimeSettings(const ZSDK_TimeSettings* settings, ZSDK_Result* result,
                                            std::chrono::steady_clock::time_point askedAt)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // The record is read before it is changed, so fields not set below go back with the device's
    // own values.
    RssdkTimeRecord record;
    int32_t answer = 0;
    if (!readTime(record, &answer))
        return zsdk::fail(result, ZSDK_ERR_TIME, lastError());
    // An NTP server without a vendor number is refused rather than written as another one.
    if (settings->ntpServer < 0 || settings->ntpServer > 2)
        return zsdk::fail(result, ZSDK_ERR_TIME);
    const ZSDK_DateTime time = zsdk::runOn(settings->deviceTime, askedAt);
    record.zone = settings->timeZone >= 0 && settings->timeZone < RSNET_TIME_ZONES
                      ? static_cast<uint8_t>(settings->timeZone)
                      : 14;
    record.year = static_cast<uint16_t>(time.year - 2000);
    record.month = time.month;
    record.day = time.day;
    record.hour = time.hour;
    record.minute = time.minute;
    record.second = time.second;
    record.dst = settings->daylightSaving;
    record.ntp = settings->ntp;
    // Indexed by the layer's server number, which the range check above keeps within 0 to 2: 0
    // gives vendor 2, 1 gives 1, 2 gives 0.
    static constexpr uint32_t kServers[] = {2, 1, 0};
    record.ntpServer = kServers[settings->ntpServer];
    // From here to ntpPeriod the values are fixed and do not come from the caller, so each time
    // write replaces what the device had in these fields.
    record.format = 44;
    record.dateOrder = 2;
    const uint32_t rule[5] = {0x10403, 1, 0x1040A, 1, 20};
    // Copies 20 bytes, five numbers of four bytes each, so dstRule must hold at least that much.
    std::memcpy(record.dstRule, rule, sizeof rule);
    record.ntpPeriod = 60;
    if (setRecord(connection_, RSNET_PARAM_TIME, &record, nullptr, 0) != 1) {
        const int32_t error = lastError();
        zsdk::logLine("set sdkSysTime failed with code " + std::to_string(error));
        return zsdk::fail(result, ZSDK_ERR_TIME, error);
    }
    return succeed(result);
}

bool RssdkInterface::getStorageInfo(ZSDK_StorageList* storage, ZSDK_Result* result)
{
    if (!storage)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    std::vector<RssdkDiskRecord> disks;
    if (!queryStorage(disks))
        return zsdk::fail(result, ZSDK_ERR_STORAGE, lastError());
    for (const RssdkDiskRecord& disk : disks) {
        // A record with both state and stateError at 0 is left out of the list.
        if (disk.state == 0 && disk.stateError == 0)
            continue;
        ZSDK_StorageInfo entry;
        // Numbered from one for callers; formatStorage subtracts the one again to reach the
        // device's index.
        entry.diskNumber = disk.index + 1;
        entry.partitionNumber = 1;
        entry.partitionId = 0;
        // Only a ready disk with no state error is reported as 0; anything else is 1.
        entry.error = disk.state == RSNET_DISK_READY && disk.stateError == 0 ? 0 : 1;
        // Divided by 2 to the 20th as a floating-point number, so fractions are kept: 1572864
        // gives 1.5.
        entry.totalSize = static_cast<double>(disk.capacity) / 1048576.0;
        entry.freeSize = static_cast<double>(disk.free) / 1048576.0;
        storage->push_back(entry);
    }
    if (storage->empty())
        return zsdk::fail(result, ZSDK_ERR_STORAGE, lastError());
    return succeed(result);
}

// Receives the format's reports and wakes formatStorage when the format ends. Too short a report,
// another action, or a missing data or user pointer is traced and otherwise ignored.
void RssdkInterface::formatCallback(uint16_t type, const void* data, uint32_t size, void* user)
{
    zsdk::traceLine("type: " + std::to_string(type) + " size: " + std::to_string(size));
    if (!data || !user || size < sizeof(RssdkFormatProgress) || type != RSNET_ACTION_FORMAT)
        return;
    RssdkFormatProgress progress;
    std::memcpy(&progress, data, sizeof progress);
    zsdk::traceLine("hddRsp number " + std::to_string(progress.disk));
    zsdk::traceLine("hddRsp proggress " + std::to_string(progress.progress));
    zsdk::traceLine("hddRsp status " + std::to_string(progress.status));
    auto* wait = static_cast<rssdk::FormatWait*>(user);
    FormatWaitState& state = *wait->state;
    {
        std::lock_guard lock(state.mutex);
        if (progress.disk != state.disk)
            return; // another disk's report
        // A nonzero status means failure whatever the progress says. With status 0, progress 40
        // changes no flag: the waiter wakes, finds its condition unmet and sleeps again, while 100
        // ends the wait.
        if (progress.status != 0)
            state.failed = true;
        else if (progress.progress >= 100)
            state.done = true;
    }
    // Notified after the lock is released, so the woken thread does not run straight into a mutex
    // still held here.
    state.changed.notify_all();
}

// Formats the disk at the given position of a list such as getStorageInfo fills, and returns when
// the device reports the end or the wait runs out. The position picks the entry; the disk number
// in it picks the disk.
bool RssdkInterface::formatStorage(const ZSDK_StorageList* storage, uint16_t position, ZSDK_Result* result)
{
    if (!storage || position >= storage->size())
        return zsdk::fail(result, ZSDK_ERR_STORAGE);
    const int32_t number = (*storage)[position].diskNumber;
    // The request names the disk by one bit of a 32-bit mask, hence the range 1 to 32. Number 3
    // becomes disk 2 and mask 4; a number of 0 would give a negative shift.
    if (number < 1 || number > 32)
        return zsdk::fail(result, ZSDK_ERR_STORAGE);
    auto wait = std::make_unique<rssdk::FormatWait>();
    wait->state = std::make_shared<FormatWaitState>();
    // Set before the request starts, because a report can come at once and is matched against this
    // disk.
    wait->state->disk = static_cast<uint8_t>(number - 1);
    RssdkFormatRequest input{};
    input.diskMask = 1u << (number - 1);
    RssdkRemoteTestRequest request{};
    request.action = RSNET_ACTION_FORMAT;
    request.input = &input;
    request.inputSize = sizeof input;
    request.user = wait.get();
    request.callback = &RssdkInterface::formatCallback;
    request.timeoutMs = static_cast<uint32_t>(waitMs("formatStart"));
    if (RSNetRemoteTest(connection_, &request) == 0) {
        zsdk::traceLine("Error storage formating");
        return zsdk::fail(result, ZSDK_ERR_STORAGE, lastError());
    }
    FormatWaitState& state = *wait->state;
    bool done = false;
    bool failed = false;
    // A format takes the device minutes: other devices' calls go on meanwhile.
    context_.outsideLayerLock([&] {
        std::unique_lock lock(state.mutex);
        // The condition is checked before sleeping too, so a report that arrived between the
        // request and this line is not missed. The limit is 600000 ms, ten minutes.
        state.changed.wait_for(lock, std::chrono::milliseconds(waitMs("format")),
                               [&] { return state.done || state.failed; });
        // Both flags are copied while the mutex is still held, so the code below can use them
        // without it.
        done = state.done;
        failed = state.failed;
    });
    // The library may still report on this wait's record: it lives until the connection ends.
    callbackTargets_.push_back(std::shared_ptr<rssdk::FormatWait>(std::move(wait)));
    zsdk::traceLine("storageFormated changed " + std::to_string(done ? 1 : 0));
    if (!done) {
        // Reached with failed unset when the wait ran out; the caller gets the same result code
        // for both endings, and this line tells them apart.
        zsdk::logLine(failed ? "RssdkInterface::formatStorage() the device reports a failed format"
                             : "RssdkInterface::formatStorage() no end of the format within the limit");
        return zsdk::fail(result, ZSDK_ERR_STORAGE);
    }
    return succeed(result);
}

bool RssdkInterface::resetDevice(ZSDK_Result* result)
{
    // Held to the end of the function, so the settling time after the request falls under it as
    // well.
    const std::unique_lock lock = zsdk::backends::takeResetLock(context_);
    RssdkResetRecord record{};
    record.size = sizeof record;
    // Sets each byte of parts to 1, which selects the parts together rather than one by one.
    std::memset(record.parts, 1, sizeof record.parts);
    const uint32_t answer = setRecord(connection_, RSNET_PARAM_RESET, &record, nullptr, 0);
    if (answer == 0)
        return zsdk::fail(result, ZSDK_ERR_RESTART, lastError());
    // The device gets its settling time before the call returns, and the layer's lock is released
    // meanwhile so that other devices' calls are not held up.
    context_.outsideLayerLock(
        [this] { std::this_thread::sleep_for(std::chrono::milliseconds(waitMs("resetSettle"))); });
    zsdk::traceLine("Reseted");
    zsdk::logLine("RssdkInterface Reseted ");
    return succeed(result);
}

// Just traces the report. It uses no user pointer, so unlike a format, a reboot needs no record
// that outlives the call.
void RssdkInterface::rebootCallback(uint16_t type, const void*, uint32_t size, void*)
{
    zsdk::traceLine("type: " + std::to_string(type) + " size: " + std::to_string(size));
}

bool RssdkInterface::rebootDevice(ZSDK_Result* result)
{
    RssdkRemoteTestRequest request{};
    request.action = RSNET_ACTION_REBOOT;
    request.callback = &RssdkInterface::rebootCallback;
    if (RSNetRemoteTest(connection_, &request) == 0)
        return zsdk::fail(result, ZSDK_ERR_RESTART, lastError());
    // Waits a fixed 120000 ms, two minutes, outside the layer's lock. Success means the request
    // was accepted and the time has passed; the device is not asked whether it is back.
    context_.outsideLayerLock(
        [this] { std::this_thread::sleep_for(std::chrono::milliseconds(waitMs("rebootSettle"))); });
    zsdk::traceLine("Rebooted");
    zsdk::logLine("RssdkInterface Rebooted ");
    return succeed(result);
}

// Reads the user list, finds the login's user by name and writes that one record back with the new
// password. The login information is only read here and keeps its old password.
bool RssdkInterface::changePassword(std::shared_ptr<ZSDK_LoginInfoInternal> info, std::string newPassword,
                                    ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // A password longer than the user record's field would reach the device cut.
    if (newPassword.size() > sizeof(RssdkUserRecord::password))
        return zsdk::fail(result, ZSDK_ERR_PASSWORD);
    // Each change reads the users afresh: an older list would find stale records first.
    std::vector<RssdkUserRecord> users;
    // Holds the main block of the user list as read. The write sends it back beside the changed
    // record, so it must outlive the inner scope of the reader.
    std::array<uint8_t, RSNET_USER_BLOCK_SIZE> block{};
    {
        RssdkParamQuery query{};
        rssdk::ListReader<RssdkUserRecord> reader{&users, block.data(), RSNET_USER_BLOCK_SIZE};
        query.kind = RSNET_PARAM_USERS;
        query.mainSize = RSNET_USER_BLOCK_SIZE;
        query.mainCallback = &rssdk::ListReader<RssdkUserRecord>::onMain;
        query.elementSize = sizeof(RssdkUserRecord);
        query.elementCallback = &rssdk::ListReader<RssdkUserRecord>::onElement;
        query.user = &reader;
        if (RSNetQueryParam(connection_, &query) == 0)
            return zsdk::fail(result, ZSDK_ERR_PASSWORD, lastError());
    }
    // Cut to the length of the record's name field, as a longer login name could otherwise never
    // equal the name read from it.
    const std::string name = info->user.substr(0, sizeof(RssdkUserRecord::name));
    const auto found = std::find_if(users.begin(), users.end(), [&](const RssdkUserRecord& user) {
        return fixedText(user.name, sizeof user.name) == name;
    });
    if (found == users.end())
        return zsdk::fail(result, ZSDK_ERR_PASSWORD, lastError());
    // A copy of the device's record, so the user's other fields go back unchanged.
    RssdkUserRecord changed = *found;
    // Without clearing, a shorter password would keep the old tail: abc over 12345678 would read
    // abc45678.
    std::memset(changed.password, 0, sizeof changed.password);
    std::memcpy(changed.password, newPassword.data(), newPassword.size());
    if (setRecord(connection_, RSNET_PARAM_USERS, block.data(), &changed, 1) == 0) {
        zsdk::traceLine("RssdkInterface::changePassword error");
        return zsdk::fail(result, ZSDK_ERR_PASSWORD, lastError());
    }
    zsdk::logLine("Password changed: ");
    return succeed(result);
}
