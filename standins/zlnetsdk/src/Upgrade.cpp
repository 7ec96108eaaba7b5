// libzlnetsdk's firmware upgrades: opened with the package (the device agrees to take it), then sent
// and reported through the stand-ins' upload on a thread of its own.

#include "Library.h"
#include "zlnetsdk.h"
#include "zstandin/FirmwareUpload.h"

#include <mutex>

namespace {

constexpr int32_t kFirmwareUpgrade = 1;

struct Upgrade
{
    std::int32_t login = 0;
    std::shared_ptr<zstandin::FirmwareUpload> transfer;
    ZlnetUpgradeCallback callback = nullptr;
    uintptr_t user = 0;
};

zstandin::HandleTable<Upgrade>& upgrades()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static zstandin::HandleTable<Upgrade>& table = *new zstandin::HandleTable<Upgrade>();
    return table;
}

template <typename T> T fail(std::uint32_t error, T answer)
{
    return zlnet::core().fail(static_cast<std::int32_t>(error), answer);
}

} // namespace

void zlnet::stopUpgradesOf(std::int32_t login)
{
    zstandin::stopTogether(
        upgrades().removeIf([login](const Upgrade& u) { return login == 0 || u.login == login; }),
        [](const auto& upgrade) -> zstandin::FirmwareUpload& { return *upgrade->transfer; });
}

extern "C" {

int32_t ZLNET_StartUpgradeEx(int32_t login, int32_t type, const char* path, ZlnetUpgradeCallback callback,
                             uintptr_t user)
{
    const auto session = zlnet::core().logins.find(login);
    if (!session)
        return fail(ZLNET_ERR_NOT_LOGGED_IN, 0);
    if (type != kFirmwareUpgrade || !path || !callback)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    auto opened = zstandin::FirmwareUpload::open(zlnet::core(), *session, path,
                                                 static_cast<std::int32_t>(ZLNET_ERR_BAD_ARGUMENT));
    if (!opened.upload)
        return zlnet::core().fail(opened.error, 0);
    auto upgrade = std::make_shared<Upgrade>();
    upgrade->login = login;
    upgrade->transfer = std::move(opened.upload);
    upgrade->callback = callback;
    upgrade->user = user;
    const std::int32_t handle = upgrades().add(upgrade);
    return handle != 0 ? handle : fail(ZLNET_ERR_FAILED, 0);
}

int32_t ZLNET_SendUpgrade(int32_t handle)
{
    const auto upgrade = upgrades().find(handle);
    if (!upgrade)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const int32_t login = upgrade->login;
    const ZlnetUpgradeCallback callback = upgrade->callback;
    const uintptr_t user = upgrade->user;
    const bool started =
        upgrade->transfer->start([login, handle, callback, user](std::int32_t total, std::int32_t sent) {
            callback(login, handle, total, sent, user);
        });
    // Sending twice is refused; the first sending goes on.
    return started ? 1 : fail(ZLNET_ERR_BAD_ARGUMENT, 0);
}

int32_t ZLNET_CloseUpgrade(int32_t handle)
{
    const auto upgrade = upgrades().remove(handle);
    if (!upgrade)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    upgrade->transfer->stop();
    return 1;
}

} // extern "C"
