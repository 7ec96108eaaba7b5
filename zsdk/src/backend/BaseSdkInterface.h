#pragma once

#include "backend/BackendContext.h"
#include "backend/LoginInfoInternal.h"
#include "backend/PersonAnswers.h"
#include "core/InternalApi.h"
#include "zsdk/zsdk.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class LivePlayInfo;
class ArchivePlayInfo;
class ExportInfo;
class FirmwareUpgradeInfo;

namespace zsdk {
class LivePlayRegistry;
class ReportGate;
class EndedArchivePlays;
ZSDK_INTERNAL std::shared_ptr<LivePlayRegistry> makeLivePlayRegistry();
} // namespace zsdk

// The abstract device backend: one object per logged-in device. Every exported device
// function reaches it through one virtual operation; an operation a backend does not
// provide answers code 3 through the base. The virtual operations are declared in their
// fixed slot order. Every operation that takes a result pointer accepts null.
class ZSDK_INTERNAL BaseSdkInterface
{
public:
    // The base's own long waits (for another thread's end of an export) run in place...
    BaseSdkInterface();
    // ... or without the layer's lock, as the context's device waits do.
    explicit BaseSdkInterface(zsdk::BackendContext context);
    BaseSdkInterface(const BaseSdkInterface&) = delete;
    BaseSdkInterface& operator=(const BaseSdkInterface&) = delete;

    // Slot 0. A backend's destructor stops its live plays, archive plays and exports and
    // closes its vendor session.
    virtual ~BaseSdkInterface();

