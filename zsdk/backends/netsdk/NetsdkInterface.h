#pragma once

#include "NetSDK.h"
#include "backend/BackendContext.h"
#include "backend/BaseSdkInterface.h"
#include "common/VendorSession.h"
#include "core/InternalApi.h"

#include <cstdint>
#include <memory>

// The backend of protocol 1: one object per login of a device served by libNetSDK. The layer calls
// it under the integrator's lock; the library calls its live callback on threads of its own.
class ZSDK_INTERNAL NetsdkInterface final : public BaseSdkInterface
{
public:
    explicit NetsdkInterface(zsdk::BackendContext context);
    ~NetsdkInterface() override;

    // The library's start-up and shutdown, once each per process (codes 8 and 10).
    static bool init(ZSDK_Result* result);
    static bool cleanup(ZSDK_Result* result);

    bool login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result) override;
    bool logout(ZSDK_Result* result) override;
    bool getSupported(int32_t feature) override;
    bool losesLogin(int32_t vendorCode) const override { return session_.losesLogin(vendorCode); }
    bool answeredNothing(int32_t vendorCode) const override { return session_.answeredNothing(vendorCode); }
    bool getArchiveAvailable(bool* available, ZSDK_Result* result) override;
    bool PTZControl(const ZSDK_PTZControlInfo* control, ZSDK_Result* result) override;

    // Network, Wi-Fi and channel settings.
    bool getDeviceIpInfo(ZSDK_DeviceIpInfo* info, ZSDK_Result* result) override;
    bool setDeviceIpInfo(const ZSDK_DeviceIpInfo* info, ZSDK_Result* result) override;
    bool getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result) override;
    bool setChannelsInfo(const std::vector<std::string>* names, ZSDK_Result* result) override;
    bool getWIFIsettings(ZSDK_WIFIsettings* settings, ZSDK_Result* result) override;
    bool setWIFIsettings(const ZSDK_WIFIsettings* settings, ZSDK_Result* result) override;
    bool wifiScan(ZSDK_WifiScanResult* scan, ZSDK_Result* result) override;
    bool getDigitalChannelSettings(ZSDK_DigitalChannelList* list, ZSDK_Result* result) override;
    bool setDigitalChannelSettings(const ZSDK_DigitalChannelList* list, ZSDK_Result* result) override;
    bool digitChannelConfig_SearchDevice(ZSDK_DigitalChannelDecorderConfig* found,
                                         ZSDK_Result* result) override;
    bool setDhcpState(bool enable, ZSDK_Result* result) override;
    bool getDhcpState(bool* enabled, ZSDK_Result* result) override;
    bool getMacAddress(std::string* mac, ZSDK_Result* result) override;

    // Time, recording, motion, storage and maintenance.
    bool GetTimeAndTimeSettings(ZSDK_TimeSettings* settings, ZSDK_Result* result) override;
    bool SetTimeAndTimeSettings(const ZSDK_TimeSettings* settings, ZSDK_Result* result,
                                std::chrono::steady_clock::time_point askedAt) override;
    bool resetDevice(ZSDK_Result* result) override;
    bool rebootDevice(ZSDK_Result* result) override;
    bool changePassword(std::shared_ptr<ZSDK_LoginInfoInternal> info, std::string newPassword,
                        ZSDK_Result* result) override;
    bool getRecordSettings(ZSDK_RecordSettingsMap* settings, ZSDK_Result* result) override;
    bool setRecordSettings(const ZSDK_RecordSettingsMap* settings, ZSDK_Result* result) override;
    bool getOperatingModeSettings(ZSDK_OperatingModeSettings* settings, ZSDK_Result* result) override;
    bool setOperatingModeSettings(const ZSDK_OperatingModeSettings* settings, ZSDK_Result* result) override;
    bool getVideoMotionSettings(std::vector<ZSDK_VideoMotionSettings>* settings,
                                ZSDK_Result* result) override;
    bool setVideoMotionSettings(const std::vector<ZSDK_VideoMotionSettings>* settings,
                                ZSDK_Result* result) override;
    bool getStorageInfo(ZSDK_StorageList* storage, ZSDK_Result* result) override;
    bool formatStorage(const ZSDK_StorageList* storage, uint16_t position, ZSDK_Result* result) override;

    bool archiveSearch(ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result) override;

    bool doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result) override;
    bool doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result) override;
    bool doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool archiveVideoPause(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool archiveVideoResume(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool archiveVideoSlowDown(ArchivePlayInfo* play) override;
    bool archiveVideoSpeedUp(ArchivePlayInfo* play) override;
    bool offersArchiveExport() const override { return true; }
    bool offersFirmwareUpload() const override { return true; }
    bool doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result) override;
    bool doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result) override;
    bool doFirmwareUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result) override;
    bool doFirmwareCloseUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result) override;

    // The device's own answer for a feature the family asks the device about (Wi-Fi, digital
    // channels, record settings); false for any other feature.
    bool deviceOffers(int32_t feature);
    // What this login's device offers by the family's table, served by this build or not;
    // getSupported answers it only for the features this backend serves.
    bool familyOffers(int32_t feature);

    // The library's data callback of live streams; the user value is the play's live-stream key.
    static int32_t liveVideoCallback(int32_t vendorPlay, const NetsdkFrameRecord* frame, uintptr_t user);

    // The library's archive, download and upgrade callbacks; the user value is the layer's handle of
    // the play, export or upload.
    static int32_t archiveVideoCallback(int32_t vendorPlay, const NetsdkFrameRecord* frame, uintptr_t user);
    // The end of a playback that did not stop by a stop: at the end of its range (reason 0), or broken off.
    static void archiveEndCallback(int32_t vendorPlay, int32_t reason, uintptr_t user);
    static int32_t downLoadDataCallback(int32_t vendorDownload, const NetsdkFrameRecord* frame,
                                        uintptr_t user);
    static void downLoadPosCallback(int32_t vendorDownload, int32_t total, int32_t downloaded,
                                    uintptr_t user);
    static void firmwareUpgradeCallback(int32_t login, int32_t vendorUpgrade, int32_t total, int32_t sent,
                                        uintptr_t user);

private:
    // A playback control (H264_DVR_PlayBackControl) with the operation's name for the log; code 36.
    bool playBackControl(ArchivePlayInfo* play, int32_t action, int32_t value, const char* name,
                         ZSDK_Result* result);
    // Tells the device the play's speed level, already moved by the step.
    bool sendSpeedLevel(ArchivePlayInfo* play, const char* name);

    int32_t waitMs(const char* name) const;
    // A configuration read: the library's answer; *returned (when given) the size it filled.
    int32_t readConfig(uint32_t command, int32_t channel, void* record, uint32_t size, int32_t wait,
                       uint32_t* returned = nullptr) const;
    int32_t writeConfig(uint32_t command, int32_t channel, const void* record, uint32_t size,
                        int32_t wait) const;
    // Success with the restart-needed flag when given.
    static bool succeed(ZSDK_Result* result, bool restartNeeded = false);
    // The step of the time write that sets the time zone, and the one that sets the clock.
    bool writeTimeZone(const ZSDK_TimeSettings& settings, ZSDK_Result* result);
    bool writeSystemTime(const ZSDK_TimeSettings& settings, std::chrono::steady_clock::time_point askedAt,
                         ZSDK_Result* result);
    // The login handle as the live flow's session value.
    uintptr_t sessionKey() const;

    zsdk::backends::VendorSession session_;
    // This login's ability record (command 9), read after the login; zero when it could not be read.
    NetsdkAbilityRecord ability_{};
};
