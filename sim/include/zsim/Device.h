#pragma once
// One simulated recorder or camera: its semantic state and its TCP endpoint.

#include "zsim/Archive.h"
#include "zsim/Faults.h"
#include "zsim/Media.h"
#include "zsim/SiteConfig.h"
#include "zwire/Socket.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zsim {

struct PtzCommand
{
    int channel = 0;
    int command = 0;
    bool stop = false;
    int speed = 0;
};

class Device
{
public:
    Device(DeviceConfig config, MediaLibrary& media);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Encodes (or loads) the media loops of every channel.
    void prepareMedia();
    // Listens on the device's address and port; throws std::runtime_error when it cannot.
    void start();
    void stop();

    // Offline: the device stops listening and drops every connection; online: it listens again.
    // False when it cannot listen (its address and port are taken): it stays offline, the
    // reason in listenError(), and a later setOnline(true) tries again.
    bool setOnline(bool online);
    std::string listenError() const;
    bool online() const { return online_; }
    // The device forgets every session (its session service restarted) and keeps the connections:
    // their next requests, and streams opened with those sessions, are refused as not logged in.
    void forgetSessions();
    // The requests of an operation the device has received (answered or not), streams included.
    int requestsOf(const std::string& op) const;

    const DeviceConfig& config() const { return config_; }
    const std::string& id() const { return config_.id; }
    std::string address() const;
    std::uint16_t port() const { return port_; }

    FaultTable& faults() { return faults_; }
    // The whole state: identity, sections, sessions, streams, PTZ log, faults.
    nlohmann::json stateJson() const;
    std::vector<PtzCommand> ptzLog() const;
    // Pictures sent on every stream; a picture is counted as it starts to leave (a client that holds
    // it finds it counted), and taken back when the sending failed.
    std::uint64_t videoFramesSent() const { return videoFramesSent_; }
    // Sound frames sent on every stream, counted the same way.
    std::uint64_t audioFramesSent() const { return audioFramesSent_; }
    int activeStreams() const { return activeStreams_; }
    // Live and archive streams the device has opened (answered their opening) since it started.
    int streamsOpened() const { return streamsOpened_; }
    // Streams whose receiver has paused them (a paused stream sends nothing until resumed).
    int pausedStreams() const { return pausedStreams_; }
    // Device wall clock (its local time) in microseconds since 1970.
    std::int64_t deviceTimeUs() const;

    // What the LAN search reaches without a session: a check of the credentials, the address
    // settings ("network" section) and a restart.
    bool acceptsCredentials(const std::string& user, const std::string& password) const;
    // The logins asked with this password so far, taken or refused (a real device counts the
    // refused ones towards locking the account).
    int loginsWith(const std::string& password) const;
    nlohmann::json networkSettings() const;
    // Stores the address settings; a new "address" takes effect at once: the device listens
    // there from then on (with its port), and its open connections end. False when it cannot
    // listen there (it is offline then).
    bool setNetworkSettings(const nlohmann::json& network);
    // Whether the device is at address:port, or will be after its next restart.
    bool claims(const std::string& address, std::uint16_t port) const;
    // Whether another device of the site claims address at this device's port.
    bool addressTakenByPeer(const std::string& address) const;
    // Goes away for the site's "rebootSeconds" (fractions allowed) and comes back.
    void reboot();
    // Goes offline `after` from now and comes back `away` later, as it was: unlike a restart,
    // nothing stored takes effect. With `after` zero it is offline when this returns; so not to
    // be called from one of the device's own connections. Nothing while it is away already.
    void goAway(std::chrono::milliseconds after, std::chrono::milliseconds away);

    // The other devices of the site: the cameras a recorder finds and links as digital channels.
    using PeerList = std::function<std::vector<Device*>()>;
    void setPeers(PeerList peers);
    std::string firmware() const;
    bool restartNeeded() const;
    // What the device has recorded on a channel in [from, to) (device wall-clock seconds).
    std::vector<RecordedRange> recordings(int channel, std::int64_t from, std::int64_t to) const;

    // One state section ("persons", ...) for a service of the device: read, or changed under the
    // device's lock. A section the device does not have reads as null.
    nlohmann::json section(const std::string& name) const;
    void updateSection(const std::string& name, const std::function<void(nlohmann::json& section)>& change);

