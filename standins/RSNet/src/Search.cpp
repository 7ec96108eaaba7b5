// RSNet's LAN device search: each search runs on a thread of its own and ends with the end report.

#include "RSNet.h"
#include "zstandin/Discovery.h"
#include "zstandin/RecordText.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

static_assert(sizeof(RSNetSearchRecord) == 260, "RSNet search record layout");
static_assert(offsetof(RSNetSearchRecord, netmask) == 52, "RSNet search record layout");
static_assert(offsetof(RSNetSearchRecord, gateway) == 68, "RSNet search record layout");
static_assert(offsetof(RSNetSearchRecord, port) == 116, "RSNet search record layout");
static_assert(offsetof(RSNetSearchRecord, mac) == 240, "RSNet search record layout");

namespace {

using nlohmann::json;
using zstandin::copyText;

std::string dashedMac(std::string mac)
{
    for (char& c : mac) {
        if (c == ':')
            c = '-';
    }
    return mac;
}

RSNetSearchRecord recordOf(const json& device)
{
    RSNetSearchRecord record{};
    copyText(record.ip, device, "ip");
    copyText(record.netmask, device, "mask");
    copyText(record.gateway, device, "gateway");
    const auto port = device.find("port");
    record.port = port != device.end() && port->is_number_integer() ? port->get<int32_t>() : 0;
    // The answer comes from the LAN: a "mac" of another kind is left out rather than thrown on.
    const auto mac = device.find("mac");
    if (mac != device.end() && mac->is_string()) {
        const std::string dashed = dashedMac(mac->get<std::string>());
        std::memcpy(record.mac, dashed.data(), std::min(dashed.size(), sizeof record.mac - 1));
    }
    return record;
}

// The search threads; an ended one is joined by a later search, the rest when the library is
// unloaded.
class SearchThreads
{
public:
    ~SearchThreads()
    {
        std::lock_guard lock(mutex_);
        for (auto& entry : threads_)
            entry.thread.join();
    }
    void start(std::function<void()> body)
    {
        std::lock_guard lock(mutex_);
        threads_.remove_if([](Entry& entry) {
            if (!entry.done->load())
                return false;
            entry.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        threads_.push_back({std::thread([body = std::move(body), done] {
                                body();
                                done->store(true);
                            }),
                            done});
    }

private:
    struct Entry
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::list<Entry> threads_;
};

SearchThreads& searchThreads()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static SearchThreads& threads = *new SearchThreads();
    return threads;
}

} // namespace

int32_t RSNetSearchDev(const RSNetSearchParam* param)
{
    if (!param || !param->callback)
        return -1;
    const RSNetSearchParam copy = *param;
    searchThreads().start([copy] {
        zstandin::discovery::Search search;
        search.run("RSNet", zwire::Millis(RSNET_SEARCH_TIME_MS), [&](const json& device) {
            const RSNetSearchRecord record = recordOf(device);
            copy.callback(&record, copy.user);
        });
        copy.callback(nullptr, copy.user);
    });
    return 0;
}
