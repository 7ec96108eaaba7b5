/*
 * Turns each cloud operation into one request body, one exchange through interaction_ and one
 * reader call that fills the caller's record. The POST methods share a pattern: an empty reply
 * fails, any other is traced in redacted form and then read, with lastError_ holding the internal
 * code of the latest exchange. A login comes before folder requests, because the cookie its reply
 * sets is kept inside interaction_ and sent with them. Since lastError_ and the cookie are plain
 * members without a lock, one object serves one request at a time.
 */
#include "cloud/ApiCloud.h"

#include "cloud/CloudReply.h"
#include "cloud/ReplyReaders.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/Utils.h"

namespace zsdk::cloud {

namespace {

using json::Value;

void traceResponse(const std::string& reply)
{
    traceLine("response \n" + redactedReply(reply));
}

// Only the JSON is percent-encoded; field goes in as it stands, so it must need no encoding. With
// field "json" the object {"a":1} becomes json=%7b%22a%22%3a1%7d.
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
    // error is already set by now: an empty reply was turned into kCloudUnreadable above, which
    // maps to 69.
    if (reply.empty())
        return false;
    traceResponse(reply);
    if (lastError_ != kCloudOk)
        return false;
    // A reply can carry code 0 and still lack what the reader needs. The error written above was
    // then 0, so it is overwritten with 69; lastError_ stays kCloudOk.
    if (!readLoginReply(reply, user)) {
        if (error)
            *error = loginErrorFor(kCloudUnreadable);
        return false;
    }
    return true;
}

bool ApiCloud::getUserDeviceList(ZSDK_CloudUserDeviceList& list, const ZSDK_CloudUserInfo& folder)
{
    // Cleared before the request, so a failed call leaves empty lists and not the content of an
    // earlier folder.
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
    return readFolderReply(reply, list);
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
    return readProbeReply(reply, info);
}

bool ApiCloud::accessDevice(CloudRelayAddress& address, const CloudRelayRequest& request)
{
    // Not const, because the fallback below sends the same members again with one more.
    Value body = {{"connection_count", request.connectionCount},
                  {"hwid", std::to_string(request.hwid)},
                  {"port", request.port}};
    std::string reply = interaction_.postFormRequest(Service::CloudAccount, "/accessDevice",
                                                     formBody("json", body), &lastError_);
    if (reply.empty())
        return false;
    traceResponse(reply);
    // The second exchange overwrites both reply and lastError_, so the checks below judge only the
    // last service asked. Its form field is "getDevice", not "json".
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
    return readRelayReply(reply, address);
}

bool ApiCloud::getLastFirmwareVersion(ZSDK_FirmwareVersionInfo& info, const std::string& stamp)
{
    const std::string reply = interaction_.requestLatestFirmware(stamp, &lastError_);
    logLine("latestFirmwareResponse = " + reply);
    if (reply.empty())
        return false;
    return readFirmwareInfoReply(reply, info);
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
    // The size check above keeps this unsigned subtraction from wrapping and leaves at least one
    // piece to join.
    size_t kept = pieces.size() - 3;
    for (auto it = pieces.begin(); kept > 0; ++it, --kept) {
        // The second test keeps the dot when the first piece is empty, where joined alone would
        // still look unstarted.
        if (!joined.empty() || it != pieces.begin())
            joined += '.';
        joined += *it;
    }
    // For a file name ABCDEFGHIJKLMN1.2.3.x.y.z the six pieces lose three, the join gives
    // ABCDEFGHIJKLMN1.2.3, and dropping 14 characters leaves 1.2.3.
    return joined.size() <= 14 ? std::string() : joined.substr(14);
}

} // namespace zsdk::cloud
