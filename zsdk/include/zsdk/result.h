// Result record and result codes of every exported ZSDK_ function.
#pragma once

#include <cstdint>

// A 32-bit signed result code. Callers compare numbers; the names below only make
// the layer's own code readable.
typedef int32_t ZSDK_Error;

enum ZSDK_ErrorCode : int32_t
{
    ZSDK_OK = 0,
    ZSDK_ERR_FAILED = 1,              // a step failed that has no code of its own
    ZSDK_ERR_NO_BACKEND = 2,          // login: no backend serves the protocol
    ZSDK_ERR_NOT_SUPPORTED = 3,       // the device's backend does not offer the operation
    ZSDK_ERR_BAD_ARGUMENT = 5,        // missing or invalid argument
    ZSDK_ERR_NOT_LOGGED_IN = 6,       // the login identifier is not logged in
    ZSDK_ERR_BAD_HANDLE = 7,          // play or export handle not registered
    ZSDK_ERR_VENDOR_INIT = 8,         // a vendor library failed to initialise
    ZSDK_ERR_ALREADY_INITIALISED = 9, // ZSDK_init on an initialised layer
    ZSDK_ERR_VENDOR_CLEANUP = 10,     // a vendor library failed to clean up
    ZSDK_ERR_NOT_INITIALISED = 11,    // the layer is not initialised
    ZSDK_ERR_RELAY_OFFLINE = 12,      // cloud relay: device offline
    ZSDK_ERR_RELAY_OFFLINE_2 = 13,    // cloud relay: device offline
    ZSDK_ERR_RELAY_FAILED = 14,       // cloud relay: any other failure
    ZSDK_ERR_LOGIN_FAILED = 15,       // vendor login failed
    ZSDK_ERR_LOGIN_FAILED_2 = 16,     // vendor login failed
    ZSDK_ERR_BAD_CREDENTIALS = 17,    // wrong user name or password; ends detection
    ZSDK_ERR_LOGIN_FAILED_3 = 18,     // vendor login failed
    ZSDK_ERR_LOGOUT_FAILED = 19,      // vendor logout failed
    ZSDK_ERR_DEVICE_INFO = 20,        // device information unreadable
    ZSDK_ERR_DEVICE_INFO_2 = 21,      // device information or MAC address unreadable
    ZSDK_ERR_CHANNEL_NAMES = 22,      // channel names not read or written
    ZSDK_ERR_DHCP_WRITE = 23,         // DHCP state not written
    ZSDK_ERR_DHCP_READ = 24,          // DHCP state not read
    ZSDK_ERR_LIVE_START = 26,         // live stream not started
    ZSDK_ERR_LIVE_DELIVERY = 28,      // live frame delivery not set up
    ZSDK_ERR_LIVE_STOP = 29,          // live stream not stopped
    ZSDK_ERR_LIVE_STOP_2 = 31,        // live stream not stopped
    ZSDK_ERR_ARCHIVE_AVAILABLE = 32,  // archive availability not read
    ZSDK_ERR_ARCHIVE_SEARCH = 33,     // archive search failed
    ZSDK_ERR_ARCHIVE_SEARCH_2 = 34,   // archive search failed
    ZSDK_ERR_ARCHIVE_PLAY = 35,       // archive playback not started
    ZSDK_ERR_ARCHIVE_CONTROL = 36,    // playback command failed
    ZSDK_ERR_ARCHIVE_STOP = 37,       // archive playback not stopped
    ZSDK_ERR_EXPORT = 38,             // export not started or stopped
    ZSDK_ERR_EXPORT_CONVERT = 39,     // downloaded file not converted
    ZSDK_ERR_PTZ = 40,                // PTZ command failed
    ZSDK_ERR_SCAN_BY_MAC = 41,        // search by MAC: cloud functions off, or no answer
    ZSDK_ERR_SEARCH_DESCRIPTION = 42, // device description unreadable
    ZSDK_ERR_SEARCH_NO_ADDRESS = 43,  // device description without MAC or IP address
    ZSDK_ERR_SEARCH_LIBRARY_1 = 44,   // search library answered 1 (44 to 48 for 1 to 5)
    ZSDK_ERR_SEARCH_LIBRARY_5 = 48,
    ZSDK_ERR_CLOUD_OFF = 50,           // the cloud functions are off
    ZSDK_ERR_FIRMWARE = 51,            // firmware package not unpacked, or upload failed
    ZSDK_ERR_NET_WRITE = 52,           // wired network settings not written
    ZSDK_ERR_NET_READ = 53,            // wired network settings not read
    ZSDK_ERR_RESTART = 55,             // restart or reset failed; or a setting needs a restart
    ZSDK_ERR_PASSWORD = 56,            // password not changed
    ZSDK_ERR_WIFI = 57,                // Wi-Fi settings not read or written
    ZSDK_ERR_WIFI_SCAN = 58,           // Wi-Fi scan failed
    ZSDK_ERR_CLOUD_NO_KEY = 59,        // cloud login: client key or password empty
    ZSDK_ERR_CLOUD_NO_LOGIN = 60,      // cloud login: login name empty
    ZSDK_ERR_CLOUD_SERVICE_FIRST = 61, // 61 to 75: errors of the cloud account service
    ZSDK_ERR_CLOUD_SERVICE_LAST = 75,
    ZSDK_ERR_STORAGE = 76,              // storage not read, or a disk not formatted
    ZSDK_ERR_TIME = 77,                 // time settings not read or written
    ZSDK_ERR_DIGITAL_CHANNELS = 78,     // digital channels not read or written, camera search failed
    ZSDK_ERR_RECORD_SETTINGS = 79,      // recording settings not read or written, or missing
    ZSDK_ERR_OPERATING_MODE = 80,       // operating mode not read or written, or missing
    ZSDK_ERR_MOTION = 81,               // motion detection settings not read or written, or missing
    ZSDK_ERR_EXPORT_NO_ROOM = 82,       // export: no room where the file is written (disk full)
    ZSDK_ERR_EXPORT_FOLDER = 83,        // export: the target folder cannot be made or written
    ZSDK_ERR_EXPORT_PATH_TOO_LONG = 84, // export: the file's path is longer than the library takes
    // The layer's cleanup (the client's close) ended the call under way: no fault of the device.
    // Later logins answer it at once until the next ZSDK_init.
    ZSDK_ERR_CANCELLED = 90,
};

// Bits of ZSDK_Result::flag.
enum ZSDK_ResultFlag : uint8_t
{
    ZSDK_FLAG_RESTART = 1, // a setting was stored and takes effect once the device restarts
    // The call failed because the device no longer takes the login: it does not know the session,
    // or the login's control connection failed (refused or closed). A failure without it is the
    // device's answer to this one request (busy, no disk, no such channel), or no answer at all.
    ZSDK_FLAG_LOGIN_LOST = 2,
    // The device sent no answer to this request within its wait. Alone it tells nothing of the login:
    // a device busy with other work may answer the next request at once.
    ZSDK_FLAG_NO_ANSWER = 4,
};

// Result of an exported call. Started as {0, 0, 0} by every call and copied into the
// caller's record (when its pointer is not null) on every way out.
struct ZSDK_Result
{
    ZSDK_Error code = ZSDK_OK; // 0 on success, otherwise a ZSDK_ErrorCode
    int32_t vendorCode = 0;    // the vendor library's (or search library's) own number, else 0
    uint8_t flag = 0;          // ZSDK_ResultFlag bits; cleared when a result is started, carried when copied
};
