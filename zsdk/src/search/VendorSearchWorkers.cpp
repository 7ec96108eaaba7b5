/*
 * Runs each vendor's LAN search on a worker thread and turns the records it yields into the
 * manager's device form. start() launches run(), which calls the subclass's exec(); that fills
 * devices_ and then calls the base exec(), where logins and the hand-over to the owner take place.
 * NetSDK and RSNet deliver records through callbacks, zlnetsdk through one buffer. Each worker has
 * its own devices_, but the owner is held by reference and must outlive the workers.
 */
#include "search/VendorSearchWorkers.h"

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

// A text field of a vendor record: up to its NUL, never beyond the field, which any device on the
// LAN can fill.
template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    // A field filled to its last byte has no NUL; strnlen then stops at N and the whole field is
    // the text.
    return std::string(field, strnlen(field, N));
}

std::string fieldText(const char* field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}

// An IPv4 address held with its first octet in the lowest-order byte, as dotted text.
std::string ipv4ToString(uint32_t value)
{
    return std::to_string(value & 0xFF) + "." + std::to_string((value >> 8) & 0xFF) + "." +
           std::to_string((value >> 16) & 0xFF) + "." + std::to_string((value >> 24) & 0xFF);
}

// The udid later serves as the login protocol too. The firmware stamp built from it stands until a
// successful ZSDK_getDeviceInfo() replaces it.
ZSDK_Search_DeviceInfo vendorDevice(int32_t udid)
{
    ZSDK_Search_DeviceInfo device;
    device.udid = udid;
    device.fwVersion = buildFirmwareStamp(udid);
    return device;
}

} // namespace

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
    // Not joinable after a failed start or an earlier join, so a repeated call returns at once.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BaseSearchWorker::run()
{
    traceLine("BaseSearchWorker::run ");
    // An exception that left the thread function would end the process. Devices merged before the
    // throw stay in the owner's list.
    try {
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
        // The login only enriches the record: when it or the info query fails, the device keeps
        // the values from its search record and is still added below.
        if (ZSDK_login(&login, &result)) {
            ZSDK_DeviceInfo info;
            ZSDK_Result infoResult;
            if (ZSDK_getDeviceInfo(login.loginId, &info, &infoResult)) {
                device.deviceType = info.deviceType;
                device.model = info.typeName;
                device.fwVersion = info.firmwareStamp;
            } else {
                logLine("BaseSearchWorker::exec() ZSDK_getDeviceInfo() error: " + resultToString(infoResult));
            }
            // Reached whether or not the info query succeeded, so each successful login is paired
            // with a logout.
            ZSDK_logout(login.loginId, nullptr);
        } else {
            logLine("BaseSearchWorker::exec() ZSDK_login() error: " + resultToString(result));
        }
        owner_.addDevice(device);
    }
}

// NetSDK

ZSDK_Search_DeviceInfo NetsdkSearchWorker::deviceOf(const NetsdkSearchRecord& record)
{
    ZSDK_Search_DeviceInfo device = vendorDevice(1);
    device.ip = ipv4ToString(record.ip);
    device.netmask = ipv4ToString(record.netmask);
    device.gateway = ipv4ToString(record.gateway);
    device.port = record.port;
    device.mac = toUpper(fieldText(record.mac));
    return device;
}

void NetsdkSearchWorker::searchDeviceCallback(const NetsdkSearchRecord* record, void* user)
{
    traceLine("CALL_METHOD searchDeviceCallback ");
    if (record && user) {
        static_cast<NetsdkSearchWorker*>(user)->devices_.push_back(deviceOf(*record));
    }
}

void NetsdkSearchWorker::exec()
{
    traceLine("NetsdkSearchWorker::exec ");
    const SearchLibraries& libraries = owner_.libraries();
    // On failure the base body is skipped, so devices the callback had already collected are
    // neither logged in to nor added.
    if (!libraries.netsdkSearchDevice(&NetsdkSearchWorker::searchDeviceCallback, this, searchTimeMs_)) {
        logLine("NetsdkSearchWorker::exec() H264_DVR_SearchDevice_V2() error: " +
                std::to_string(libraries.netsdkLastError()));
        return;
    }
    BaseSearchWorker::exec();
}

// RSNet

ZSDK_Search_DeviceInfo RssdkSearchWorker::deviceOf(const RSNetSearchRecord& record)
{
    ZSDK_Search_DeviceInfo device = vendorDevice(7);
    // Turns 00-12-34-ab-cd-ef into 00:12:34:ab:cd:ef. Letter case can stay, as the owner's merge
    // ignores it.
    device.mac = replaceAll(fieldText(record.mac), "-", ":");
    device.ip = fieldText(record.ip);
    device.netmask = fieldText(record.netmask);
    device.gateway = fieldText(record.gateway);
    device.port = record.port;
    return device;
}

// The library holds only a number, so a late callback ends in a failed lookup instead of touching
// freed memory. This mutex is released before a state's own mutex is taken, so the two are never
// nested.
class RssdkSearchWorker::SearchStates
{
public:
    static SearchStates& instance()
    {
        static SearchStates states;
        return states;
    }

