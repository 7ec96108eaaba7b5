/*
 * Keeps, by protocol number, the factory that makes a backend and the vendor library that goes
 * with it. Both tables share one registry and one mutex. Readers get copies made under the lock,
 * so factories and library functions run after it is released and may use the registry themselves.
 */
#include "backend/BackendFactory.h"

#include "backend/BaseSdkInterface.h"

#include <array>
#include <map>
#include <mutex>

namespace zsdk {
namespace {

struct Registry
{
    std::mutex mutex;
    std::map<int32_t, BackendFactory> factories;
    std::map<int32_t, VendorLibrary> libraries;
};

Registry& registry()
{
    // Built on first use, so a backend that registers while the program's static objects are still
    // being set up finds it ready.
    static Registry instance;
    return instance;
}

} // namespace

void setBackendFactory(int32_t protocol, BackendFactory factory)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (factory) {
        r.factories[protocol] = std::move(factory);
    } else {
        r.factories.erase(protocol);
    }
}

void clearBackendFactories()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories.clear();
}

BackendFactory backendFactory(int32_t protocol)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.factories.find(protocol);
    return it == r.factories.end() ? BackendFactory{} : it->second;
}

void setVendorLibrary(int32_t protocol, VendorLibrary library)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // One function is enough to keep the record, so whoever runs the libraries must test each
    // function before calling it.
    if (library.init || library.cleanup) {
        r.libraries[protocol] = std::move(library);
    } else {
        r.libraries.erase(protocol);
    }
}

void clearVendorLibraries()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.libraries.clear();
}

std::vector<VendorLibrary> vendorLibrariesInInitOrder()
{
    // A protocol outside this list is left out even when installed. Libraries for 1 and 4 come
    // back as 4, 1.
    static constexpr std::array<int32_t, 6> kInitOrder{4, 3, 1, 6, 7, 9};
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<VendorLibrary> ordered;
    for (const int32_t protocol : kInitOrder) {
        const auto it = r.libraries.find(protocol);
        if (it != r.libraries.end()) {
            ordered.push_back(it->second);
        }
    }
    return ordered;
}

} // namespace zsdk
