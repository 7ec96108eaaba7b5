/*
 * Turns the cloud services' JSON replies into the layer's records. Each reader parses the reply,
 * then pulls members through small typed accessors that throw ReadError when a member is missing
 * or of the wrong kind; the reader catches it and answers false. Fields are written as they are
 * read, so a failed read can leave a partly filled record, except where a reader resets it. Which
 * accessor is used decides how lenient a field is: some integers may also arrive as text, others
 * may not.
 */
#include "cloud/ReplyReaders.h"

#include "cloud/CloudReply.h"
#include "core/Json.h"
#include "core/Log.h"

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

// The reference points into the parsed tree, so it is valid only while that tree lives. A member
// whose value is JSON null counts as present.
const Value& need(const Value& object, const char* key)
{
    const Value* member = json::member(object, key);
    if (!member)
        throw ReadError(std::string("missing ") + key);
    return *member;
}

// Accepts a value of whatever kind: the number 7 becomes "7" and null becomes "null", so only a
// missing member is an error here.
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

// Keeps the low 32 bits instead of refusing large values: 4294967297 becomes 1 and 4294967295
// becomes -1. The casts go through unsigned types so that the cut is plain modular arithmetic.
int32_t low32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

int32_t integer32(const Value& object, const char* key,
                  json::TextIntegers texts = json::TextIntegers::Refused)
{
    return low32(integer64(object, key, texts));
}

// 0 and 1 pass as well as false and true; the text "true" is refused.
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
    // Going through the text lets a number and a string share one path: 5, "5" and " 5-b" all give
    // 5, and 5.9 stops at the point and gives 5 too.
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
        // One more than INT_MAX is let through because the sign is not applied yet and INT_MIN has
        // that magnitude. Testing after each digit also keeps a long run of digits from
        // overflowing the 64-bit number.
        if (number > static_cast<int64_t>(INT_MAX) + 1)
            throw ReadError("stoi argument out of range");
    }
    if (digits == 0)
        throw ReadError("invalid stoi argument");
    number = negative ? -number : number;
    // Settles the value let through above: "-2147483648" is accepted, "2147483648" is not.
    if (number > INT_MAX || number < INT_MIN)
        throw ReadError("stoi argument out of range");
    return static_cast<int32_t>(number);
}

std::optional<Value> replyObject(const std::string& reply)
{
    return json::parse(extractJsonObject(reply));
}

} // namespace

// The role is stored before the group is looked up, so a reply without "root_group_id" gives false
// with userRole already changed.
bool readLoginReply(const std::string& reply, ZSDK_CloudUserInfo& user)
{
    try {
        const std::optional<Value> object = replyObject(reply);
        if (!object)
            throw ReadError("not JSON");
        user.userRole = text(*object, "user_role");
        user.groupId = text(*object, "root_group_id");
    } catch (const ReadError& readError) {
        // The message names the member at fault but not its value, which keeps reply contents out
        // of the log.
        logLine(std::string("cloud login reply: ") + readError.what());
        return false;
    }
    return true;
}

// Records are appended to list, so entries already in it stay. A record is added only once it has
// been read to its end: if the second device has a bad camera, the first device remains and the
// second is dropped, together with everything after it.
bool readFolderReply(const std::string& reply, ZSDK_CloudUserDeviceList& list)
{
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
            // The hardware identifier may come as a number or as decimal text, and it keeps its 64
            // bits, unlike the 32-bit fields below.
            device.hwid = integer64(item, "device_hwid", json::TextIntegers::Allowed);
            device.name = text(item, "device_name");
            device.login = text(item, "device_login");
            device.password = text(item, "device_password");
            device.udid = integer32(item, "device_udid");
            device.deviceType = integer32(item, "device_type");
            device.channelCount = integer32(item, "device_channels");
            device.isOnline = boolean(item, "is_online");
            device.isCredentialsValid = boolean(item, "is_credentials_valid");
            // A device must carry this array, even if it is empty; without it the whole reply
            // fails.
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

// Fields are filled in the order below and those read before an error keep their new values, so a
// false result does not mean that info is unchanged.
bool readProbeReply(const std::string& reply, ZSDK_GeneralDeviceInfo& info)
{
    try {
        const std::optional<Value> decoded = replyObject(reply);
        if (!decoded)
            throw ReadError("not JSON");
        const Value& object = *decoded;
        // The only field read with leadingInteger: trailing characters after the digits are
        // tolerated here, while udid and cloudProtocol must be integers as a whole when they come
        // as text.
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

bool readRelayReply(const std::string& reply, CloudRelayAddress& address)
{
    try {
        const std::optional<Value> decoded = replyObject(reply);
        if (!decoded)
            throw ReadError("not JSON");
        // Stored before the port has been checked, which is why the handler below has to clear it
        // again.
        address.serverAddress = text(*decoded, "server_addr");
        // Read as 64 bits so that the range test sees the real value; cut to 16 bits first, 65616
        // would pass as port 80.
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

bool readFirmwareInfoReply(const std::string& reply, ZSDK_FirmwareVersionInfo& info)
{
    // An answer that is no JSON at all leaves the record as the caller gave it.
    const std::optional<Value> decoded = json::parse(reply);
    if (!decoded) {
        logLine("latestFirmwareResponse is not JSON");
        return false;
    }
    // Only a "status" that reads as an integer, such as 404 or "404", marks an error answer; a
    // word there does not. An array has no members, so a list of firmwares passes on to the
    // reading below.
    if (const Value* status = json::member(*decoded, "status");
        status && json::toInteger(*status, json::TextIntegers::Allowed)) {
        info.status = 2;
        return false;
    }
    logLine("latestFirmwareResponse = " + reply);
    try {
        const Value* entry = nullptr;
        // For an object, begin() is the member with the smallest key, since keys are kept sorted
        // as text: "10" comes before "9". In a flat {"date":…,"id":…} the entry is the date's
        // text, which has no members, so need() throws and status becomes 2.
        if ((decoded->is_array() || decoded->is_object()) && !decoded->empty())
            entry = &*decoded->begin();
        if (!entry)
            throw ReadError("Invalid array subscript");
        info.id = integer32(*entry, "id", json::TextIntegers::Allowed);
        info.date = text(*entry, "date");
        info.url = text(*entry, "url");
        // Derived from the address just read, so url has to be filled first.
        info.version = firmwareVersionFromUrl(info.url);
        info.hash = text(*entry, "hash");
    } catch (const ReadError&) {
        info.status = 2;
        return false;
    }
    return true;
}

} // namespace zsdk::cloud
