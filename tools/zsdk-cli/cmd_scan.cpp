// zsdk-cli scan [--time MS] [--no-login] [--user U --password P]: one LAN search, one line per
// event ("event N", a found device "event 2 mac=MAC ip=IP protocol=N"); exit 0 once FINISHED came.
// zsdk-cli set-net MAC USER PASSWORD IP MASK GATEWAY DNS1 DNS2: address settings without a login.
#include "CliSupport.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

// Collects the events of one search, which arrive on the layer's threads.
class ScanPrinter
{
public:
    static void onEvent(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* device, void* userData)
    {
        static_cast<ScanPrinter*>(userData)->print(event, device);
    }

    // True when FINISHED came within the wait.
    bool waitFinished(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex_);
        return finishedCondition_.wait_for(lock, wait, [this] { return finished_; });
    }

private:
    void print(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* device)
    {
        std::lock_guard lock(mutex_);
        if (event == DEVICE_FOUND && device) {
            std::printf("event 2 mac=%s ip=%s protocol=%d\n", device->mac.c_str(), device->ip.c_str(),
                        device->udid);
        } else {
            std::printf("event %d\n", static_cast<int>(event));
        }
        std::fflush(stdout);
        if (event == FINISHED) {
            finished_ = true;
            finishedCondition_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable finishedCondition_;
    bool finished_ = false;
};

int usageOfScan()
{
    std::fprintf(stderr, "usage: zsdk-cli scan [--time MS] [--no-login] [--user U --password P]\n");
    return cli::UsageError;
}

int runScan(const cli::Arguments& args)
{
    const std::vector<std::string> withValue{"--time", "--user", "--password"};
    if (!args.empty() && std::find(withValue.begin(), withValue.end(), args.back()) != withValue.end()) {
        return usageOfScan();
    }
    const cli::Arguments rest = cli::positional(args, withValue);
    const bool noLogin = rest.size() == 1 && rest[0] == "--no-login";
    if (!rest.empty() && !noLogin) {
        return usageOfScan();
    }
    const std::optional<std::string> timeText = cli::option(args, "--time");
    const std::optional<int32_t> timeMs = timeText ? cli::toInt(*timeText) : std::optional<int32_t>(3000);
    if (!timeMs || *timeMs < 0) {
        return usageOfScan();
    }
    cli::LayerSession session;
    // Both phases search for the given time.
    ZSDK_setTimeout(ZSDK_TIMEOUT_LAN_SCAN, *timeMs, nullptr);
    ZSDK_setTimeout(ZSDK_TIMEOUT_VENDOR_SEARCH, *timeMs, nullptr);

    ScanPrinter printer;
    ZSDK_Search_ScanInfo request;
    request.user = cli::option(args, "--user").value_or("admin");
    request.password = cli::option(args, "--password").value_or("");
    request.callback = &ScanPrinter::onEvent;
    request.userData = &printer;
    request.noLogin = noLogin;
    ZSDK_Result result;
    bool ok = ZSDK_search_startScan(&request, &result);
    if (ok) {
        // Two search phases, the logins of the vendor phase and a margin.
        ok = printer.waitFinished(std::chrono::milliseconds(2 * static_cast<int64_t>(*timeMs) + 30000));
        if (!ok) {
            ZSDK_search_stopScan(nullptr);
        }
    }
    session.finish();
    cli::printResult(result);
    return cli::statusOf(ok);
}

int runSetNet(const cli::Arguments& args)
{
    if (args.size() != 8) {
        std::fprintf(stderr, "usage: zsdk-cli set-net MAC USER PASSWORD IP MASK GATEWAY DNS1 DNS2\n");
        return cli::UsageError;
    }
    cli::LayerSession session;
    const ZSDK_Search_DeviceAuth auth{args[0], args[1], args[2]};
    const ZSDK_Search_NetworkConfig config{args[3], args[4], args[5], args[6], args[7]};
    ZSDK_Result result;
    const bool ok = ZSDK_search_setNetworkConfig(&auth, &config, &result);
    session.finish();
    cli::printResult(result);
    return cli::statusOf(ok);
}

const cli::CommandRegistration kScan{{"scan", "[--time MS] [--no-login] [--user U --password P]", runScan}};
const cli::CommandRegistration kSetNet{{"set-net", "MAC USER PASSWORD IP MASK GATEWAY DNS1 DNS2", runSetNet}};

} // namespace
