// Scripted stand-ins behind the search manager's library table: what the search library and the
// three vendor searches answer, how long they hold, and what they were called with.
#pragma once

#include "netsdk/NetsdkSearchWorker.h"
#include "rssdk/RssdkSearchWorker.h"
#include "search/SearchLibraries.h"
#include "zlnetsdk/ZlnetsdkSearchWorker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zsdk::testing {

using std::chrono::milliseconds;

// Everything the fakes answer in one test. Calls work on a copy of it or read it under the lock,
// so a script is changed by passing a new one to reset().
struct SearchScript
{
    std::vector<std::string> library;       // descriptions, in order
    // Indexed by the number of the start_scan call since the last reset; calls beyond the end of
    // the list do not hold.
    std::vector<milliseconds> libraryHolds; // per start_scan call: how long it holds (until stop_scan)
    std::vector<NetsdkSearchRecord> netsdk;
    milliseconds netsdkHold{0};
    bool netsdkOk = true;
    int32_t netsdkError = 0;
    std::vector<RSNetSearchRecord> rsnet;
    // When false, the records are delivered but the closing null record is not, so the search is
    // left without its end report.
    bool rsnetEndReport = true;
    std::vector<ZlnetSearchRecord> zlnet;
    bool zlnetOk = true;
    uint32_t zlnetError = 0;
    std::string scanByMacAnswer;
    int32_t commandAnswer = 0;
};

inline uint32_t ipValue(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
           static_cast<uint32_t>(d) << 24;
}

// The record starts zeroed and one byte less than the field is copied, so the MAC text stays
// terminated even if it has to be cut. The other two builders rely on the same rule.
inline NetsdkSearchRecord netsdkRecord(uint8_t host, const std::string& mac, int32_t port = 34567)
{
    NetsdkSearchRecord record{};
    record.ip = ipValue(127, 0, 0, host);
    record.netmask = ipValue(255, 0, 0, 0);
    record.gateway = ipValue(127, 0, 0, 1);
    record.port = port;
    std::strncpy(record.mac, mac.c_str(), sizeof record.mac - 1);
    return record;
}

// Unlike the Netsdk record, this one carries its addresses as text, so the host number is appended
// to "127.0.0.".
inline RSNetSearchRecord rsnetRecord(uint8_t host, const std::string& mac, int32_t port = 9988)
{
    RSNetSearchRecord record{};
    std::strncpy(record.ip, ("127.0.0." + std::to_string(host)).c_str(), sizeof record.ip - 1);
    std::strncpy(record.netmask, "255.0.0.0", sizeof record.netmask - 1);
    std::strncpy(record.gateway, "127.0.0.1", sizeof record.gateway - 1);
    record.port = port;
    std::strncpy(record.mac, mac.c_str(), sizeof record.mac - 1);
    return record;
}

inline ZlnetSearchRecord zlnetRecord(uint8_t host, const std::string& mac, int32_t port = 8000)
{
    ZlnetSearchRecord record{};
    std::strncpy(record.ip, ("127.0.0." + std::to_string(host)).c_str(), sizeof record.ip - 1);
    std::strncpy(record.netmask, "255.0.0.0", sizeof record.netmask - 1);
    std::strncpy(record.gateway, "127.0.0.1", sizeof record.gateway - 1);
    record.port = port;
    std::strncpy(record.mac, mac.c_str(), sizeof record.mac - 1);
    return record;
}

// Supplies the library table and answers its calls from the current script. The functions it hands
// out capture this object, so it must outlive everything that still holds them. The mutex_ guards
// the script, the stop flag and the recorded calls; the RSNet threads have a lock of their own.
class FakeSearchLibraries
{
public:
    ~FakeSearchLibraries() { joinThreads(); }

    void reset(SearchScript script)
    {
        // Joined before mutex_ is taken: a callback still running may call back into this fake,
        // and waiting for it with the lock held could then deadlock. It also keeps late records of
        // the old script out of the next test.
        joinThreads();
        std::lock_guard lock(mutex_);
        script_ = std::move(script);
        // Clearing startScanCalls also restarts libraryHolds at its first entry.
        startScanCalls = stopScanCalls = netsdkCalls = rsnetCalls = zlnetCalls = 0;
        commands_.clear();
        rsnetParams_.clear();
        stopped_ = false;
    }

    // The parameter blocks of the RSNet searches, as received.
    std::vector<RSNetSearchParam> rsnetParams()
    {
        std::lock_guard lock(mutex_);
        return rsnetParams_;
    }

    // Each entry: the command's name and its arguments as received.
    std::vector<std::vector<std::string>> commands()
    {
        std::lock_guard lock(mutex_);
        return commands_;
    }

