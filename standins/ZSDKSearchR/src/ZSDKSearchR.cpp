/*
 * Turns the library's exported calls into JSON exchanges with the discovery service. start_scan
 * runs a Search on the caller's thread and lists it in a process-wide set for as long as it runs,
 * which is how stop_scan, holding no handle, reaches it from another thread. The other calls are
 * single requests: start_scan_by_mac repeats its request until a deadline, while the commands go
 * out once and share one mapping from reply to result number.
 */
#include "ZSDKSearchR.h"

#include "zstandin/Discovery.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

using nlohmann::json;
using zstandin::discovery::Search;
using zwire::Millis;
using Clock = std::chrono::steady_clock;

// A command waits this long for the device's answer.
constexpr Millis kCommandWait{5000};
// start_scan_by_mac asks again after this pause while its time lasts.
constexpr Millis kRetryPause{200};

// The running searches, so that stop_scan reaches each of them.
class RunningSearches
{
public:
    void add(Search* search)
    {
        std::lock_guard lock(mutex_);
        searches_.insert(search);
    }
    // Must run before the search is destroyed. stopAll holds the same mutex while it calls stop(),
    // so remove() waits for it and no stop() touches a search that is gone.
    void remove(Search* search)
    {
        std::lock_guard lock(mutex_);
        searches_.erase(search);
    }
    void stopAll()
    {
        std::lock_guard lock(mutex_);
        for (Search* search : searches_)
            search->stop();
    }

private:
    std::mutex mutex_;
    std::set<Search*> searches_;
};

RunningSearches& runningSearches()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static RunningSearches& searches = *new RunningSearches();
    return searches;
}

// Passes an integer "result" on unchanged: {"result": 4} gives ZSDKSEARCHR_NO_ANSWER. No reply, a
// missing result or one of another type gives ZSDKSEARCHR_NETWORK_ERROR.
int32_t command(const json& request)
{
    const auto reply = zstandin::discovery::exchange(request, kCommandWait);
    if (!reply)
        return ZSDKSEARCHR_NETWORK_ERROR;
    const auto result = reply->find("result");
    return result != reply->end() && result->is_number_integer() ? result->get<int32_t>()
                                                                 : ZSDKSEARCHR_NETWORK_ERROR;
}

} // namespace

void start_scan(int32_t timeMs, void* userData, ZSDKSearchR_DeviceCallback callback)
{
    if (timeMs <= 0 || !callback)
        return;
    Search search;
    // Listed before run(), so a stop_scan that comes in between still counts: a stopped search
    // stays stopped.
    runningSearches().add(&search);
    search.run("library", Millis(timeMs), [&](const json& device) {
        const auto description = device.find("description");
        // The text belongs to the device object, hence valid during the call only. An answer
        // without a text description is skipped.
        if (description != device.end() && description->is_string())
            callback(description->get_ref<const std::string&>().c_str(), userData);
    });
    runningSearches().remove(&search);
}

void stop_scan()
{
    runningSearches().stopAll();
}

std::string start_scan_by_mac(int32_t timeMs, const std::string& mac)
{
    // A negative time counts as 0, and the loop body still asks once, with a wait of at least 1
    // ms.
    const auto deadline = Clock::now() + Millis(std::max(timeMs, 0));
    do {
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
        const auto reply =
            zstandin::discovery::exchange({{"op", "scanByMac"}, {"mac", mac}}, std::max(left, Millis(1)));
        if (reply && reply->value("ok", false)) {
            const auto description = reply->find("description");
            if (description != reply->end() && description->is_string())
                return description->get<std::string>();
        }
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        // The pause is cut at the deadline. With timeMs 500 and requests that each fail after 10
        // ms, it asks at 0, 210 and 420 ms, then sleeps only the last 70 ms.
        std::this_thread::sleep_for(std::min<Clock::duration>(kRetryPause, deadline - now));
    } while (Clock::now() < deadline);
    return std::string();
}

int32_t change_config(const std::string& mac, const std::string& user, const std::string& password,
                      const std::string& ip, const std::string& mask, const std::string& gateway,
                      const std::string& dns1, const std::string& dns2)
{
    return command({{"op", "changeConfig"},
                    {"mac", mac},
                    {"user", user},
                    {"password", password},
                    {"ip", ip},
                    {"mask", mask},
                    {"gateway", gateway},
                    {"dns1", dns1},
                    {"dns2", dns2}});
}

int32_t enable_dhcp(const std::string& mac, const std::string& user, const std::string& password)
{
    return command({{"op", "enableDhcp"}, {"mac", mac}, {"user", user}, {"password", password}});
}

int32_t reboot(const std::string& mac, const std::string& user, const std::string& password)
{
    return command({{"op", "reboot"}, {"mac", mac}, {"user", user}, {"password", password}});
}
