/*
 * Searches the LAN for protocol 6 devices: one blocking library call fills a byte buffer with
 * back-to-back fixed-size records, which are cut apart and turned into the layer's device entries
 * before the base worker's step runs.
 */
#include "zlnetsdk/ZlnetsdkSearchWorker.h"

#include "core/Log.h"
#include "core/Utils.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zsdk::search {
namespace {

// Initialising this constant registers the worker, so nothing here calls it explicitly.
const bool kInstalled = installVendorSearch<ZlnetsdkSearchWorker>(6);

} // namespace

ZlnetsdkSearchCalls ZlnetsdkSearchCalls::linked()
{
    return ZlnetsdkSearchCalls{::ZLNET_SearchDevices, ::ZLNET_GetLastError};
}

std::vector<ZSDK_Search_DeviceInfo> ZlnetsdkSearchWorker::devicesOf(const char* buffer, int32_t bufferSize,
                                                                    int32_t returnedLength)
{
    const std::size_t recordSize = sizeof(ZlnetSearchRecord);
    // Clamped while still signed: a negative length becomes 0 instead of a huge size_t.
    const std::size_t length = static_cast<std::size_t>(std::clamp(returnedLength, int32_t{0}, bufferSize));
    std::vector<ZSDK_Search_DeviceInfo> devices;
    // With 100-byte records and length 250, offsets 0 and 100 are read and the last 50 bytes
    // dropped.
    for (std::size_t offset = 0; offset + recordSize <= length; offset += recordSize) {
        ZlnetSearchRecord record;
        // Copied out because the char buffer guarantees no alignment for the record.
        std::memcpy(&record, buffer + offset, recordSize);
        ZSDK_Search_DeviceInfo device = vendorDevice(6);
        // The limit passed reaches from mac to the record's end, not just the field's own size.
        device.mac = toUpper(fieldText(record.mac, recordSize - offsetof(ZlnetSearchRecord, mac)));
        device.ip = fieldText(record.ip);
        device.port = record.port;
        device.netmask = fieldText(record.netmask);
        device.gateway = fieldText(record.gateway);
        devices.push_back(device);
    }
    return devices;
}

void ZlnetsdkSearchWorker::exec()
{
    std::vector<char> buffer(kBufferSize, 0);
    int32_t returnedLength = 0;
    // On failure devices_ stays as it was and the base step is skipped.
    if (!calls_.search(buffer.data(), kBufferSize, &returnedLength, searchTimeMs_)) {
        logLine("ZlnetsdkSearchWorker::exec() ZLNET_SearchDevices() error: " +
                std::to_string(calls_.lastError()));
        return;
    }
    devices_ = devicesOf(buffer.data(), kBufferSize, returnedLength);
    BaseSearchWorker::exec();
}

} // namespace zsdk::search
