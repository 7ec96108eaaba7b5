#pragma once

#include "core/InternalApi.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zsdk {

class CloudClient;
class TimeoutTable;

// What a backend gets from the layer when it is made: its protocol, the layer's time-outs and the
// services it may call. A backend keeps it for its life and never reaches up into the integrator.
struct ZSDK_INTERNAL BackendContext
{
    int32_t protocol = 0;
    // The layer's time-out table (outlives every backend); read without the integrator's lock.
    const TimeoutTable* timeouts = nullptr;
    // Makes a cloud client for a relay look-up of a cloud device; empty when the build has none.
    std::function<std::unique_ptr<CloudClient>()> makeCloudClient;

    // Runs a long device wait (a format, a reboot's or a reset's settling, a slow query) without the
    // layer's lock when this thread holds it for an operation of this backend: other devices' calls
    // go on meanwhile, and the login's own calls wait until it is over. Empty: the wait runs in place.
    std::function<void(const std::function<void()>&)> waitOutsideLock;

    // Lengths (milliseconds) that replace the family's fixed waits of these names, such as a
    // reboot's two-minute settling: tests make them short. Empty in the layer's own context.
    std::map<std::string, int32_t, std::less<>> fixedWaitsMs;

    // The value of an entry of the layer's time-out table; 10000 without a table.
    int32_t timeoutEntryMs(std::size_t index) const;
    // The length of the family's fixed wait `name`: its replacement above, or `familyMs`.
    int32_t fixedWaitMs(std::string_view name, int32_t familyMs) const;
    // Runs `wait` through waitOutsideLock, or in place without one.
    void outsideLayerLock(const std::function<void()>& wait) const;
};

// The context the layer gives the backends of a protocol.
ZSDK_INTERNAL BackendContext layerBackendContext(int32_t protocol);

} // namespace zsdk
