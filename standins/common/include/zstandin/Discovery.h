#pragma once
// The LAN search of the stand-ins. Every search and every search-library command is one unicast
// exchange over TCP with the simulator's discovery service on a loopback address; nothing is ever
// broadcast. The service's address comes from ZENTRAVO_DISCOVERY ("HOST:PORT"), by default
// 127.0.0.1:18602 (the demo site's).
//
// Exchange: the client sends one request; a search is answered by one event per device, each
// {"device": {...}}, and a closing reply {"ok": true, "count": N}; a command by one reply.

#include "zstandin/Wire.h"
#include "zwire/Discovery.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zstandin::discovery {

using zwire::discovery::endpoint;
using zwire::discovery::Endpoint;
using zwire::discovery::kDefaultPort;
using zwire::discovery::kEndpointVariable;
using zwire::discovery::parseEndpoint;

enum class SearchEnd
{
    Complete,    // the service listed every device
    TimedOut,    // the search time ran out first
    Stopped,     // stop() ended it
    Unreachable, // no service answered
};

// One search. stop() may be called from any thread, also before run() or after it returned;
// a stopped search stays stopped.
class Search
{
public:
    using DeviceHandler = std::function<void(const nlohmann::json& device)>;

    // Asks for the devices of a family ("library", "NetSDK", "RSNet", "zlnetsdk") and hands each
    // answer to onDevice on the calling thread, until the service's closing reply, the end of the
    // search time or stop().
    SearchEnd run(const std::string& family, Millis searchTime, const DeviceHandler& onDevice);
    void stop();

private:
    std::mutex mutex_;
    const Socket* active_ = nullptr;
    bool stopped_ = false;
};

// One command and its reply; nothing when the service could not be reached or did not answer
// within the time.
std::optional<nlohmann::json> exchange(const nlohmann::json& request, Millis timeout);

} // namespace zstandin::discovery
