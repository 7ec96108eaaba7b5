#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zsim::services {

// The hardware identifier of a device: the hexadecimal number written in its MAC address
// (separators ":" and "-" ignored); 0 when the text is no such number.
uint64_t hardwareIdFromMac(const std::string& mac);

// A device the cloud knows: what its probe answers and where its relay leads.
struct CloudDevice
{
    std::string mac;
    uint64_t hwid = 0;
    int udid = 0;
    int deviceType = 1;
    std::string model;
    std::string firmwareDate = "2000-01-01";
    std::string firmwareBoard;
    std::string firmwareStamp;
    std::string cloudModuleName;
    bool cloudModuleIsLatest = true;
    int cloudProtocol = 2;
    int channels = 1;
    // Where the relay forwards to: the device's own address and port.
    std::string address;
    uint16_t port = 0;
    bool online = true;
    // "account" answers relay requests itself; "management" sends them on to the device-management service.
    std::string relayVia = "account";
};

struct CloudCamera
{
    int64_t id = 0;
    int channel = 0;
    std::string name;
    bool active = true;
    bool armed = false;
    bool cloudRecording = false;
    bool cloudStreaming = true;
};

// A device as it appears in an account's folder, with the credentials the account keeps for it.
struct CloudFolderDevice
{
    std::string mac;
    std::string name;
    std::string login;
    std::string password;
    bool credentialsValid = true;
    std::vector<CloudCamera> cameras;
};

struct CloudGroup
{
    int64_t id = 0;
    std::string name;
    std::vector<CloudGroup> groups;
    std::vector<CloudFolderDevice> devices;
};

struct CloudSharedCamera
{
    int64_t cameraId = 0;
    std::string name;
    std::string timeZoneName = "UTC";
    bool online = true;
    bool credentialsValid = true;
    bool shareLive = true;
    bool shareArchive = false;
};

struct CloudAccount
{
    std::string email;
    std::string password;
    // "active", "disabled" or "inactive" (not activated yet).
    std::string state = "active";
    std::string role = "owner";
    CloudGroup root;
    std::vector<CloudSharedCamera> shared;
};

// The cloud section of a site: client keys, accounts with their folder trees, and devices.
struct CloudDirectory
{
    std::vector<std::string> clientKeys;
    std::vector<CloudAccount> accounts;
    std::vector<CloudDevice> devices;

    // Throws std::invalid_argument naming the member that is wrong.
    static CloudDirectory fromJson(const nlohmann::json& cloud);

    const CloudAccount* account(const std::string& email) const;
    const CloudDevice* device(uint64_t hwid) const;
    CloudDevice* device(uint64_t hwid);
};

// Finds a folder of the tree by id; fills the path of names from the root ("/Root/Shop").
const CloudGroup* findGroup(const CloudGroup& root, int64_t id, std::string* fullPath = nullptr);

} // namespace zsim::services
