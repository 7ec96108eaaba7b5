// Exported device settings functions.
#include "integrator/SdkIntegrator.h"

using zsdk::Checks;
using zsdk::requirePointers;
using zsdk::SdkIntegrator;

namespace {

SdkIntegrator& integrator()
{
    return SdkIntegrator::instance();
}

// A missing record is a bad argument, found before the login identifier is looked up.
template <typename T> Checks recordRequired(const T* record)
{
    // The single code fills the first slot of Checks, so a null record together with an unknown
    // identifier answers ZSDK_ERR_BAD_ARGUMENT.
    return Checks{requirePointers(ZSDK_ERR_BAD_ARGUMENT, record)};
}

// A missing record answers the family's own code once the device is found.
template <typename T> Checks familyRecordRequired(const T* record, ZSDK_Error familyCode)
{
    // The first slot is an explicit ZSDK_OK, which moves the pointer test to the second, later
    // slot. A null record with an unknown identifier therefore reports the login problem, and with
    // a known one it reports familyCode, such as ZSDK_ERR_MOTION.
    return Checks{ZSDK_OK, requirePointers(familyCode, record)};
}

} // namespace

bool ZSDK_GetTimeAndTimeSettings(ZSDK_LoginId id, ZSDK_TimeSettings* settings, ZSDK_Result* result)
{
    // The lambda hands the caller's own pointer to the backend, which fills the record in place;
    // no copy is made on the way.
    return integrator().onDevice(
        id, result, recordRequired(settings),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.GetTimeAndTimeSettings(settings, r); });
}

bool ZSDK_SetTimeAndTimeSettings(ZSDK_LoginId id, const ZSDK_TimeSettings* settings, ZSDK_Result* result)
{
    // Taken before onDevice, so that time spent waiting there is counted. If the call waits 3
    // seconds for its turn, the backend gets an askedAt 3 seconds old and can allow for the delay;
    // read inside the lambda, the wait would be lost.
    const auto askedAt = std::chrono::steady_clock::now();
    return integrator().onDevice(
        id, result, recordRequired(settings),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.SetTimeAndTimeSettings(settings, r, askedAt); });
}

bool ZSDK_getDeviceIpInfo(ZSDK_LoginId id, ZSDK_DeviceIpInfo* info, ZSDK_Result* result)
{
    return integrator().onDevice(id, result, recordRequired(info), [&](BaseSdkInterface& b, ZSDK_Result* r) {
        return b.getDeviceIpInfo(info, r);
    });
}

bool ZSDK_setDeviceIpInfo(ZSDK_LoginId id, const ZSDK_DeviceIpInfo* info, ZSDK_Result* result)
{
    // T is deduced without the const, so the same helper serves the setters' const records and the
    // getters' writable ones.
    return integrator().onDevice(id, result, recordRequired(info), [&](BaseSdkInterface& b, ZSDK_Result* r) {
        return b.setDeviceIpInfo(info, r);
    });
}

bool ZSDK_getDhcpState(ZSDK_LoginId id, bool* enabled, ZSDK_Result* result)
{
    // The output is a plain bool, but it needs the same pointer test as a record, because the
    // backend writes through it.
    return integrator().onDevice(
        id, result, recordRequired(enabled),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.getDhcpState(enabled, r); });
}

bool ZSDK_setDhcpState(ZSDK_LoginId id, bool enable, ZSDK_Result* result)
{
    // The new state comes by value, so there is no pointer to test and Checks stays empty.
    return integrator().onDevice(
        id, result, Checks{}, [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.setDhcpState(enable, r); });
}

bool ZSDK_getChannelsInfo(ZSDK_LoginId id, std::vector<std::string>* names, ZSDK_Result* result)
{
    return integrator().onDevice(id, result, recordRequired(names), [&](BaseSdkInterface& b, ZSDK_Result* r) {
        return b.getChannelsInfo(names, r);
    });
}

bool ZSDK_setChannelsInfo(ZSDK_LoginId id, const std::vector<std::string>* names, ZSDK_Result* result)
{
    // An empty list is not a missing one: a non-null pointer to a vector without names passes and
    // reaches the backend.
    return integrator().onDevice(id, result, recordRequired(names), [&](BaseSdkInterface& b, ZSDK_Result* r) {
        return b.setChannelsInfo(names, r);
    });
}

bool ZSDK_getWIFIsettings(ZSDK_LoginId id, ZSDK_WIFIsettings* settings, ZSDK_Result* result)
{
    return integrator().onDevice(
        id, result, recordRequired(settings),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.getWIFIsettings(settings, r); });
}

bool ZSDK_setWIFIsettings(ZSDK_LoginId id, const ZSDK_WIFIsettings* settings, ZSDK_Result* result)
{
    return integrator().onDevice(
        id, result, recordRequired(settings),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.setWIFIsettings(settings, r); });
}