    // Used by the connection workers.
    struct Worker;

private:
    void acceptLoop();
    void serve(Worker& worker);
    void countRequest(const std::string& op);
    // Reads the connection's next message; false when it ended (or the device went offline).
    bool readNext(Worker& worker, zwire::Message& message) const;
    void serveSession(Worker& worker, const zwire::Message& first);
    void serveStream(Worker& worker, const nlohmann::json& request, std::uint32_t requestId);
    void serveArchive(Worker& worker, const nlohmann::json& request, std::uint32_t requestId, bool download);
    void serveUpgrade(Worker& worker, const nlohmann::json& request, std::uint32_t requestId);
    using EventSink = std::function<void(const nlohmann::json&)>;
    nlohmann::json handle(const std::string& op, const nlohmann::json& request, std::string& session,
                          const EventSink& event);
    // The operations of DeviceOps.cpp (maintenance and per-channel settings); nullopt: not one of them.
    std::optional<nlohmann::json> handleMaintenance(const std::string& op, const nlohmann::json& request,
                                                    const EventSink& event);
    nlohmann::json archiveSearch(const nlohmann::json& request) const;
    nlohmann::json formatStorage(const nlohmann::json& request, const EventSink& event);
    nlohmann::json setSettings(const std::string& section, const nlohmann::json& value);
    nlohmann::json digitalChannels() const;
    nlohmann::json searchCameras(const nlohmann::json& request) const;
    bool sessionAlive(const std::string& session) const;
    // Caller holds stateMutex_.
    ArchivePlan archivePlanLocked() const;
    std::int64_t deviceTimeUsLocked() const;
    std::chrono::milliseconds scaledSeconds(const char* member, double fallback, double most) const;
    nlohmann::json login(const nlohmann::json& request, std::string& session);
    nlohmann::json deviceInfo() const;
    void dropConnections();
    void listen();
    void reapWorkers(bool all);
    void scheduleReboot(std::chrono::milliseconds away);
    void scheduleAbsence(std::chrono::milliseconds after, std::chrono::milliseconds away, bool restart);
    // After a reboot: the stored address takes effect and nothing waits for a restart any more.
    void comeBack();
    // Caller holds stateMutex_: logs the members of a network write that change the stored ones.
    void logNetworkWriteLocked(const std::string& via, const nlohmann::json& value);
    std::chrono::milliseconds rebootTime() const;

    DeviceConfig config_;
    MediaLibrary& media_;
    FaultTable faults_;

    mutable std::mutex stateMutex_;
    nlohmann::json sections_;
    Credentials credentials_;
    std::map<std::string, std::string> sessions_; // token -> user
    std::map<std::string, int> loginsByPassword_;
    std::map<std::string, int> requests_; // received requests by operation
    std::vector<PtzCommand> ptzLog_;
    std::uint64_t nextToken_ = 1;
    std::uint32_t nextStreamId_ = 1;
    std::string firmware_;
    bool restartNeeded_ = false;
    std::chrono::steady_clock::time_point
        startingUntil_{}; // after a restart, logins are refused as "starting" until then
    nlohmann::json networkWrites_ = nlohmann::json::array(); // each address-settings write, in order
    std::string listenError_; // why the last attempt to come online failed; empty: it did not
    bool formatting_ = false;
    bool upgrading_ = false;
    std::string
        lastUpgrade_; // "", or the last upgrade's final state ("rebooting", "error at upgrading", ...)
    PeerList peers_;

    // Loops per channel: [channel][0 main, 1 sub].
    std::vector<std::array<std::shared_ptr<const MediaLoop>, 2>> loops_;
    std::shared_ptr<const MediaLoop> audioLoop_;

    std::mutex lifeMutex_; // start, stop, online changes
    zwire::Socket listener_;
    std::thread acceptThread_;
    std::atomic<bool> listening_{false};
    std::atomic<bool> online_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint16_t> port_{0}; // read by any thread; a restart may change it

    std::mutex workersMutex_;
    std::list<std::unique_ptr<Worker>> workers_;

    std::mutex rebootMutex_;
    std::condition_variable rebootWake_;
    std::thread rebootThread_;
    std::atomic<bool> rebooting_{false};
    std::atomic<int> restarts_{0}; // restarts it came back from (online again)

    std::atomic<std::uint64_t> videoFramesSent_{0};
    std::atomic<std::uint64_t> audioFramesSent_{0};
    std::atomic<int> activeStreams_{0};
    std::atomic<int> streamsOpened_{0};
    std::atomic<int> pausedStreams_{0};
};

} // namespace zsim
