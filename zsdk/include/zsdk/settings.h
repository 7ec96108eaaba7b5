// Device settings: records and the 22 settings functions.
// Every record is the caller's; the layer reads or fills it during the call only.
#pragma once

#include "zsdk/api.h"
#include "zsdk/result.h"
#include "zsdk/types.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An IPv4 address as four bytes, first octet first (192.168.1.10 is 192, 168, 1, 10).
struct ZSDK_IPv4
{
    uint8_t octets[4] = {0, 0, 0, 0};
};

// Wired network settings. The DHCP flag travels apart (ZSDK_getDhcpState).
struct ZSDK_DeviceIpInfo
{
    ZSDK_IPv4 address;
    ZSDK_IPv4 netmask;
    ZSDK_IPv4 gateway;
    ZSDK_IPv4 dns1;
    ZSDK_IPv4 dns2;
};

// One network found by a Wi-Fi scan.
struct ZSDK_WifiNetwork
{
    char ssid[32] = {};            // zero-terminated, read as Latin-1
    int32_t deviceValue = 0;       // passed through from the device
    int32_t signalLevel = 0;       // 1 very low .. 5 excellent
    int32_t state = 0;             // an entry is copied only when at least 1
    uint8_t deviceValues[96] = {}; // passed through from the device
};

enum
{
    ZSDK_WIFI_MAX_NETWORKS = 32
};

// Wi-Fi settings followed by the networks the device sees. ZSDK_WifiScanResult is the
// same record: a scan fills only networkCount and networks.
struct ZSDK_WIFIsettings
{
    uint8_t enabled = 0;
    uint8_t dhcp = 0;
    char ssid[36] = {};       // zero-terminated, local 8-bit encoding
    int32_t deviceValue1 = 0; // device values: filled on get, written back unchanged
    uint8_t deviceBlock[96] = {};
    int32_t deviceValue2 = 0;
    char password[128] = {}; // zero-terminated network key
    ZSDK_IPv4 address;
    ZSDK_IPv4 netmask;
    ZSDK_IPv4 gateway;
    int32_t networkCount = 0; // at most ZSDK_WIFI_MAX_NETWORKS
    ZSDK_WifiNetwork networks[ZSDK_WIFI_MAX_NETWORKS];
};
typedef ZSDK_WIFIsettings ZSDK_WifiScanResult;

// One digital (IP camera) channel of a recorder.
struct ZSDK_DigitalChannelSettings
{
    uint8_t enabled = 0;
    std::string user;
    std::string password;
    ZSDK_IPv4 address;
    int32_t protocol = 0; // 0 native ("Native"), 1 ONVIF ("Onvif")
    int32_t port = 0;
    std::string configName;
    int32_t streamType = 0;      // 0 main, 1 sub stream
    int32_t connectionState = 0; // get only: 0 connected, 1 offline, 2 other
};

struct ZSDK_DigitalChannelList
{
    uint8_t analogChannelCount = 0;                    // written by get
    std::vector<ZSDK_DigitalChannelSettings> channels; // get appends one per digital channel
};

// One camera found by a recorder on its network.
struct ZSDK_DigitalChannelDevice
{
    std::string name;
    ZSDK_IPv4 address;
    ZSDK_IPv4 netmask;
    ZSDK_IPv4 gateway;
    int32_t port = 0;
    std::string mac;
    int32_t deviceKind = 0;
    int32_t protocol = 0; // 0 own protocol, 1 ONVIF
};
typedef std::vector<ZSDK_DigitalChannelDevice> ZSDK_DigitalChannelDecorderConfig;

// Device time. ZSDK_SystemTimeInfo (the PC's own time) has the same layout.
struct ZSDK_TimeSettings
{
    uint8_t daylightSaving = 0;
    int32_t timeZone = 0; // time-zone index
    uint8_t ntp = 0;
    int32_t ntpServer = 0; // 0, 1 or 2: position in ZSDK_NTP_SERVERS
    ZSDK_DateTime deviceTime;
};

// The NTP servers behind ZSDK_TimeSettings::ntpServer 0, 1 and 2: what every backend writes and
// what a client offers for the same index.
inline constexpr std::array<const char*, 3> ZSDK_NTP_SERVERS{"pool.ntp.org", "europe.pool.ntp.org",
                                                             "time.nist.gov"};
