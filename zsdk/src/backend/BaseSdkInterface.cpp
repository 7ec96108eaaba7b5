/*
 * Gives backends their default behaviour and makes the backend object for a protocol. An operation
 * that a backend does not override reports through notSupported, except getDeviceInfo, which
 * answers from a cached record, and the speed changes and yes-or-no queries, which answer false.
 * createSdkInterface checks the family table, fetches the installed factory and passes it the
 * context; it can answer null, so callers must test for that. A process-wide time-zone provider
 * sits behind a mutex, and localTimeAndZone calls a copy of it.
 */
#include "backend/BaseSdkInterface.h"

#include "backend/BackendFactory.h"
#include "backend/TimeZoneIndex.h"
#include "core/ResultCodes.h"
#include "playback/EndedArchivePlays.h"
#include "zwire/Families.h"

#include <ctime>
#include <mutex>

using zsdk::notSupported;

namespace zsdk {
namespace {

// The provider can be replaced while another thread asks for it, so both go through this mutex.
struct TimeZoneProviderSlot
{
    std::mutex mutex;
    TimeZoneIndexProvider provider;
};

TimeZoneProviderSlot& timeZoneSlot()
{
    static TimeZoneProviderSlot slot;
    return slot;
}

} // namespace

void setTimeZoneIndexProvider(TimeZoneIndexProvider provider)
{
    std::lock_guard lock(timeZoneSlot().mutex);
    timeZoneSlot().provider = std::move(provider);
}

TimeZoneIndexProvider timeZoneIndexProvider()
{
    // The copy is made before the lock is released, and the caller runs it afterwards. A provider
    // that itself sets or reads the provider therefore does not block on this mutex.
    std::lock_guard lock(timeZoneSlot().mutex);
    return timeZoneSlot().provider;
}

} // namespace zsdk

// Leaves the context at its defaults: no time-out table, no cloud client and waits that run in
// place. Both constructors must create endedArchivePlays_, or the pointer would be null.
BaseSdkInterface::BaseSdkInterface() : endedArchivePlays_(std::make_shared<zsdk::EndedArchivePlays>()) {}
BaseSdkInterface::BaseSdkInterface(zsdk::BackendContext context)
    : context_(std::move(context)), endedArchivePlays_(std::make_shared<zsdk::EndedArchivePlays>())
{}
BaseSdkInterface::~BaseSdkInterface() = default;

bool BaseSdkInterface::logout(ZSDK_Result* result)
{
    return notSupported(result);
}

bool BaseSdkInterface::getDeviceInfo(ZSDK_DeviceInfo* info, ZSDK_Result* result)
{
    // Repeats the test made in ZSDK_getDeviceInfo, because a backend can also be called directly.
    if (!info) {
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    }
    *info = cachedDeviceInfo_;
    // Success resets the whole result, so an error left from an earlier call does not remain in
    // it. The result itself is optional.
    if (result) {
        *result = ZSDK_Result{};
    }
    return true;
}

