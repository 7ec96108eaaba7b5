#pragma once

#include "RSNet.h"
#include "backend/BackendContext.h"
#include "backend/BaseSdkInterface.h"
#include "common/VendorSession.h"
#include "core/InternalApi.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zsdk::backends::rssdk {
struct FormatWait;
} // namespace zsdk::backends::rssdk

// The backend of protocol 7: one object per login of a device served by libRSNet. The layer calls
// it under the integrator's lock; the library calls its callbacks on threads of its own.
class ZSDK_INTERNAL RssdkInterface final : public BaseSdkInterface
{
public:
    explicit RssdkInterface(zsdk::BackendContext context);
    ~RssdkInterface() override;

    // The library's start-up and shutdown, once each per process.
    static bool init(ZSDK_Result* result);
    static bool cleanup(ZSDK_Result* result);

    // Connection, features, storage check and live video.
    bool login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result) override;
    bool logout(ZSDK_Result* result) override;
    bool getSupported(int32_t feature) override;
    bool losesLogin(int32_t vendorCode) const override { return session_.losesLogin(vendorCode); }
    bool answeredNothing(int32_t vendorCode) const override { return session_.answeredNothing(vendorCode); }
    bool getArchiveAvailable(bool* available, ZSDK_Result* result) override;
    bool doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result) override;
    bool doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result) override;

    // Device settings.
    bool getDeviceIpInfo(ZSDK_DeviceIpInfo* info, ZSDK_Result* result) override;
    bool setDeviceIpInfo(const ZSDK_DeviceIpInfo* info, ZSDK_Result* result) override;
    bool getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result) override;
    bool setChannelsInfo(const std::vector<std::string>* names, ZSDK_Result* result) override;
    bool getWIFIsettings(ZSDK_WIFIsettings* settings, ZSDK_Result* result) override;
    bool getDigitalChannelSettings(ZSDK_DigitalChannelList* list, ZSDK_Result* result) override;
    bool setDigitalChannelSettings(const ZSDK_DigitalChannelList* list, ZSDK_Result* result) override;
    bool digitChannelConfig_SearchDevice(ZSDK_DigitalChannelDecorderConfig* found,
                                         ZSDK_Result* result) override;
    bool GetTimeAndTimeSettings(ZSDK_TimeSettings* settings, ZSDK_Result* result) override;
    bool SetTimeAndTimeSettings(const ZSDK_TimeSettings* settings, ZSDK_Result* result,
                                std::chrono::steady_clock::time_point askedAt) override;
    bool resetDevice(ZSDK_Result* result) override;
    bool rebootDevice(ZSDK_Result* result) override;
    bool changePassword(std::shared_ptr<ZSDK_LoginInfoInternal> info, std::string newPassword,
                        ZSDK_Result* result) override;
    bool setDhcpState(bool enable, ZSDK_Result* result) override;
    bool getDhcpState(bool* enabled, ZSDK_Result* result) override;
    bool getMacAddress(std::string* mac, ZSDK_Result* result) override;
    bool getStorageInfo(ZSDK_StorageList* storage, ZSDK_Result* result) override;
    bool formatStorage(const ZSDK_StorageList* storage, uint16_t position, ZSDK_Result* result) override;

    // Recording and motion settings.
    bool getRecordSettings(ZSDK_RecordSettingsMap* settings, ZSDK_Result* result) override;
    bool setRecordSettings(const ZSDK_RecordSettingsMap* settings, ZSDK_Result* result) override;
    bool getVideoMotionSettings(std::vector<ZSDK_VideoMotionSettings>* settings,
                                ZSDK_Result* result) override;
    bool setVideoMotionSettings(const std::vector<ZSDK_VideoMotionSettings>* settings,
                                ZSDK_Result* result) override;

    // Archive, export and firmware.
    bool archiveSearch(ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result) override;
    bool doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool offersArchiveExport() const override { return true; }
    bool offersFirmwareUpload() const override { return true; }
    bool doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result) override;
    bool doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result) override;
    bool doFirmwareUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result) override;
    bool doFirmwareCloseUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result) override;

    // Library callbacks.
    static void connectionCallback(int32_t status, void* user);
    static int32_t liveVideoCallback(const RssdkFrameRecord* frame, uint32_t unused, void* user);
    // A null frame ends the playback: `reason` 0 at the end of its range, else what broke it off.
    static int32_t archiveVideoCallback(const RssdkFrameRecord* frame, uint32_t reason, void* user);
    static void downLoadPosCallback(int32_t code, int32_t param, int32_t index, void* user);
    static void firmwareUpgradeCallback(int32_t type, int32_t param, void* user);
    static void formatCallback(uint16_t type, const void* data, uint32_t size, void* user);
    static void rebootCallback(uint16_t type, const void* data, uint32_t size, void* user);

    // Waits before an upgrade the device reported done is reported finished; false when the
    // connection ended meanwhile.
    bool waitForUpgradeSettle();

private:
    // Stops what runs and the connection; nothing when not connected.
    void endConnection();
    // A wait of the family's table, by name.
    int32_t waitMs(const char* name) const;
    // The connection handle as the live flow's session value.
    uintptr_t sessionKey() const;
    // The device's own answer for a feature the family asks the device about.
    bool deviceOffers(int32_t feature);
    bool readNetwork(RssdkNetworkRecord& record);
    bool readTime(RssdkTimeRecord& record, int32_t* answer);
    bool queryStorage(std::vector<RssdkDiskRecord>& disks);
    bool readRecordLists(RssdkRecordMainRecord& main, std::vector<RssdkRecordChannelRecord>& channels,
                         std::vector<RssdkRecordScheduleRecord>& schedules, ZSDK_Result* result);
    bool isCamera() const { return cachedDeviceInfo_.deviceType == 2; }

    // The vendor connection once the login succeeded (the live flow's and the logout's handle).
    zsdk::backends::VendorSession session_;
    // The connection being opened or open; equal to the session's once the login succeeded.
    RSHANDLE connection_ = 0;
    std::mutex connectionMutex_;
    std::condition_variable connectionChanged_;
    int32_t status_ = -1;
    // Set while the connection ends: waits on the connection's condition variable end early.
    bool closing_ = false;
    bool wifi_ = false;
    uint32_t deviceWord_ = 0;
    // Held while the motion write logs its read.
    std::mutex queryMutex_;

    // What the library's callbacks of searches, formats and day queries write into: kept until the
    // connection ends, after which the library reports nothing more.
    std::vector<std::shared_ptr<void>> callbackTargets_;
};
