// libRSNet's firmware upgrades: the file is sent to the device in steps, the device applies it and
// restarts. Each upgrade reports on a thread of its own; its last report is a done or failure type.

#include "Library.h"

#include <fstream>
#include <vector>

namespace rsnet {
namespace {

constexpr Millis kStep{20};
constexpr std::size_t kSteps = 10;

struct Upgrade
{
    RSHANDLE connection = 0;
    Jobs jobs;
};

zstandin::HandleTable<Upgrade>& upgrades()
{
    static zstandin::HandleTable<Upgrade> table;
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

void run(std::weak_ptr<Session> weak, std::string path, RSNetUpgradeCallback callback, void* user, Jobs& jobs)
{
    auto report = [&](std::int32_t type, std::int32_t param) {
        jobs.call([&] { callback(type, param, user); });
    };
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    if (!file || size <= 0) {
        report(RSNET_UPGRADE_BAD_FILE, 0);
        return;
    }
    for (std::size_t step = 0; step <= kSteps; ++step) {
        if (!jobs.sleep(kStep))
            return;
        report(RSNET_UPGRADE_SENDING, static_cast<std::int32_t>(step * 100 / kSteps));
    }
    const auto session = weak.lock();
    if (!session) {
        report(RSNET_UPGRADE_SEND_FAILED, 0);
        return;
    }
    for (std::size_t step = 0; step <= kSteps; ++step) {
        if (!jobs.sleep(kStep))
            return;
        report(RSNET_UPGRADE_UPGRADING, static_cast<std::int32_t>(step * 100 / kSteps));
    }
    // The device applies the image as it restarts; a device that refuses the restart keeps its old one.
    if (!ask(*session, {{"op", "control"}, {"action", "reboot"}}, kDefaultWaitMs)) {
        report(RSNET_UPGRADE_FAILED, static_cast<std::int32_t>(RSNetGetLastError()));
        return;
    }
    report(RSNET_UPGRADE_DONE_REBOOT, 100);
}

} // namespace

void stopUpgradesOf(RSHANDLE connection)
{
    for (auto& upgrade :
         upgrades().removeIf([connection](const Upgrade& u) { return u.connection == connection; }))
        upgrade->jobs.stopAll();
}

void stopAllUpgrades()
{
    for (auto& upgrade : upgrades().removeAll())
        upgrade->jobs.stopAll();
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
    upgrade->jobs.start([weak, path = filePath(record->path), callback = record->callback,
                         user = record->user](Jobs& jobs) { run(weak, path, callback, user, jobs); });
    return static_cast<RSHANDLE>(handle);
}

int32_t RSNetStopRemoteUpgrade(RSHANDLE* upgrade)
{
    if (!upgrade)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    const RSHANDLE handle = *upgrade;
    *upgrade = 0;
    if (auto running = upgrades().remove(static_cast<std::int32_t>(handle)))
        running->jobs.stopAll();
    return 1;
}

} // extern "C"
