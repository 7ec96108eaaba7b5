// LAN search and the search library's commands (no login needed).
#pragma once

#include "zsdk/api.h"
#include "zsdk/result.h"

#include <cstdint>
#include <string>

// One device found on the LAN.
struct ZSDK_Search_DeviceInfo
{
    int32_t udid = 0;                  // protocol family number ("UDID")
    int32_t deviceType = 0;            // "DEVICE_TYPE"
    std::string model;                 // "DEVICE_MODEL"
    std::string fwVersion;             // firmware stamp text
    std::string fwDate = "2000-01-01"; // "FIRMWARE_DATE"
    bool wiredIface = true;            // "WIRED_IFACE"
    std::string mac;                   // "DEVICE_MAC_ADDR", upper-cased
    std::string ip;                    // "DEVICE_IP_ADDR"
    int32_t port = 0;                  // port of the device's protocol
    std::string netmask;               // "DEVICE_IP_MASK"
    std::string gateway;               // "DEVICE_IP_GW"
    std::string dns1;                  // "DEVICE_DNS1"
    std::string dns2;                  // "DEVICE_DNS2"
    bool isZentravoDevice = false;     // described by the search library
};

// Events of a LAN search, in the order they are sent.
enum ZSDK_Search_ScanEvent : int32_t
{
    ZENTRAVO_SEARCH_STARTED = 0, // first thing on the scan thread
    SDK_SEARCH_STARTED = 1,      // the library phase ended, the vendor phase starts
    DEVICE_FOUND = 2,            // once per reported device
    FINISHED = 3,                // last event of every search that got its scan thread
};

// Receives the search events on the layer's search threads. device is the layer's and
// valid during the call only (null except for DEVICE_FOUND). The callback must not call
// any exported function, and so must not start or stop a search: FINISHED and the vendor
// phase's devices are delivered with the search's locks held, and a stop waits for the
// thread that runs the callback. Copy the event and hand it to a thread of your own.
// Each device is reported once per phase.
typedef void (*ZSDK_Search_ScanCallback)(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* device,
                                         void* userData);

// Request of ZSDK_search_startScan; copied by the call.
struct ZSDK_Search_ScanInfo
{
    std::string user;                            // for the logins of the vendor phase
    std::string password;                        // for those logins; never logged
    ZSDK_Search_ScanCallback callback = nullptr; // required
    void* userData = nullptr;                    // handed back unchanged with every event
    // Report only the search library's devices. When false, user and password are sent
    // to every device that answers the vendor searches, unchecked.
    bool noLogin = false;
};

// A device addressed by MAC address with its credentials.
struct ZSDK_Search_DeviceAuth
{
    std::string mac;
    std::string user;
    std::string password;
};

// Address settings to write to a device.
struct ZSDK_Search_NetworkConfig
{
    std::string ip;
    std::string netmask;
    std::string gateway;
    std::string dns1;
    std::string dns2;
};

struct ZSDK_Search_ScanByMacInfo
{
    std::string mac;               // the address asked for
    ZSDK_Search_DeviceInfo device; // filled by the call
};

ZSDK_EXTERN_C_BEGIN

// Records are the caller's and are used during the call only; result may be null.

// Starts a LAN search; events arrive on the callback until FINISHED. Code 5.
ZSDK_API bool ZSDK_search_startScan(const ZSDK_Search_ScanInfo* info, ZSDK_Result* result);
// Stops a running search. Always true.
ZSDK_API bool ZSDK_search_stopScan(ZSDK_Result* result);
// Finds the device with info->mac and fills info->device; waits up to time-out kind 6.
// Codes 41, 5, 42, 43. With the cloud functions off it answers 41 at once: a caller that
// repeats it until a device answers must pause between the calls.
ZSDK_API bool ZSDK_search_startScanByMAC(ZSDK_Search_ScanByMacInfo* info, ZSDK_Result* result);
// Writes address settings to a device without a login. Codes 5, 1, 44 to 48.
ZSDK_API bool ZSDK_search_setNetworkConfig(const ZSDK_Search_DeviceAuth* auth,
                                           const ZSDK_Search_NetworkConfig* config, ZSDK_Result* result);
// Switches a device to DHCP. Codes 5, 1, 44 to 48.
ZSDK_API bool ZSDK_search_enableDHCP(const ZSDK_Search_DeviceAuth* auth, ZSDK_Result* result);
// Restarts a device. Codes 5, 1, 44 to 48.
ZSDK_API bool ZSDK_search_reboot(const ZSDK_Search_DeviceAuth* auth, ZSDK_Result* result);

ZSDK_EXTERN_C_END