    // Session. Every login failure writes a non-zero code.
    virtual bool login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result) = 0; // 1
    virtual bool logout(ZSDK_Result* result);                                                  // 2
    virtual bool getSupported(int32_t feature) = 0;                                            // 3
    virtual bool getDeviceInfo(ZSDK_DeviceInfo* info, ZSDK_Result* result);                    // 4

    // Device settings.
    virtual bool getDeviceIpInfo(ZSDK_DeviceIpInfo* info, ZSDK_Result* result);                       // 5
    virtual bool setDeviceIpInfo(const ZSDK_DeviceIpInfo* info, ZSDK_Result* result);                 // 6
    virtual bool getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result);               // 7
    virtual bool setChannelsInfo(const std::vector<std::string>* names, ZSDK_Result* result);         // 8
    virtual bool getWIFIsettings(ZSDK_WIFIsettings* settings, ZSDK_Result* result);                   // 9
    virtual bool setWIFIsettings(const ZSDK_WIFIsettings* settings, ZSDK_Result* result);             // 10
    virtual bool wifiScan(ZSDK_WifiScanResult* scan, ZSDK_Result* result);                            // 11
    virtual bool getDigitalChannelSettings(ZSDK_DigitalChannelList* list, ZSDK_Result* result);       // 12
    virtual bool setDigitalChannelSettings(const ZSDK_DigitalChannelList* list, ZSDK_Result* result); // 13
    virtual bool digitChannelConfig_SearchDevice(ZSDK_DigitalChannelDecorderConfig* found,
                                                 ZSDK_Result* result);                     // 14
    virtual bool GetTimeAndTimeSettings(ZSDK_TimeSettings* settings, ZSDK_Result* result); // 15
    // The clock to set is the one of the moment the call was asked (`askedAt`): it runs on while the
    // call waits and works, up to the moment it goes to the device.
    virtual bool SetTimeAndTimeSettings(const ZSDK_TimeSettings* settings, ZSDK_Result* result,
                                        std::chrono::steady_clock::time_point askedAt); // 16
    virtual bool resetDevice(ZSDK_Result* result);                                      // 17
    virtual bool rebootDevice(ZSDK_Result* result);                                     // 18

    // Person database (result first).
    virtual StdPersonsAnswer STD_getPersons(ZSDK_Result* result, int32_t personType, int32_t pageNumber,
                                            int32_t pageSize, int32_t withPhoto);                        // 19
    virtual ZSDK_STD_Reply STD_addPerson(ZSDK_Result* result, ZSDK_STD_Person person, std::string text); // 20
    virtual ZSDK_STD_Reply STD_editPerson(ZSDK_Result* result, ZSDK_STD_Person person,
                                          std::string text);                              // 21
    virtual ZSDK_STD_Reply STD_deletePerson(ZSDK_Result* result, ZSDK_STD_Person person); // 22
    virtual ZSDK_STD_Reply STD_deletePersons(ZSDK_Result* result, int32_t personType,
                                             const ZSDK_STD_Person* persons, int32_t count); // 23
    virtual StdCountAnswer STD_getPersonsCount(ZSDK_Result* result, int32_t personType);     // 24
    virtual StdAttendanceAnswer STD_requestAttendance(ZSDK_Result* result, int32_t personType,
                                                      int32_t pageNumber, int32_t pageSize,
                                                      ZSDK_DateTime begin, ZSDK_DateTime end); // 25
    virtual StdPersonAnswer STD_getPersonDetails(ZSDK_Result* result, int32_t personType,
                                                 std::string personId, int32_t withPhoto); // 26

    virtual bool changePassword(std::shared_ptr<ZSDK_LoginInfoInternal> info, std::string newPassword,
                                ZSDK_Result* result);              // 27
    virtual bool setDhcpState(bool enable, ZSDK_Result* result);   // 28
    virtual bool getDhcpState(bool* enabled, ZSDK_Result* result); // 29

    // Play and export entry points; the base wraps the do-operations around them.
    virtual bool liveVideoPlay(ZSDK_LivePlayInfo* info, ZSDK_Result* result);       // 30
    virtual bool liveVideoStop(int32_t playHandle, ZSDK_Result* result);            // 31
    virtual bool getArchiveAvailable(bool* available, ZSDK_Result* result);         // 32
    virtual bool archiveSearch(ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result);  // 33
    virtual bool archiveVideoPlay(ZSDK_ArchivePlayInfo* info, ZSDK_Result* result); // 34
    virtual bool archiveVideoStop(int32_t playHandle, ZSDK_Result* result);         // 35
    virtual bool archiveVideoPlayControl(int32_t playHandle, const ZSDK_ArchivePlayControl* control,
                                         ZSDK_Result* result);                                        // 36
    virtual bool addArchiveVideoExportInfo(ZSDK_ArchiveExportInfo* info, ZSDK_Result* result);        // 37
    virtual bool PTZControl(const ZSDK_PTZControlInfo* control, ZSDK_Result* result);                 // 38
    virtual bool reserved(int32_t value, ZSDK_Result* result);                                        // 39
    virtual bool firmwareStartUpgrade(ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result);           // 40
    virtual bool firmwareStopUpgrade(const ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result);      // 41
    virtual bool getMacAddress(std::string* mac, ZSDK_Result* result);                                // 42
    virtual bool getRecordSettings(ZSDK_RecordSettingsMap* settings, ZSDK_Result* result);            // 43
    virtual bool setRecordSettings(const ZSDK_RecordSettingsMap* settings, ZSDK_Result* result);      // 44
    virtual bool getOperatingModeSettings(ZSDK_OperatingModeSettings* settings, ZSDK_Result* result); // 45
    virtual bool setOperatingModeSettings(const ZSDK_OperatingModeSettings* settings,
                                          ZSDK_Result* result); // 46
    virtual bool getVideoMotionSettings(std::vector<ZSDK_VideoMotionSettings>* settings,
                                        ZSDK_Result* result); // 47
    virtual bool setVideoMotionSettings(const std::vector<ZSDK_VideoMotionSettings>* settings,
                                        ZSDK_Result* result);                                            // 48
    virtual bool getStorageInfo(ZSDK_StorageList* storage, ZSDK_Result* result);                         // 49
    virtual bool formatStorage(const ZSDK_StorageList* storage, uint16_t position, ZSDK_Result* result); // 50

    // Vendor-specific play, export and upload operations, called only by the base (and
    // by the pacing queue for pause and resume).
    virtual bool doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result);                  // 51
    virtual bool doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result) = 0;              // 52
    virtual bool doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result);            // 53
    virtual bool doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result) = 0;        // 54
    virtual bool archiveVideoPause(ArchivePlayInfo* play, ZSDK_Result* result);             // 55
    virtual bool archiveVideoResume(ArchivePlayInfo* play, ZSDK_Result* result);            // 56
    virtual bool archiveVideoSlowDown(ArchivePlayInfo* play);                               // 57
    virtual bool archiveVideoSpeedUp(ArchivePlayInfo* play);                                // 58
    virtual bool doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result);    // 59
    virtual bool doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result) = 0; // 60
    virtual bool doFirmwareUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result);      // 61
    virtual bool doFirmwareCloseUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result); // 62
    // Whether the family exports recordings (doArchiveVideoStartExport) and uploads firmware
    // (doFirmwareUpgrade): a call the family does not offer is told as such before its arguments
    // are looked at. Neither in the base.
    virtual bool offersArchiveExport() const;
    virtual bool offersFirmwareUpload() const;

    // Whether a call that failed with this vendor number means the device no longer takes the login
    // (the integrator marks such a result ZSDK_FLAG_LOGIN_LOST). No number does in the base.
    virtual bool losesLogin(int32_t vendorCode) const;
    // Whether a call that failed with this vendor number got no answer from the device within its
    // wait (the integrator marks such a result ZSDK_FLAG_NO_ANSWER). No number does in the base.
    virtual bool answeredNothing(int32_t vendorCode) const;
    // Whether the library reported that this login's connection to its device ended: every call of
    // the login that fails from then on is marked ZSDK_FLAG_LOGIN_LOST, whatever its number. No
    // library reports it in the base.
    virtual bool loginDropped() const;

    // Runs a wait for this backend's device without the layer's lock (BackendContext::outsideLayerLock):
    // for the vendor session's end, which may wait for a device that does not answer.
    void outsideLayerLock(const std::function<void()>& wait) const { context_.outsideLayerLock(wait); }

    // Lookups for the vendor callbacks, which hold the matching lock while they use the record.
    LivePlayInfo* findLivePlayInfo(int32_t playHandle);
    static ArchivePlayInfo* findArchivePlayInfo(int32_t playHandle);
    static ExportInfo* findExportInfo(int32_t exportHandle);
    // Ends one of this backend's exports through doArchiveVideoStopExport; code 7 for a handle that
    // is not a running export of this backend (another login's export is not touched).
    bool archiveVideoStopExport(int32_t exportHandle, ZSDK_Result* result);

    // This backend's live plays; vendor callbacks reach them through zsdk::deliverLivePacket.
    zsdk::LivePlayRegistry& livePlays() const { return *livePlays_; }
    // Converts an export's downloaded temporary file into its "avi" target file; code 39 on failure.
    static bool convertFile(ExportInfo* exportInfo, ZSDK_Result* result);

    // Run by a backend's logout and destructor, in this order, before the vendor logout.
    void stopAllLivePlays();
    void stopAllArchivePlays();
    void stopAllExports();
    // Then the backend's running firmware uploads: closed and their records freed.
    void stopAllFirmwareUpgrades();

    // Whether something of an archive play that a stop or logout ended still runs in this backend (a
    // stop or restart that waits for the device, a tick in the play's packet callback): the backend
    // is then to be kept until it returns.
    bool endedArchivePlaysRunning() const;
    // Waits until those have returned. It may wait for a device: called without the layer's
    // lock, or once the libraries have ended their calls; each backend's destructor calls it after
    // its session's end.
    void awaitEndedArchivePlays() const;

    // The backend of a protocol (1, 3, 4, 6, 7, 9) from the installed factories; null for
    // any other protocol or when no backend serves it. Without a context, the layer's.
    static std::unique_ptr<BaseSdkInterface> createSdkInterface(int32_t protocol);
    static std::unique_ptr<BaseSdkInterface> createSdkInterface(int32_t protocol,
                                                                const zsdk::BackendContext& context);
    // The family's default port (the families' identity rows); protocol 1's for 0 and unknown ones.
    static uint16_t defaultPortForProtocol(int32_t protocol);
    // The PC's local date-time and time-zone index; the flags and NTP server stay as given.
    void localTimeAndZone(ZSDK_SystemTimeInfo* info);

    static std::string deviceTypeName(int32_t deviceType);
    // A frame rate scaled by a speed level -4..4.
    static uint32_t playbackSpeedFactor(uint32_t value, int32_t level);
    // Milliseconds between frames at a frame rate.
    static int64_t frameIntervalMs(uint32_t frameRate);
    // Puts an interval in front of a list in time order, merging it with the first one.
    static void prependArchiveInterval(const ZSDK_ArchiveInterval& interval,
                                       std::list<ZSDK_ArchiveInterval>& list);

