#include "cloud/ApiCloud.h"

#include "cloud/CloudReply.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/Utils.h"

#include <cctype>
#include <climits>
#include <stdexcept>

namespace zsdk::cloud {

namespace {

using json::Value;

// A member that is missing or of the wrong kind ends the reading of a reply.
struct ReadError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

const Value& need(const Value& object, const char* key)
{
    const Value* member = json::member(object, key);
    if (!member)
        throw ReadError(std::string("missing ") + key);
    return *member;
}

std::string text(const Value& object, const char* key)
{
    return json::toText(need(object, key));
}

int64_t integer64(const Value& object, const char* key,
                  json::TextIntegers texts = json::TextIntegers::Refused)
{
    const std::optional<int64_t> value = json::toInteger(need(object, key), texts);
    if (!value)
        throw ReadError(std::string("Not a long: ") + key);
    return *value;
}

int32_t low32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

int32_t integer32(const Value& object, const char* key,
                  json::TextIntegers texts = json::TextIntegers::Refused)
{
    return low32(integer64(object, key, texts));
}

bool boolean(const Value& object, const char* key)
{
    const std::optional<bool> value = json::toBool(need(object, key));
    if (!value)
        throw ReadError(std::string("Not a bool: ") + key);
    return *value;
}

const Value& array(const Value& object, const char* key)
{
    const Value& member = need(object, key);
    if (!member.is_array())
        throw ReadError(std::string("Not an array: ") + key);
    return member;
}

// std::stoi on the value's text: blanks skipped, an optional sign, the digits up to the first
// other character; no digit or a value outside 32 bits is an error.
int32_t leadingInteger(const Value& object, const char* key)
{
    const std::string value = text(object, key);
    size_t at = 0;
    while (at < value.size() && std::isspace(static_cast<unsigned char>(value[at])))
        ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == '+' || value[at] == '-'))
        negative = value[at++] == '-';
    int64_t number = 0;
    size_t digits = 0;
    for (; at < value.size() && std::isdigit(static_cast<unsigned char>(value[at])); ++at, ++digits) {
        number = number * 10 + (value[at] - '0');
        if (number > static_cast<int64_t>(INT_MAX) + 1)
            throw ReadError("stoi argument out of range");
    }
    if (digits == 0)
        throw ReadError("invalid stoi argument");
    number = negative ? -number : number;
    if (number > INT_MAX || number < INT_MIN)
        throw ReadError("stoi argument out of range");
    return static_cast<int32_t>(number);
}

std::optional<Value> replyObject(const std::string& reply)
{
    return json::parse(extractJsonObject(reply));
}

void traceResponse(const std::string& reply)
{
    traceLine("response \n" + redactedReply(reply));
}

std::string formBody(const char* field, const Value& object)
{
    return std::string(field) + "=" + urlEncode(json::dumpCompact(object));
}

} // namespace

ApiCloud::ApiCloud(CloudSettings settings) : interaction_(std::move(settings)) {}

bool ApiCloud::login(ZSDK_CloudUserInfo& user, const ZSDK_CloudLoginInfo& request, ZSDK_Error* error)
{
    const Value body = {{"api_version", "2.0"},
                        {"client_key", request.clientKey},
                        {"email", request.login},
                        {"password", request.password},
                        {"remember_me", request.rememberMe}};
    const std::string reply = interaction_.postFormRequest(Service::CloudAccount, "/rest/securityLogin",
                                                           formBody("json", body), &lastError_);
    // No reply and an unreadable reply are failures with a code of their own, never success.
    if (error)
        *error = loginErrorFor(reply.empty() ? kCloudUnreadable : lastError_);
    if (reply.empty())
        return false;
    traceResponse(reply);
    if (lastError_ != kCloudOk)
        return false;
    try {
        const std::optional<Value> object = replyObject(reply);
        if (!object)
            throw ReadError("not JSON");
        user.userRole = text(*object, "user_role");
        user.groupId = text(*object, "root_group_id");
    } catch (const ReadError& readError) {
        logLine(std::string("cloud login reply: ") + readError.what());
        if (error)
            *error = loginErrorFor(kCloudUnreadable);
        return false;
    }
    return true;
}

