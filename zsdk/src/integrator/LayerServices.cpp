/*
 * Keeps the replaceable services of the layer in one process-wide record guarded by a mutex. The
 * setters and getters go through store() and load(), which pick the field by member pointer. The
 * abort functions just forward to the SdkIntegrator.
 */
#include "integrator/LayerServices.h"

#include "integrator/SdkIntegrator.h"

#include <mutex>

namespace zsdk {
namespace {

struct Services
{
    std::mutex mutex;
    CloudClientFactory cloud;
    SearchManagerFactory search;
    FirmwareUnpacker unpacker;
};

Services& services()
{
    // Built on first use, so a setter may run during static initialization, as the firmware
    // unpacker's registration does, whatever the order of the source files.
    static Services instance;
    return instance;
}

template <typename T> void store(T Services::*slot, T value)
{
    std::lock_guard lock(services().mutex);
    services().*slot = std::move(value);
}

template <typename T> T load(T Services::*slot)
{
    std::lock_guard lock(services().mutex);
    // Returns a copy made under the lock. The caller runs the service after the lock is released,
    // so a service may itself call these functions without deadlock.
    return services().*slot;
}

} // namespace

void setCloudClientFactory(CloudClientFactory factory)
{
    store(&Services::cloud, std::move(factory));
}
void setSearchManagerFactory(SearchManagerFactory factory)
{
    store(&Services::search, std::move(factory));
}
void setFirmwareUnpacker(FirmwareUnpacker unpacker)
{
    store(&Services::unpacker, std::move(unpacker));
}

CloudClientFactory cloudClientFactory()
{
    return load(&Services::cloud);
}
SearchManagerFactory searchManagerFactory()
{
    return load(&Services::search);
}
FirmwareUnpacker firmwareUnpacker()
{
    return load(&Services::unpacker);
}

void abortServiceRequests()
{
    SdkIntegrator::instance().abortServiceRequests();
}

void abortDeviceCalls()
{
    SdkIntegrator::instance().abortDeviceCalls();
}

} // namespace zsdk
