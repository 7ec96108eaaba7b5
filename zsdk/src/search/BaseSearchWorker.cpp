/*
 * Holds the vendor search factories by protocol and runs the shared part of a vendor search on a
 * thread of its own. start() launches run(), which calls the virtual exec(); the base body here
 * works through devices_, using a short login to read type, model and firmware stamp, and passes
 * devices to the owner's list. The text helpers turn raw vendor record fields into strings.
 */
#include "search/BaseSearchWorker.h"

#include "core/Log.h"
#include "core/ScopeExit.h"
#include "core/Utils.h"
#include "search/DeviceDescription.h"
#include "search/SdkSearchWorker.h"
#include "zsdk/lifecycle.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <system_error>

namespace zsdk::search {

namespace {

struct Registry
{
    std::mutex mutex;
    std::map<int32_t, VendorSearchFactory> factories;
};

Registry& registry()
{
    // Built on first use, so a worker's file can register from a static initialiser whatever order
    // the files are initialised in.
    static Registry instance;
    return instance;
}

} // namespace

void setVendorSearch(int32_t protocol, VendorSearchFactory factory)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (factory)
        r.factories[protocol] = std::move(factory);
    else
        r.factories.erase(protocol);
}

std::map<int32_t, VendorSearchFactory> vendorSearches()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A copy, so the caller can run the factories without this lock, and a later install does not
    // change the set it is going through.
    return r.factories;
}

std::string fieldText(const char* field, std::size_t width)
{
    // A full field without a NUL is read whole and no further: the four bytes "abcd" with width 4
    // give "abcd".
    return std::string(field, strnlen(field, width));
}

std::string ipv4ToString(uint32_t value)
{
    return std::to_string(value & 0xFF) + "." + std::to_string((value >> 8) & 0xFF) + "." +
           std::to_string((value >> 16) & 0xFF) + "." + std::to_string((value >> 24) & 0xFF);
}

ZSDK_Search_DeviceInfo vendorDevice(int32_t udid)
{
    ZSDK_Search_DeviceInfo device;
    device.udid = udid;
    device.fwVersion = buildFirmwareStamp(udid);
    return device;
}

BaseSearchWorker::BaseSearchWorker(SdkSearchWorker& owner, int32_t searchTimeMs)
    : owner_(owner), searchTimeMs_(searchTimeMs)
{}

BaseSearchWorker::~BaseSearchWorker()
{
    // Destroying a std::thread that is still joinable would end the process.
    join();
}

bool BaseSearchWorker::start()
{
    traceLine("BaseSearchWorker::start ");
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        logLine(std::string("BaseSearchWorker::start() no thread: ") + error.what());
        return false;
    }
    return true;
}

void BaseSearchWorker::join()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BaseSearchWorker::run()
{
    traceLine("BaseSearchWorker::run ");
    try {
        // The subclass's search runs here; an exception that left the thread function would
        // terminate the process, so it is logged instead.
        exec();
    } catch (const std::exception& error) {
        logLine(std::string("BaseSearchWorker::run() ") + error.what());
    }
}

void BaseSearchWorker::exec()
{
    const ZSDK_Search_ScanInfo& request = owner_.scanInfo();
    for (ZSDK_Search_DeviceInfo& device : devices_) {
        if (request.noLogin) {
            continue;
        }
        // The user's credentials go to every device that answered the search: callers that do
        // not want that set noLogin.
        ZSDK_LoginInfo login;
        login.protocol = device.udid;
        login.connectString = device.ip + ":" + std::to_string(device.port);
        login.user = request.user;
        login.password = request.password;
        login.connectionCount = 1;
        ZSDK_Result result;
        if (ZSDK_login(&login, &result)) {
            ZSDK_DeviceInfo info;
            ZSDK_Result infoResult;
            if (ZSDK_getDeviceInfo(login.loginId, &info, &infoResult)) {
                // These replace what the vendor search had filled in, including the short stamp
                // from vendorDevice().
                device.deviceType = info.deviceType;
                device.model = info.typeName;
                device.fwVersion = info.firmwareStamp;
            } else {
                logLine("BaseSearchWorker::exec() ZSDK_getDeviceInfo() error: " + resultToString(infoResult));
            }
            ZSDK_logout(login.loginId, nullptr);
        } else {
            // A failed login does not lose the device: it is added below with what the search
            // itself found.
            logLine("BaseSearchWorker::exec() ZSDK_login() error: " + resultToString(result));
        }
        owner_.addDevice(device);
    }
}

} // namespace zsdk::search
