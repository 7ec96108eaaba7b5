/*
 * Simulates a network video device that listens on a loopback address and answers JSON requests.
 * The accept loop gives each connection a worker thread, and the first message decides whether
 * serve treats it as a stream, an archive transfer, an upgrade or a session whose requests go
 * through handle. setOnline opens and closes the network side, and scheduleAbsence drives it from
 * a separate thread to act out restarts. lifeMutex_ covers going online and offline, stateMutex_
 * the settings, sessions and counters; where both are needed, lifeMutex_ is taken first.
 */
#include "zsim/Device.h"

#include "DeviceInternal.h"
#include "zwire/Families.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zsim {

using nlohmann::json;
using zwire::IoResult;
using zwire::Millis;
using zwire::Socket;
using Clock = std::chrono::steady_clock;
namespace wire = zwire;

using namespace detail;

// The settings, credentials, firmware and port are copied from config_, not from the parameter,
// which has been moved from. Those members have to be declared after config_, since declaration
// order decides the order of initialisation.
Device::Device(DeviceConfig config, MediaLibrary& media)
    : config_(std::move(config)), media_(media), sections_(initialSections(config_)),
      credentials_(config_.credentials), firmware_(config_.firmware), port_(config_.port)
{}

Device::~Device()
{
    stop();
}

// Fetches a main and a sub loop for each channel, at the same index as in config_.channels. The
// audio loop is shared: the first channel with audio fetches it and later ones find it set.
void Device::prepareMedia()
{
    loops_.clear();
    for (std::size_t i = 0; i < config_.channels.size(); ++i) {
        const auto& channel = config_.channels[i];
        const std::string label = config_.id + " CH" + std::to_string(i + 1);
        loops_.push_back(
            {media_.video(channel.main, label + " MAIN"), media_.video(channel.sub, label + " SUB")});
        if (channel.audio && !audioLoop_)
            audioLoop_ = media_.audio();
    }
}

void Device::start()
{
    std::lock_guard life(lifeMutex_);
    stopping_ = false;
    // Skipped when prepareMedia has already run for these channels, so it can be called ahead of
    // start.
    if (loops_.size() != config_.channels.size())
        prepareMedia();
    listen();
}

