// libZSDKSearchR: finds the maker's devices on the LAN and describes each as a JSON text; carries
// commands to one device addressed by its MAC address, with the device's user name and password,
// without a login. Texts are byte strings. Every call is thread-safe; the commands and
// start_scan_by_mac may run while start_scan runs on another thread.
#pragma once

#include <cstdint>
#include <string>

#define ZSDKSEARCHR_API __attribute__((visibility("default")))

// Receives one device description (valid during the call only) and the user data of start_scan.
typedef void (*ZSDKSearchR_DeviceCallback)(const char* description, void* userData);

// Searches the LAN for up to timeMs (0 or less: returns at once) and calls callback once per
// device answer, one call after another on the calling thread; every call is made before it
// returns. It returns early when every device has answered or stop_scan was called. A device may
// be described twice when it answers twice.
ZSDKSEARCHR_API void start_scan(int32_t timeMs, void* userData, ZSDKSearchR_DeviceCallback callback);
// Makes a running start_scan return promptly; nothing when none runs. It does not wait for a
// callback in progress.
ZSDKSEARCHR_API void stop_scan();

// The description of the device with this MAC address ("aa:bb:..", any case, ":" or "-"), or an
// empty text when none answered within timeMs. It keeps asking until the time is over, so a
// device that is restarting is found once it is back.
ZSDKSEARCHR_API std::string start_scan_by_mac(int32_t timeMs, const std::string& mac);

// Result numbers of the commands.
enum ZSDKSearchR_Result : int32_t
{
    ZSDKSEARCHR_OK = 0,
    ZSDKSEARCHR_BAD_CREDENTIALS = 1, // wrong user name or password
    ZSDKSEARCHR_REFUSED = 2,         // the device does not take the settings
    ZSDKSEARCHR_UNSUPPORTED = 3,     // the device does not offer the command
    ZSDKSEARCHR_NO_ANSWER = 4,       // no device with that MAC address answered in time
    ZSDKSEARCHR_NETWORK_ERROR = 5,   // the LAN could not be reached
};

// Writes the address settings (dotted IPv4 texts; the DNS servers may be empty). The device
// answers at its new address afterwards.
ZSDKSEARCHR_API int32_t change_config(const std::string& mac, const std::string& user,
                                      const std::string& password, const std::string& ip,
                                      const std::string& mask, const std::string& gateway,
                                      const std::string& dns1, const std::string& dns2);
// Switches the device to DHCP.
ZSDKSEARCHR_API int32_t enable_dhcp(const std::string& mac, const std::string& user,
                                    const std::string& password);
// Restarts the device; it is away for a while.
ZSDKSEARCHR_API int32_t reboot(const std::string& mac, const std::string& user, const std::string& password);
