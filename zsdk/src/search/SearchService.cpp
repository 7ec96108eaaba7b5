// Installs the LAN search manager over the linked search and vendor libraries.
#include "integrator/LayerServices.h"
#include "search/SdkSearchWorker.h"

namespace zsdk::search {
namespace {

const bool installed = [] {
    setSearchManagerFactory([] { return std::make_unique<SdkSearchWorker>(SearchLibraries::linked()); });
    return true;
}();

} // namespace
} // namespace zsdk::search
