/*
 * Builds small site documents for tests and runs a site from one. RunningSite parses the document,
 * moves its devices with isolate() and starts the site, so callers must ask it for the actual host
 * and port.
 */
#include "SiteFixture.h"

#include <random>
#include <stdexcept>

namespace zsim::testing {

using nlohmann::json;

json smallDevice(const std::string& id, int protocol, const std::string& kind, int channels, int host)
{
    json list = json::array();
    for (int i = 0; i < channels; ++i) {
        list.push_back(
            {{"name", "Channel " + std::to_string(i + 1)},
             {"audio", i == 0},
             {"ptz", i == 0},
             {"main", {{"codec", "h264"}, {"width", 160}, {"height", 96}, {"fps", 25}, {"gop", 25}}},
             {"sub", {{"codec", "h264"}, {"width", 160}, {"height", 96}, {"fps", 10}, {"gop", 10}}}});
    }
    // No port or analogChannels is given, so SiteConfig takes the protocol family's default port
    // and counts the channels as analog. The factory password differs from the current one, which
    // lets a test tell the two apart.
    return {{"id", id},
            {"protocol", protocol},
            {"kind", kind},
            {"address", "127.0.0." + std::to_string(host)},
            {"mac", "00:12:41:00:00:01"},
            {"model", "TEST-" + kind},
            {"firmware", "V1.2.3.4.5"},
            {"credentials", {{"user", "admin"}, {"password", "secret"}}},
            {"factoryCredentials", {{"user", "admin"}, {"password", ""}}},
            {"channels", list},
            {"features", {{"wifi", kind == "camera"}}},
            {"disks",
             json::array(
                 {{{"number", 1},
                   {"partitions",
                    json::array({{{"logical", 0}, {"totalMB", 1024}, {"freeMB", 512}, {"status", 0}}})}}})},
            {"time", {{"zoneMinutes", 0}, {"offsetSeconds", 0}}}};
}

SiteConfig isolate(SiteConfig config)
{
    std::random_device random;
    std::uniform_int_distribution<int> octet(1, 254);
    const std::string prefix =
        "127." + std::to_string(octet(random)) + "." + std::to_string(octet(random)) + ".";
    int next = 2;
    for (auto& device : config.devices) {
        device.address = prefix + std::to_string(next++);
        device.port = 0;
    }
    return config;
}

RunningSite::RunningSite(const json& document, std::vector<ServiceFactory> services)
{
    SiteOptions options;
    options.controlPortFromSite = false;
    options.services = std::move(services);
    // Isolating comes after parsing, so the document must itself pass the checks of SiteConfig,
    // duplicate endpoints included.
    site_ = std::make_unique<Site>(isolate(SiteConfig::fromJson(document)), std::move(options));
    site_->start();
}

RunningSite::~RunningSite() = default;

Device& RunningSite::device(const std::string& id)
{
    Device* found = site_->device(id);
    if (!found)
        throw std::runtime_error("no device " + id);
    return *found;
}

} // namespace zsim::testing
