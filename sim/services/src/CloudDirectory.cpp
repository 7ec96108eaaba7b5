/*
 * Turns the cloud section's JSON into a tree of plain structs and finds accounts, devices and
 * folders in it. CloudDirectory::fromJson walks the section from the top, with one builder per
 * kind of item, and reads values through three helpers that settle what a missing or mistyped
 * member means. The lookups are linear searches that return pointers into the directory's own
 * vectors, so a pointer lasts only while the directory lives and those vectors are not resized.
 */
#include "zsim/services/CloudDirectory.h"

#include <stdexcept>

namespace zsim::services {

using nlohmann::json;

// Reads the digits as one big-endian number of either letter case, so "00:1A" and "00-1a" both
// give 26. Empty text and an all-zero address also give 0, which callers therefore cannot tell
// from a malformed one.
uint64_t hardwareIdFromMac(const std::string& mac)
{
    uint64_t value = 0;
    int digits = 0;
    for (const char c : mac) {
        if (c == ':' || c == '-')
            continue;
        int nibble;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        else
            return 0;
        // Sixteen hexadecimal digits fill the 64 bits; a seventeenth would push the first out.
        // Leading zeros count too.
        if (++digits > 16)
            return 0;
        value = value * 16 + static_cast<uint64_t>(nibble);
    }
    return value;
}

namespace {

// The fallback covers only an absent member. One that is present with the wrong type, null for a
// string included, throws with the member's name, so a mistake in the site file is not hidden by a
// default.
template <typename T> T member(const json& object, const char* name, const T& fallback)
{
    const auto it = object.find(name);
    if (it == object.end())
        return fallback;
    try {
        return it->get<T>();
    } catch (const json::exception&) {
        throw std::invalid_argument(std::string("cloud: bad member \"") + name + "\"");
    }
}

template <typename T> T required(const json& object, const char* name)
{
    if (!object.contains(name))
        throw std::invalid_argument(std::string("cloud: missing member \"") + name + "\"");
    // The T{} fallback is never returned, since the member is known to exist; the call is made for
    // its type check.
    return member<T>(object, name, T{});
}

// Returns a reference into the given object, or to a shared empty array when the member is absent,
// so callers can loop without a test. The object must outlive the loop.
const json& arrayMember(const json& object, const char* name)
{
    static const json empty = json::array();
    const auto it = object.find(name);
    if (it == object.end())
        return empty;
    if (!it->is_array())
        throw std::invalid_argument(std::string("cloud: \"") + name + "\" is not an array");
    return *it;
}

CloudCamera cameraFrom(const json& item)
{
    CloudCamera camera;
    camera.id = required<int64_t>(item, "id");
    camera.channel = member(item, "channel", 0);
    // Channels count from 0 but default names from 1: channel 0 becomes "Camera 1".
    camera.name = member<std::string>(item, "name", "Camera " + std::to_string(camera.channel + 1));
    camera.active = member(item, "active", true);
    camera.armed = member(item, "armed", false);
    camera.cloudRecording = member(item, "cloudRecording", false);
    camera.cloudStreaming = member(item, "cloudStreaming", true);
    return camera;
}

CloudGroup groupFrom(const json& item)
{
    CloudGroup group;
    group.id = required<int64_t>(item, "id");
    group.name = member<std::string>(item, "name", "");
    // Subfolders are built by the same function, so the tree may be nested to any depth the
    // recursion can hold, and siblings keep their order in the file.
    for (const auto& child : arrayMember(item, "groups"))
        group.groups.push_back(groupFrom(child));
    for (const auto& entry : arrayMember(item, "devices")) {
        CloudFolderDevice device;
        device.mac = required<std::string>(entry, "mac");
        // An unnamed device shows its MAC as its name.
        device.name = member<std::string>(entry, "name", device.mac);
        device.login = member<std::string>(entry, "login", "admin");
        device.password = member<std::string>(entry, "password", "");
        device.credentialsValid = member(entry, "credentialsValid", true);
        for (const auto& camera : arrayMember(entry, "cameras"))
            device.cameras.push_back(cameraFrom(camera));
        group.devices.push_back(std::move(device));
    }
    return group;
}

CloudDevice deviceFrom(const json& item)
{
    CloudDevice device;
    device.mac = required<std::string>(item, "mac");
    device.hwid = hardwareIdFromMac(device.mac);
    // Zero is how hardwareIdFromMac reports failure, so it can never serve as a device's key; an
    // all-zero MAC is refused here as well.
    if (device.hwid == 0)
        throw std::invalid_argument("cloud: device mac \"" + device.mac + "\" is no hardware identifier");
    // The JSON member "protocol" fills udid; "cloudProtocol" below is a separate, optional value.
    device.udid = required<int>(item, "protocol");
    device.deviceType = member(item, "type", 1);
    device.model = member<std::string>(item, "model", "");
    // The fallback is the default already set in the struct, which keeps that date in one place.
    device.firmwareDate = member<std::string>(item, "firmwareDate", device.firmwareDate);
    device.firmwareBoard = member<std::string>(item, "board", "");
    device.firmwareStamp = member<std::string>(item, "stamp", "");
    device.cloudModuleName = member<std::string>(item, "module", "");
    device.cloudModuleIsLatest = member(item, "moduleIsLatest", true);
    device.cloudProtocol = member(item, "cloudProtocol", 2);
    device.channels = member(item, "channels", 1);
    device.address = member<std::string>(item, "address", "");
    device.port = member<uint16_t>(item, "port", 0);
    device.online = member(item, "online", true);
    device.relayVia = member<std::string>(item, "relayVia", "account");
    // Checked at load time, so a misspelt value stops the configuration instead of surfacing later
    // at a relay request.
    if (device.relayVia != "account" && device.relayVia != "management")
        throw std::invalid_argument("cloud: relayVia must be \"account\" or \"management\"");
    return device;
}

} // namespace

CloudDirectory CloudDirectory::fromJson(const json& cloud)
{
    if (!cloud.is_object())
        throw std::invalid_argument("cloud: the section is not an object");
    CloudDirectory directory;
    for (const auto& key : arrayMember(cloud, "clientKeys"))
        directory.clientKeys.push_back(key.get<std::string>());
    for (const auto& item : arrayMember(cloud, "devices"))
        directory.devices.push_back(deviceFrom(item));
    for (const auto& item : arrayMember(cloud, "accounts")) {
        CloudAccount account;
        // The site file names the account's e-mail address "login"; "email" is accepted as well.
        account.email = item.contains("login") ? required<std::string>(item, "login")
                                               : required<std::string>(item, "email");
        account.password = required<std::string>(item, "password");
        account.state = member<std::string>(item, "state", "active");
        account.role = member<std::string>(item, "role", "owner");
        // Tested separately from required() so that the message can name the account at fault.
        if (!item.contains("root"))
            throw std::invalid_argument("cloud: account \"" + account.email + "\" has no root folder");
        account.root = groupFrom(item.at("root"));
        for (const auto& entry : arrayMember(item, "shared")) {
            CloudSharedCamera camera;
            camera.cameraId = required<int64_t>(entry, "cameraId");
            camera.name = member<std::string>(entry, "name", "");
            camera.timeZoneName = member<std::string>(entry, "timeZone", "UTC");
            camera.online = member(entry, "online", true);
            camera.credentialsValid = member(entry, "credentialsValid", true);
            camera.shareLive = member(entry, "shareLive", true);
            camera.shareArchive = member(entry, "shareArchive", false);
            account.shared.push_back(camera);
        }
        directory.accounts.push_back(std::move(account));
    }
    return directory;
}

// The comparison is exact, including letter case. With duplicate addresses the first account in
// the file wins.
const CloudAccount* CloudDirectory::account(const std::string& email) const
{
    for (const auto& account : accounts)
        if (account.email == email)
            return &account;
    return nullptr;
}

// Matches the number, not the MAC text, so different separators or letter case still find the
// device. The first match wins, and null means the cloud does not know it.
const CloudDevice* CloudDirectory::device(uint64_t hwid) const
{
    for (const auto& device : devices)
        if (device.hwid == hwid)
            return &device;
    return nullptr;
}

// The same search for callers that need to change the entry in place.
CloudDevice* CloudDirectory::device(uint64_t hwid)
{
    for (auto& device : devices)
        if (device.hwid == hwid)
            return &device;
    return nullptr;
}

// Depth-first search that tests a folder before its children. fullPath is both input and output:
// its text on entry is the prefix of the path, so an outside caller passes an empty string to get
// a path from the root. It is written only on success and keeps its old text when the result is
// null.
const CloudGroup* findGroup(const CloudGroup& root, int64_t id, std::string* fullPath)
{
    const std::string here = (fullPath ? *fullPath : std::string()) + "/" + root.name;
    if (root.id == id) {
        if (fullPath)
            *fullPath = here;
        return &root;
    }
    for (const auto& child : root.groups) {
        // Each child gets its own copy of the path so far as its prefix. With "Shop" under "Root",
        // here is "/Root" and the child's call turns the copy into "/Root/Shop", which is then
        // handed up level by level.
        std::string path = here;
        if (const CloudGroup* found = findGroup(child, id, fullPath ? &path : nullptr)) {
            if (fullPath)
                *fullPath = path;
            return found;
        }
    }
    return nullptr;
}

} // namespace zsim::services