typedef ZSDK_TimeSettings ZSDK_SystemTimeInfo;

// One period of a recording or motion schedule (hour and minute only, date 0).
struct ZSDK_SchedulePeriod
{
    ZSDK_DateTime begin;
    ZSDK_DateTime end;
    uint8_t regular = 0;
    uint8_t motion = 0;
    uint8_t alarm = 0;
};

// Recording settings of one channel.
struct ZSDK_RecordSettings
{
    uint8_t preRecord = 0;
    uint8_t redundancy = 0;
    int32_t fileLengthClass = 0;                                  // 0 to 3
    int32_t recordMode = 0;                                       // 0 disabled, 1 manual, 2 by schedule
    std::map<int32_t, std::vector<ZSDK_SchedulePeriod>> schedule; // day index 0 (Sunday) to 6
};
typedef std::map<int32_t, ZSDK_RecordSettings> ZSDK_RecordSettingsMap; // by channel index

struct ZSDK_MotionPTZAction
{
    int32_t type = 0;   // 0 none, 1 preset, 2 tour, 3 pattern
    int32_t number = 0; // 0 to 255
};

enum
{
    ZSDK_MOTION_REGION_WORDS = 64,
    ZSDK_MOTION_RECORD_CHANNELS = 64
};

// Motion detection of one channel.
struct ZSDK_VideoMotionSettings
{
    int32_t motionDetection = 0;
    int32_t sensitivity = 0; // 0 lowest .. 5 highest
    int32_t regionEnabled = 0;
    int32_t regionRows = 0;
    int32_t regionColumns = 0;
    uint32_t region[ZSDK_MOTION_REGION_WORDS] = {}; // cell r*columns+c is bit (i%32) of word (i/32)
    int32_t alarmSchedule = 0;
    std::vector<ZSDK_SchedulePeriod> schedule; // element i for day index i
    uint8_t ptzSettings = 0;
    uint8_t deviceByte = 0; // written back unchanged
    std::vector<ZSDK_MotionPTZAction> ptzActions;
    uint8_t recordChannels[ZSDK_MOTION_RECORD_CHANNELS] = {};
    int32_t sendEmail = 0;
};

struct ZSDK_ResolutionChannels
{
    int32_t resolution = 0; // resolution code ("D1" 0 .. "4K_N" 18)
    int32_t ahdChannels = 0;
    int32_t ipChannels = 0;
};

struct ZSDK_OperatingMode
{
    int32_t maxPlaybackChannels = 0;
    std::vector<ZSDK_ResolutionChannels> channelsPerResolution;
};

struct ZSDK_OperatingModeSettings
{
    int32_t modeCount = 0;
    int32_t currentMode = 0; // the only field a set writes
    std::vector<ZSDK_OperatingMode> modes;
};

// One partition of a disk.
struct ZSDK_StorageInfo
{
    int32_t diskNumber = 0;      // from 1
    int32_t partitionNumber = 0; // from 1 within its disk
    int32_t partitionId = 0;     // the device's own number; formatting sends it back
    int32_t error = 0;           // 1 when faulty
    double totalSize = 0;        // gigabytes
    double freeSize = 0;         // gigabytes
};
typedef std::vector<ZSDK_StorageInfo> ZSDK_StorageList;

// One pan/tilt/zoom command.
struct ZSDK_PTZControlInfo
{
    int32_t channel = 0;
    int32_t command = 0; // 0 up .. 11 focus far
    uint8_t speed = 0;   // 1 to 8
    uint8_t stop = 0;    // 0 start, 1 stop
};

ZSDK_EXTERN_C_BEGIN

// In every function: id names a logged-in device; out records (non-const pointers) are
// filled during the call, in records (const pointers) are read during the call; the
// caller owns both. result may be null; when not, it is written on every way out.

// Device time and time settings. Codes 5, 6, 3, 77.
ZSDK_API bool ZSDK_GetTimeAndTimeSettings(ZSDK_LoginId id, ZSDK_TimeSettings* settings, ZSDK_Result* result);
ZSDK_API bool ZSDK_SetTimeAndTimeSettings(ZSDK_LoginId id, const ZSDK_TimeSettings* settings,
                                          ZSDK_Result* result);