bool ZSDK_wifiScan(ZSDK_LoginId id, ZSDK_WifiScanResult* scan, ZSDK_Result* result)
{
    // The scan runs within this call and fills the caller's record, so the record must stay valid
    // until the call returns.
    return integrator().onDevice(id, result, recordRequired(scan),
                                 [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.wifiScan(scan, r); });
}

bool ZSDK_getDigitalChannelSettings(ZSDK_LoginId id, ZSDK_DigitalChannelList* list, ZSDK_Result* result)
{
    return integrator().onDevice(id, result, recordRequired(list), [&](BaseSdkInterface& b, ZSDK_Result* r) {
        return b.getDigitalChannelSettings(list, r);
    });
}

bool ZSDK_setDigitalChannelSettings(ZSDK_LoginId id, const ZSDK_DigitalChannelList* list, ZSDK_Result* result)
{
    // Tests that the list exists and nothing about its entries, which the backend gets as they
    // are.
    return integrator().onDevice(id, result, recordRequired(list), [&](BaseSdkInterface& b, ZSDK_Result* r) {
        return b.setDigitalChannelSettings(list, r);
    });
}

bool ZSDK_digitChannelConfig_SearchDevice(ZSDK_LoginId id, ZSDK_DigitalChannelDecorderConfig* found,
                                          ZSDK_Result* result)
{
    // The record is writable and takes the outcome of the search, so it is required even though
    // the call reads like a request without output.
    return integrator().onDevice(id, result, recordRequired(found), [&](BaseSdkInterface& b, ZSDK_Result* r) {
        return b.digitChannelConfig_SearchDevice(found, r);
    });
}

bool ZSDK_getRecordSettings(ZSDK_LoginId id, ZSDK_RecordSettingsMap* settings, ZSDK_Result* result)
{
    // The record settings use the family check, so a null pointer is reported as
    // ZSDK_ERR_RECORD_SETTINGS and not as a bad argument. Callers that compare codes depend on
    // this difference.
    return integrator().onDevice(
        id, result, familyRecordRequired(settings, ZSDK_ERR_RECORD_SETTINGS),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.getRecordSettings(settings, r); });
}

bool ZSDK_setRecordSettings(ZSDK_LoginId id, const ZSDK_RecordSettingsMap* settings, ZSDK_Result* result)
{
    // Reading and writing share one code, so a null record looks the same to the caller in both
    // directions.
    return integrator().onDevice(
        id, result, familyRecordRequired(settings, ZSDK_ERR_RECORD_SETTINGS),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.setRecordSettings(settings, r); });
}

bool ZSDK_getOperatingModeSettings(ZSDK_LoginId id, ZSDK_OperatingModeSettings* settings, ZSDK_Result* result)
{
    // Same order as the record settings, with ZSDK_ERR_OPERATING_MODE for a null record on a known
    // device.
    return integrator().onDevice(
        id, result, familyRecordRequired(settings, ZSDK_ERR_OPERATING_MODE),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.getOperatingModeSettings(settings, r); });
}

bool ZSDK_setOperatingModeSettings(ZSDK_LoginId id, const ZSDK_OperatingModeSettings* settings,
                                   ZSDK_Result* result)
{
    return integrator().onDevice(
        id, result, familyRecordRequired(settings, ZSDK_ERR_OPERATING_MODE),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.setOperatingModeSettings(settings, r); });
}

bool ZSDK_getVideoMotionSettings(ZSDK_LoginId id, std::vector<ZSDK_VideoMotionSettings>* settings,
                                 ZSDK_Result* result)
{
    // The family code stands for a null vector pointer; an empty vector is a valid place for the
    // answer.
    return integrator().onDevice(
        id, result, familyRecordRequired(settings, ZSDK_ERR_MOTION),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.getVideoMotionSettings(settings, r); });
}

bool ZSDK_setVideoMotionSettings(ZSDK_LoginId id, const std::vector<ZSDK_VideoMotionSettings>* settings,
                                 ZSDK_Result* result)
{
    // An empty vector passes here too, so what it means to set no motion settings is up to the
    // backend.
    return integrator().onDevice(
        id, result, familyRecordRequired(settings, ZSDK_ERR_MOTION),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.setVideoMotionSettings(settings, r); });
}

bool ZSDK_getStorageInfo(ZSDK_LoginId id, ZSDK_StorageList* storage, ZSDK_Result* result)
{
    // Storage goes back to the plain check: a null list is a bad argument whatever the identifier
    // is.
    return integrator().onDevice(
        id, result, recordRequired(storage),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.getStorageInfo(storage, r); });
}

bool ZSDK_formatStorage(ZSDK_LoginId id, const ZSDK_StorageList* storage, uint16_t position,
                        ZSDK_Result* result)
{
    // Formatting is one of the long waits that a backend may run without the layer's lock, so
    // other devices' calls can go on meanwhile. The lambda uses the caller's list by pointer, so
    // the list must stay unchanged until this call returns.
    return integrator().onDevice(
        id, result, recordRequired(storage),
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.formatStorage(storage, position, r); });
}
