/*
 * Runs the loopback server that answers searches and device commands for the simulated site. An
 * accept thread gives each connection a thread of its own, which reads a single request, answers
 * it and ends. A search sends one event per answer and then a reply with their count, while a
 * command gets just one reply. stateMutex_ guards the log, the search counter, the injected
 * results and the delays; connectionsMutex_ guards the connection list. Without an attached site
 * no device is found. Stopping wakes waiting threads and joins them all.
 */
#include "zsim/discovery/DiscoveryService.h"

#include "zsim/Site.h"
#include "zsim/discovery/Answers.h"
#include "zwire/Discovery.h"

#include <arpa/inet.h>
#include <stdexcept>

namespace zsim::discovery {

using nlohmann::json;
using zwire::IoResult;
using zwire::Millis;
using zwire::Socket;
namespace wire = zwire;

namespace {

constexpr Millis kAcceptPoll{200};
constexpr Millis kRequestWait{5000};
constexpr Millis kSendWait{2000};

bool isIpv4(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool isIpv4OrEmpty(const std::string& text)
{
    return text.empty() || isIpv4(text);
}

std::string textOf(const json& request, const char* key)
{
    const auto found = request.find(key);
    return found != request.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

// Each connection is held through a unique_ptr, so its address stays fixed for the thread that
// refers to it. That thread sets done last, which tells reap that a join will not have to wait for
// the serving.
struct DiscoveryService::Connection
{
    Socket socket;
    std::thread thread;
    std::atomic<bool> done{false};
};

DiscoveryService::DiscoveryService(std::uint16_t port) : port_(port) {}

DiscoveryService::~DiscoveryService()
{
    stop();
}

void DiscoveryService::start()
{
    if (running_)
        return;
    listener_ = Socket::listenLoopback("127.0.0.1", port_);
    // With port 0 the system picks the port, so the real one is read back for address() and
    // endpoints() to report.
    port_ = listener_.localPort();
    // Set before the thread starts; otherwise acceptLoop could see false and end at once.
    running_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

void DiscoveryService::stop()
{
    {
        // running_ is atomic, yet it is cleared under the mutex so that waitOrStop cannot miss the
        // notification between testing it and going to sleep. A second call, such as the
        // destructor's after an explicit stop, returns here.
        std::lock_guard lock(stateMutex_);
        if (!running_)
            return;
        running_ = false;
    }
    stopWake_.notify_all();
    listener_.shutdownBoth();
    // The accept thread ends first, so no connection can be added while reap(true) clears the
    // list, and the listener is replaced only when nobody uses it.
    if (acceptThread_.joinable())
        acceptThread_.join();
    listener_ = Socket();
    reap(true);
}

std::vector<Endpoint> DiscoveryService::endpoints() const
{
    return {{"discovery", "127.0.0.1", port_}};
}

std::string DiscoveryService::address() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

json DiscoveryService::stateJson() const
{
    std::lock_guard lock(stateMutex_);
    return {
        {"address", "127.0.0.1"}, {"port", port_}, {"commands", commandLog_.size()}, {"searches", searches_}};
}

int DiscoveryService::searchesAsked() const
{
    std::lock_guard lock(stateMutex_);
    return searches_;
}

void DiscoveryService::injectCommandResult(const std::string& mac, int number)
{
    std::lock_guard lock(stateMutex_);
    // The key is normalised just as in answerCommand's lookup. A second injection for the same
    // address replaces one still waiting.
    injected_[normaliseMac(mac)] = number;
}

void DiscoveryService::setAnswerDelay(const std::string& family, std::chrono::milliseconds delay)
{
    std::lock_guard lock(stateMutex_);
    delays_[family] = delay;
}

std::vector<json> DiscoveryService::commandLog() const
{
    std::lock_guard lock(stateMutex_);
    return commandLog_;
}

void DiscoveryService::acceptLoop()
{
    while (running_) {
        Socket accepted = listener_.accept(kAcceptPoll);
        // Runs on every round, even when no connection came, so finished threads are collected
        // while the service is idle.
        reap(false);
        if (!accepted.valid())
            continue;
        auto connection = std::make_unique<Connection>();
        connection->socket = std::move(accepted);
        // Taken before the move below, which leaves the local pointer null; the object itself
        // stays where it is.
        Connection& served = *connection;
        std::lock_guard lock(connectionsMutex_);
        connections_.push_back(std::move(connection));
        served.thread = std::thread([this, &served] {
            serve(served);
            served.done = true;
        });
    }
}

void DiscoveryService::reap(bool all)
{
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        Connection& connection = **it;
        if (!all && !connection.done) {
            ++it;
            continue;
        }
        // Shutting the socket down first ends a read or send the thread is blocked in, so the join
        // need not wait out its time limit.
        connection.socket.shutdownBoth();
        if (connection.thread.joinable())
            connection.thread.join();
        it = connections_.erase(it);
    }
}

bool DiscoveryService::waitOrStop(std::chrono::milliseconds delay)
{
    std::unique_lock lock(stateMutex_);
    // True means the whole delay passed while the service ran, false that it is stopping. The
    // mutex is free during the wait, so other requests go on.
    return !stopWake_.wait_for(lock, delay, [this] { return !running_.load(); });
}

void DiscoveryService::serve(Connection& connection)
{
    zwire::Message message;
    // A connection without a readable message in time, or whose message is not a request, ends
    // without a reply.
    if (zwire::readMessage(connection.socket, message, kRequestWait) != IoResult::Ok ||
        message.header.kind != wire::Kind::Request)
        return;
    const auto request = wire::decodeJson(message.payload.data(), message.payload.size());
    if (!request)
        return;
    if (request->value("op", "") == "search") {
        const auto family = request->find("family");
        answerSearch(connection.socket, message.header.id,
                     family != request->end() && family->is_string() ? family->get<std::string>() : "");
        return;
    }
    connection.socket.sendAll(wire::encodeJson(wire::Kind::Reply, message.header.id, answerCommand(*request)),
                              kSendWait);
}

void DiscoveryService::answerSearch(const Socket& socket, std::uint32_t id, const std::string& family)
{
    std::chrono::milliseconds delay{0};
    {
        // The lock is released before the loop below: waitOrStop takes the same mutex, which is
        // not recursive, and slow sends would hold up other connections.
        std::lock_guard lock(stateMutex_);
        ++searches_;
        const auto found = delays_.find(family);
        if (found != delays_.end())
            delay = found->second;
    }
    const bool library = family == kLibraryFamily;
    int count = 0;
    for (Device* device : site_ ? site_->devices() : std::vector<Device*>{}) {
        if (!device->online() || !answersSearch(device->config(), family))
            continue;
        // The delay comes before each matching device, so three devices at 100 ms take at least
        // 300 ms. A stop during it ends the search without the closing reply.
        if (delay.count() > 0 && !waitOrStop(delay))
            return;
        std::vector<json> answers;
        if (!library) {
            answers.push_back(vendorRecord(*device));
        } else {
            SearchQuirks quirks;
            try {
                quirks = searchQuirks(device->config());
            } catch (const std::runtime_error&) {
                // Reported when the service was made from the site; a service made otherwise answers plainly.
            }
            answers.push_back({{"description", describe(*device)}});
            if (!quirks.repeatMac.empty())
                answers.push_back({{"description", describe(*device, quirks.repeatMac)}});
            // The descriptions are already built at this point, so going offline does not change
            // what is sent.
            if (quirks.offlineTime.count() > 0)
                device->goAway(quirks.offlineDelay, quirks.offlineTime);
        }
        for (const json& answer : answers) {
            if (socket.sendAll(wire::encodeJson(wire::Kind::Event, id, {{"device", answer}}), kSendWait) !=
                IoResult::Ok)
                return;
            // Answers are counted, not devices: one device with a repeatMac adds two.
            ++count;
        }
    }
    socket.sendAll(wire::encodeJson(wire::Kind::Reply, id, {{"ok", true}, {"count", count}}), kSendWait);
}

Device* DiscoveryService::findDevice(const std::string& mac)
{
    const std::string wanted = normaliseMac(mac);
    for (Device* device : site_ ? site_->devices() : std::vector<Device*>{}) {
        // Offline devices are returned as well, so callers test online() themselves.
        if (normaliseMac(device->config().mac) == wanted)
            return device;
    }
    return nullptr;
}

json DiscoveryService::answerCommand(const json& request)
{
    const std::string op = textOf(request, "op");
    const std::string mac = textOf(request, "mac");
    {
        std::lock_guard lock(stateMutex_);
        // The password is erased from a copy, because the credentials check below still needs it
        // in the request.
        json logged = request;
        logged.erase("password");
        commandLog_.push_back(logged);
    }
    Device* device = findDevice(mac);
    // This operation needs no credentials and replies with "ok" and a description instead of a
    // result number.
    if (op == "scanByMac") {
        if (!device || !device->online())
            return {{"ok", false}};
        return {{"ok", true}, {"description", describe(*device)}};
    }
    {
        std::lock_guard lock(stateMutex_);
        // An injected result comes ahead of the checks below, so it is given even for an absent
        // device or wrong credentials. It is erased once used, and the number is copied first
        // because erasing invalidates the iterator.
        const auto injected = injected_.find(normaliseMac(mac));
        if (injected != injected_.end()) {
            const int number = injected->second;
            injected_.erase(injected);
            return {{"result", number}};
        }
    }
    // The order decides which number is reported: an unknown operation gives 3 even if the device
    // is absent, and a missing device gives 4 before credentials are looked at.
    if (op != "changeConfig" && op != "enableDhcp" && op != "reboot")
        return {{"result", kUnsupported}};
    if (!device || !device->online())
        return {{"result", kNoAnswer}};
    if (!device->acceptsCredentials(textOf(request, "user"), textOf(request, "password")))
        return {{"result", kBadCredentials}};
    return {{"result", runCommand(op, *device, request)}};
}

int DiscoveryService::runCommand(const std::string& op, Device& device, const json& request)
{
    if (op == "reboot") {
        device.reboot();
        return kDone;
    }
    if (op == "enableDhcp") {
        device.setNetworkSettings({{"dhcp", true}});
        return kDone;
    }
    // Fields that are missing or not strings arrive as empty texts. An empty mask is refused
    // below, while an empty gateway or DNS server is accepted.
    const std::string ip = textOf(request, "ip");
    const std::string mask = textOf(request, "mask");
    const std::string gateway = textOf(request, "gateway");
    const std::string dns1 = textOf(request, "dns1");
    const std::string dns2 = textOf(request, "dns2");
    // The simulated LAN is the loopback network: an address outside it could never be reached.
    if (!zwire::isLoopbackAddress(ip) || !isIpv4(mask) || !isIpv4OrEmpty(gateway) || !isIpv4OrEmpty(dns1) ||
        !isIpv4OrEmpty(dns2))
        return kRefused;
    // Keeping the current address skips the peer check, so a request can change the mask or
    // gateway alone.
    if (ip != device.address() && device.addressTakenByPeer(ip))
        return kRefused;
    const bool listening = device.setNetworkSettings({{"address", ip},
                                                      {"mask", mask},
                                                      {"gateway", gateway},
                                                      {"dns1", dns1},
                                                      {"dns2", dns2},
                                                      {"dhcp", false}});
    return listening ? kDone : kNetworkError;
}

std::unique_ptr<Service> makeDiscoveryService(const SiteConfig& site)
{
    const auto settings = site.raw.find("discovery");
    if (settings == site.raw.end() || !settings->is_object())
        return nullptr;
    const int port = settings->value("port", static_cast<int>(zwire::discovery::kDefaultPort));
    // Checked before the cast to 16 bits, where 65536 would wrap to 0 and silently ask for an
    // ephemeral port.
    if (port < 0 || port > 65535)
        throw std::runtime_error("discovery: the port must lie between 0 and 65535");
    for (const DeviceConfig& device : site.devices)
        searchQuirks(device); // a bad one stops the site at its start, not at the first search
    return std::make_unique<DiscoveryService>(static_cast<std::uint16_t>(port));
}

} // namespace zsim::discovery
