/*
 * Runs one HTTP server per device that has a person database and turns its requests into changes
 * of the device's "persons" section. start() creates the servers, a watcher thread moves them when
 * devices change address, and stop() ends the watcher before the servers. Requests arrive on the
 * servers' connection threads in answer(), which records them, applies queued replies and faults,
 * and otherwise passes the body to the person store. mutex_ guards the map, the recorded requests
 * and the queued replies; it must not be held while a server stops, because answer() takes it.
 */
#include "zsim/persons/PersonDatabaseService.h"

#include "zsim/Media.h"
#include "zsim/Site.h"
#include "zsim/persons/PersonStore.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace zsim::persons {

using nlohmann::json;

namespace {

constexpr const char* kSection = "persons";

// start() and makePersonDatabaseService() share this test, so the service exists exactly when some
// configured device passes it. contains() comes before the [] because reading a missing key of a
// const json object is undefined.
bool hasPersonDatabase(const DeviceConfig& device)
{
    return device.protocol == 4 && device.raw.contains(kSection) && device.raw[kSection].is_object();
}

// A small JPEG picture with the person's name on the test picture, as Base64 text.
std::string makePhoto(const std::string& label)
{
    const StreamProfile profile{"mjpeg", 160, 192, 1, 1};
    const MediaLoop loop = encodeVideoLoop(profile, label, 1);
    // An empty text leaves the person without a picture.
    if (loop.frames.empty())
        return {};
    const auto& data = loop.frames.front().data;
    return base64(std::string(data.begin(), data.end()));
}

std::string deviceTimeText(const Device& device)
{
    // The device's clock counts microseconds. gmtime_r breaks the seconds down without applying
    // the host's time zone.
    const std::time_t seconds = static_cast<std::time_t>(device.deviceTimeUs() / 1000000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    // tm counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

} // namespace

// Lives on the heap behind a unique_ptr, because the server's handler and the watcher keep plain
// pointers to it that must stay valid while the map changes.
struct PersonDatabaseService::Database
{
    Device* device = nullptr;
    std::string address; // where the server listens
    std::unique_ptr<net::HttpServer> server;
    std::vector<std::string> requests;
    std::deque<net::HttpReply> script;
};

PersonDatabaseService::~PersonDatabaseService()
{
    stop();
}

// Throws when no site is attached or an address cannot be bound; databases started before the
// failure keep running until stop(). Devices that already have a database are skipped, so a
// repeated call adds the missing ones.
void PersonDatabaseService::start()
{
    if (!site_)
        throw std::runtime_error("persons: the service is not attached to a site");
    std::lock_guard lock(mutex_);
    for (Device* device : site_->devices()) {
        if (!hasPersonDatabase(device->config()) || databases_.count(device->id()))
            continue;
        auto database = std::make_unique<Database>();
        database->device = device;
        Database* raw = database.get();
        // The server may get a request before the database is in the map. answer() works on the
        // pointer and first waits for the mutex held here, so it does not depend on the map entry.
        database->server = std::make_unique<net::HttpServer>(
            [this, raw](const net::HttpRequest& request) { return answer(*raw, request); });
        if (!database->server->start(device->address(), kPersonPort))
            throw std::runtime_error("persons: cannot listen on " + device->address() + ":" +
                                     std::to_string(kPersonPort));
        database->address = device->address();
        databases_.emplace(device->id(), std::move(database));
    }
    // Reset before the watcher starts, or it would end at its first look after an earlier stop().
    stopping_ = false;
    if (!watcher_.joinable())
        watcher_ = std::thread([this] { followAddresses(); });
}

void PersonDatabaseService::followAddresses()
{
    constexpr std::chrono::milliseconds kLook{100};
    std::unique_lock lock(mutex_);
    // The wait releases the lock while it sleeps and ends the loop as soon as stop() sets
    // stopping_; otherwise the addresses are compared every 100 ms.
    while (!wake_.wait_for(lock, kLook, [this] { return stopping_; })) {
        // The pointers remain valid after the unlock because stop() joins this thread before it
        // empties the map.
        std::vector<std::pair<Database*, std::string>> moved;
        for (auto& [id, database] : databases_) {
            const std::string address = database->device->address();
            if (address != database->address)
                moved.emplace_back(database.get(), address);
        }
        // A server's stop waits for its requests, which take the lock.
        lock.unlock();
        for (auto& [database, address] : moved) {
            database->server->stop();
            // An address that cannot be bound yet is tried again at the next look.
            const bool listening = database->server->start(address, kPersonPort);
            std::lock_guard relock(mutex_);
            if (listening)
                database->address = address;
        }
        lock.lock();
    }
}

// Recorded requests and queued replies go away with the databases. The persons remain, since they
// are kept in the device's section.
void PersonDatabaseService::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The watcher has to end first, as it could otherwise start a server again that was just
    // stopped.
    if (watcher_.joinable())
        watcher_.join();
    // The map is emptied under the lock but the servers are stopped without it, so that requests
    // still in answer() can take the lock and finish.
    std::map<std::string, std::unique_ptr<Database>> databases;
    {
        std::lock_guard lock(mutex_);
        databases.swap(databases_);
    }
    for (auto& entry : databases)
        entry.second->server->stop();
}

std::vector<Endpoint> PersonDatabaseService::endpoints() const
{
    std::lock_guard lock(mutex_);
    std::vector<Endpoint> list;
    for (const auto& [id, database] : databases_)
        list.push_back({"person database " + id, database->address, kPersonPort});
    return list;
}

json PersonDatabaseService::stateJson() const
{
    std::lock_guard lock(mutex_);
    json devices = json::object();
    for (const auto& [id, database] : databases_)
        devices[id] = {
            {"address", database->address}, {"port", kPersonPort}, {"requests", database->requests.size()}};
    return {{"devices", devices}};
}

// Throws for a device without a running database, so a test notices a wrong id; requests() and
// clearRequests() accept unknown ids silently. Several queued replies are used in the order they
// were queued.
void PersonDatabaseService::queueReply(const std::string& deviceId, net::HttpReply reply)
{
    std::lock_guard lock(mutex_);
    const auto found = databases_.find(deviceId);
    if (found == databases_.end())
        throw std::invalid_argument("persons: no person database on device " + deviceId);
    found->second->script.push_back(std::move(reply));
}

std::vector<std::string> PersonDatabaseService::requests(const std::string& deviceId) const
{
    std::lock_guard lock(mutex_);
    const auto found = databases_.find(deviceId);
    return found == databases_.end() ? std::vector<std::string>{} : found->second->requests;
}

void PersonDatabaseService::clearRequests(const std::string& deviceId)
{
    std::lock_guard lock(mutex_);
    if (const auto found = databases_.find(deviceId); found != databases_.end())
        found->second->requests.clear();
}

// The order decides what wins: a queued reply comes before the offline check, the fault and the
// database. The request is recorded in all cases, even for an offline device.
net::HttpReply PersonDatabaseService::answer(Database& database, const net::HttpRequest& request)
{
    {
        std::lock_guard lock(mutex_);
        database.requests.push_back(request.raw);
        if (!database.script.empty()) {
            net::HttpReply scripted = std::move(database.script.front());
            database.script.pop_front();
            return scripted;
        }
    }
    Device& device = *database.device;
    if (!device.online())
        return net::HttpReply{200, {}, {}, net::HttpReply::Delivery::CloseWithoutReply, 0};
    // A delay takes precedence over a vendor error in the same fault. A fault with neither falls
    // through to the normal answer.
    if (auto fault = device.faults().take(kSection)) {
        if (fault->delayMs > 0) {
            net::HttpReply stalled;
            stalled.delivery = net::HttpReply::Delivery::Stall;
            stalled.stallMs = fault->delayMs;
            return stalled;
        }
        if (fault->vendorError)
            return net::HttpReply::json(
                json{{"Code", 0}, {"Data", {{"Result", *fault->vendorError}}}}.dump());
    }
    if (request.method != "POST" || request.path != "/Request")
        return net::HttpReply::json(json{{"Code", 0}, {"Data", {{"Result", kResultBadRequest}}}}.dump(), 404);
    // The body ends with the CR LF that the client appends.
    std::string body = request.body;
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0)
        body.resize(body.size() - 2);
    const std::string now = deviceTimeText(device);
    json answer;
    // The section is filled from the site file on the first request that gets this far; later
    // requests work on what is stored. Reading and changing happen in one callback, so the answer
    // belongs to the state it was made from.
    device.updateSection(kSection, [&](json& state) {
        if (state.is_null())
            state = initialPersonState(device.config().raw.value(kSection, json::object()), makePhoto);
        answer = answerPersonRequest(state, body, now);
    });
    // Text that is not valid UTF-8 gets replacement characters; by default dump() would throw and
    // the client would see a 500.
    return net::HttpReply::json(answer.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::unique_ptr<zsim::Service> makePersonDatabaseService(const zsim::SiteConfig& site)
{
    for (const DeviceConfig& device : site.devices) {
        if (hasPersonDatabase(device))
            return std::make_unique<PersonDatabaseService>();
    }
    return nullptr;
}

} // namespace zsim::persons
