// Records that belong to no single family of operations.
#pragma once

#include <cstdint>
#include <string>

// Identifies one logged-in device. Opaque and pointer-sized; 0 means none. Valid from
// the ZSDK_login that returned it until its ZSDK_logout or ZSDK_cleanup; never reused.
typedef void* ZSDK_LoginId;

// Login request. The same record selects the device of ZSDK_changePassword and is the
// device of ZSDK_getGeneralDeviceInfo.
struct ZSDK_LoginInfo
{
    ZSDK_LoginId loginId = nullptr; // written back: the new identifier on success
    int32_t protocol = 0;           // 1, 3, 4, 6, 7 or 9; 0 asks the layer to detect it (written back)
    std::string connectString;      // "host", "host:port", or a cloud device's MAC address
    std::string user;               // user name on the device
    std::string password;           // password on the device; never logged
    uint8_t connectionCount = 1;    // connections asked of the cloud relay ("connection_count")
};

// Calendar date-time, taken as UTC by the layer's converters. All zero means not set.
struct ZSDK_DateTime
{
    uint16_t year = 0;
    uint8_t month = 0;    // 1 to 12
    uint8_t day = 0;      // 1 to 31
    uint8_t reserved = 0; // read by nothing; callers write 0
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t lastByte = 0; // read only by the zero test; callers write 0
};

// What a backend learns of the device at login.
struct ZSDK_DeviceInfo
{
    int32_t deviceType = 0;    // 1 recorder, 2 IP camera
    std::string typeName;      // "DVR", "IP Camera", or empty
    std::string firmwareStamp; // firmware stamp text
    int32_t totalChannels = 0;
    int32_t analogChannels = 0;
    int32_t digitalChannels = 0;
};

// What the cloud service knows of a device without a login.
struct ZSDK_GeneralDeviceInfo
{
    int32_t udid = 0;                        // "device_udid": the protocol family number
    int32_t deviceType = 0;                  // "device_type"
    std::string model;                       // "device_model"
    std::string firmwareBoard;               // "firmware_board"
    std::string firmwareDate = "2000-01-01"; // "firmware_date"
    std::string firmwareStamp;               // "firmware_stamp"
    int32_t cloudProtocol = 0;               // "cloud_protocol"
    std::string cloudModuleName;             // "cloud_module_name"
    bool cloudModuleIsLatest = false;        // "cloud_module_is_latest"
};

// Newest firmware of a device as the firmware information service reports it.
struct ZSDK_FirmwareVersionInfo
{
    int32_t status = 0; // set by the caller; written 2 when the service's answer is unusable
    int32_t id = 0;
    std::string date;
    std::string url;
    std::string version;
    std::string hash;
};

// Answer of a person-database request; both 0 when the call reached no device.
struct ZSDK_STD_Reply
{
    int32_t errorCode = 0;
    int32_t detailedCode = 0;
};

// Feature numbers asked of ZSDK_getSupported.
enum ZSDK_SupportedFeature : int32_t
{
    ZSDK_FEATURE_LIVE_VIDEO = 1,
    ZSDK_FEATURE_NETWORK = 3,
    ZSDK_FEATURE_FIRMWARE_UPGRADE = 4,
    ZSDK_FEATURE_WIFI = 5,
    ZSDK_FEATURE_CHANGE_PASSWORD = 6,
    ZSDK_FEATURE_RESTART = 7,
    ZSDK_FEATURE_FACTORY_RESET = 8,
    ZSDK_FEATURE_PERSON_DATABASE = 9,
    ZSDK_FEATURE_TIME = 12,
    ZSDK_FEATURE_DIGITAL_CHANNELS = 13,
    ZSDK_FEATURE_RECORD_SETTINGS = 14,
    ZSDK_FEATURE_OPERATING_MODE = 15,
    ZSDK_FEATURE_MOTION_ALARMS = 16,
};
