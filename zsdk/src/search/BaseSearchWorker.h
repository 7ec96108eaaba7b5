// The vendor searches of the LAN search's second phase, one worker (and thread) each: they collect
// what their vendor library finds, log in to each device unless the search asked for no logins,
// and merge the devices into the manager's list. Each family's worker lives beside its backend and
// registers by protocol, as backends do.
#pragma once

#include "core/InternalApi.h"
#include "zsdk/search.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zsdk::search {

class SdkSearchWorker;

class ZSDK_INTERNAL BaseSearchWorker
{
public:
    BaseSearchWorker(SdkSearchWorker& owner, int32_t searchTimeMs);
    virtual ~BaseSearchWorker();
    BaseSearchWorker(const BaseSearchWorker&) = delete;
    BaseSearchWorker& operator=(const BaseSearchWorker&) = delete;

    // Starts the worker's thread; false (and logged) when it cannot be made.
    bool start();
    // Waits for the worker's thread; every wait inside it is bounded.
    void join();

protected:
    // The vendor search; on success the subclass runs the base body, which logs in to each found
    // device (unless noLogin) and merges it into the owner's list.
    virtual void exec();

    SdkSearchWorker& owner_;
    const int32_t searchTimeMs_;
    std::vector<ZSDK_Search_DeviceInfo> devices_;

private:
    void run();

    std::thread thread_;
};

// The worker of one family's search over its library calls (a struct of std::function members with a
// static linked() that gives the library's own; tests give scripted ones).
template <typename Calls> class VendorSearchWorker : public BaseSearchWorker
{
public:
    using CallTable = Calls;

    VendorSearchWorker(SdkSearchWorker& owner, int32_t searchTimeMs, Calls calls)
        : BaseSearchWorker(owner, searchTimeMs), calls_(std::move(calls))
    {}

protected:
    const Calls calls_;
};

// Makes the worker of one family's vendor search for a running search.
using VendorSearchFactory =
    std::function<std::unique_ptr<BaseSearchWorker>(SdkSearchWorker& owner, int32_t searchTimeMs)>;

// Installs the vendor search of a protocol (an empty factory removes it). Thread-safe.
ZSDK_INTERNAL void setVendorSearch(int32_t protocol, VendorSearchFactory factory);
// The installed vendor searches by protocol.
ZSDK_INTERNAL std::map<int32_t, VendorSearchFactory> vendorSearches();

// Installs Worker, over its library's own calls, as the vendor search of a protocol; for a family's
// "const bool kInstalled = installVendorSearch<Worker>(protocol);".
template <typename Worker> bool installVendorSearch(int32_t protocol)
{
    setVendorSearch(protocol,
                    [](SdkSearchWorker& owner, int32_t searchTimeMs) -> std::unique_ptr<BaseSearchWorker> {
                        return std::make_unique<Worker>(owner, searchTimeMs, Worker::CallTable::linked());
                    });
    return true;
}

// Helpers of the workers' record readers.
// A text field of a vendor record: up to its NUL, never beyond the field, which any device on the
// LAN can fill.
ZSDK_INTERNAL std::string fieldText(const char* field, std::size_t width);
template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}
// An IPv4 address held with its first octet in the lowest-order byte, as dotted text.
ZSDK_INTERNAL std::string ipv4ToString(uint32_t value);
// A device record of a family's search with its firmware stamp.
ZSDK_INTERNAL ZSDK_Search_DeviceInfo vendorDevice(int32_t udid);

} // namespace zsdk::search
