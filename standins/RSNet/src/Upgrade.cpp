// libRSNet's firmware upgrades: the file goes to the device over a connection of its own
// (firmware.upload, then its chunks), the device applies it and restarts. Each upgrade reports on a
// thread of its own, from the device's upgrade states; its last report is a done or failure type.

#include "Library.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <vector>

namespace rsnet {
namespace {

constexpr std::int64_t kLargestFile = 256ll * 1024 * 1024;
constexpr std::uint32_t kRequestWaitMs = 10000;
constexpr Millis kPoll{200};
// Applying and restarting take the device a while; no word from it for this long ends the upgrade.
constexpr auto kQuietLimit = std::chrono::seconds(120);

struct Upgrade
{
    RSHANDLE connection = 0;
    Jobs jobs;
    std::mutex mutex;
    std::shared_ptr<zstandin::Connection> link; // the upload's connection while it runs
    bool stopped = false;

    // Keeps the upload's connection so a stop can end a request waiting on it; false once stopped.
    bool attach(std::shared_ptr<zstandin::Connection> opened)
    {
        std::lock_guard lock(mutex);
        link = std::move(opened);
        return !stopped;
    }
    void stop()
    {
        std::shared_ptr<zstandin::Connection> running;
        {
            std::lock_guard lock(mutex);
            stopped = true;
            running = std::move(link);
        }
        if (running)
            running->close();
        jobs.stopAll();
    }
};

zstandin::HandleTable<Upgrade>& upgrades()
{
    static zstandin::HandleTable<Upgrade> table;
    return table;
}

// The path as the caller wrote it for the library: each '/' as two backslashes.
std::string filePath(const char* text)
{
    std::string path;
    for (const char* c = text; *c; ++c) {
        if (c[0] == '\\' && c[1] == '\\') {
            path += '/';
            ++c;
        } else {
            path += *c;
        }
    }
    return path;
}

// RFC 4648 base64 of a chunk of the file, as the device takes it.
std::string base64Of(const std::uint8_t* data, std::size_t size)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    std::size_t at = 0;
    for (; at + 3 <= size; at += 3) {
        const std::uint32_t group = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text += kAlphabet[(group >> shift) & 63];
    }
    if (at < size) {
        const bool two = at + 1 < size;
        const std::uint32_t group = (data[at] << 16) | (two ? data[at + 1] << 8 : 0);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += two ? kAlphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

// The device's upgrade events, handed from the connection's thread to the upgrade's.
class EventQueue
{
public:
    void push(const json& event)
    {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
        }
        changed_.notify_all();
    }
    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }
    // The next event within the wait; nullopt when none came (closed(): the connection ended).
    std::optional<json> next(Millis wait)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, wait, [this] { return !events_.empty() || closed_; });
        if (events_.empty())
            return std::nullopt;
        json event = std::move(events_.front());
        events_.pop_front();
        return event;
    }
    bool closed()
    {
        std::lock_guard lock(mutex_);
        return closed_ && events_.empty();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<json> events_;
    bool closed_ = false;
};

class UpgradeRun
{
public:
    UpgradeRun(Upgrade& upgrade, RSNetUpgradeCallback callback, void* user)
        : upgrade_(upgrade), callback_(callback), user_(user), jobs_(upgrade.jobs)
    {}

    void run(const std::weak_ptr<Session>& weak, const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::vector<std::uint8_t> image;
        if (file)
            image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (image.empty() || static_cast<std::int64_t>(image.size()) > kLargestFile)
            return report(RSNET_UPGRADE_BAD_FILE, 0);
        std::string host;
        std::uint16_t port = 0;
        std::string token;
        if (const auto session = weak.lock()) {
            host = session->host;
            port = session->port;
            token = session->sessionToken();
        }
        if (token.empty())
            return report(RSNET_UPGRADE_SEND_FAILED, RSNET_ERR_NOT_CONNECTED);
        auto events = std::make_shared<EventQueue>();
        std::shared_ptr<zstandin::Connection> link = zstandin::Connection::open(host, port, kConnectWait);
        if (!link)
            return report(RSNET_UPGRADE_SEND_FAILED, RSNET_ERR_CONNECT);
        link->setEventHandler([events](const json& event) { events->push(event); });
        link->setClosedHandler([events] { events->close(); });
        if (upgrade_.attach(link))
            send(*link, *events, image, token);
        upgrade_.attach(nullptr);
        link->close();
    }

private:
    void report(std::int32_t type, std::int32_t param)
    {
        if (ended_)
            return;
        ended_ = type != RSNET_UPGRADE_SENDING && type != RSNET_UPGRADE_UPGRADING;
        jobs_.call([&] { callback_(type, param, user_); });
    }