    search::SearchLibraries libraries()
    {
        search::SearchLibraries l;
        l.startScan = [this](int32_t, void* user, ZSDKSearchR_DeviceCallback callback) {
            startScan(user, callback);
        };
        l.stopScan = [this] {
            ++stopScanCalls;
            std::lock_guard lock(mutex_);
            // Set under the lock so that a scan about to wait cannot miss the notification. A stop
            // that comes before the wait is remembered by the flag.
            stopped_ = true;
            wake_.notify_all();
        };
        // Recorded here and not through command(), because its answer is a text of its own and not
        // the shared command number.
        l.startScanByMac = [this](int32_t timeMs, const std::string& mac) {
            std::lock_guard lock(mutex_);
            commands_.push_back({"start_scan_by_mac", std::to_string(timeMs), mac});
            return script_.scanByMacAnswer;
        };
        l.changeConfig = [this](const std::string& mac, const std::string& user, const std::string& password,
                                const std::string& ip, const std::string& mask, const std::string& gateway,
                                const std::string& dns1, const std::string& dns2) {
            return command({"change_config", mac, user, password, ip, mask, gateway, dns1, dns2});
        };
        l.enableDhcp = [this](const std::string& mac, const std::string& user, const std::string& password) {
            return command({"enable_dhcp", mac, user, password});
        };
        l.reboot = [this](const std::string& mac, const std::string& user, const std::string& password) {
            return command({"reboot", mac, user, password});
        };
        search::NetsdkSearchCalls netsdk;
        netsdk.search = [this](NetsdkSearchCallback callback, void* user, int32_t) {
            ++netsdkCalls;
            // Works on a copy, so mutex_ is not held during the hold or the callbacks, and a
            // callback may use this fake again.
            const SearchScript script = current();
            // The fake library's scripted hold: it paces the fake, decides nothing.
            std::this_thread::sleep_for(script.netsdkHold);
            // A scripted failure comes after the hold and delivers no records; the caller then
            // finds the reason through lastError.
            if (!script.netsdkOk) {
                return 0;
            }
            for (const auto& record : script.netsdk) {
                callback(&record, user);
            }
            return 1;
        };
        netsdk.lastError = [this] { return current().netsdkError; };
        search::RssdkSearchCalls rsnet;
        // Returns at once and reports from a thread of its own, whereas the Netsdk fake calls back
        // before it returns. The caller must therefore cope with records that arrive after the
        // search call ended.
        rsnet.search = [this](const RSNetSearchParam* param) {
            ++rsnetCalls;
            const SearchScript script = current();
            // The caller's block may be gone when the thread runs, so the thread works on this
            // copy and on its copy of the script.
            const RSNetSearchParam copy = *param;
            {
                std::lock_guard lock(mutex_);
                rsnetParams_.push_back(copy);
            }
            std::lock_guard lock(threadsMutex_);
            threads_.emplace_back([script, copy] {
                for (const auto& record : script.rsnet) {
                    copy.callback(&record, copy.user);
                }
                if (script.rsnetEndReport) {
                    // A null record tells the receiver that the search is over.
                    copy.callback(nullptr, copy.user);
                }
            });
            return 0;
        };
        search::ZlnetsdkSearchCalls zlnet;
        zlnet.search = [this](char* buffer, int32_t size, int32_t* returned, int32_t) {
            ++zlnetCalls;
            const SearchScript script = current();
            if (!script.zlnetOk) {
                return 0;
            }
            std::size_t used = 0;
            for (const auto& record : script.zlnet) {
                // Only whole records are written. With room for two and a half, two are copied and
                // the returned size is twice the record size, not the size of the buffer.
                if (used + sizeof record > static_cast<std::size_t>(size)) {
                    break;
                }
                std::memcpy(buffer + used, &record, sizeof record);
                used += sizeof record;
            }
            *returned = static_cast<int32_t>(used);
            return 1;
        };
        zlnet.lastError = [this] { return current().zlnetError; };
        // The worker gets a copy of the call table, but the functions in it still lead back to
        // this object, so its counters and script stay in use.
        l.vendorSearches[1] = [netsdk](search::SdkSearchWorker& owner, int32_t time) {
            return std::make_unique<search::NetsdkSearchWorker>(owner, time, netsdk);
        };
        l.vendorSearches[7] = [rsnet](search::SdkSearchWorker& owner, int32_t time) {
            return std::make_unique<search::RssdkSearchWorker>(owner, time, rsnet);
        };
        l.vendorSearches[6] = [zlnet](search::SdkSearchWorker& owner, int32_t time) {
            return std::make_unique<search::ZlnetsdkSearchWorker>(owner, time, zlnet);
        };
        return l;
    }

    // Atomic because searches may count from other threads while a test reads them without the
    // lock.
    std::atomic<int> startScanCalls{0};
    std::atomic<int> stopScanCalls{0};
    std::atomic<int> netsdkCalls{0};
    std::atomic<int> rsnetCalls{0};
    std::atomic<int> zlnetCalls{0};

private:
    SearchScript current()
    {
        std::lock_guard lock(mutex_);
        return script_;
    }

    // Shared by the commands that answer with a number: it stores the arguments as received and
    // gives the same scripted answer to each.
    int32_t command(std::vector<std::string> call)
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(call));
        return script_.commandAnswer;
    }

    // Delivers all descriptions on the calling thread first and only then holds, so a stop during
    // the hold does not lose any of them.
    void startScan(void* user, ZSDKSearchR_DeviceCallback callback)
    {
        const int call = startScanCalls++;
        const SearchScript script = current();
        for (const std::string& description : script.library) {
            callback(description.c_str(), user);
        }
        // With one hold of 500 ms, call 0 waits up to 500 ms and call 1 does not wait at all.
        const milliseconds hold =
            call < static_cast<int>(script.libraryHolds.size()) ? script.libraryHolds[call] : milliseconds(0);
        std::unique_lock lock(mutex_);
        // Ends at the timeout or at a stop, whichever comes first. The flag is tested before
        // waiting, so a stop made during the callbacks ends the hold immediately.
        wake_.wait_for(lock, hold, [this] { return stopped_; });
        // Cleared while still locked, so that this stop does not cut short the hold of the next
        // scan.
        stopped_ = false;
    }

    // Needed before the list is cleared or destroyed, since destroying a std::thread that is still
    // joinable ends the program.
    void joinThreads()
    {
        std::lock_guard lock(threadsMutex_);
        for (auto& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    SearchScript script_;
    bool stopped_ = false;
    std::vector<std::vector<std::string>> commands_;
    std::vector<RSNetSearchParam> rsnetParams_;
    std::mutex threadsMutex_;
    std::list<std::thread> threads_;
};

} // namespace zsdk::testing