protected:
    // What the backend's login learned of the device; copied out by getDeviceInfo.
    ZSDK_DeviceInfo cachedDeviceInfo_;
    // What the layer gave the backend when it made it (empty for a backend made without one).
    const zsdk::BackendContext context_{};

private:
    // Ends one of this backend's exports for a stop or a logout: claims its end (under the layer's
    // lock when the caller holds it), takes it out of the registry, and runs `stop` once the report
    // under way has returned (afterOtherReports); false when another end completed it. Another
    // thread's end (the vendor's, which converts the whole download) is waited for without the lock
    // too: a long conversion or a slow report holds this login's calls only, not every other device's.
    bool endUnlessEndedElsewhere(ExportInfo& exportInfo, const std::function<void()>& stop);
    // Runs the vendor end of an export whose end this thread claimed (`end`) once no report of another
    // thread runs: without the layer's lock while one does, else in place.
    void afterOtherReports(zsdk::ReportGate& gate, const std::function<void()>& end);
    // Ends an archive play that a stop or a logout took from the registry: its vendor jobs, its
    // vendor playback and its reports. A stop or restart of it that waits for the device is not waited
    // for; the tick under way is, without the layer's lock.
    bool endArchivePlay(const std::shared_ptr<ArchivePlayInfo>& play, ZSDK_Result* result);

    const std::shared_ptr<zsdk::LivePlayRegistry> livePlays_ = zsdk::makeLivePlayRegistry();
    const std::shared_ptr<zsdk::EndedArchivePlays> endedArchivePlays_;
};
