#pragma once
// What the discovery service tells about one device: the search library's description text and
// the fields of a vendor search record.

#include "zsim/Device.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace zsim::discovery {

// The family name of the search that finds every described device.
constexpr const char* kLibraryFamily = "library";

// Whether a search of the family reports the device (the site's "search" object of a device may
// turn off "library" or "vendor"; a vendor search finds the devices of its own family only).
bool answersSearch(const DeviceConfig& device, const std::string& family);

// The device description JSON ("DEVICE_CONFIG", "SUPPORTED_SDK", addresses) as compact text;
// with `macText`, the MAC address is written so instead of as the site gives it.
std::string describe(const Device& device, const std::string& macText = {});

// What a device's "search" object makes the library search do besides answering:
//   "repeatMac": "00:12:41:5A:00:55"   a second answer with the MAC address written so (the device's
//                                      own address in another letter case: seen on two interfaces)
//   "offlineAfterAnswer": {"delayMs": 0, "seconds": 30}
//                                      after each answer the device goes offline (after the delay;
//                                      at once before the answer leaves when it is 0) and comes
//                                      back after the seconds
struct SearchQuirks
{
    std::string repeatMac;
    std::chrono::milliseconds offlineDelay{0};
    std::chrono::milliseconds offlineTime{0}; // zero: stays online
};

// Throws std::runtime_error naming the device when its "search" object holds a bad quirk.
SearchQuirks searchQuirks(const DeviceConfig& device);

// A vendor search answer: {"ip", "mask", "gateway", "port", "mac"}.
nlohmann::json vendorRecord(const Device& device);

// "aa:bb:..." in lower case, with "-" read as ":".
std::string normaliseMac(std::string mac);

} // namespace zsim::discovery
