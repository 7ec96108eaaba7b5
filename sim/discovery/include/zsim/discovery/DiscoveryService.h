#pragma once
// The discovery service of a simulated site: what the LAN search of the search library and of the
// vendor libraries finds, and the search library's commands to one device addressed by its MAC
// address (address settings, DHCP, restart). It listens on 127.0.0.1 only and answers unicast.

#include "zsim/Device.h"
#include "zsim/Service.h"
#include "zwire/Socket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace zsim::discovery {

// Result numbers of the search library's commands.
enum CommandResult
{
    kDone = 0,
    kBadCredentials = 1,
    kRefused = 2,     // the device does not take these settings
    kUnsupported = 3, // an unknown command
    kNoAnswer = 4,    // no device with that MAC address answers (absent, offline, restarting)
    kNetworkError = 5,
};

class DiscoveryService final : public Service
{
public:
    // port 0: an ephemeral port.
    explicit DiscoveryService(std::uint16_t port);
    ~DiscoveryService() override;

    std::string name() const override { return "discovery"; }
    void attach(Site& site) override { site_ = &site; }
    void start() override;
    void stop() override;
    std::vector<Endpoint> endpoints() const override;
    nlohmann::json stateJson() const override;

    std::uint16_t port() const { return port_; }
    // "127.0.0.1:PORT", the value of ZENTRAVO_DISCOVERY for the stand-ins.
    std::string address() const;

    // For tests: the next command for this MAC address answers number, whatever it is.
    void injectCommandResult(const std::string& mac, int number);
    // For tests: every answer of a search of this family comes after this delay.
    void setAnswerDelay(const std::string& family, std::chrono::milliseconds delay);
    // Every command received ({"op", "mac", ...} as sent, without the password).
    std::vector<nlohmann::json> commandLog() const;
    // The searches asked so far (counted as they arrive, before any answer delay).
    int searchesAsked() const;

private:
    struct Connection;

    void acceptLoop();
    void serve(Connection& connection);
    void answerSearch(const zwire::Socket& socket, std::uint32_t id, const std::string& family);
    nlohmann::json answerCommand(const nlohmann::json& request);
    int runCommand(const std::string& op, Device& device, const nlohmann::json& request);
    Device* findDevice(const std::string& mac);
    bool waitOrStop(std::chrono::milliseconds delay);
    void reap(bool all);

    Site* site_ = nullptr;
    std::uint16_t port_;
    zwire::Socket listener_;
    std::thread acceptThread_;
    std::atomic<bool> running_{false};

    std::mutex connectionsMutex_;
    std::list<std::unique_ptr<Connection>> connections_;

    mutable std::mutex stateMutex_;
    std::condition_variable stopWake_;
    std::map<std::string, int> injected_; // normalised MAC -> result number
    std::map<std::string, std::chrono::milliseconds> delays_;
    std::vector<nlohmann::json> commandLog_;
    int searches_ = 0;
};

// The service of a site that has a "discovery" object ({"port": N}); nothing for other sites.
std::unique_ptr<Service> makeDiscoveryService(const SiteConfig& site);

} // namespace zsim::discovery
