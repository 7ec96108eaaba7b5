#pragma once

#include "backend/BackendContext.h"
#include "backend/BaseSdkInterface.h"
#include "common/VendorSession.h"
#include "core/InternalApi.h"
#include "zlnetsdk.h"

#include <cstdint>
#include <memory>

// The backend of protocol 6: one object per login of a device served by libzlnetsdk. The layer calls
// it under the integrator's lock; the library calls its live callback on threads of its own.
class ZSDK_INTERNAL ZlnetsdkInterface final : public BaseSdkInterface
{
public:
    explicit ZlnetsdkInterface(zsdk::BackendContext context);
    ~ZlnetsdkInterface() override;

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

    bool getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result) override;
    bool setChannelsInfo(const std::vector<std::string>* names, ZSDK_Result* result) override;
    bool changePassword(std::shared_ptr<ZSDK_LoginInfoInternal> info, std::string newPassword,
                        ZSDK_Result* result) override;
    bool getDeviceIpInfo(ZSDK_DeviceIpInfo* info, ZSDK_Result* result) override;
    bool setDeviceIpInfo(const ZSDK_DeviceIpInfo* info, ZSDK_Result* result) override;
    bool getDhcpState(bool* enabled, ZSDK_Result* result) override;
    bool setDhcpState(bool enable, ZSDK_Result* result) override;
    bool getMacAddress(std::string* mac, ZSDK_Result* result) override;
    bool rebootDevice(ZSDK_Result* result) override;
    bool resetDevice(ZSDK_Result* result) override;
    bool getStorageInfo(ZSDK_StorageList* storage, ZSDK_Result* result) override;
    bool formatStorage(const ZSDK_StorageList* storage, uint16_t position, ZSDK_Result* result) override;
    bool getRecordSettings(ZSDK_RecordSettingsMap* settings, ZSDK_Result* result) override;
    bool setRecordSettings(const ZSDK_RecordSettingsMap* settings, ZSDK_Result* result) override;
    bool getVideoMotionSettings(std::vector<ZSDK_VideoMotionSettings>* settings,
                                ZSDK_Result* result) override;
    bool setVideoMotionSettings(const std::vector<ZSDK_VideoMotionSettings>* settings,
                                ZSDK_Result* result) override;

    bool getDigitalChannelSettings(ZSDK_DigitalChannelList* list, ZSDK_Result* result) override;
    bool setDigitalChannelSettings(const ZSDK_DigitalChannelList* list, ZSDK_Result* result) override;
    bool digitChannelConfig_SearchDevice(ZSDK_DigitalChannelDecorderConfig* found,
                                         ZSDK_Result* result) override;

    bool doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result) override;
    bool doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result) override;

    bool archiveSearch(ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result) override;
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

    // The library's live data callback; the user value is the play's live-stream key.
    static void liveVideoCallback(int32_t vendorPlay, uint32_t dataType, const uint8_t* data, uint32_t size,
                                  const void* frameParam, uintptr_t user);
    // The library's playback, download position and upgrade callbacks; the user value is the layer's
    // handle of the play, export or upload.
    static int32_t archiveVideoCallback(int32_t vendorPlay, uint32_t dataType, const void* frameParam,
                                        uint32_t, uintptr_t user);
    // The end of a playback that did not stop by a stop: at the end of its range (ZLNET_OK), or broken
    // off.
    static void archiveEndCallback(int32_t vendorPlay, uint32_t reason, uintptr_t user);
    static void downLoadPosCallback(int32_t vendorDownload, uint32_t total, uint32_t downloaded,
                                    int32_t index, ZLNET_RecordFileInfo file, uintptr_t user);
    static void firmwareUpgradeCallback(int32_t login, int32_t vendorUpgrade, int32_t total, int32_t sent,
                                        uintptr_t user);

private:
    int32_t waitMs(const char* name) const;
    uintptr_t sessionKey() const;
    // The device's own answer for a feature the family asks the device about.
    bool deviceOffers(int32_t feature);
    // The alarm state query and the alarm configuration read that motion settings start with.
    std::unique_ptr<ZLNET_AlarmConfig> readAlarmConfig(ZSDK_Result* result);
    // The disk state query that archive and storage answers start with. A device without a disk
    // gives an empty state and a success carrying the library's "no disk" number; any other
    // failure gives null with the result filled with failureCode.
    std::unique_ptr<ZLNET_DiskState> queryDisks(ZSDK_Error failureCode, ZSDK_Result* result, bool* noDisk);

    zsdk::backends::VendorSession session_;
};
