// libNetSDK's firmware upload: the stand-ins' upload (the file in chunks, then the device's upgrade
// states), reported through the caller's upgrade callback on the upload's own thread.

#include "Library.h"
#include "NetSDK.h"
#include "zstandin/FirmwareUpload.h"
#include "zstandin/StartHold.h"

namespace {

struct Upload
{
    std::int32_t login = 0;
    std::shared_ptr<zstandin::FirmwareUpload> transfer;
};

zstandin::HandleTable<Upload>& uploads()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static zstandin::HandleTable<Upload>& table = *new zstandin::HandleTable<Upload>();
    return table;
}

template <typename T> T fail(std::int32_t error, T answer)
{
    return netsdk::core().fail(error, answer);
}

} // namespace

void netsdk::stopUpgradesOf(std::int32_t login)
{
    zstandin::stopTogether(
        uploads().removeIf([login](const Upload& u) { return login == 0 || u.login == login; }),
        [](const auto& upload) -> zstandin::FirmwareUpload& { return *upload->transfer; });
}

extern "C" {

int32_t NetSdk_Upgrade(int32_t login, const char* path, int32_t, NetsdkUpgradeCallback callback,
                       uintptr_t user)
{
    const auto session = netsdk::core().logins.find(login);
    if (!session)
        return fail(NETSDK_ERR_NOT_LOGGED_IN, 0);
    if (!path || !callback)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    auto opened = zstandin::FirmwareUpload::open(netsdk::core(), *session, path, NETSDK_ERR_BAD_ARGUMENT);
    if (!opened.upload)
        return fail(opened.error, 0);
    auto upload = std::make_shared<Upload>();
    upload->login = login;
    upload->transfer = std::move(opened.upload);
    const std::int32_t handle = uploads().add(upload);
    if (handle == 0)
        return fail(NETSDK_ERR_FAILED, 0);
    const std::shared_ptr<zstandin::StartHold> hold = zstandin::StartHold::fromEnvironment();
    upload->transfer->start([login, handle, callback, user, hold](std::int32_t total, std::int32_t sent) {
        callback(login, handle, total, sent, user);
        if (total == 0 && sent < 0)
            hold->ended();
        else
            hold->delivered();
    });
    hold->awaitRelease();
    return handle;
}

int32_t NetSdk_CloseUpgradeHandle(int32_t upgrade)
{
    const auto upload = uploads().remove(upgrade);
    if (!upload)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    upload->transfer->stop();
    return 1;
}

} // extern "C"