    void send(zstandin::Connection& link, EventQueue& events, const std::vector<std::uint8_t>& image,
              const std::string& token)
    {
        const auto started = link.request({{"op", "firmware.upload"},
                                           {"session", token},
                                           {"size", static_cast<std::int64_t>(image.size())}},
                                          Millis(kRequestWaitMs));
        if (!started.ok())
            return report(RSNET_UPGRADE_REFUSED, static_cast<std::int32_t>(errorOf(started)));
        const std::size_t chunkBytes =
            std::clamp<std::size_t>(started.reply.value("chunkBytes", std::size_t{65536}), 1024, 1024 * 1024);
        report(RSNET_UPGRADE_SENDING, 0);
        for (std::size_t at = 0; at < image.size(); at += chunkBytes) {
            if (jobs_.stopping())
                return;
            const std::size_t size = std::min(chunkBytes, image.size() - at);
            const auto sent =
                link.request({{"op", "firmware.chunk"}, {"data", base64Of(image.data() + at, size)}},
                             Millis(kRequestWaitMs));
            if (!sent.ok())
                return report(RSNET_UPGRADE_SEND_FAILED, static_cast<std::int32_t>(errorOf(sent)));
            while (auto event = events.next(Millis(0))) {
                if (!onEvent(*event))
                    return;
            }
        }
        // The device applies the image and says when it restarts (or where it failed).
        auto quietSince = std::chrono::steady_clock::now();
        while (!jobs_.stopping()) {
            if (auto event = events.next(kPoll)) {
                if (!onEvent(*event))
                    return;
                quietSince = std::chrono::steady_clock::now();
            } else if (events.closed() || std::chrono::steady_clock::now() - quietSince > kQuietLimit) {
                return report(RSNET_UPGRADE_FAILED, RSNET_ERR_CONNECT);
            }
        }
    }

    // One event of the device; false once the upgrade reached its end.
    bool onEvent(const json& event)
    {
        if (event.value("event", "") != "firmware")
            return true;
        const std::string state = event.value("state", "");
        const int percent = std::clamp(event.value("percent", 0), 0, 100);
        if (state == "uploading")
            report(RSNET_UPGRADE_SENDING, percent);
        else if (state == "upgrading")
            report(RSNET_UPGRADE_UPGRADING, percent);
        else if (state == "rebooting")
            report(RSNET_UPGRADE_DONE_REBOOT, 100);
        else if (state == "error")
            report(RSNET_UPGRADE_FAILED, static_cast<std::int32_t>(errorOf(event)));
        return !ended_;
    }

    Upgrade& upgrade_;
    RSNetUpgradeCallback callback_;
    void* user_;
    Jobs& jobs_;
    bool ended_ = false;
};

} // namespace

void stopUpgradesOf(RSHANDLE connection)
{
    for (auto& upgrade :
         upgrades().removeIf([connection](const Upgrade& u) { return u.connection == connection; }))
        upgrade->stop();
}

void stopAllUpgrades()
{
    for (auto& upgrade : upgrades().removeAll())
        upgrade->stop();
}

} // namespace rsnet

using namespace rsnet;

extern "C" {

RSHANDLE RSNetStartRemoteUpgrade(RSHANDLE connection, const RssdkUpgradeRecord* record)
{
    if (!record || !record->path || !record->callback || record->path[0] == '\0')
        return fail(RSNET_ERR_BAD_ARGUMENT, 0u);
    const auto session = connectedSession(connection);
    if (!session)
        return 0;
    auto upgrade = std::make_shared<Upgrade>();
    upgrade->connection = connection;
    const std::int32_t handle = upgrades().add(upgrade);
    if (handle == 0)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0u);
    std::weak_ptr<Session> weak = session;
    // The thread holds its record: a stop from inside a report returns before the thread has ended.
    upgrade->jobs.start(
        [upgrade, weak, path = filePath(record->path), callback = record->callback,
         user = record->user](Jobs&) { UpgradeRun(*upgrade, callback, user).run(weak, path); });
    return static_cast<RSHANDLE>(handle);
}

int32_t RSNetStopRemoteUpgrade(RSHANDLE* upgrade)
{
    if (!upgrade)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    const RSHANDLE handle = *upgrade;
    *upgrade = 0;
    if (auto running = upgrades().remove(static_cast<std::int32_t>(handle)))
        running->stop();
    return 1;
}

} // extern "C"
