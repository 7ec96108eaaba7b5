// Life cycle, layer settings, login and device operations.
//
// Calling order: ZSDK_init once, then ZSDK_InitCloud with the configured access text,
// then device work (ZSDK_login .. ZSDK_logout), and ZSDK_cleanup last. A later ZSDK_init
// starts a new life cycle. Any thread may call; calls are serialised by one lock and
// block until done (a login with protocol detection may take tens of seconds).
// No callback of the layer may call an exported function.
#pragma once

#include "zsdk/api.h"
#include "zsdk/result.h"
#include "zsdk/settings.h"
#include "zsdk/types.h"

#include <cstdint>
#include <string>

// Kinds of ZSDK_getTimeout / ZSDK_setTimeout (milliseconds).
enum ZSDK_TimeoutKind : int32_t
{
    ZSDK_TIMEOUT_DEVICE_REQUEST = 0, // vendor device requests (default 10000)
    ZSDK_TIMEOUT_LOGIN = 1,          // vendor login (default 10000)
    ZSDK_TIMEOUT_CONNECT_WAIT = 2,   // wait for a connection at login (default 30000)
    ZSDK_TIMEOUT_SHORT_PAUSE = 3,    // short pauses of some backends (default 100)
    ZSDK_TIMEOUT_LAN_SCAN = 4,       // the search library's scan time (default 3000)
    ZSDK_TIMEOUT_VENDOR_SEARCH = 5,  // the vendor libraries' search time (default 3000)
    ZSDK_TIMEOUT_SCAN_BY_MAC = 6,    // the wait of a search by MAC address (default 3000)
};

ZSDK_EXTERN_C_BEGIN

// In every function: result may be null; when not, the caller's record is written on
// every way out. Records are the caller's and are used during the call only.

// Initialises the vendor libraries and creates the cloud client. Codes 9, 8.
ZSDK_API bool ZSDK_init(ZSDK_Result* result);
// Deletes every backend (no logout), cleans up the vendor libraries, drops the cloud
// client and restores the default time-outs. Codes 11, 10. The libraries are cleaned up
// first, without waiting for calls under way on other threads: their connects and reads
// end at once, and a login so ended answers code 90 (as does every later login until the
// next ZSDK_init).
ZSDK_API bool ZSDK_cleanup(ZSDK_Result* result);
// Enables the cloud functions when accessText (zero-terminated, read during the call)
// equals the layer's configured access text. Always true.
ZSDK_API bool ZSDK_InitCloud(const char* accessText);
// "ZSDK 0.0.1"; may be called at any time.
ZSDK_API std::string ZSDK_getVersion();
// Reads the time-out of kind 0 to 6 into *valueMs (caller's). Code 5.
ZSDK_API bool ZSDK_getTimeout(int32_t kind, int32_t* valueMs, ZSDK_Result* result);
// Stores valueMs as the time-out of kind 0 to 6. Code 5.
ZSDK_API bool ZSDK_setTimeout(int32_t kind, int32_t valueMs, ZSDK_Result* result);

// Logs in to the device of *info; writes back loginId and protocol (and the other
// fields from the layer's copy). Codes 2, 5, 11, 12 to 18, 20, 21, 1, 90.
ZSDK_API bool ZSDK_login(ZSDK_LoginInfo* info, ZSDK_Result* result);
// Ends the login; id is invalid afterwards whatever the answer. Codes 6, 19.
ZSDK_API bool ZSDK_logout(ZSDK_LoginId id, ZSDK_Result* result);
// True when the device supports the feature (ZSDK_SupportedFeature); false for an unknown id.
ZSDK_API bool ZSDK_getSupported(ZSDK_LoginId id, int32_t feature);
// Copies what the backend learned at login into *info. Codes 5, 6.
ZSDK_API bool ZSDK_getDeviceInfo(ZSDK_LoginId id, ZSDK_DeviceInfo* info, ZSDK_Result* result);
// For a cloud device with protocol 0: asks the cloud service and writes its answer into
// *info and its udid into login->protocol; otherwise leaves *info as given. Codes 50, 5, 11.
ZSDK_API bool ZSDK_getGeneralDeviceInfo(ZSDK_LoginInfo* login, ZSDK_GeneralDeviceInfo* info,
                                        ZSDK_Result* result);
// Writes the device's MAC address text into *mac. Codes 5, 6, 3, 21.
ZSDK_API bool ZSDK_getAddressMAC(ZSDK_LoginId id, std::string* mac, ZSDK_Result* result);
// Changes the password of the device selected by login->loginId. Codes 5, 6, 3, 56.
ZSDK_API bool ZSDK_changePassword(const ZSDK_LoginInfo* login, std::string newPassword, ZSDK_Result* result);
// Writes the PC's local date-time and time-zone index into *info (the flags and the NTP
// server stay as given). False only for an unknown id or a missing record.
ZSDK_API bool ZSDK_GetSystemtimeAndTimezone(ZSDK_LoginId id, ZSDK_SystemTimeInfo* info);
// Restarts the device. Codes 6, 3, 55.
ZSDK_API bool ZSDK_rebootDevice(ZSDK_LoginId id, ZSDK_Result* result);
// Restores the device's factory settings. Codes 6, 3, 55.
ZSDK_API bool ZSDK_resetDevice(ZSDK_LoginId id, ZSDK_Result* result);
// Starts or stops one pan/tilt/zoom movement. Codes 5, 6, 3, 40.
ZSDK_API bool ZSDK_PTZControl(ZSDK_LoginId id, const ZSDK_PTZControlInfo* control, ZSDK_Result* result);

ZSDK_EXTERN_C_END
