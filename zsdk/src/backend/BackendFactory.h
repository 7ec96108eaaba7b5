#pragma once

#include "backend/BackendContext.h"
#include "core/InternalApi.h"
#include "zsdk/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BaseSdkInterface;

namespace zsdk {

// Creates a new backend object for one protocol family with the layer's context.
using BackendFactory = std::function<std::unique_ptr<BaseSdkInterface>(const BackendContext& context)>;

// Installs the factory of a protocol (an empty factory removes it). Backends install
// theirs when the library is loaded; tests install scripted backends. Thread-safe.
ZSDK_INTERNAL void setBackendFactory(int32_t protocol, BackendFactory factory);
// Removes every installed factory.
ZSDK_INTERNAL void clearBackendFactories();
// The installed factory of a protocol, or an empty one.
ZSDK_INTERNAL BackendFactory backendFactory(int32_t protocol);

// The static initialisation and clean-up of one vendor library: each writes its own result, code 8
// (init) or 10 (cleanup) with the vendor's number on failure, and answers false then. ZSDK_init and
// ZSDK_cleanup call every library and report the first failure; a later success never hides it.
struct VendorLibrary
{
    std::function<bool(ZSDK_Result*)> init;
    std::function<bool(ZSDK_Result*)> cleanup;
};

// Installs the vendor library of a protocol's backend (an empty record removes it).
ZSDK_INTERNAL void setVendorLibrary(int32_t protocol, VendorLibrary library);
ZSDK_INTERNAL void clearVendorLibraries();
// The installed libraries in the order ZSDK_init initialises them (protocols 4, 3, 1, 6, 7, 9).
ZSDK_INTERNAL std::vector<VendorLibrary> vendorLibrariesInInitOrder();

} // namespace zsdk
