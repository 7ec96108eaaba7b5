// Login: one attempt with a given protocol, or detection over the protocol families.
#include "backend/BaseSdkInterface.h"
#include "core/ScopeExit.h"
#include "integrator/SdkIntegrator.h"

#include <array>

namespace zsdk {
namespace {
// Detection tries the families in this order.
constexpr std::array<int32_t, 6> kDetectionOrder{1, 3, 6, 7, 4, 9};
} // namespace

bool SdkIntegrator::login(ZSDK_LoginInfo* request, ZSDK_Result* result)
{
    if (!request) {
        return frame(result, [](ZSDK_Result& local) { return failWith(local, ZSDK_ERR_BAD_ARGUMENT); });
    }
    const auto shared = std::make_shared<ZSDK_LoginInfoInternal>(*request);
    return frame(result, [&](ZSDK_Result& local) {
        // The caller's record gets the layer's copy back on every way out.
        ScopeExit copyBack([&] { *request = shared->toLoginInfo(); });
        if (!initialised_) {
            return failWith(local, ZSDK_ERR_NOT_INITIALISED);
        }
        if (deviceCallsAborted_.load()) {
            return failWith(local, ZSDK_ERR_CANCELLED);
        }
        traceLine("connectStr " + shared->connectString);
        traceLine("password ");
        if (shared->protocol == 0 && shared->connectionKind == ZSDK_LoginInfoInternal::CloudDevice) {
            const ZSDK_GeneralDeviceInfo probe = cloudProbe(*shared);
            if (!probe.model.empty() && probe.udid != 0) {
                shared->protocol = probe.udid;
            }
        }
        return shared->protocol == 0 ? loginAutoDetect(shared, local) : loginWithProtocol(shared, local);
    });
}

bool SdkIntegrator::loginWithProtocol(const std::shared_ptr<ZSDK_LoginInfoInternal>& info,
                                      ZSDK_Result& result)
{
    ZSDK_Result local{};
    std::unique_ptr<BaseSdkInterface> backend =
        BaseSdkInterface::createSdkInterface(info->protocol, layerBackendContext(info->protocol));
    if (!backend) {
        result = ZSDK_Result{ZSDK_ERR_NO_BACKEND, 0, 0};
        return false;
    }
    if (cloudEnabled_.load() && info->connectionKind == ZSDK_LoginInfoInternal::CloudDevice) {
        const ZSDK_Error relay = cloudRelayAddress(*info);
        if (relay != ZSDK_OK) {
            info->protocol = 0;
            result = ZSDK_Result{relay, 0, 0};
            return false;
        }
    }
    const bool loggedIn = backend->login(info, &local);
    // Only a login that answered true with code 0 holds a vendor session; a backend
    // that answered false without a code still failed.
    if (loggedIn && local.code == ZSDK_OK) {
        info->loginId = backends_.add(std::move(backend));
        result = local;
        return true;
    }
    if (local.code == ZSDK_OK) {
        local.code = ZSDK_ERR_FAILED;
    }
    // The close ended the login under way (or the device failed it meanwhile, which no one asks
    // about any more): no fault of the device to report.
    if (deviceCallsAborted_.load()) {
        local = ZSDK_Result{ZSDK_ERR_CANCELLED, 0, 0};
    }
    backend.reset();
    result = local;
    return false;
}

bool SdkIntegrator::loginAutoDetect(const std::shared_ptr<ZSDK_LoginInfoInternal>& info, ZSDK_Result& result)
{
    ZSDK_Result last{};
    for (const int32_t protocol : kDetectionOrder) {
        info->protocol = protocol;
        ZSDK_Result attempt{};
        if (loginWithProtocol(info, attempt)) {
            result = attempt;
            return true;
        }
        if (attempt.code == ZSDK_ERR_BAD_CREDENTIALS) {
            info->protocol = protocol;
            result = attempt;
            return false;
        }
        last = attempt;
        if (attempt.code == ZSDK_ERR_CANCELLED) {
            break; // the close: no family is tried after it
        }
    }
    info->protocol = 0;
    result = last;
    return false;
}

ZSDK_Error SdkIntegrator::cloudRelayAddress(ZSDK_LoginInfoInternal& info)
{
    // Each relay request runs on a short-lived client of its own.
    const CloudClientFactory makeCloudClient = cloudClientFactory();
    const std::unique_ptr<CloudClient> client = makeCloudClient ? makeCloudClient() : nullptr;
    if (!client) {
        return ZSDK_ERR_RELAY_FAILED;
    }
    return client->requestRelayAddress(info, timeouts_.at(TimeoutTable::kRelayRequestIndex));
}

} // namespace zsdk