// Wired network addresses. Codes 5, 6, 3, 52, 53.
ZSDK_API bool ZSDK_getDeviceIpInfo(ZSDK_LoginId id, ZSDK_DeviceIpInfo* info, ZSDK_Result* result);
ZSDK_API bool ZSDK_setDeviceIpInfo(ZSDK_LoginId id, const ZSDK_DeviceIpInfo* info, ZSDK_Result* result);
// DHCP of the wired interface. Codes 5, 6, 3, 24 / 6, 3, 23.
ZSDK_API bool ZSDK_getDhcpState(ZSDK_LoginId id, bool* enabled, ZSDK_Result* result);
ZSDK_API bool ZSDK_setDhcpState(ZSDK_LoginId id, bool enable, ZSDK_Result* result);
// Channel names in channel order. Codes 5, 6, 3, 22.
ZSDK_API bool ZSDK_getChannelsInfo(ZSDK_LoginId id, std::vector<std::string>* names, ZSDK_Result* result);
ZSDK_API bool ZSDK_setChannelsInfo(ZSDK_LoginId id, const std::vector<std::string>* names,
                                   ZSDK_Result* result);
// Wi-Fi settings and scan. Codes 5, 6, 3, 57 / 58.
ZSDK_API bool ZSDK_getWIFIsettings(ZSDK_LoginId id, ZSDK_WIFIsettings* settings, ZSDK_Result* result);
ZSDK_API bool ZSDK_setWIFIsettings(ZSDK_LoginId id, const ZSDK_WIFIsettings* settings, ZSDK_Result* result);
ZSDK_API bool ZSDK_wifiScan(ZSDK_LoginId id, ZSDK_WifiScanResult* scan, ZSDK_Result* result);
// Digital channels of a recorder and its camera search. Codes 5, 6, 3, 78.
ZSDK_API bool ZSDK_getDigitalChannelSettings(ZSDK_LoginId id, ZSDK_DigitalChannelList* list,
                                             ZSDK_Result* result);
ZSDK_API bool ZSDK_setDigitalChannelSettings(ZSDK_LoginId id, const ZSDK_DigitalChannelList* list,
                                             ZSDK_Result* result);
ZSDK_API bool ZSDK_digitChannelConfig_SearchDevice(ZSDK_LoginId id, ZSDK_DigitalChannelDecorderConfig* found,
                                                   ZSDK_Result* result);
// Recording settings by channel index. Codes 5, 6, 3, 79 (set: 79 for a missing map).
ZSDK_API bool ZSDK_getRecordSettings(ZSDK_LoginId id, ZSDK_RecordSettingsMap* settings, ZSDK_Result* result);
ZSDK_API bool ZSDK_setRecordSettings(ZSDK_LoginId id, const ZSDK_RecordSettingsMap* settings,
                                     ZSDK_Result* result);
// Operating mode. Codes 6, 80, 3; set also 55 (the device must restart).
ZSDK_API bool ZSDK_getOperatingModeSettings(ZSDK_LoginId id, ZSDK_OperatingModeSettings* settings,
                                            ZSDK_Result* result);
ZSDK_API bool ZSDK_setOperatingModeSettings(ZSDK_LoginId id, const ZSDK_OperatingModeSettings* settings,
                                            ZSDK_Result* result);
// Motion detection, one record per channel in channel order. Codes 6, 81, 3.
ZSDK_API bool ZSDK_getVideoMotionSettings(ZSDK_LoginId id, std::vector<ZSDK_VideoMotionSettings>* settings,
                                          ZSDK_Result* result);
ZSDK_API bool ZSDK_setVideoMotionSettings(ZSDK_LoginId id,
                                          const std::vector<ZSDK_VideoMotionSettings>* settings,
                                          ZSDK_Result* result);
// Disks, and formatting the entry at position (from 0) of that list. Codes 5, 6, 3, 76.
ZSDK_API bool ZSDK_getStorageInfo(ZSDK_LoginId id, ZSDK_StorageList* storage, ZSDK_Result* result);
ZSDK_API bool ZSDK_formatStorage(ZSDK_LoginId id, const ZSDK_StorageList* storage, uint16_t position,
                                 ZSDK_Result* result);

ZSDK_EXTERN_C_END
