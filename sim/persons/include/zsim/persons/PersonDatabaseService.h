#pragma once
// The person-database service of the site's face-recognising protocol-4 devices (those with a
// "persons" object): HTTP on port 8011 of each device's own address, one request per connection.
//
// Faults: the device's operation fault "persons" (control interface or FaultTable) delays the
// answer (delayMs: no answer for that long, then the connection closes) or refuses the request
// (vendorError: "Code" 0 with that "Result"). Tests also queue raw replies and read the raw
// requests each device received. A device that moves to another address takes its person database
// along (within a fraction of a second).

#include "zsim/Service.h"
#include "zsim/net/HttpServer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zsim::persons {

inline constexpr std::uint16_t kPersonPort = 8011;

class PersonDatabaseService final : public zsim::Service
{
public:
    PersonDatabaseService() = default;
    ~PersonDatabaseService() override;

    std::string name() const override { return "persons"; }
    void attach(Site& site) override { site_ = &site; }
    void start() override;
    void stop() override;
    std::vector<Endpoint> endpoints() const override;
    nlohmann::json stateJson() const override;

    // The next request to the device gets this reply instead of the database's answer.
    void queueReply(const std::string& deviceId, net::HttpReply reply);
    // The requests the device received, byte for byte, oldest first.
    std::vector<std::string> requests(const std::string& deviceId) const;
    void clearRequests(const std::string& deviceId);

private:
    struct Database;
    net::HttpReply answer(Database& database, const net::HttpRequest& request);
    // Moves each database to its device's address when the device moved.
    void followAddresses();

    Site* site_ = nullptr;
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Database>> databases_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread watcher_;
};

// The service for a site with at least one face-recognising protocol-4 device; null otherwise.
std::unique_ptr<zsim::Service> makePersonDatabaseService(const zsim::SiteConfig& site);

} // namespace zsim::persons