bool ApiCloud::getUserDeviceList(ZSDK_CloudUserDeviceList& list, const ZSDK_CloudUserInfo& folder)
{
    list.groups.clear();
    list.devices.clear();
    list.sharedCameras.clear();
    const std::string reply =
        interaction_.postFormRequest(Service::CloudAccount, "restProtected/getUserDeviceListDirContent",
                                     formBody("json", Value{{"group_id", folder.groupId}}), &lastError_);
    if (reply.empty())
        return false;
    traceResponse(reply);
    if (lastError_ != kCloudOk)
        return false;
    try {
        const std::optional<Value> decoded = replyObject(reply);
        if (!decoded)
            throw ReadError("not JSON");
        const Value& object = *decoded;
        list.groupId = integer32(object, "cameras_group_id");
        list.groupName = text(object, "cameras_group_name");
        list.rootGroupId = integer32(object, "cameras_group_root_id");
        list.fullPath = text(object, "cameras_group_full_path");
        for (const Value& item : array(object, "cameras_groups")) {
            CloudGroupRecord group;
            // All 64 bits: a truncated identifier would ask for another folder.
            group.id = integer64(item, "id");
            group.name = text(item, "name");
            list.groups.push_back(std::move(group));
        }
        for (const Value& item : array(object, "user_devices")) {
            CloudDeviceRecord device;
            device.hwid = integer64(item, "device_hwid", json::TextIntegers::Allowed);
            device.name = text(item, "device_name");
            device.login = text(item, "device_login");
            device.password = text(item, "device_password");
            device.udid = integer32(item, "device_udid");
            device.deviceType = integer32(item, "device_type");
            device.channelCount = integer32(item, "device_channels");
            device.isOnline = boolean(item, "is_online");
            device.isCredentialsValid = boolean(item, "is_credentials_valid");
            for (const Value& entry : array(item, "device_cameras")) {
                CloudCameraRecord camera;
                camera.id = integer32(entry, "camera_id", json::TextIntegers::Allowed);
                camera.channel = integer32(entry, "camera_channel");
                camera.name = text(entry, "camera_name");
                camera.isActive = boolean(entry, "camera_is_active");
                camera.isArmed = boolean(entry, "camera_is_armed");
                camera.hasCloudRecording = boolean(entry, "camera_has_cloud_recording");
                camera.hasCloudStreaming = boolean(entry, "camera_has_cloud_streaming");
                device.cameras.push_back(std::move(camera));
            }
            list.devices.push_back(std::move(device));
        }
        for (const Value& item : array(object, "shared_access")) {
            CloudSharedCameraRecord camera;
            camera.cameraId = integer32(item, "camera_id");
            camera.timeZoneName = text(item, "device_tzname");
            camera.cameraName = text(item, "camera_name");
            camera.isOnline = boolean(item, "is_online");
            camera.isCredentialsValid = boolean(item, "is_credentials_valid");
            camera.shareLive = boolean(item, "share_live");
            camera.shareArchive = boolean(item, "share_archive");
            list.sharedCameras.push_back(std::move(camera));
        }
    } catch (const ReadError& readError) {
        logLine(std::string("cloud folder reply: ") + readError.what());
        return false;
    }
    return true;
}

bool ApiCloud::probeDevice(ZSDK_GeneralDeviceInfo& info, const std::string& id)
{
    const Value body = {{"device_hwid", static_cast<uint64_t>(macToInt64(id))}};
    traceLine("request \n" + json::dumpCompact(body));
    const std::string reply = interaction_.postFormRequest(Service::CloudAccount, "/probeDevice",
                                                           formBody("json", body), &lastError_);
    if (reply.empty())
        return false;
    traceResponse(reply);
    // The reply's error code is not consulted: a reply that carries every member is read.
    try {
        const std::optional<Value> decoded = replyObject(reply);
        if (!decoded)
            throw ReadError("not JSON");
        const Value& object = *decoded;
        info.deviceType = leadingInteger(object, "device_type");
        info.udid = integer32(object, "device_udid", json::TextIntegers::Allowed);
        info.model = text(object, "device_model");
        info.firmwareDate = text(object, "firmware_date");
        info.firmwareBoard = text(object, "firmware_board");
        info.firmwareStamp = text(object, "firmware_stamp");
        info.cloudProtocol = integer32(object, "cloud_protocol", json::TextIntegers::Allowed);
        info.cloudModuleName = text(object, "cloud_module_name");
        info.cloudModuleIsLatest = boolean(object, "cloud_module_is_latest");
    } catch (const ReadError&) {
        traceLine("Error while parse probeDevice json");
        return false;
    }
    return true;
}

