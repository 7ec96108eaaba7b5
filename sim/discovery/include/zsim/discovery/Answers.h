#pragma once
// What the discovery service tells about one device: the search library's description text and
// the fields of a vendor search record.

#include "zsim/Device.h"

#include <nlohmann/json.hpp>
#include <string>

namespace zsim::discovery {

// The family name of the search that finds every described device.
constexpr const char* kLibraryFamily = "library";

// Whether a search of the family reports the device (the site's "search" object of a device may
// turn off "library" or "vendor"; a vendor search finds the devices of its own family only).
bool answersSearch(const DeviceConfig& device, const std::string& family);

// The device description JSON ("DEVICE_CONFIG", "SUPPORTED_SDK", addresses) as compact text.
std::string describe(const Device& device);

// A vendor search answer: {"ip", "mask", "gateway", "port", "mac"}.
nlohmann::json vendorRecord(const Device& device);

// "aa:bb:..." in lower case, with "-" read as ":".
std::string normaliseMac(std::string mac);

} // namespace zsim::discovery
