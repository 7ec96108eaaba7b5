// The protocol-6 backend's digital channels: the recorder's links to IP cameras, their connection
// states, and the recorder's search for cameras to link.
#include "common/VendorTables.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "zlnetsdk/ZlnetsdkInterface.h"
#include "zlnetsdk/ZlnetsdkRecords.h"
#include "zlnetsdk/ZlnetsdkTables.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace records = zsdk::backends::zlnetsdk;

namespace {

int32_t lastError()
{
    return static_cast<int32_t>(ZLNET_GetLastError());
}

bool succeed(ZSDK_Result* result)
{
    if (result)
        *result = ZSDK_Result{};
    return true;
}

// The library has one search callback for every login: one camera search at a time.
std::mutex& searchLock()
{
    static std::mutex lock;
    return lock;
}

// The cameras of one search; the library reports them on threads of its own.
struct CameraSearch
{
    std::mutex mutex;
    ZSDK_DigitalChannelDecorderConfig cameras;
};

void searchDeviceCallback(int32_t, const ZLNET_SearchedDevice* device, uintptr_t user)
{
    if (!device)
        return;
    if (auto camera = records::foundCameraOf(*device)) {
        auto* search = reinterpret_cast<CameraSearch*>(user);
        std::lock_guard lock(search->mutex);
        search->cameras.push_back(std::move(*camera));
    }
}

} // namespace

bool ZlnetsdkInterface::getDigitalChannelSettings(ZSDK_DigitalChannelList* list, ZSDK_Result* result)
{
    if (!list)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    auto config = std::make_unique<ZLNET_DigitalChannelConfig>();
    std::memset(config.get(), 0, sizeof *config);
    if (ZLNET_GetDigitalChannelConfig(session_.login(), config.get()) == 0) {
        const int32_t error = lastError();
        zsdk::logLine("get digital channels failed with code " + std::to_string(error));
        return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS, error);
    }
    // The library's count, within the record's room.
    const int32_t count = std::clamp<int32_t>(config->count, 0, records::kMaxChannels);
    zsdk::logLine("number of digital channels = " + std::to_string(config->count));
    list->analogChannelCount = static_cast<uint8_t>(cachedDeviceInfo_.totalChannels - count);
    const std::size_t first = list->channels.size();
    for (int32_t n = 0; n < count; ++n)
        list->channels.push_back(records::digitalChannelOfEntry(config->channels[n]));

    auto states = std::make_unique<ZLNET_ChannelState>();
    std::memset(states.get(), 0, sizeof *states);
    if (ZLNET_QueryChannelState(session_.login(), states.get()) == 0) {
        const int32_t error = lastError();
        zsdk::logLine("get digital channels failed with code " + std::to_string(error));
        return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS, error);
    }
    for (int32_t n = 0; n < count; ++n)
        list->channels[first + static_cast<std::size_t>(n)].connectionState =
            zsdk::backends::lookup(records::kChannelStates, states->channels[n].state, 2);
    zsdk::logLine("channelState.nChnNum = " + std::to_string(states->count));
    return succeed(result);
}

bool ZlnetsdkInterface::setDigitalChannelSettings(const ZSDK_DigitalChannelList* list, ZSDK_Result* result)
{
    if (!list)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    if (list->channels.size() > static_cast<std::size_t>(records::kMaxChannels))
        return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS);
    // Written from the layer's record alone, not read from the device first.
    auto config = std::make_unique<ZLNET_DigitalChannelConfig>();
    std::memset(config.get(), 0, sizeof *config);
    config->count = static_cast<int32_t>(list->channels.size());
    for (std::size_t n = 0; n < list->channels.size(); ++n) {
        // Texts that do not fit their fields would reach the device cut: refused instead.
        if (!records::digitalChannelToEntry(list->channels[n], config->channels[n]))
            return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS);
    }
    const bool written = ZLNET_SetDigitalChannelConfig(session_.login(), config.get()) != 0;
    // The record held the cameras' passwords; it is not left in memory.
    std::memset(config.get(), 0, sizeof *config);
    if (!written) {
        const int32_t error = lastError();
        zsdk::logLine("set digital channels failed with code " + std::to_string(error));
        return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS, error);
    }
    return succeed(result);
}

bool ZlnetsdkInterface::digitChannelConfig_SearchDevice(ZSDK_DigitalChannelDecorderConfig* found,
                                                        ZSDK_Result* result)
{
    if (!found)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    std::lock_guard lock(searchLock());
    // The cameras come into a list of this search; the caller's list gets them once the callback is
    // withdrawn, so no report reaches it after the operation returned.
    CameraSearch search;
    ZLNET_SetSearchDeviceCallBack(&searchDeviceCallback, reinterpret_cast<uintptr_t>(&search));
    const bool started = ZLNET_SearchDeviceControl(session_.login(), 1, ZLNET_LINK_NATIVE) != 0 &&
                         ZLNET_SearchDeviceControl(session_.login(), 1, ZLNET_LINK_ONVIF) != 0;
    const int32_t error = started ? 0 : lastError();
    if (started)
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs("cameraSearch")));
    ZLNET_SetSearchDeviceCallBack(nullptr, 0);
    if (!started) {
        zsdk::logLine("get ZSDK_DigitalChannelDecorderConfig failed with code " + std::to_string(error));
        return zsdk::fail(result, ZSDK_ERR_DIGITAL_CHANNELS, error);
    }
    found->insert(found->end(), search.cameras.begin(), search.cameras.end());
    return succeed(result);
}
