// The base's play, export and firmware entry points. No play registry exists in this
// build yet, so every entry point answers "not supported" and no handle is ever
// registered.
#include "backend/BaseSdkInterface.h"
#include "core/ResultCodes.h"

#include <cmath>

using zsdk::notSupported;

bool BaseSdkInterface::liveVideoPlay(ZSDK_LivePlayInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::liveVideoStop(int32_t, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::archiveVideoPlay(ZSDK_ArchivePlayInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::archiveVideoStop(int32_t, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::archiveVideoPlayControl(int32_t, const ZSDK_ArchivePlayControl*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::addArchiveVideoExportInfo(ZSDK_ArchiveExportInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::firmwareStartUpgrade(ZSDK_FirmwareUpgradeInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::firmwareStopUpgrade(const ZSDK_FirmwareUpgradeInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}

LivePlayInfo* BaseSdkInterface::findLivePlayInfo(int32_t)
{
    return nullptr;
}
ArchivePlayInfo* BaseSdkInterface::findArchivePlayInfo(int32_t)
{
    return nullptr;
}
ExportInfo* BaseSdkInterface::findExportInfo(int32_t)
{
    return nullptr;
}

bool BaseSdkInterface::archiveVideoStopExport(int32_t, ZSDK_Result* result)
{
    return zsdk::fail(result, ZSDK_ERR_BAD_HANDLE);
}

void BaseSdkInterface::stopAllLivePlays() {}
void BaseSdkInterface::stopAllArchivePlays() {}
void BaseSdkInterface::stopAllExports() {}

uint32_t BaseSdkInterface::playbackSpeedFactor(uint32_t value, int32_t level)
{
    if (level >= 0) {
        return value * static_cast<uint32_t>(level + 1);
    }
    const float scaled = static_cast<float>(value) / static_cast<float>(1 - level);
    return static_cast<uint32_t>(std::lround(scaled));
}

int64_t BaseSdkInterface::frameIntervalMs(uint32_t frameRate)
{
    // A vendor that reports no rate is taken at 25 frames per second.
    const uint32_t rate = frameRate == 0 ? 25 : frameRate;
    return static_cast<int64_t>(1.0 / rate * 1000.0);
}

void BaseSdkInterface::prependArchiveInterval(const ZSDK_ArchiveInterval& interval,
                                              std::list<ZSDK_ArchiveInterval>& list)
{
    if (!list.empty() && list.front().recordType == interval.recordType &&
        list.front().beginMinute == interval.endMinute) {
        list.front().beginMinute = interval.beginMinute;
        return;
    }
    list.push_front(interval);
}
