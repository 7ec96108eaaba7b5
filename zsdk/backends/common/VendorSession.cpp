#include "common/VendorSession.h"

#include "backend/BaseSdkInterface.h"
#include "core/ResultCodes.h"

namespace zsdk::backends {

uint16_t VendorSession::portFor(int32_t requested) const
{
    const auto port = static_cast<uint16_t>(requested & 0xFFFF);
    return port != 0 ? port : family_.defaultPort();
}

bool VendorSession::loginFailed(int32_t vendorError, ZSDK_Result* result) const
{
    return fail(result, family_.loginError(vendorError), vendorError);
}

void VendorSession::opened(int32_t login)
{
    login_ = login;
    if (operations_.drops)
        operations_.drops().watch(login);
}

bool VendorSession::dropped() const
{
    return operations_.drops && login_ != 0 && operations_.drops().dropped(login_);
}

bool VendorSession::end(BaseSdkInterface& backend, ZSDK_Result* result)
{
    if (login_ == 0) {
        if (result)
            *result = ZSDK_Result{};
        return true;
    }
    // Each stop may wait for a thread of the library or of the layer (a delivery inside the caller's
    // callback, a download's write to the disk, a pacing tick) besides the device: other devices'
    // calls go on meanwhile, and this login's wait for the logout.
    backend.outsideLayerLock([&backend] {
        backend.stopAllLivePlays();
        backend.stopAllArchivePlays();
        backend.stopAllExports();
        backend.stopAllFirmwareUpgrades();
    });
    const int32_t login = login_;
    login_ = 0;
    if (operations_.drops)
        operations_.drops().forget(login);
    // The device may not answer the logout: other devices' calls go on meanwhile.
    bool loggedOut = false;
    backend.outsideLayerLock([&] { loggedOut = operations_.logout(login); });
    if (!loggedOut)
        return fail(result, ZSDK_ERR_LOGOUT_FAILED, operations_.lastError ? operations_.lastError() : 0);
    if (result)
        *result = ZSDK_Result{};
    return true;
}

bool libraryResult(bool succeeded, ZSDK_Error failureCode, int32_t vendorError, ZSDK_Result* result)
{
    if (!succeeded)
        return fail(result, failureCode, vendorError);
    if (result)
        *result = ZSDK_Result{};
    return true;
}

} // namespace zsdk::backends
