// libRSNet's asynchronous work: the camera search of a recorder, and the device actions (reboot,
// format) whose reports arrive on threads of the library.

#include "Library.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace rsnet {
namespace {

// How far apart the cameras of a search arrive, as a device finds them one by one.
constexpr Millis kFoundCameraStep{100};
constexpr std::uint32_t kSearchWaitMs = 10000;

// A camera the device found: its own kind (0), ONVIF (4), or a device of neither (2, not a camera
// the recorder can take).
RssdkFoundCameraRecord foundCameraOf(const json& camera)
{
    RssdkFoundCameraRecord record{};
    parseAddress(camera.value("address", ""), record.address);
    record.port = camera.value("port", 0);
    copyText(record.name, sizeof record.name, camera.value("model", ""));
    record.protocol = camera.value("native", false)  ? 0
                      : camera.value("onvif", false) ? RSNET_PROTOCOL_ONVIF
                                                     : 2;
    copyText(record.mac, sizeof record.mac - 1, camera.value("mac", ""));
    return record;
}

// A format's longest run on the device; its progress comes as events of the control connection.
constexpr std::uint32_t kFormatWaitMs = 70000;

} // namespace
} // namespace rsnet

using namespace rsnet;

static_assert(sizeof(RssdkFormatRequest) == 20);
static_assert(sizeof(RssdkFormatProgress) == 3);

extern "C" {

int32_t RSNetQueryTemporaryParam(RSHANDLE connection, const RssdkTempParamQuery* query)
{
    if (!query || !query->elementCallback || query->elementSize < sizeof(RssdkFoundCameraRecord))
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    if (query->kind != RSNET_PARAM_FIND_CAMERAS)
        return fail(RSNET_ERR_UNSUPPORTED, 0);
    const auto session = connectedSession(connection);
    if (!session)
        return 0;
    const RSNetRecordCallback callback = query->elementCallback;
    void* const user = query->user;
    const std::uint32_t size = query->elementSize;
    // The device searches its network while the call returns; what it finds arrives one by one on a
    // thread of the library. A device that cannot search finds nothing.
    std::weak_ptr<Session> weak = session;
    session->jobs.start([weak, callback, user, size](Jobs& jobs) {
        std::optional<json> reply;
        if (const auto alive = weak.lock())
            reply = ask(*alive, {{"op", "cameras.search"}, {"protocol", "all"}}, kSearchWaitMs);
        if (!reply)
            return;
        const json cameras = reply->value("cameras", json::array());
        std::vector<std::uint8_t> element(size, 0);
        for (const json& camera : cameras.is_array() ? cameras : json::array()) {
            if (!jobs.sleep(kFoundCameraStep))
                return;
            const RssdkFoundCameraRecord record = foundCameraOf(camera);
            std::memcpy(element.data(), &record, sizeof record);
            jobs.call([&] { callback(element.data(), user); });
        }
    });
    return 1;
}

int32_t RSNetRemoteTest(RSHANDLE connection, const RssdkRemoteTestRequest* request)
{
    if (!request)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    const auto session = connectedSession(connection);
    if (!session)
        return 0;
    const RSNetRemoteTestCallback callback = request->callback;
    void* const user = request->user;
    switch (request->action) {
    case RSNET_ACTION_REBOOT: {
        if (!ask(*session, {{"op", "control"}, {"action", "reboot"}}, request->timeoutMs))
            return 0;
        if (callback)
            session->jobs.start([callback, user](Jobs& jobs) {
                jobs.call([&] { callback(RSNET_ACTION_REBOOT, nullptr, 0, user); });
            });
        return 1;
    }
    case RSNET_ACTION_FORMAT: {
        if (!request->input || request->inputSize < sizeof(RssdkFormatRequest))
            return fail(RSNET_ERR_BAD_ARGUMENT, 0);
        RssdkFormatRequest format;
        std::memcpy(&format, request->input, sizeof format);
        if (format.diskMask == 0)
            return fail(RSNET_ERR_BAD_ARGUMENT, 0);
        std::weak_ptr<Session> weak = session;
        session->jobs.start([weak, mask = format.diskMask, callback, user](Jobs& jobs) {
            auto report = [&](int disk, int progress, int status) {
                const RssdkFormatProgress data{static_cast<std::uint8_t>(disk - 1),
                                               static_cast<std::uint8_t>(progress),
                                               static_cast<std::uint8_t>(status)};
                if (callback)
                    jobs.call([&] { callback(RSNET_ACTION_FORMAT, &data, sizeof data, user); });
            };
            for (int disk = 1; disk <= 32 && !jobs.stopping(); ++disk) {
                if (!(mask & (1u << (disk - 1))))
                    continue;
                const auto alive = weak.lock();
                if (!alive)
                    return;
                std::atomic<int> last{-1};
                alive->setEventListener([&](const json& event) {
                    if (event.value("event", "") != "format" || event.value("disk", 0) != disk)
                        return;
                    last = std::clamp(event.value("percent", 0), 0, 100);
                    report(disk, last, 0);
                });
                const auto reply = ask(*alive, {{"op", "storage.format"}, {"disk", disk}}, kFormatWaitMs);
                alive->setEventListener(nullptr);
                if (!reply)
                    report(disk, std::max(last.load(), 0), 1);
                else if (last < 100)
                    report(disk, 100, 0); // the device answered done before its last report came
            }
        });
        return 1;
    }
    default:
        return fail(RSNET_ERR_UNSUPPORTED, 0);
    }
}

} // extern "C"
