/*
 * Answers the form-encoded JSON POST requests of two simulated cloud services. On the account
 * service a login checks the credentials and hands out a session cookie, which a folder listing
 * must send back; probing or opening a device needs no session. A request to reach a device ends
 * in relayAnswer, which decides which of the device's ports may be reached and opens a relay to
 * it. The account service turns some devices away with code 4000, and the management service then
 * answers for them through the same function. Sessions and changed passwords are shared between
 * requests under one mutex.
 */
#include "zsim/services/CloudServices.h"

#include "zwire/Families.h"

#include <algorithm>
#include <random>

namespace zsim::services {

using nlohmann::json;

namespace {

constexpr int kBadRequest = 1001;
constexpr int kUnknownClientKey = 209;
constexpr int kUnknownEmail = 204;
constexpr int kWrongPassword = 205;
constexpr int kDisabled = 210;
constexpr int kNotActivated = 202;
// The number 2 carries three names because its meaning depends on the request: no session for a
// folder listing, no such device for a probe, and an unreachable device for a relay.
constexpr int kNotSignedIn = 2;
constexpr int kUnknownObject = 3;
constexpr int kDeviceOffline = 2;
constexpr int kUnknownDevice = 2;
constexpr int kAskDeviceManagement = 4000;

// Writes the value on one line. Invalid UTF-8, for instance in a configured name, is replaced
// rather than making dump throw.
std::string compact(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

HttpReply errorReply(int code)
{
    return HttpReply::json(compact({{"error_code", code}}));
}

// Parses without exceptions: malformed text yields a discarded value, which fails the callers'
// is_object test just as an array or a number does.
json formJson(const HttpRequest& request, const std::string& field)
{
    return json::parse(request.formField(field), nullptr, false);
}

// Gives 32 hexadecimal digits, each taken from four random bits. Sixteen divides the generator's
// range evenly, so no digit is favoured.
std::string newSessionId()
{
    static const char digits[] = "0123456789abcdef";
    std::random_device random;
    std::string id;
    for (int i = 0; i < 32; ++i)
        id.push_back(digits[random() % 16]);
    return id;
}

// Walks the header pair by pair. For "a=1; SID=xyz" and the name "SID", the first pair "a=1" does
// not match, the scan stops at the semicolon, skips it and the space, and returns "xyz" from the
// second pair. An absent cookie gives an empty string.
std::string cookieValue(const std::string& cookieHeader, const std::string& name)
{
    size_t at = 0;
    while (at < cookieHeader.size()) {
        while (at < cookieHeader.size() && (cookieHeader[at] == ' ' || cookieHeader[at] == ';'))
            ++at;
        // The last pair has no semicolon after it, so find gives npos and min turns that into the
        // end of the header.
        const size_t end = std::min(cookieHeader.find(';', at), cookieHeader.size());
        const std::string pair = cookieHeader.substr(at, end - at);
        // Comparing with the "=" included keeps a longer name such as "SID2" from matching "SID".
        if (pair.compare(0, name.size() + 1, name + "=") == 0)
            return pair.substr(name.size() + 1);
        at = end;
    }
    return {};
}

// Merges the account's own entry (name, login, cameras) with what the directory knows of the
// device. A null device is allowed: it is listed as offline with type 1, protocol 0 and as many
// channels as the entry has cameras.
json folderDevice(const CloudFolderDevice& entry, const CloudDevice* device)
{
    json cameras = json::array();
    for (const auto& camera : entry.cameras)
        cameras.push_back({{"camera_id", camera.id},
                           {"camera_channel", camera.channel},
                           {"camera_name", camera.name},
                           {"camera_is_active", camera.active},
                           {"camera_is_armed", camera.armed},
                           {"camera_has_cloud_recording", camera.cloudRecording},
                           {"camera_has_cloud_streaming", camera.cloudStreaming}});
    return {{"device_hwid", hardwareIdFromMac(entry.mac)},
            {"device_name", entry.name},
            {"device_login", entry.login},
            {"device_password", entry.password},
            {"device_udid", device ? device->udid : 0},
            {"device_type", device ? device->deviceType : 1},
            {"device_channels", device ? device->channels : static_cast<int>(entry.cameras.size())},
            {"is_online", device ? device->online : false},
            {"is_credentials_valid", entry.credentialsValid},
            {"device_cameras", cameras}};
}

} // namespace

// Returns 0 for a protocol without a known family, which relayAnswer takes to mean that there is
// no port to go to.
uint16_t defaultPortForProtocol(int protocol)
{
    const zwire::Family* family = zwire::findFamily(protocol);
    return family ? family->defaultPort : 0;
}

// Both services share this decision. Say the family's default port is 8000 and the device really
// listens on 40001: a request for 8000 or for 40001 is relayed to 40001, while one for 80 gets
// code 2. An unknown device gives code 3, and this is tested first because the later tests read
// the device.
json relayAnswer(const CloudDevice* device, uint16_t port, RelayPool& relays)
{
    if (!device)
        return {{"error_code", kUnknownObject}};
    if (!device->online || device->address.empty())
        return {{"error_code", kDeviceOffline}};
    // The person-database service of protocol-4 devices listens on 8011 of the device's own address.
    constexpr uint16_t kPersonDatabasePort = 8011;
    // Stays 0 unless one of the rules below accepts the requested port.
    uint16_t target = 0;
    // A client may ask for the family's usual port or for the configured one; both lead to where
    // the device listens. A device without a port of its own uses the family's.
    if (port == defaultPortForProtocol(device->udid) || (port != 0 && port == device->port))
        target = device->port != 0 ? device->port : defaultPortForProtocol(device->udid);
    else if (device->udid == 4 && port == kPersonDatabasePort)
        target = kPersonDatabasePort;
    if (target == 0)
        return {{"error_code", kDeviceOffline}};
    // The pool returns 0 when it cannot start a forwarder, and the client then sees the device as
    // offline.
    const uint16_t relayPort = relays.open(device->address, target);
    if (relayPort == 0)
        return {{"error_code", kDeviceOffline}};
    return {{"error_code", 0}, {"server_addr", relays.listenHost()}, {"server_port", relayPort}};
}

CloudAccountService::CloudAccountService(const CloudDirectory& directory, RelayPool& relays)
    : directory_(directory), relays_(relays)
{}

// Wrong methods and unknown paths get status 404 with code 1001. The body is parsed before the
// path is looked at, so a bad body is reported first.
HttpReply CloudAccountService::handle(const HttpRequest& request)
{
    if (request.method != "POST")
        return HttpReply::json(compact({{"error_code", kBadRequest}}), 404);
    const json body = formJson(request, "json");
    if (!body.is_object())
        return errorReply(kBadRequest);
    // The handlers read required fields with at() and get(), which throw when a field is missing
    // or of the wrong type. Catching here turns that into code 1001.
    try {
        if (request.path == "/rest/securityLogin")
            return login(body);
        if (request.path == "/restProtected/getUserDeviceListDirContent")
            return folderContent(request, body);
        if (request.path == "/probeDevice")
            return probe(body);
        if (request.path == "/accessDevice")
            return access(body);
    } catch (const std::exception&) {
        return errorReply(kBadRequest);
    }
    return HttpReply::json(compact({{"error_code", kBadRequest}}), 404);
}

// The order of the checks fixes which code a client sees: client key, email, password, then
// account state. A disabled account is therefore reported as disabled only once the password is
// right.
HttpReply CloudAccountService::login(const json& body)
{
    const std::string key = body.at("client_key").get<std::string>();
    const std::string email = body.at("email").get<std::string>();
    const std::string password = body.at("password").get<std::string>();
    const auto& keys = directory_.clientKeys;
    // An empty key list switches the check off, so any client key is accepted.
    if (!keys.empty() && std::find(keys.begin(), keys.end(), key) == keys.end())
        return errorReply(kUnknownClientKey);
    const CloudAccount* account = directory_.account(email);
    if (!account)
        return errorReply(kUnknownEmail);
    {
        std::lock_guard lock(mutex_);
        const auto changed = changedPasswords_.find(email);
        // A password set through changePassword replaces the one in the directory, so the old one
        // stops working.
        if ((changed == changedPasswords_.end() ? account->password : changed->second) != password)
            return errorReply(kWrongPassword);
    }
    if (account->state == "disabled")
        return errorReply(kDisabled);
    if (account->state == "inactive")
        return errorReply(kNotActivated);
    const std::string session = newSessionId();
    {
        std::lock_guard lock(mutex_);
        // Stores the email rather than the account, which is looked up afresh for each request.
        // Earlier sessions of the same email stay in place.
        sessions_[session] = email;
    }
    HttpReply reply = HttpReply::json(
        compact({{"error_code", 0}, {"root_group_id", account->root.id}, {"user_role", account->role}}));
    reply.headers.emplace_back("Set-Cookie", "SID=" + session + "; Path=/; HttpOnly");
    return reply;
}

// Overrides the directory's password for later logins. Open sessions go on working, since they are
// tied to the email alone. An entry for an unknown email has no effect, because login rejects the
// email first.
void CloudAccountService::changePassword(const std::string& email, const std::string& password)
{
    std::lock_guard lock(mutex_);
    changedPasswords_[email] = password;
}

// Returns null when the cookie is absent or names no session. An absent cookie is looked up as an
// empty string, which never equals a 32-digit id.
const CloudAccount* CloudAccountService::sessionAccount(const HttpRequest& request)
{
    const std::string session = cookieValue(request.header("Cookie"), "SID");
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(session);
    return it == sessions_.end() ? nullptr : directory_.account(it->second);
}

HttpReply CloudAccountService::folderContent(const HttpRequest& request, const json& body)
{
    const CloudAccount* account = sessionAccount(request);
    if (!account)
        return errorReply(kNotSignedIn);
    int64_t groupId = 0;
    // Text that is no number, or one too large, counts as an unknown folder (code 3). A missing or
    // non-string group_id throws a JSON exception, which is not a logic_error, so it passes on to
    // handle and becomes 1001.
    try {
        groupId = std::stoll(body.at("group_id").get<std::string>());
    } catch (const std::logic_error&) {
        return errorReply(kUnknownObject);
    }
    std::string fullPath;
    // The search starts at the account's own root, so a folder of another account is not found. It
    // also fills in the path returned below.
    const CloudGroup* group = findGroup(account->root, groupId, &fullPath);
    if (!group)
        return errorReply(kUnknownObject);
    json groups = json::array();
    for (const auto& child : group->groups)
        groups.push_back({{"id", child.id}, {"name", child.name}});
    json devices = json::array();
    for (const auto& entry : group->devices)
        devices.push_back(folderDevice(entry, directory_.device(hardwareIdFromMac(entry.mac))));
    // Shared cameras belong to the account, not to a folder, so each folder's reply repeats the
    // same list.
    json shared = json::array();
    for (const auto& camera : account->shared)
        shared.push_back({{"camera_id", camera.cameraId},
                          {"camera_name", camera.name},
                          {"device_tzname", camera.timeZoneName},
                          {"is_online", camera.online},
                          {"is_credentials_valid", camera.credentialsValid},
                          {"share_live", camera.shareLive},
                          {"share_archive", camera.shareArchive}});
    return HttpReply::json(compact({{"error_code", 0},
                                    {"cameras_group_id", group->id},
                                    {"cameras_group_name", group->name},
                                    {"cameras_group_root_id", account->root.id},
                                    {"cameras_group_full_path", fullPath},
                                    {"cameras_groups", groups},
                                    {"user_devices", devices},
                                    {"shared_access", shared}}));
}

HttpReply CloudAccountService::probe(const json& body) const
{
    // The hardware id is a JSON number here, whereas access and the management service read it as
    // decimal text.
    const CloudDevice* device = directory_.device(body.at("device_hwid").get<uint64_t>());
    if (!device)
        return errorReply(kUnknownDevice);
    // The type goes out as a string in this reply, while the folder listing sends it as a number.
    return HttpReply::json(compact({{"error_code", 0},
                                    {"device_type", std::to_string(device->deviceType)},
                                    {"device_udid", device->udid},
                                    {"device_model", device->model},
                                    {"firmware_date", device->firmwareDate},
                                    {"firmware_board", device->firmwareBoard},
                                    {"firmware_stamp", device->firmwareStamp},
                                    {"cloud_protocol", device->cloudProtocol},
                                    {"cloud_module_name", device->cloudModuleName},
                                    {"cloud_module_is_latest", device->cloudModuleIsLatest}}));
}

HttpReply CloudAccountService::access(const json& body)
{
    const uint64_t hwid = std::stoull(body.at("hwid").get<std::string>());
    const auto port = body.at("port").get<uint16_t>();
    const CloudDevice* device = directory_.device(hwid);
    // Such a device is relayed by the management service, and code 4000 tells the client so. An
    // unknown device passes on to relayAnswer, which answers with code 3.
    if (device && device->relayVia == "management")
        return errorReply(kAskDeviceManagement);
    return HttpReply::json(compact(relayAnswer(device, port, relays_)));
}

DeviceManagementService::DeviceManagementService(const CloudDirectory& directory, RelayPool& relays)
    : directory_(directory), relays_(relays)
{}

// Accepts one path, with its trailing slash, and one request type. It does not look at relayVia,
// so it also serves the devices that the account service answers with 4000.
HttpReply DeviceManagementService::handle(const HttpRequest& request)
{
    if (request.method != "POST" || request.path != "/mapi/")
        return HttpReply::json(compact({{"error_code", kBadRequest}}), 404);
    const json body = formJson(request, "getDevice");
    if (!body.is_object())
        return errorReply(kBadRequest);
    try {
        if (body.at("type").get<std::string>() != "CUSTOM")
            return errorReply(kBadRequest);
        const uint64_t hwid = std::stoull(body.at("hwid").get<std::string>());
        const auto port = body.at("port").get<uint16_t>();
        return HttpReply::json(compact(relayAnswer(directory_.device(hwid), port, relays_)));
    } catch (const std::exception&) {
        return errorReply(kBadRequest);
    }
}

} // namespace zsim::services
