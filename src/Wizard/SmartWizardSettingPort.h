#pragma once

#include "DeviceLogin.h"

#include <memory>
#include <string>
#include <vector>
#include <zsdk/zsdk.h>

// The device-layer calls of the wizard's setting stages (password, time, storage, digital
// channels, recording, motion), one virtual per exported function (the login and logout are the
// device-task floor's). The default port forwards to the exported ZSDK_ functions; tests wrap it to watch
// what the stages ask.
class SmartWizardSettingPort : public DeviceTasks::LoginPort
{
public:
    virtual bool getSupported(ZSDK_LoginId id, int32_t feature) = 0;
    virtual bool getDeviceInfo(ZSDK_LoginId id, ZSDK_DeviceInfo* info, ZSDK_Result* result) = 0;
    virtual bool changePassword(const ZSDK_LoginInfo* login, const std::string& newPassword,
                                ZSDK_Result* result) = 0;
    virtual bool setTime(ZSDK_LoginId id, const ZSDK_TimeSettings* settings, ZSDK_Result* result) = 0;
    virtual bool getStorageInfo(ZSDK_LoginId id, ZSDK_StorageList* storage, ZSDK_Result* result) = 0;
    virtual bool formatStorage(ZSDK_LoginId id, const ZSDK_StorageList* storage, uint16_t position,
                               ZSDK_Result* result) = 0;
    virtual bool getDigitalChannels(ZSDK_LoginId id, ZSDK_DigitalChannelList* list, ZSDK_Result* result) = 0;
    virtual bool setDigitalChannels(ZSDK_LoginId id, const ZSDK_DigitalChannelList* list,
                                    ZSDK_Result* result) = 0;
    virtual bool getChannelNames(ZSDK_LoginId id, std::vector<std::string>* names, ZSDK_Result* result) = 0;
    virtual bool setChannelNames(ZSDK_LoginId id, const std::vector<std::string>* names,
                                 ZSDK_Result* result) = 0;
    virtual bool setRecordSettings(ZSDK_LoginId id, const ZSDK_RecordSettingsMap* settings,
                                   ZSDK_Result* result) = 0;
    virtual bool setMotionSettings(ZSDK_LoginId id, const std::vector<ZSDK_VideoMotionSettings>* settings,
                                   ZSDK_Result* result) = 0;

    // The port of the linked device-control layer.
    static std::shared_ptr<SmartWizardSettingPort> library();
};
