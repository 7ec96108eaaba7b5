/*
 * Supplies the timing values and the hooks that a backend works with. The lookups fall back to a
 * default when the context has no table, override or hook, so a context also works without the
 * layer. layerBackendContext() ties one to the SdkIntegrator singleton.
 */
#include "backend/BackendContext.h"

#include "integrator/LayerServices.h"
#include "integrator/SdkIntegrator.h"

namespace zsdk {

int32_t BackendContext::timeoutEntryMs(std::size_t index) const
{
    constexpr int32_t kWithoutTable = 10000;
    return timeouts ? timeouts->at(index) : kWithoutTable;
}

int32_t BackendContext::fixedWaitMs(std::string_view name, int32_t familyMs) const
{
    // An override by name wins over the caller's own value.
    const auto replaced = fixedWaitsMs.find(name);
    return replaced != fixedWaitsMs.end() ? replaced->second : familyMs;
}

void BackendContext::outsideLayerLock(const std::function<void()>& wait) const
{
    // Without a hook the wait runs directly on the calling thread.
    if (waitOutsideLock)
        waitOutsideLock(wait);
    else
        wait();
}

BackendContext layerBackendContext(int32_t protocol)
{
    BackendContext context;
    context.protocol = protocol;
    context.timeouts = &SdkIntegrator::instance().timeouts();
    context.waitOutsideLock = [](const std::function<void()>& wait) {
        SdkIntegrator::instance().runOutsideLock(wait);
    };
    context.makeCloudClient = [] {
        // Looked up at each call, not when the context is built, so a factory registered later is
        // still found. With none registered the result is null.
        const CloudClientFactory make = cloudClientFactory();
        return make ? make() : nullptr;
    };
    return context;
}

} // namespace zsdk
