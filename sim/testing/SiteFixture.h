#pragma once
// Starts a simulated site inside a test: every device on a random 127.x.y.z address and an
// ephemeral port, the control interface on an ephemeral port, so parallel tests never collide.

#include "zsim/Site.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace zsim::testing {

// A small device object for a site document: `channels` channels of 160x96 H.264 (main 25 fps,
// sub 10 fps), audio and PTZ on the first channel, credentials admin / "secret", at 127.0.0.<host>.
nlohmann::json smallDevice(const std::string& id, int protocol = 1, const std::string& kind = "recorder",
                           int channels = 2, int host = 2);

// Moves every device to a random 127.x.y.z address (one x.y per call) with port 0.
SiteConfig isolate(SiteConfig config);

class RunningSite
{
public:
    explicit RunningSite(const nlohmann::json& document, std::vector<ServiceFactory> services = {});
    ~RunningSite();

    Site& site() { return *site_; }
    Device& device(const std::string& id);
    std::string host(const std::string& id) { return device(id).address(); }
    std::uint16_t port(const std::string& id) { return device(id).port(); }

private:
    std::unique_ptr<Site> site_;
};

} // namespace zsim::testing