    void* add(std::shared_ptr<SearchState> state)
    {
        std::lock_guard lock(mutex_);
        // Incremented before use: the first id is 1, so a null user value matches no search.
        const std::uintptr_t id = ++lastId_;
        states_.emplace(id, std::move(state));
        return reinterpret_cast<void*>(id);
    }

    std::shared_ptr<SearchState> find(void* user) const
    {
        std::lock_guard lock(mutex_);
        const auto it = states_.find(reinterpret_cast<std::uintptr_t>(user));
        // The returned copy shares ownership, keeping the state alive for a callback even if
        // exec() removes the id meanwhile.
        return it == states_.end() ? nullptr : it->second;
    }

    void remove(void* user)
    {
        std::lock_guard lock(mutex_);
        states_.erase(reinterpret_cast<std::uintptr_t>(user));
    }

    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return states_.size();
    }

private:
    mutable std::mutex mutex_;
    std::uintptr_t lastId_ = 0;
    std::map<std::uintptr_t, std::shared_ptr<SearchState>> states_;
};

int32_t RssdkSearchWorker::rsnetSearchDeviceCallback(const RSNetSearchRecord* record, void* user)
{
    const std::shared_ptr<SearchState> state = SearchStates::instance().find(user);
    if (!state) {
        return 0;
    }
    std::lock_guard lock(state->mutex);
    // A null record is the end report. The flag is set under the mutex that the waiting exec()
    // checks it with, so the wake-up cannot be missed.
    if (!record) {
        state->searchDone = true;
        state->ended.notify_all();
        return 0;
    }
    state->devices.push_back(deviceOf(*record));
    return 1;
}

std::size_t RssdkSearchWorker::searchesInProgress()
{
    return SearchStates::instance().size();
}

void RssdkSearchWorker::exec()
{
    const auto state = std::make_shared<SearchState>();
    SearchStates& states = SearchStates::instance();
    // Registered before the search starts, since a callback with an unknown id is dropped.
    void* const user = states.add(state);
    const ScopeExit forget([&] { states.remove(user); });
    const RSNetSearchParam param{&RssdkSearchWorker::rsnetSearchDeviceCallback, user, 0};
    owner_.libraries().rsnetSearchDev(&param);
    // Bounded: a library that never sends its end report must not hold up the search, and a
    // later stop or start waits for this thread.
    const auto bound = std::chrono::milliseconds(std::max(searchTimeMs_, int32_t{RSNET_SEARCH_TIME_MS}) +
                                                 kEndReportMarginMs);
    {
        std::unique_lock lock(state->mutex);
        // The predicate covers an end report that came before the wait, and spurious wake-ups. If
        // the larger search time is 5000 ms, the wait lasts at most 7000 ms; after that the
        // devices found so far are used.
        if (!state->ended.wait_for(lock, bound, [&] { return state->searchDone; })) {
            logLine("RssdkSearchWorker::exec() RSNetSearchDev() sent no end report in time");
        }
        // Copied under the lock because the id stays registered during the logins: a late record
        // may still be appended to the state, but is not read again.
        devices_ = state->devices;
    }
    BaseSearchWorker::exec();
}

// zlnetsdk

std::vector<ZSDK_Search_DeviceInfo> ZlnetsdkSearchWorker::devicesOf(const char* buffer, int32_t bufferSize,
                                                                    int32_t returnedLength)
{
    const std::size_t recordSize = sizeof(ZlnetSearchRecord);
    // A negative length counts as 0 and one beyond the buffer as bufferSize, so the loop stays
    // inside the buffer.
    const std::size_t length = static_cast<std::size_t>(std::clamp(returnedLength, int32_t{0}, bufferSize));
    std::vector<ZSDK_Search_DeviceInfo> devices;
    // With records of 100 bytes and a length of 250, offsets 0 and 100 are read; the last 50 bytes
    // are no whole record and are left out.
    for (std::size_t offset = 0; offset + recordSize <= length; offset += recordSize) {
        ZlnetSearchRecord record;
        // Copied out because a position in a char buffer need not be aligned for the record type.
        std::memcpy(&record, buffer + offset, recordSize);
        ZSDK_Search_DeviceInfo device = vendorDevice(6);
        // The width runs from mac to the end of the record, so the text may pass the declared
        // array but never enters the next record.
        device.mac = toUpper(fieldText(record.mac, recordSize - offsetof(ZlnetSearchRecord, mac)));
        device.ip = fieldText(record.ip);
        device.port = record.port;
        device.netmask = fieldText(record.netmask);
        device.gateway = fieldText(record.gateway);
        devices.push_back(device);
    }
    return devices;
}

void ZlnetsdkSearchWorker::exec()
{
    const SearchLibraries& libraries = owner_.libraries();
    std::vector<char> buffer(kBufferSize, 0);
    int32_t returnedLength = 0;
    if (!libraries.zlnetSearchDevices(buffer.data(), kBufferSize, &returnedLength, searchTimeMs_)) {
        logLine("ZlnetsdkSearchWorker::exec() ZLNET_SearchDevices() error: " +
                std::to_string(libraries.zlnetLastError()));
        return;
    }
    devices_ = devicesOf(buffer.data(), kBufferSize, returnedLength);
    BaseSearchWorker::exec();
}

} // namespace zsdk::search