bool ApiCloud::readRelayAddress(const std::string& reply, CloudRelayAddress& address)
{
    try {
        const std::optional<Value> decoded = replyObject(reply);
        if (!decoded)
            throw ReadError("not JSON");
        address.serverAddress = text(*decoded, "server_addr");
        const int64_t port = integer64(*decoded, "server_port", json::TextIntegers::Allowed);
        // A port outside 1..65535 would reach some other service without an error.
        if (port < 1 || port > 65535)
            throw ReadError("server_port out of range");
        address.serverPort = static_cast<uint16_t>(port);
    } catch (const ReadError& readError) {
        logLine(std::string("relay reply: ") + readError.what());
        address.serverAddress.clear();
        address.serverPort = 0;
        return false;
    }
    return true;
}

bool ApiCloud::accessDevice(CloudRelayAddress& address, const CloudRelayRequest& request)
{
    Value body = {{"connection_count", request.connectionCount},
                  {"hwid", std::to_string(request.hwid)},
                  {"port", request.port}};
    std::string reply = interaction_.postFormRequest(Service::CloudAccount, "/accessDevice",
                                                     formBody("json", body), &lastError_);
    if (reply.empty())
        return false;
    traceResponse(reply);
    if (lastError_ == kCloudAskDeviceManagement) {
        body["type"] = "CUSTOM";
        reply = interaction_.postFormRequest(Service::DeviceManagement, "/mapi/", formBody("getDevice", body),
                                             &lastError_);
        if (reply.empty())
            return false;
        traceResponse(reply);
    }
    if (lastError_ != kCloudOk)
        return true;
    return readRelayAddress(reply, address);
}

bool ApiCloud::getLastFirmwareVersion(ZSDK_FirmwareVersionInfo& info, const std::string& stamp)
{
    const std::string reply = interaction_.requestLatestFirmware(stamp, &lastError_);
    const std::string debugLine = "latestFirmwareResponse = " + reply;
    logLine(debugLine);
    if (reply.empty())
        return false;
    // An answer that is no JSON at all leaves the record as the caller gave it.
    const std::optional<Value> decoded = json::parse(reply);
    if (!decoded) {
        logLine("latestFirmwareResponse is not JSON");
        return false;
    }
    if (const Value* status = json::member(*decoded, "status");
        status && json::toInteger(*status, json::TextIntegers::Allowed)) {
        info.status = 2;
        return false;
    }
    logLine(debugLine);
    try {
        const Value* entry = nullptr;
        if ((decoded->is_array() || decoded->is_object()) && !decoded->empty())
            entry = &*decoded->begin();
        if (!entry)
            throw ReadError("Invalid array subscript");
        info.id = integer32(*entry, "id", json::TextIntegers::Allowed);
        info.date = text(*entry, "date");
        info.url = text(*entry, "url");
        info.version = firmwareVersionFromUrl(info.url);
        info.hash = text(*entry, "hash");
    } catch (const ReadError&) {
        info.status = 2;
        return false;
    }
    return true;
}

std::string firmwareVersionFromUrl(const std::string& url)
{
    const StringList pathPieces = splitByStream(url, '/');
    if (pathPieces.empty())
        return {};
    const StringList pieces = splitByStream(pathPieces.back(), '.');
    if (pieces.size() < 4)
        return {};
    std::string joined;
    size_t kept = pieces.size() - 3;
    for (auto it = pieces.begin(); kept > 0; ++it, --kept) {
        if (!joined.empty() || it != pieces.begin())
            joined += '.';
        joined += *it;
    }
    return joined.size() <= 14 ? std::string() : joined.substr(14);
}

} // namespace zsdk::cloud