bool BaseSdkInterface::getDeviceIpInfo(ZSDK_DeviceIpInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::setDeviceIpInfo(const ZSDK_DeviceIpInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::getChannelsInfo(std::vector<std::string>*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::setChannelsInfo(const std::vector<std::string>*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::getWIFIsettings(ZSDK_WIFIsettings*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::setWIFIsettings(const ZSDK_WIFIsettings*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::wifiScan(ZSDK_WifiScanResult*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::getDigitalChannelSettings(ZSDK_DigitalChannelList*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::setDigitalChannelSettings(const ZSDK_DigitalChannelList*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::digitChannelConfig_SearchDevice(ZSDK_DigitalChannelDecorderConfig*,
                                                       ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::GetTimeAndTimeSettings(ZSDK_TimeSettings*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::SetTimeAndTimeSettings(const ZSDK_TimeSettings*, ZSDK_Result* result,
                                              std::chrono::steady_clock::time_point)
{
    return notSupported(result);
}
bool BaseSdkInterface::resetDevice(ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::rebootDevice(ZSDK_Result* result)
{
    return notSupported(result);
}

StdPersonsAnswer BaseSdkInterface::STD_getPersons(ZSDK_Result* result, int32_t, int32_t, int32_t, int32_t)
{
    // The person methods return a record, so the bool from notSupported is dropped and the refusal
    // shows in result alone. The empty record that follows is not a sign of success.
    notSupported(result);
    return {};
}
ZSDK_STD_Reply BaseSdkInterface::STD_addPerson(ZSDK_Result* result, ZSDK_STD_Person, std::string)
{
    notSupported(result);
    return {};
}
ZSDK_STD_Reply BaseSdkInterface::STD_editPerson(ZSDK_Result* result, ZSDK_STD_Person, std::string)
{
    notSupported(result);
    return {};
}
ZSDK_STD_Reply BaseSdkInterface::STD_deletePerson(ZSDK_Result* result, ZSDK_STD_Person)
{
    notSupported(result);
    return {};
}
ZSDK_STD_Reply BaseSdkInterface::STD_deletePersons(ZSDK_Result* result, int32_t, const ZSDK_STD_Person*,
                                                   int32_t)
{
    notSupported(result);
    return {};
}
StdCountAnswer BaseSdkInterface::STD_getPersonsCount(ZSDK_Result* result, int32_t)
{
    // A caller that looks at the count without reading result would miss that the operation is not
    // supported.
    notSupported(result);
    return {};
}
StdAttendanceAnswer BaseSdkInterface::STD_requestAttendance(ZSDK_Result* result, int32_t, int32_t, int32_t,
                                                            ZSDK_DateTime, ZSDK_DateTime)
{
    notSupported(result);
    return {};
}
StdPersonAnswer BaseSdkInterface::STD_getPersonDetails(ZSDK_Result* result, int32_t, std::string, int32_t)
{
    notSupported(result);
    return {};
}

bool BaseSdkInterface::changePassword(std::shared_ptr<ZSDK_LoginInfoInternal>, std::string,
                                      ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::setDhcpState(bool, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::getDhcpState(bool*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::getArchiveAvailable(bool*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::archiveSearch(ZSDK_ArchiveSearchInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::PTZControl(const ZSDK_PTZControlInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::reserved(int32_t, ZSDK_Result* result)
{
    return notSupported(result);
}
// False for every number: a backend whose error codes can mean a lost login has to override this,
// or the loss goes unreported here.
bool BaseSdkInterface::losesLogin(int32_t) const
{
    return false;
}
bool BaseSdkInterface::answeredNothing(int32_t) const
{
    return false;
}
// Takes no code, so it asks about the backend's present state; without an override the login
// counts as still held.
bool BaseSdkInterface::loginDropped() const
{
    return false;
}
bool BaseSdkInterface::getMacAddress(std::string*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::getRecordSettings(ZSDK_RecordSettingsMap*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::setRecordSettings(const ZSDK_RecordSettingsMap*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::getOperatingModeSettings(ZSDK_OperatingModeSettings*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::setOperatingModeSettings(const ZSDK_OperatingModeSettings*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::getVideoMotionSettings(std::vector<ZSDK_VideoMotionSettings>*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::setVideoMotionSettings(const std::vector<ZSDK_VideoMotionSettings>*,
                                              ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::getStorageInfo(ZSDK_StorageList*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::formatStorage(const ZSDK_StorageList*, uint16_t, ZSDK_Result* result)
{
    return notSupported(result);
}

// Works on the layer's own LivePlayInfo, not on the ZSDK_LivePlayInfo that the exported call
// passes to liveVideoPlay.
bool BaseSdkInterface::doLiveVideoPlay(LivePlayInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::doArchiveVideoPlay(ArchivePlayInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::archiveVideoPause(ArchivePlayInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::archiveVideoResume(ArchivePlayInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
// The speed changes have no result to fill, so false is all that tells the caller nothing was
// changed.
bool BaseSdkInterface::archiveVideoSlowDown(ArchivePlayInfo*)
{
    return false;
}
bool BaseSdkInterface::archiveVideoSpeedUp(ArchivePlayInfo*)
{
    return false;
}
bool BaseSdkInterface::doArchiveVideoStartExport(ExportInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::doFirmwareUpgrade(FirmwareUpgradeInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
bool BaseSdkInterface::doFirmwareCloseUpgrade(FirmwareUpgradeInfo*, ZSDK_Result* result)
{
    return notSupported(result);
}
// Goes with doArchiveVideoStartExport, whose default refuses. A backend that implements the export
// must override both, or it would go on saying that it offers none.
bool BaseSdkInterface::offersArchiveExport() const
{
    return false;
}
// Paired in the same way with doFirmwareUpgrade: the two overrides belong together.
bool BaseSdkInterface::offersFirmwareUpload() const
{
    return false;
}

std::unique_ptr<BaseSdkInterface> BaseSdkInterface::createSdkInterface(int32_t protocol)
{
    // Uses the layer's own context; the other overload lets the caller supply one, for example
    // with shortened fixed waits.
    return createSdkInterface(protocol, zsdk::layerBackendContext(protocol));
}

std::unique_ptr<BaseSdkInterface> BaseSdkInterface::createSdkInterface(int32_t protocol,
                                                                       const zsdk::BackendContext& context)
{
    // The family table decides first, so a factory installed under a number without a family is
    // not used.
    if (!zwire::findFamily(protocol))
        return nullptr;
    // A copy taken from the registry, whose lock is already released when the backend's
    // constructor runs. Removing the factory meanwhile does not disturb this call.
    const zsdk::BackendFactory factory = zsdk::backendFactory(protocol);
    // Null here means a known family without an installed backend; the test above gives null for
    // an unknown number, and the caller cannot tell the two apart.
    return factory ? factory(context) : nullptr;
}

uint16_t BaseSdkInterface::defaultPortForProtocol(int32_t protocol)
{
    // Protocol 0 (detect) and numbers without a family take protocol 1's port.
    const zwire::Family* family = zwire::findFamily(protocol);
    // Protocol 1 must stay in the family table, because its entry is read here without a further
    // test.
    return (family ? family : zwire::findFamily(1))->defaultPort;
}

void BaseSdkInterface::localTimeAndZone(ZSDK_SystemTimeInfo* info)
{
    if (!info) {
        return;
    }
    // The clock is read once and all fields come from that value, so they agree even when a minute
    // or a day ends during the call.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the local record instead of the static buffer that localtime shares between threads.
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become year 2024 and month 1. The
    // other fields need no shift.
    info->deviceTime.year = static_cast<uint16_t>(1900 + local.tm_year);
    info->deviceTime.month = static_cast<uint8_t>(local.tm_mon + 1);
    info->deviceTime.day = static_cast<uint8_t>(local.tm_mday);
    info->deviceTime.hour = static_cast<uint8_t>(local.tm_hour);
    info->deviceTime.minute = static_cast<uint8_t>(local.tm_min);
    info->deviceTime.second = static_cast<uint8_t>(local.tm_sec);
    // Without a provider, timeZone keeps the value the caller had in it, so a caller that needs a
    // known value must set it beforehand.
    if (const zsdk::TimeZoneIndexProvider provider = zsdk::timeZoneIndexProvider()) {
        info->timeZone = provider();
    }
}

std::string BaseSdkInterface::deviceTypeName(int32_t deviceType)
{
    switch (deviceType) {
    case 1:
        return "DVR";
    case 2:
        return "IP Camera";
    default:
        // Numbers other than 1 and 2 give an empty string, which callers can test for to supply a
        // text of their own.
        return {};
    }
}
