/*
 * Runs a whole simulated site: its devices, the optional services and an HTTP control interface
 * over them. The constructor builds the parts, start() prepares the media and brings the parts up,
 * and stop() takes them down, control interface first. Control requests are routed by path in
 * control(), which reads or changes the devices directly. The site owns devices and services; the
 * pointers it hands out are valid only while it lives.
 */
#include "zsim/Site.h"

#include <future>
#include <set>
#include <stdexcept>

namespace zsim {

using nlohmann::json;

Site::Site(SiteConfig config, SiteOptions options)
    : config_(std::move(config)), options_(std::move(options)), media_(options_.cacheDir),
      control_([this](const net::HttpRequest& request) { return control(request); })
{
    // The devices share one media library, so equal profiles with equal labels are encoded once
    // and then reused.
    for (const auto& device : config_.devices)
        devices_.push_back(std::make_unique<Device>(device, media_));
    // Peers are given as a function, so a device gets the list at the moment it asks. The list
    // includes the device itself.
    for (auto& device : devices_)
        device->setPeers([this] { return devices(); });
    for (const auto& factory : options_.services) {
        // A factory may return null for a configuration that does not need its service; nothing is
        // added then.
        if (auto service = factory(config_)) {
            service->attach(*this);
            services_.push_back(std::move(service));
        }
    }
}

Site::~Site()
{
    stop();
}

void Site::start()
{
    if (started_)
        return;
    try {
        // Encoding is the slow part of a first start: one task per device.
        std::vector<std::future<void>> encodings;
        // The lambda's reference is to the element in devices_, not to a loop copy, so it stays
        // valid while the task runs.
        for (auto& device : devices_)
            encodings.push_back(std::async(std::launch::async, [&device] { device->prepareMedia(); }));
        for (auto& encoding : encodings)
            encoding.get();
        // No device starts before the media of each is ready. The control interface comes last, so
        // it answers only once the devices and services have been started.
        for (auto& device : devices_)
            device->start();
        for (auto& service : services_)
            service->start();
        if (!control_.start(options_.controlAddress, requestedControlPort()))
            throw std::runtime_error("cannot serve the control interface on " + options_.controlAddress +
                                     ":" + std::to_string(requestedControlPort()));
    } catch (...) {
        // stop() does nothing unless started_ is set, so it is set here to undo a partial start.
        // Devices and services that never started get a stop() call too, and have to accept it.
        started_ = true;
        stop();
        throw;
    }
    started_ = true;
}

std::uint16_t Site::requestedControlPort() const
{
    // Port 0 is the socket convention for letting the system choose a free port.
    return options_.controlPortFromSite ? config_.controlPort : 0;
}

std::uint16_t Site::controlPort() const
{
    // Before the first start: the port the control interface will ask for.
    return control_.port() != 0 ? control_.port() : requestedControlPort();
}

void Site::stop()
{
    if (!started_)
        return;
    // Goes first, so that no control request, such as one that sets a device online, works on
    // parts being stopped.
    control_.stop();
    for (auto& service : services_)
        service->stop();
    for (auto& device : devices_)
        device->stop();
    started_ = false;
}

Device* Site::device(const std::string& id)
{
    for (auto& device : devices_) {
        if (device->id() == id)
            return device.get();
    }
    return nullptr;
}

std::vector<Device*> Site::devices()
{
    std::vector<Device*> list;
    for (auto& device : devices_)
        list.push_back(device.get());
    return list;
}

Service* Site::service(const std::string& name)
{
    for (auto& service : services_) {
        if (service->name() == name)
            return service.get();
    }
    return nullptr;
}

// Devices that are offline are left out, so the list can change between calls.
std::vector<Endpoint> Site::endpoints() const
{
    std::vector<Endpoint> list{{"control", options_.controlAddress, control_.port()}};
    for (const auto& device : devices_) {
        if (device->online())
            list.push_back({"device " + device->id(), device->address(), device->port()});
    }
    for (const auto& service : services_) {
        for (const auto& endpoint : service->endpoints())
            list.push_back(endpoint);
    }
    return list;
}

net::HttpReply Site::control(const net::HttpRequest& request)
{
    auto reply = [](int status, const json& body) {
        // Invalid UTF-8 in a string is replaced; by default dump() would throw on it.
        return net::HttpReply::json(body.dump(-1, ' ', false, json::error_handler_t::replace), status);
    };
    // Paths: /devices, /devices/{id}, /devices/{id}/online, /devices/{id}/forget-sessions,
    // /devices/{id}/faults, /endpoints, /services
    std::vector<std::string> parts;
    // Splits the path at slashes and drops empty parts. For "/devices/7" the first round takes
    // "devices" from 1 to 8, the second takes "7" from 9 to 10, and begin becomes 11, past the
    // size of 10, which ends the loop. "/devices//7/" gives the same two parts.
    for (std::size_t begin = 1; begin <= request.path.size();) {
        const auto slash = request.path.find('/', begin);
        const auto end = slash == std::string::npos ? request.path.size() : slash;
        if (end > begin)
            parts.push_back(request.path.substr(begin, end - begin));
        begin = end + 1;
    }
    if (parts.size() == 1 && parts[0] == "endpoints" && request.method == "GET") {
        json list = json::array();
        for (const auto& endpoint : endpoints())
            list.push_back({{"name", endpoint.name}, {"address", endpoint.address}, {"port", endpoint.port}});
        return reply(200, list);
    }
    if (parts.size() == 1 && parts[0] == "services" && request.method == "GET") {
        json list = json::object();
        for (const auto& service : services_)
            list[service->name()] = service->stateJson();
        return reply(200, list);
    }
    // Also reached by /endpoints and /services with a method other than GET, which therefore get
    // 404, not 405.
    if (parts.empty() || parts[0] != "devices")
        return reply(404, {{"error", "no such path"}});
    if (parts.size() == 1) {
        if (request.method != "GET")
            return reply(405, {{"error", "GET only"}});
        json list = json::array();
        for (const auto& device : devices_) {
            const auto& c = device->config();
            list.push_back({{"id", c.id},
                            {"protocol", c.protocol},
                            {"kind", c.kind},
                            {"address", device->address()},
                            {"port", device->port()},
                            {"online", device->online()},
                            {"model", c.model},
                            {"channels", c.channels.size()}});
        }
        return reply(200, list);
    }
    Device* target = device(parts[1]);
    if (!target)
        return reply(404, {{"error", "no such device"}});
    if (parts.size() == 2 && request.method == "GET")
        return reply(200, target->stateJson());
    // The false argument makes the parser return a discarded value instead of throwing. An empty
    // body counts as an empty object, so requests that need no data can omit it.
    const json body = request.body.empty() ? json::object() : json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return reply(400, {{"error", "the body is not a JSON object"}});
    if (parts.size() == 3 && parts[2] == "online" && request.method == "POST") {
        if (!body.contains("online") || !body["online"].is_boolean())
            return reply(400, {{"error", "expected {\"online\": true|false}"}});
        target->setOnline(body["online"].get<bool>());
        // Answers with the state the device reports after the change, which may differ from the
        // one asked for, along with its listen error.
        return reply(200, {{"online", target->online()}, {"listenError", target->listenError()}});
    }
    if (parts.size() == 3 && parts[2] == "forget-sessions" && request.method == "POST") {
        target->forgetSessions();
        return reply(200, {{"sessions", 0}});
    }
    if (parts.size() == 3 && parts[2] == "faults") {
        if (request.method == "DELETE") {
            target->faults().clear();
            return reply(200, target->faults().toJson());
        }
        if (request.method == "POST") {
            try {
                // apply() throws on a bad document, and its message goes back to the client as the
                // reason for the 400.
                target->faults().apply(body);
            } catch (const std::exception& error) {
                return reply(400, {{"error", error.what()}});
            }
            // Shows the merged table, including faults left from earlier requests.
            return reply(200, target->faults().toJson());
        }
        if (request.method == "GET")
            return reply(200, target->faults().toJson());
        return reply(405, {{"error", "GET, POST or DELETE"}});
    }
    return reply(404, {{"error", "no such path"}});
}

// Works from the configuration alone, so no Site has to exist. Devices come first, then cloud
// accounts, each in configured order; the ports are the configured ones, not those in use.
std::vector<std::string> listLines(const SiteConfig& config)
{
    std::vector<std::string> lines;
    for (const auto& d : config.devices) {
        lines.push_back("device protocol=" + std::to_string(d.protocol) + " addr=" + d.address + ":" +
                        std::to_string(d.port) + " mac=" + d.mac + " user=" + d.credentials.user +
                        " password=" + d.credentials.password + " model=" + d.model +
                        " channels=" + std::to_string(d.channels.size()));
    }
    for (const auto& account : config.cloudAccounts)
        lines.push_back("cloud login=" + account.login + " password=" + account.password);
    return lines;
}

} // namespace zsim
