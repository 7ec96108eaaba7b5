#pragma once

#include "SmartWizardDeviceModelItem.h"

#include <memory>
#include <string>
#include <vector>
#include <zsdk/zsdk.h>

// The device-layer calls of the wizard's setting stages (password, time, storage, digital
// channels, recording, motion), one virtual per exported function. The default port forwards to
// the exported ZSDK_ functions; tests wrap it to watch what the stages ask.
class SmartWizardSettingPort
{
public:
    virtual ~SmartWizardSettingPort() = default;

    virtual bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) = 0;
    virtual bool logout(ZSDK_LoginId id, ZSDK_Result* result) = 0;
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

// The login of a wizard task: the row's protocol, "ip:port", its user name and password.
ZSDK_LoginInfo rowLoginInfo(const SmartWizardDeviceModelItem& row);

// One login of a stage task to the device of a row, logged out when it goes (when it succeeded).
class SettingLogin
{
public:
    SettingLogin(SmartWizardSettingPort& port, const SmartWizardDeviceModelItem& row);
    ~SettingLogin();
    SettingLogin(const SettingLogin&) = delete;
    SettingLogin& operator=(const SettingLogin&) = delete;

    // Only the result code counts, not the call's answer.
    bool ok() const { return m_result.code == ZSDK_OK; }
    const ZSDK_Result& result() const { return m_result; }
    ZSDK_LoginId id() const { return m_info.loginId; }
    // The login record as the layer wrote it back (the device of a password change).
    const ZSDK_LoginInfo& info() const { return m_info; }
    // Ends the login now; nothing more at destruction.
    void logout();

private:
    SmartWizardSettingPort& m_port;
    ZSDK_LoginInfo m_info;
    ZSDK_Result m_result;
    bool m_open = false;
};
