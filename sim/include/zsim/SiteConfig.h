#pragma once
// The site file: the simulated devices and the remote services' data.
//
// Only the fields the simulator acts on are read into members; every device keeps its whole JSON
// object too, so that later features read their own fields without a change here.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zsim {

struct StreamProfile
{
    std::string codec = "h264"; // "h264", "hevc", "mjpeg"
    int width = 640;
    int height = 360;
    int fps = 25;
    int gop = 25; // frames from one key frame to the next
};

struct ChannelConfig
{
    std::string name;
    bool audio = false;
    bool ptz = false;
    StreamProfile main;
    StreamProfile sub{"h264", 320, 180, 12, 12};
};

struct Credentials
{
    std::string user;
    std::string password;
};

struct DeviceConfig
{
    std::string id;
    int protocol = 1;
    std::string kind = "recorder"; // "recorder" or "camera"
    std::string address;
    std::uint16_t port = 0; // 0: the family's default port (or an ephemeral one in tests)
    std::string mac;
    std::string model;
    std::string firmware;
    Credentials credentials;
    Credentials factoryCredentials;
    int maxSessions = 16;
    int analogChannels = 0;
    int digitalChannels = 0;
    std::vector<ChannelConfig> channels;
    nlohmann::json raw; // the device's whole object from the site file
};

struct CloudAccount
{
    std::string login;
    std::string password;
    nlohmann::json raw;
};

struct SiteConfig
{
    std::vector<DeviceConfig> devices;
    std::vector<CloudAccount> cloudAccounts;
    std::uint16_t controlPort = 0;
    nlohmann::json raw;

    // Throws std::runtime_error with the reason when the document is not a valid site.
    static SiteConfig fromJson(const nlohmann::json& document);
    static SiteConfig fromFile(const std::string& path);
    // Writes the members back into raw (after a fixture moved devices to other addresses).
    nlohmann::json toJson() const;
};

// The semantic state sections a device starts with (and returns to on a factory reset).
nlohmann::json initialSections(const DeviceConfig& device);

} // namespace zsim
