#pragma once
// A remote service of the simulated site (discovery, cloud, firmware information, ...).
// Each service lives in its own folder and enters the program through one row of the service table.

#include "zsim/SiteConfig.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zsim {

class Site;

struct Endpoint
{
    std::string name;    // what listens there ("control", "device recorder1", "cloud", ...)
    std::string address; // always inside 127.0.0.0/8
    std::uint16_t port = 0;
};

class Service
{
public:
    virtual ~Service() = default;
    virtual std::string name() const = 0;
    // Starts listening; throws std::runtime_error when it cannot.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual std::vector<Endpoint> endpoints() const = 0;
    // What the control interface shows of the service.
    virtual nlohmann::json stateJson() const { return nlohmann::json::object(); }
    // Called once by the site that owns the service, before start(); a service that acts on the
    // site's devices keeps it.
    virtual void attach(Site& site) { (void)site; }
};

// Makes the service from the site (nullptr when the site does not ask for it).
using ServiceFactory = std::function<std::unique_ptr<Service>(const SiteConfig& site)>;

} // namespace zsim
