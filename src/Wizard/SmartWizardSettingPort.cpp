/*
 * Connects the setting stages to the linked device library. Each override passes its arguments on
 * unchanged and returns the library's own bool, while details of a failure travel in the result
 * record the caller supplies. The class holds no data, so one shared instance can serve all
 * stages, and code that needs other behaviour supplies another SmartWizardSettingPort instead.
 */
#include "SmartWizardSettingPort.h"

namespace {

class LibrarySettingPort final : public SmartWizardSettingPort
{
public:
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override { return ZSDK_login(info, result); }
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override { return ZSDK_logout(id, result); }
    bool getSupported(ZSDK_LoginId id, int32_t feature) override { return ZSDK_getSupported(id, feature); }
    bool getDeviceInfo(ZSDK_LoginId id, ZSDK_DeviceInfo* info, ZSDK_Result* result) override
    {
        return ZSDK_getDeviceInfo(id, info, result);
    }
    // Takes the login record rather than a login id, unlike the other writes here, so the caller
    // has to hand over the record its current login was made with.
    bool changePassword(const ZSDK_LoginInfo* login, const std::string& newPassword,
                        ZSDK_Result* result) override
    {
        return ZSDK_changePassword(login, newPassword, result);
    }
    bool setTime(ZSDK_LoginId id, const ZSDK_TimeSettings* settings, ZSDK_Result* result) override
    {
        return ZSDK_SetTimeAndTimeSettings(id, settings, result);
    }
    bool getStorageInfo(ZSDK_LoginId id, ZSDK_StorageList* storage, ZSDK_Result* result) override
    {
        return ZSDK_getStorageInfo(id, storage, result);
    }
    // The position counts within the storage list given along with it, so pass the list that
    // getStorageInfo filled, not one rebuilt or reordered in between.
    bool formatStorage(ZSDK_LoginId id, const ZSDK_StorageList* storage, uint16_t position,
                       ZSDK_Result* result) override
    {
        return ZSDK_formatStorage(id, storage, position, result);
    }
    bool getDigitalChannels(ZSDK_LoginId id, ZSDK_DigitalChannelList* list, ZSDK_Result* result) override
    {
        return ZSDK_getDigitalChannelSettings(id, list, result);
    }
    bool setDigitalChannels(ZSDK_LoginId id, const ZSDK_DigitalChannelList* list,
                            ZSDK_Result* result) override
    {
        return ZSDK_setDigitalChannelSettings(id, list, result);
    }
    bool getChannelNames(ZSDK_LoginId id, std::vector<std::string>* names, ZSDK_Result* result) override
    {
        return ZSDK_getChannelsInfo(id, names, result);
    }
    bool setChannelNames(ZSDK_LoginId id, const std::vector<std::string>* names, ZSDK_Result* result) override
    {
        return ZSDK_setChannelsInfo(id, names, result);
    }
    bool setRecordSettings(ZSDK_LoginId id, const ZSDK_RecordSettingsMap* settings,
                           ZSDK_Result* result) override
    {
        return ZSDK_setRecordSettings(id, settings, result);
    }
    bool setMotionSettings(ZSDK_LoginId id, const std::vector<ZSDK_VideoMotionSettings>* settings,
                           ZSDK_Result* result) override
    {
        return ZSDK_setVideoMotionSettings(id, settings, result);
    }
};

} // namespace

std::shared_ptr<SmartWizardSettingPort> SmartWizardSettingPort::library()
{
    // Created on the first call, and the language makes that first call thread-safe. Later calls
    // return the same instance.
    static const std::shared_ptr<SmartWizardSettingPort> port = std::make_shared<LibrarySettingPort>();
    return port;
}