// Needs lifeMutex_ held and no accept thread running, because assigning to a joinable std::thread
// ends the program. If the address cannot be used, the exception leaves before listening_ is set.
void Device::listen()
{
    listener_ = Socket::listenLoopback(config_.address, port_.load());
    // A configured port 0 is replaced by the port actually bound, so the device comes back on the
    // same one after a restart.
    port_ = listener_.localPort();
    listening_ = true;
    online_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

void Device::stop()
{
    {
        // Set under rebootMutex_, so that the absence thread cannot find stopping_ false and then
        // miss the notification before it sleeps.
        std::lock_guard lock(rebootMutex_);
        stopping_ = true;
    }
    rebootWake_.notify_all();
    if (rebootThread_.joinable())
        rebootThread_.join();
    // Follows the join, since that thread might otherwise still put the device online.
    setOnline(false);
}

// Going offline joins the accept thread and the workers while lifeMutex_ is held. It must
// therefore not run on a worker, which would join itself, and code on a worker must not wait for
// lifeMutex_.
bool Device::setOnline(bool online)
{
    std::lock_guard life(lifeMutex_);
    if (online) {
        if (!listening_ && !stopping_) {
            // A restart onto an address:port someone else holds must not end the whole site: the
            // device stays away, as a real one whose address is in use would.
            try {
                listen();
            } catch (const std::runtime_error& error) {
                std::lock_guard lock(stateMutex_);
                listenError_ = error.what();
                return false;
            }
            std::lock_guard lock(stateMutex_);
            listenError_.clear();
        }
        return listening_;
    }
    online_ = false;
    if (listening_) {
        // Cleared before the shutdown, because acceptLoop and readNext test it after waking and
        // would otherwise carry on. The accept thread is joined before dropConnections runs, so no
        // worker can be added behind it.
        listening_ = false;
        listener_.shutdownBoth();
        if (acceptThread_.joinable())
            acceptThread_.join();
        listener_ = Socket();
    }
    dropConnections();
    std::lock_guard lock(stateMutex_);
    sessions_.clear();
    return true;
}

std::string Device::listenError() const
{
    std::lock_guard lock(stateMutex_);
    return listenError_;
}

void Device::dropConnections()
{
    std::lock_guard lock(workersMutex_);
    // The sockets are all shut down before the first join, so the workers wind up side by side
    // instead of one after another.
    for (auto& worker : workers_)
        worker->socket.shutdownBoth();
    for (auto& worker : workers_) {
        if (worker->thread.joinable())
            worker->thread.join();
    }
    workers_.clear();
}

void Device::reapWorkers(bool all)
{
    std::lock_guard lock(workersMutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (all || (*it)->done) {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void Device::acceptLoop()
{
    while (listening_) {
        Socket socket = listener_.accept(kIdlePoll);
        reapWorkers(false);
        if (!socket.valid() || !listening_)
            continue;
        auto worker = std::make_unique<Worker>();
        worker->socket = std::move(socket);
        // The reference stays valid when workers_ grows, because the vector holds pointers and the
        // Worker itself does not move.
        Worker& ref = *worker;
        std::lock_guard lock(workersMutex_);
        workers_.push_back(std::move(worker));
        ref.thread = std::thread([this, &ref] {
            serve(ref);
            // The client sees the end of a connection the device is done with at once, not when
            // the accept loop reaps the worker. Only the sending side ends: a client still writing
            // meanwhile would otherwise get a reset that drops what it has not read yet.
            ref.socket.shutdownWrite();
            // Has to be the last step: once done is set, reapWorkers may join this thread and
            // destroy the Worker.
            ref.done = true;
        });
    }
}

// Picks the kind of connection from the op of its first message. A stream.open with a begin goes
// to serveArchive, as archive.download does with the other flag. An op not named here goes to
// serveSession together with its message, which is answered there as the first request.
void Device::serve(Worker& worker)
{
    zwire::Message first;
    // A client has 10 s to say what it wants.
    if (zwire::readMessage(worker.socket, first, Millis(10000)) != IoResult::Ok ||
        first.header.kind != wire::Kind::Request)
        return;
    auto request = wire::decodeJson(first.payload.data(), first.payload.size());
    if (!request)
        return;
    const std::string op = request->value("op", "");
    // A device that hangs reads the request and says nothing, whatever it asks.
    if (faults_.silent()) {
        serveSession(worker, first);
        return;
    }
    // A session connection counts each of its requests as it reads them.
    if (op == "stream.open" || op == "archive.download" || op == "firmware.upload") {
        countRequest(op);
        if (faults_.takeUnanswered(op)) {
            // Held without an answer until the client lets go.
            zwire::Message ignored;
            while (readNext(worker, ignored)) {
            }
            return;
        }
    }
    if (op == "stream.open" && request->contains("begin"))
        serveArchive(worker, *request, first.header.id, false);
    else if (op == "stream.open")
        serveStream(worker, *request, first.header.id);
    else if (op == "archive.download")
        serveArchive(worker, *request, first.header.id, true);
    else if (op == "firmware.upload")
        serveUpgrade(worker, *request, first.header.id);
    else
        serveSession(worker, first);
}

// Waits for the next message as long as the device listens. A timeout only leads to another look
// at listening_, so an idle client is not dropped, while going offline ends the wait.
bool Device::readNext(Worker& worker, zwire::Message& message) const
{
    IoResult result;
    do {
        result = zwire::readMessage(worker.socket, message, kIdlePoll);
    } while (result == IoResult::Timeout && listening_);
    return result == IoResult::Ok;
}

void Device::countRequest(const std::string& op)
{
    std::lock_guard lock(stateMutex_);
    ++requests_[op];
}

int Device::requestsOf(const std::string& op) const
{
    std::lock_guard lock(stateMutex_);
    const auto found = requests_.find(op);
    return found == requests_.end() ? 0 : found->second;
}

// The connections stay open. Their next request finds the session gone in handle, which then
// answers not_logged_in until the client logs in again.
void Device::forgetSessions()
{
    std::lock_guard lock(stateMutex_);
    sessions_.clear();
}

// Answers the requests of one connection in order, starting with the message serve has already
// read. session belongs to this connection: login fills it, and it is erased from sessions_ when
// the loop ends, so a client that merely disconnects also frees its place under maxSessions.
void Device::serveSession(Worker& worker, const zwire::Message& first)
{
    std::string session;
    zwire::Message message = first;
    // Progress of a long operation goes out as events before its reply.
    const EventSink event = [&worker](const json& body) {
        sendJson(worker.socket, wire::Kind::Event, 0, body);
    };
    for (;;) {
        if (message.header.kind == wire::Kind::Request) {
            const auto request = wire::decodeJson(message.payload.data(), message.payload.size());
            if (!request)
                break;
            const std::string op = request->value("op", "");
            countRequest(op);
            if (faults_.silent() || faults_.takeUnanswered(op)) {
                // Hanging: the request is read and never answered; the connection stays open.
                if (!readNext(worker, message))
                    break;
                continue;
            }
            json reply = handle(op, *request, session, event);
            // A device that went away while it worked says nothing more.
            if (!listening_)
                break;
            if (!sendJson(worker.socket, wire::Kind::Reply, message.header.id, reply))
                break;
            // Scheduled after the reply has been sent, because the restart shuts this connection.
            // The going offline happens on another thread, which then waits for this worker to
            // end. A refused request restarts nothing.
            if (op == "control" && reply.value("ok", false) && request->value("action", "") == "reboot")
                scheduleReboot(rebootTime());
            if (op == "logout")
                break;
        }
        if (!readNext(worker, message))
            break;
    }
    if (!session.empty()) {
        std::lock_guard lock(stateMutex_);
        sessions_.erase(session);
    }
}

// Runs one request and returns its reply. Injected faults come first, then the session check, then
// login, the one op that works without a session. Members of the wrong type make json throw, which
// becomes a bad_request reply instead of ending the worker.
json Device::handle(const std::string& op, const json& request, std::string& session, const EventSink& event)
{
    if (auto fault = faults_.take(op)) {
        // A fault can be a mere delay: with vendorError 0 the request goes on as usual after the
        // sleep.
        if (fault->delayMs > 0)
            std::this_thread::sleep_for(Millis(fault->delayMs));
        if (fault->vendorError)
            return failure("vendor", fault->vendorError);
    }
    try {
        if (!session.empty() && !sessionAlive(session))
            session.clear(); // forgotten by the device
        if (op == "login")
            return login(request, session);
        if (session.empty())
            return failure("not_logged_in");
        if (op == "logout") {
            // Gone before the reply: whatever the client does next already finds no session.
            std::lock_guard lock(stateMutex_);
            sessions_.erase(session);
            session.clear();
            return {{"ok", true}};
        }
        if (op == "device.info")
            return {{"ok", true}, {"device", deviceInfo()}};
        if (op == "archive.search")
            return archiveSearch(request);
        if (auto reply = handleMaintenance(op, request, event))
            return *reply;
        if (op == "settings.set") {
            const std::string section = request.value("section", "");
            if (!request.contains("value"))
                return failure("no_section");
            return setSettings(section, request["value"]);
        }
        // login and deviceInfo lock stateMutex_ themselves, so it is taken only from here on, for
        // the ops that use sections_ directly.
        std::lock_guard lock(stateMutex_);
        if (op == "settings.get") {
            const std::string section = request.value("section", "");
            // Checked first, because operator[] would create an unknown section as null.
            if (!sections_.contains(section))
                return failure("no_section");
            return {{"ok", true}, {"value", sections_[section]}};
        }
        if (op == "ptz") {
            const int channel = request.value("channel", -1);
            // Channels count from 0. The check precedes the lookup, since operator[] on a json
            // array that can be changed grows it when the index lies past the end.
            if (channel < 0 || channel >= static_cast<int>(config_.channels.size()))
                return failure("bad_channel");
            if (!sections_["channels"][channel].value("ptz", false))
                return failure("no_ptz");
            ptzLog_.push_back({channel, request.value("command", 0), request.value("stop", false),
                               request.value("speed", 0)});
            return {{"ok", true}};
        }
        if (op == "control") {
            const std::string action = request.value("action", "");
            if (action == "reboot")
                return {{"ok", true}};
            if (action == "reset") {
                // The disks keep what they recorded; everything else returns to the factory state.
                const json since = sections_["archive"].value("since", json());
                sections_ = initialSections(config_);
                if (!since.is_null())
                    sections_["archive"]["since"] = since;
                restartNeeded_ = false;
                credentials_ = config_.factoryCredentials;
                // A factory-fresh device takes its address from DHCP.
                sections_["network"]["dhcp"] = true;
                sections_["users"] =
                    json::array({{{"user", credentials_.user}, {"password", credentials_.password}}});
                return {{"ok", true}};
            }
            return failure("bad_action");
        }
    } catch (const json::exception&) {
        return failure("bad_request");
    }
    return failure("unknown_op");
}

// The checks run from the family to the session limit, and the first that fails decides the
// answer. A login on a connection with a live session checks the credentials again but keeps its
// token, so it takes no second place under maxSessions.
json Device::login(const json& request, std::string& session)
{
    // A library of another family does not speak this device's protocol.
    const std::string family = request.value("family", "");
    if (!family.empty() && family != zwire::findFamily(config_.protocol)->name)
        return failure("other_family");
    const std::string user = request.value("user", "");
    const std::string password = request.value("password", "");
    {
        std::lock_guard lock(stateMutex_);
        // Counted before the checks below, so loginsWith includes refused attempts, except those
        // refused for their family.
        ++loginsByPassword_[password];
        // Back from a restart but not ready yet: it answers, and refuses every login.
        if (Clock::now() < startingUntil_)
            return failure("starting");
        if (user != credentials_.user)
            return failure("unknown_user");
        if (password != credentials_.password)
            return failure("bad_password");
        if (session.empty()) {
            if (static_cast<int>(sessions_.size()) >= config_.maxSessions)
                return failure("too_many_sessions");
            session = config_.id + "-" + std::to_string(nextToken_++) + "-" +
                      std::to_string(Clock::now().time_since_epoch().count());
            sessions_[session] = user;
        }
    }
    return {{"ok", true}, {"session", session}, {"device", deviceInfo()}};
}

// sections_ is const here, so "channels" and "features" have to be present in it whenever this
// runs.
json Device::deviceInfo() const
{
    std::lock_guard lock(stateMutex_);
    return {{"id", config_.id},
            {"protocol", config_.protocol},
            {"kind", config_.kind},
            {"model", config_.model},
            {"firmware", firmware_},
            {"mac", config_.mac},
            {"analogChannels", config_.analogChannels},
            {"digitalChannels", config_.digitalChannels},
            {"channels", sections_["channels"]},
            {"features", sections_["features"]}};
}

std::int64_t Device::deviceTimeUs() const
{
    std::lock_guard lock(stateMutex_);
    return deviceTimeUsLocked();
}

// Gives the host's time plus the device's own shift; the caller holds stateMutex_. offsetSeconds
// 30 and zoneMinutes 60 make 30 + 3600 = 3630 seconds, added as 3630000000 microseconds. Without a
// time object the shift is 0.
std::int64_t Device::deviceTimeUsLocked() const
{
    std::int64_t shiftSeconds = 0;
    const auto found = sections_.find("time");
    const json time = found != sections_.end() ? *found : json();
    if (time.is_object())
        shiftSeconds = time.value("offsetSeconds", std::int64_t{0}) + 60ll * time.value("zoneMinutes", 0);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count() + shiftSeconds * 1000000;
}

// Fractions work: rebootSeconds 0.5 gives 500 ms. A value that is not a number gives 3 seconds.
std::chrono::milliseconds Device::rebootTime() const
{
    const json seconds = config_.raw.value("rebootSeconds", json(3));
    return std::chrono::milliseconds(seconds.is_number() ? static_cast<long>(seconds.get<double>() * 1000)
                                                         : 3000);
}

void Device::reboot()
{
    scheduleReboot(rebootTime());
}

// Configured numbers are held between 0 and most: with most 600, a value of 900 gives 600000 ms
// and -1 gives 0.
std::chrono::milliseconds Device::scaledSeconds(const char* member, double fallback, double most) const
{
    const json seconds = config_.raw.value(member, json(fallback));
    const double value = seconds.is_number() ? std::clamp(seconds.get<double>(), 0.0, most) : fallback;
    return std::chrono::milliseconds(static_cast<long>(value * 1000));
}

// Applies what a restart changes, after the device went offline and before it listens again: the
// restart mark goes, the time of refused logins begins and the stored address is taken up for the
// next listen().
void Device::comeBack()
{
    std::lock_guard life(lifeMutex_);
    std::lock_guard lock(stateMutex_);
    restartNeeded_ = false;
    const RestartFault fault = faults_.restart();
    // A startingSeconds of 0 or more in the fault overrides the configured time; a negative one
    // leaves it in force.
    const auto starting = fault.startingSeconds >= 0
                              ? std::chrono::milliseconds(static_cast<long>(fault.startingSeconds * 1000))
                              : scaledSeconds("startingSeconds", 0.0, 600.0);
    startingUntil_ = Clock::now() + starting;
    const std::string stored = sections_["network"].value("address", config_.address);
    // config_.address is written with both mutexes held, here and in setNetworkSettings, since
    // listen() reads it under lifeMutex_ and address() under stateMutex_. A stored address outside
    // loopback stays in the settings, but the device keeps its present one.
    if (zwire::isLoopbackAddress(stored))
        config_.address = stored;
}

void Device::setPeers(PeerList peers)
{
    std::lock_guard lock(stateMutex_);
    peers_ = std::move(peers);
}

std::string Device::firmware() const
{
    std::lock_guard lock(stateMutex_);
    return firmware_;
}

bool Device::restartNeeded() const
{
    std::lock_guard lock(stateMutex_);
    return restartNeeded_;
}

bool Device::sessionAlive(const std::string& session) const
{
    std::lock_guard lock(stateMutex_);
    return sessions_.count(session) > 0;
}

// Built afresh for each query, so changed settings count at once. A bad archive section leaves
// here as a runtime_error.
ArchivePlan Device::archivePlanLocked() const
{
    // A const json's operator[] must not meet a missing member: read with value().
    const json recording = sections_.value("recording", json());
    const int fileMinutes = recording.is_object() ? recording.value("fileLengthMinutes", 60) : 60;
    return ArchivePlan::fromJson(sections_.value("archive", json()), fileMinutes);
}

std::vector<RecordedRange> Device::recordings(int channel, std::int64_t from, std::int64_t to) const
{
    std::lock_guard lock(stateMutex_);
    // The division turns microseconds into the seconds ranges works in. Its now is the device's
    // shifted clock, not the host's.
    return archivePlanLocked().ranges(channel, from, to, deviceTimeUsLocked() / 1000000);
}

std::string Device::address() const
{
    std::lock_guard lock(stateMutex_);
    return config_.address;
}

int Device::loginsWith(const std::string& password) const
{
    std::lock_guard lock(stateMutex_);
    const auto found = loginsByPassword_.find(password);
    return found == loginsByPassword_.end() ? 0 : found->second;
}

bool Device::acceptsCredentials(const std::string& user, const std::string& password) const
{
    std::lock_guard lock(stateMutex_);
    return user == credentials_.user && password == credentials_.password;
}

json Device::networkSettings() const
{
    std::lock_guard lock(stateMutex_);
    return sections_.value("network", json::object());
}

// True for the address in use and for the one stored in the settings, which comeBack takes up at
// the next restart. An address this device is about to move to thus counts as taken.
bool Device::claims(const std::string& address, std::uint16_t port) const
{
    if (port != port_)
        return false;
    std::lock_guard lock(stateMutex_);
    const json stored = sections_.value("network", json::object());
    const json pending = stored.is_object() ? stored.value("address", json()) : json();
    return config_.address == address || (pending.is_string() && pending.get<std::string>() == address);
}

bool Device::addressTakenByPeer(const std::string& address) const
{
    PeerList peers;
    {
        // The list is copied and the lock released before the peers are asked, because claims()
        // locks the peer's stateMutex_. Two devices asking each other with their own locks held
        // would wait for ever.
        std::lock_guard lock(stateMutex_);
        peers = peers_;
    }
    for (const Device* peer : peers ? peers() : std::vector<Device*>{}) {
        if (peer != this && peer->claims(address, port_))
            return true;
    }
    return false;
}

// Takes effect without a restart: when the address changes, the device goes offline, stores the
// members and listens on the new address if it was online before. The result is false when it then
// fails to listen. setOnline locks lifeMutex_ itself, so its calls stay outside the block that
// holds it.
bool Device::setNetworkSettings(const json& network)
{
    const std::string current = address();
    const std::string wanted = network.value("address", current);
    const bool moving = wanted != current;
    const bool wasOnline = online_;
    if (moving)
        setOnline(false);
    {
        std::lock_guard life(lifeMutex_);
        std::lock_guard lock(stateMutex_);
        // Logged before the merge, since the log compares with the values stored so far.
        logNetworkWriteLocked("search", network);
        json& stored = sections_["network"];
        for (const auto& [key, value] : network.items())
            stored[key] = value;
        config_.address = wanted;
    }
    if (moving && wasOnline)
        return setOnline(true);
    return true;
}

// Notes the members that differ from the stored ones; the caller holds stateMutex_. With dhcp true
// and port 80 stored, a write of dhcp true and port 81 logs only the port next to via. A write
// that changes nothing still leaves an entry with via alone.
void Device::logNetworkWriteLocked(const std::string& via, const json& value)
{
    const json stored = sections_.value("network", json::object());
    json entry{{"via", via}};
    for (const auto& [key, member] : value.items()) {
        if (!stored.is_object() || stored.value(key, json()) != member)
            entry[key] = member;
    }
    networkWrites_.push_back(entry);
}

void Device::scheduleReboot(std::chrono::milliseconds away)
{
    scheduleAbsence(std::chrono::milliseconds(0), away, true);
}

// With after 0 the calling thread itself takes the device offline, so this must not be called from
// one of the device's connections.
void Device::goAway(std::chrono::milliseconds after, std::chrono::milliseconds away)
{
    scheduleAbsence(after, away, false);
}

// Runs one absence at a time; a request that comes while another is under way or the device stops
// is dropped. A separate thread waits for after, goes offline, waits for away and comes back, with
// comeBack in between for a restart. Both waits end early when stop() notifies.
void Device::scheduleAbsence(std::chrono::milliseconds after, std::chrono::milliseconds away, bool restart)
{
    {
        std::lock_guard lock(rebootMutex_);
        if (stopping_ || rebooting_)
            return;
        // The old thread clears rebooting_ as its last step, so it has to be joined before the
        // flag is set for the new absence.
        if (rebootThread_.joinable())
            rebootThread_.join(); // the previous absence has ended
        rebooting_ = true;
    }
    // Going offline joins the device's connections, so the one that asks for a restart cannot
    // wait for it; and a connection may be waiting for rebootMutex_ meanwhile.
    if (!restart && after.count() == 0)
        setOnline(false);
    std::lock_guard lock(rebootMutex_);
    // Checked again, because stop() may have run while the mutex was free, and a thread started
    // now would come too late for its join.
    if (stopping_) {
        rebooting_ = false;
        return;
    }
    rebootThread_ = std::thread([this, after, away, restart] {
        std::unique_lock wait(rebootMutex_);
        if (!rebootWake_.wait_for(wait, after, [this] { return stopping_.load(); })) {
            wait.unlock();
            setOnline(false);
            wait.lock();
            rebootWake_.wait_for(wait, away, [this] { return stopping_.load(); });
        }
        const bool stopping = stopping_;
        wait.unlock();
        if (!stopping && restart && faults_.restart().neverBack) {
            // Gone for good: what was stored takes effect should it ever be set online by hand.
            comeBack();
            rebooting_ = false;
            return;
        }
        if (!stopping) {
            if (restart)
                comeBack();
            // Whoever finds the device back may ask for the next absence at once: it is taken (and
            // waits for the end of this thread).
            rebooting_ = false;
            setOnline(true);
            // Counted after setOnline has returned, so a change in the number is not seen before
            // the attempt to come back is over.
            if (restart)
                ++restarts_;
        }
        rebooting_ = false;
    });
}

std::vector<PtzCommand> Device::ptzLog() const
{
    std::lock_guard lock(stateMutex_);
    return ptzLog_;
}

json Device::stateJson() const
{
    json ptz = json::array();
    const json digital = digitalChannels(); // asks the peers: before taking the own lock
    std::lock_guard lock(stateMutex_);
    for (const auto& entry : ptzLog_)
        ptz.push_back({{"channel", entry.channel},
                       {"command", entry.command},
                       {"stop", entry.stop},
                       {"speed", entry.speed}});
    return {{"id", config_.id},
            {"protocol", config_.protocol},
            {"family", zwire::findFamily(config_.protocol)->name},
            {"firmware", firmware_},
            {"restartNeeded", restartNeeded_},
            {"formatting", formatting_},
            {"upgrading", upgrading_},
            {"lastUpgrade", lastUpgrade_},
            {"kind", config_.kind},
            {"address", config_.address},
            {"port", port_.load()},
            {"online", online_.load()},
            {"restarts", restarts_.load()},
            {"listenError", listenError_},
            {"networkWrites", networkWrites_},
            {"starting", Clock::now() < startingUntil_},
            {"sessions", sessions_.size()},
            {"requests", requests_},
            {"activeStreams", activeStreams_.load()},
            {"videoFramesSent", videoFramesSent_.load()},
            {"sections", sections_},
            {"digitalState", digital},
            {"ptzLog", ptz},
            {"faults", faults_.toJson()}};
}

json Device::section(const std::string& name) const
{
    std::lock_guard lock(stateMutex_);
    return sections_.value(name, json());
}

// change runs with stateMutex_ held, so it must not call methods that lock it, such as section()
// or address(). An unknown name creates a section, which change receives as null.
void Device::updateSection(const std::string& name, const std::function<void(json& section)>& change)
{
    std::lock_guard lock(stateMutex_);
    json& section = sections_[name];
    change(section);
}

} // namespace zsim
