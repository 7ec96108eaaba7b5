// libRSNet's firmware upgrades: the file goes to the device through the stand-ins' firmware upload
// (firmware.upload, then its chunks), the device applies it and restarts. Each upgrade reports on a
// thread of its own, from the device's upgrade states; its last report is a done or failure type.

#include "Library.h"
#include "zstandin/FirmwareUpload.h"

#include <algorithm>

namespace rsnet {
namespace {

// FirmwareUpload's answer for a file it cannot send (no RSNet number is that).
constexpr std::int32_t kUnreadableFile = -1;

struct Upgrade
{
    RSHANDLE connection = 0;
    Jobs jobs; // opens the upload off the caller's thread
    std::mutex mutex;
    std::shared_ptr<zstandin::FirmwareUpload> upload;
    bool stopped = false;

    // Keeps the running upload for a stop; false (nothing kept) once stopped.
    bool attach(std::shared_ptr<zstandin::FirmwareUpload> started)
    {
        std::lock_guard lock(mutex);
        if (stopped)
            return false;
        upload = std::move(started);
        return true;
    }
    // Begins the stop of the running upload (see FirmwareUpload::leave).
    void leave()
    {
        std::lock_guard lock(mutex);
        if (upload)
            upload->leave();
    }
    void stop()
    {
        std::shared_ptr<zstandin::FirmwareUpload> running;
        {
            std::lock_guard lock(mutex);
            stopped = true;
            running = std::move(upload);
        }
        jobs.stopAll();
        if (running)
            running->stop();
    }
};

zstandin::HandleTable<Upgrade>& upgrades()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static zstandin::HandleTable<Upgrade>& table = *new zstandin::HandleTable<Upgrade>();
    return table;
}

// The path as the caller wrote it for the library: each '/' as two backslashes.
std::string filePath(const char* text)
{
    std::string path;
    for (const char* c = text; *c; ++c) {
        if (c[0] == '\\' && c[1] == '\\') {
            path += '/';
            ++c;
        } else {
            path += *c;
        }
    }
    return path;
}

// The library's report of an upload state: (size, sent) while sending, (-1, percent) while the device
// applies the image, (0, -1) when it restarts with it, (0, -2) when the upgrade failed.
void reportState(RSNetUpgradeCallback callback, void* user, std::int32_t total, std::int32_t sent)
{
    if (total > 0)
        callback(
            RSNET_UPGRADE_SENDING,
            static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{sent} * 100 / total, 0, 100)),
            user);
    else if (total < 0)
        callback(RSNET_UPGRADE_UPGRADING, std::clamp(sent, 0, 100), user);
    else if (sent == -1)
        callback(RSNET_UPGRADE_DONE_REBOOT, 100, user);
    else
        callback(RSNET_UPGRADE_FAILED, 0, user);
}

void run(Upgrade& upgrade, const std::weak_ptr<Session>& weak, const std::string& path,
         RSNetUpgradeCallback callback, void* user, Jobs& jobs)
{
    auto report = [&](std::int32_t type, std::int32_t param) {
        jobs.call([&] { callback(type, param, user); });
    };
    zstandin::Session device;
    if (const auto session = weak.lock()) {
        device.host = session->host;
        device.port = session->port;
        device.session = session->sessionToken();
    }
    if (device.session.empty())
        return report(RSNET_UPGRADE_SEND_FAILED, RSNET_ERR_NOT_CONNECTED);
    const zstandin::FirmwareUpload::Opened opened =
        zstandin::FirmwareUpload::open(core(), device, path, kUnreadableFile);
    if (!opened.upload) {
        if (opened.error == kUnreadableFile)
            return report(RSNET_UPGRADE_BAD_FILE, 0);
        return report(RSNET_UPGRADE_REFUSED, opened.error);
    }
    if (!upgrade.attach(opened.upload))
        return;
    report(RSNET_UPGRADE_SENDING, 0);
    opened.upload->start([callback, user](std::int32_t total, std::int32_t sent) {
        reportState(callback, user, total, sent);
    });
}

} // namespace

void stopUpgradesOf(RSHANDLE connection)
{
    zstandin::stopTogether(
        upgrades().removeIf([connection](const Upgrade& u) { return u.connection == connection; }),
        [](const auto& upgrade) -> Upgrade& { return *upgrade; });
}

void stopAllUpgrades()
{
    zstandin::stopTogether(upgrades().removeAll(), [](const auto& upgrade) -> Upgrade& { return *upgrade; });
}

} // namespace rsnet

using namespace rsnet;

extern "C" {

RSHANDLE RSNetStartRemoteUpgrade(RSHANDLE connection, const RssdkUpgradeRecord* record)
{
    if (!record || !record->path || !record->callback || record->path[0] == '\0')
        return fail(RSNET_ERR_BAD_ARGUMENT, 0u);
    const auto session = connectedSession(connection);
    if (!session)
        return 0;
    auto upgrade = std::make_shared<Upgrade>();
    upgrade->connection = connection;
    const std::int32_t handle = upgrades().add(upgrade);
    if (handle == 0)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0u);
    std::weak_ptr<Session> weak = session;
    // The job holds its record: a stop from inside a report returns before the job has ended.
    upgrade->jobs.start(
        [upgrade, weak, path = filePath(record->path), callback = record->callback,
         user = record->user](Jobs& jobs) { run(*upgrade, weak, path, callback, user, jobs); });
    return static_cast<RSHANDLE>(handle);
}

int32_t RSNetStopRemoteUpgrade(RSHANDLE* upgrade)
{
    if (!upgrade)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    const RSHANDLE handle = *upgrade;
    *upgrade = 0;
    if (auto running = upgrades().remove(static_cast<std::int32_t>(handle)))
        running->stop();
    return 1;
}

} // extern "C"
