#pragma once
// The simulated site: its devices, their media, the services and the control interface.

#include "zsim/Device.h"
#include "zsim/Media.h"
#include "zsim/Service.h"
#include "zsim/SiteConfig.h"
#include "zsim/net/HttpServer.h"

#include <memory>
#include <string>
#include <vector>

namespace zsim {

struct SiteOptions
{
    std::string cacheDir;                     // empty: the user's cache folder
    std::string controlAddress = "127.0.0.1"; // the control interface
    bool controlPortFromSite = true;          // false: an ephemeral port
    std::vector<ServiceFactory> services;
};

class Site
{
public:
    explicit Site(SiteConfig config, SiteOptions options = {});
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    // Encodes the media, then starts every device, service and the control interface.
    // Throws std::runtime_error (and leaves nothing running) when one of them cannot start.
    void start();
    void stop();

    const SiteConfig& config() const { return config_; }
    Device* device(const std::string& id);
    std::vector<Device*> devices();
    Service* service(const std::string& name);
    std::uint16_t controlPort() const;
    const std::string& controlAddress() const { return options_.controlAddress; }
    // Every address and port the site listens on.
    std::vector<Endpoint> endpoints() const;

private:
    std::uint16_t requestedControlPort() const;
    net::HttpReply control(const net::HttpRequest& request);

    SiteConfig config_;
    SiteOptions options_;
    MediaLibrary media_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<std::unique_ptr<Service>> services_;
    net::HttpServer control_;
    bool started_ = false;
};

// The lines of `zentravo-sim --list`.
std::vector<std::string> listLines(const SiteConfig& config);

} // namespace zsim
