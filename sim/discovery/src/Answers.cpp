/*
 * Turns a simulated device's configuration and current network settings into the answers of a LAN
 * search. The discovery service asks answersSearch whether a device takes part, then builds either
 * a vendorRecord or a describe text, with searchQuirks telling what else a library search causes.
 * The functions work on their arguments alone and keep no state between calls. A device's "search"
 * object can override several of the values, and defaults fill in what it leaves out.
 */
#include "zsim/discovery/Answers.h"

#include "zwire/Families.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zsim::discovery {

using nlohmann::json;

namespace {

json searchSettings(const DeviceConfig& device)
{
    // A "search" entry that is no object becomes an empty one, so callers can use find and value
    // without testing the type first.
    const json settings = device.raw.value("search", json::object());
    return settings.is_object() ? settings : json::object();
}

std::string text(const json& object, const char* key, const std::string& fallback)
{
    // A value of another type counts as absent: a number under the key gives the fallback, not an
    // exception.
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

// "YYYY-MM-DD" from the last eight-digit piece of a firmware text such as "V4.02.R11.A6420.20230915".
std::string firmwareDate(const std::string& firmware)
{
    // For "V4.02.R11.A6420.20230915" the last piece is "20230915", which becomes "2023-09-15". A
    // text without a dot is tested whole, and "V4.02" leaves "02", so it gets the fixed date.
    const auto dot = firmware.rfind('.');
    const std::string last = dot == std::string::npos ? firmware : firmware.substr(dot + 1);
    if (last.size() != 8 ||
        !std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c); }))
        return "2000-01-01";
    return last.substr(0, 4) + "-" + last.substr(4, 2) + "-" + last.substr(6, 2);
}

bool wifiEnabled(const json& network)
{
    const auto wifi = network.find("wifi");
    return wifi != network.end() && wifi->is_object() && wifi->value("enabled", false) == true;
}

} // namespace

bool answersSearch(const DeviceConfig& device, const std::string& family)
{
    const json settings = searchSettings(device);
    if (family == kLibraryFamily)
        return settings.value("library", true);
    // The pointer is tested before its name is read, so a protocol without a family answers no
    // vendor search.
    const zwire::Family* own = zwire::findFamily(device.protocol);
    return settings.value("vendor", true) && own && family == own->name;
}

std::string describe(const Device& device, const std::string& macText)
{
    const DeviceConfig& config = device.config();
    const json settings = searchSettings(config);
    const json network = device.networkSettings();
    const json deviceConfig{{"DEVICE_TYPE", config.kind == "camera" ? 2 : 1},
                            {"DEVICE_MODEL", config.model},
                            {"FIRMWARE_DATE", text(settings, "date", firmwareDate(config.firmware))},
                            {"FIRMWARE_STAMP", text(settings, "stamp", config.firmware)},
                            {"FIRMWARE_MODULES", text(settings, "modules", "")},
                            {"FIRMWARE_BOARD", text(settings, "board", config.model)}};
    const json description{
        {"DEVICE_CONFIG", deviceConfig},
        {"SUPPORTED_SDK", json::array({{{"UDID", config.protocol}, {"DATA", {{"PORT", device.port()}}}}})},
        {"DEVICE_MAC_ADDR", macText.empty() ? config.mac : macText},
        {"DEVICE_IP_ADDR", device.address()},
        {"UDID", config.protocol},
        {"WIRED_IFACE", !wifiEnabled(network)},
        {"DEVICE_IP_MASK", text(network, "mask", "255.0.0.0")},
        {"DEVICE_IP_GW", text(network, "gateway", "")},
        {"DEVICE_DNS1", text(network, "dns1", "")},
        {"DEVICE_DNS2", text(network, "dns2", "")}};
    // With the replace handler, bytes that are not valid UTF-8 in a site's texts become
    // replacement characters; the default handler would throw.
    return description.dump(-1, ' ', false, json::error_handler_t::replace);
}

json vendorRecord(const Device& device)
{
    const json network = device.networkSettings();
    return {{"ip", device.address()},
            {"mask", text(network, "mask", "255.0.0.0")},
            {"gateway", text(network, "gateway", "")},
            {"port", device.port()},
            {"mac", device.config().mac}};
}

SearchQuirks searchQuirks(const DeviceConfig& device)
{
    const json settings = searchSettings(device);
    auto bad = [&device](const std::string& what) {
        return std::runtime_error(device.id + ": search." + what);
    };
    SearchQuirks quirks;
    if (const auto repeat = settings.find("repeatMac"); repeat != settings.end()) {
        // Both sides are normalised, so "AA-BB" matches "aa:bb". The quirk keeps the text as
        // given, because the other spelling is what the second answer has to show.
        if (!repeat->is_string() || normaliseMac(repeat->get<std::string>()) != normaliseMac(device.mac))
            throw bad("repeatMac must be the device's own MAC address");
        quirks.repeatMac = repeat->get<std::string>();
    }
    if (const auto offline = settings.find("offlineAfterAnswer"); offline != settings.end()) {
        // An entry that is no object leaves both values null, which the checks below refuse. A
        // missing delayMs counts as 0, but missing seconds stay null and are refused too.
        const json delay = offline->is_object() ? offline->value("delayMs", json(0)) : json();
        const json seconds = offline->is_object() ? offline->value("seconds", json()) : json();
        // The type tests come first because get on a null would throw the JSON library's own
        // exception instead of the message that names the device.
        if (!delay.is_number_integer() || delay.get<long>() < 0 || delay.get<long>() > 60000 ||
            !seconds.is_number() || seconds.get<double>() <= 0 || seconds.get<double>() > 3600)
            throw bad("offlineAfterAnswer needs delayMs 0..60000 and seconds above 0, at most 3600");
        quirks.offlineDelay = std::chrono::milliseconds(delay.get<long>());
        // Seconds may be fractional: 1.5 becomes 1500 milliseconds.
        quirks.offlineTime = std::chrono::milliseconds(static_cast<long>(seconds.get<double>() * 1000));
    }
    return quirks;
}

std::string normaliseMac(std::string mac)
{
    for (char& c : mac) {
        c = c == '-' ? ':' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return mac;
}

} // namespace zsim::discovery
