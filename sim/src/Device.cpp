#include "zsim/Device.h"

#include "zsim/Families.h"

#include <chrono>
#include <cstring>

namespace zsim {

using nlohmann::json;
using zwire::IoResult;
using zwire::Millis;
using zwire::Socket;
namespace wire = zwire;
using Clock = std::chrono::steady_clock;

struct Device::Worker
{
    Socket socket;
    std::thread thread;
    std::atomic<bool> done{false};
};

namespace {

constexpr Millis kIdlePoll{200};
constexpr Millis kSendTimeout{2000};

json failure(const std::string& error, std::optional<int> vendorError = std::nullopt)
{
    json reply{{"ok", false}, {"error", error}};
    if (vendorError)
        reply["vendorError"] = *vendorError;
    return reply;
}

bool sendJson(const Socket& socket, wire::Kind kind, std::uint32_t id, const json& body)
{
    return socket.sendAll(wire::encodeJson(kind, id, body), kSendTimeout) == IoResult::Ok;
}

// Speed levels as the devices take them: n > 0 plays n + 1 times as fast, n < 0 1 - n times slower.
double speedFactor(int level)
{
    return level >= 0 ? 1.0 + level : 1.0 / (1 - level);
}

} // namespace

Device::Device(DeviceConfig config, MediaLibrary& media)
    : config_(std::move(config)), media_(media), sections_(initialSections(config_)),
      credentials_(config_.credentials), port_(config_.port)
{}

Device::~Device()
{
    stop();
}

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
    if (loops_.size() != config_.channels.size())
        prepareMedia();
    listen();
}

void Device::listen()
{
    listener_ = Socket::listenLoopback(config_.address, port_);
    port_ = listener_.localPort();
    listening_ = true;
    online_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

void Device::stop()
{
    {
        std::lock_guard lock(rebootMutex_);
        stopping_ = true;
    }
    rebootWake_.notify_all();
    if (rebootThread_.joinable())
        rebootThread_.join();
    setOnline(false);
}

void Device::setOnline(bool online)
{
    std::lock_guard life(lifeMutex_);
    if (online) {
        if (!listening_ && !stopping_)
            listen();
        return;
    }
    online_ = false;
    if (listening_) {
        listening_ = false;
        listener_.shutdownBoth();
        if (acceptThread_.joinable())
            acceptThread_.join();
        listener_ = Socket();
    }
    dropConnections();
    std::lock_guard lock(stateMutex_);
    sessions_.clear();
}

void Device::dropConnections()
{
    std::lock_guard lock(workersMutex_);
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
        Worker& ref = *worker;
        std::lock_guard lock(workersMutex_);
        workers_.push_back(std::move(worker));
        ref.thread = std::thread([this, &ref] {
            serve(ref);
            ref.done = true;
        });
    }
}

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
    if (request->value("op", "") == "stream.open")
        serveStream(worker, *request, first.header.id);
    else
        serveSession(worker, first);
}

void Device::serveSession(Worker& worker, const zwire::Message& first)
{
    std::string session;
    zwire::Message message = first;
    for (;;) {
        if (message.header.kind == wire::Kind::Request) {
            const auto request = wire::decodeJson(message.payload.data(), message.payload.size());
            if (!request)
                break;
            const std::string op = request->value("op", "");
            json reply = handle(op, *request, session);
            if (!sendJson(worker.socket, wire::Kind::Reply, message.header.id, reply))
                break;
            if (op == "control" && reply.value("ok", false) && request->value("action", "") == "reboot")
                scheduleReboot(rebootTime());
            if (op == "logout")
                break;
        }
        IoResult result;
        do {
            result = zwire::readMessage(worker.socket, message, kIdlePoll);
        } while (result == IoResult::Timeout && listening_);
        if (result != IoResult::Ok)
            break;
    }
    if (!session.empty()) {
        std::lock_guard lock(stateMutex_);
        sessions_.erase(session);
    }
}

json Device::handle(const std::string& op, const json& request, std::string& session)
{
    if (auto fault = faults_.take(op)) {
        if (fault->delayMs > 0)
            std::this_thread::sleep_for(Millis(fault->delayMs));
        if (fault->vendorError)
            return failure("vendor", fault->vendorError);
    }
    try {
        if (op == "login")
            return login(request, session);
        if (session.empty())
            return failure("not_logged_in");
        if (op == "logout")
            return {{"ok", true}};
        if (op == "device.info")
            return {{"ok", true}, {"device", deviceInfo()}};
        std::lock_guard lock(stateMutex_);
        if (op == "settings.get") {
            const std::string section = request.value("section", "");
            if (!sections_.contains(section))
                return failure("no_section");
            return {{"ok", true}, {"value", sections_[section]}};
        }
        if (op == "settings.set") {
            const std::string section = request.value("section", "");
            if (!sections_.contains(section) || !request.contains("value"))
                return failure("no_section");
            sections_[section] = request["value"];
            return {{"ok", true}};
        }
        if (op == "ptz") {
            const int channel = request.value("channel", -1);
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
                sections_ = initialSections(config_);
                credentials_ = config_.factoryCredentials;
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

json Device::login(const json& request, std::string& session)
{
    const std::string user = request.value("user", "");
    const std::string password = request.value("password", "");
    {
        std::lock_guard lock(stateMutex_);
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

json Device::deviceInfo() const
{
    std::lock_guard lock(stateMutex_);
    return {{"id", config_.id},
            {"protocol", config_.protocol},
            {"kind", config_.kind},
            {"model", config_.model},
            {"firmware", config_.firmware},
            {"mac", config_.mac},
            {"analogChannels", config_.analogChannels},
            {"digitalChannels", config_.digitalChannels},
            {"channels", sections_["channels"]},
            {"features", sections_["features"]}};
}

std::int64_t Device::deviceTimeUs() const
{
    std::int64_t shiftSeconds = 0;
    {
        std::lock_guard lock(stateMutex_);
        const json& time = sections_["time"];
        if (time.is_object())
            shiftSeconds = time.value("offsetSeconds", 0) + 60ll * time.value("zoneMinutes", 0);
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count() + shiftSeconds * 1000000;
}

void Device::serveStream(Worker& worker, const json& request, std::uint32_t requestId)
{
    if (auto fault = faults_.take("stream.open")) {
        if (fault->delayMs > 0)
            std::this_thread::sleep_for(Millis(fault->delayMs));
        if (fault->vendorError) {
            sendJson(worker.socket, wire::Kind::Reply, requestId, failure("vendor", fault->vendorError));
            return;
        }
    }
    const int channel = request.value("channel", -1);
    const int streamIndex = request.value("stream", "main") == "sub" ? 1 : 0;
    std::uint32_t streamId = 0;
    {
        std::lock_guard lock(stateMutex_);
        if (!sessions_.count(request.value("session", ""))) {
            sendJson(worker.socket, wire::Kind::Reply, requestId, failure("not_logged_in"));
            return;
        }
        if (channel < 0 || channel >= static_cast<int>(loops_.size())) {
            sendJson(worker.socket, wire::Kind::Reply, requestId, failure("bad_channel"));
            return;
        }
        streamId = nextStreamId_++;
    }
    const std::shared_ptr<const MediaLoop> video = loops_[channel][streamIndex];
    const std::shared_ptr<const MediaLoop> audio = config_.channels[channel].audio ? audioLoop_ : nullptr;
    const json opened{{"ok", true},
                      {"stream", streamId},
                      {"codec", wire::codecName(video->codec)},
                      {"width", video->width},
                      {"height", video->height},
                      {"fps", video->fps},
                      {"audio", audio != nullptr}};
    if (!sendJson(worker.socket, wire::Kind::Reply, requestId, opened))
        return;

    ++activeStreams_;
    const auto videoInterval = std::chrono::nanoseconds(1000000000ll / video->fps);
    const auto audioInterval = std::chrono::nanoseconds(kAudioFrameMs * 1000000ll);
    double speed = 1.0;
    bool paused = false;
    auto nextVideo = Clock::now();
    auto nextAudio = nextVideo;
    std::size_t videoIndex = 0, audioIndex = 0;
    std::uint32_t sequence = 0;
    int videoSent = 0;
    std::vector<std::uint8_t> scratch;

    auto sendFrame = [&](const MediaLoop& loop, std::size_t index, bool isVideo) {
        const EncodedFrame& frame = loop.frames[index % loop.frames.size()];
        wire::MediaHeader header;
        header.sequence = sequence++;
        header.mediaKind = isVideo ? wire::MediaKind::Video : wire::MediaKind::Audio;
        header.codec = loop.codec;
        header.frameKind =
            isVideo ? (frame.key ? wire::FrameKind::Key : wire::FrameKind::Delta) : wire::FrameKind::Audio;
        header.width = static_cast<std::uint16_t>(loop.width);
        header.height = static_cast<std::uint16_t>(loop.height);
        header.frameRate = static_cast<std::uint16_t>(loop.fps);
        header.deviceTimeUs = deviceTimeUs();
        const std::uint8_t* data = frame.data.data();
        std::size_t size = frame.data.size();
        const StreamFault fault = faults_.stream();
        if (isVideo && fault.corruptEvery > 0 && (videoSent + 1) % fault.corruptEvery == 0) {
            // Keep the start code and the first NAL header; scramble what follows.
            scratch.assign(frame.data.begin(), frame.data.end());
            for (std::size_t i = 6; i < scratch.size(); i += 3)
                scratch[i] ^= 0xA5;
            data = scratch.data();
        }
        header.sendTimeNs = wire::monotonicNs();
        return worker.socket.sendAll(wire::encodeMedia(streamId, header, data, size), kSendTimeout) ==
               IoResult::Ok;
    };

    while (listening_) {
        auto now = Clock::now();
        auto due = paused ? now + kIdlePoll : (audio ? std::min(nextVideo, nextAudio) : nextVideo);
        if (due > now) {
            const auto waitMs =
                std::chrono::duration_cast<Millis>(due - now + std::chrono::microseconds(999));
            const IoResult readable = worker.socket.waitReadable(waitMs);
            if (readable == IoResult::Ok) {
                zwire::Message message;
                if (zwire::readMessage(worker.socket, message, Millis(0)) != IoResult::Ok)
                    break;
                const auto control = wire::decodeJson(message.payload.data(), message.payload.size());
                if (!control)
                    break;
                const std::string action = control->value("action", "");
                if (action == "pause") {
                    paused = true;
                } else if (action == "resume" && paused) {
                    paused = false;
                    nextVideo = nextAudio = Clock::now();
                } else if (action == "speed") {
                    speed = speedFactor(control->value("value", 0));
                }
                continue;
            }
            if (readable != IoResult::Timeout)
                break;
            continue;
        }
        if (paused)
            continue;
        now = Clock::now();
        if (now >= nextVideo) {
            if (!sendFrame(*video, videoIndex++, true))
                break;
            ++videoSent;
            ++videoFramesSent_;
            nextVideo += std::chrono::duration_cast<Clock::duration>(videoInterval / speed);
            if (now - nextVideo > std::chrono::seconds(1))
                nextVideo = now; // fell far behind (machine stalled): resume the cadence from now
            const int cutAfter = faults_.stream().cutAfterFrames;
            if (cutAfter >= 0 && videoSent >= cutAfter)
                break;
        }
        if (audio && now >= nextAudio) {
            if (!sendFrame(*audio, audioIndex++, false))
                break;
            nextAudio += std::chrono::duration_cast<Clock::duration>(audioInterval / speed);
            if (now - nextAudio > std::chrono::seconds(1))
                nextAudio = now;
        }
    }
    worker.socket.shutdownBoth();
    --activeStreams_;
}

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

std::string Device::address() const
{
    std::lock_guard lock(stateMutex_);
    return config_.address;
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

void Device::setNetworkSettings(const json& network)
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
        json& stored = sections_["network"];
        for (const auto& [key, value] : network.items())
            stored[key] = value;
        config_.address = wanted;
    }
    if (moving && wasOnline)
        setOnline(true);
}

void Device::scheduleReboot(std::chrono::milliseconds away)
{
    std::lock_guard lock(rebootMutex_);
    if (stopping_ || rebooting_)
        return;
    if (rebootThread_.joinable())
        rebootThread_.join(); // the previous reboot has ended
    rebooting_ = true;
    rebootThread_ = std::thread([this, away] {
        setOnline(false);
        std::unique_lock wait(rebootMutex_);
        rebootWake_.wait_for(wait, away, [this] { return stopping_.load(); });
        const bool stopping = stopping_;
        wait.unlock();
        if (!stopping)
            setOnline(true);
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
    std::lock_guard lock(stateMutex_);
    for (const auto& entry : ptzLog_)
        ptz.push_back({{"channel", entry.channel},
                       {"command", entry.command},
                       {"stop", entry.stop},
                       {"speed", entry.speed}});
    return {{"id", config_.id},
            {"protocol", config_.protocol},
            {"family", findFamily(config_.protocol)->name},
            {"kind", config_.kind},
            {"address", config_.address},
            {"port", port_},
            {"online", online_.load()},
            {"sessions", sessions_.size()},
            {"activeStreams", activeStreams_.load()},
            {"videoFramesSent", videoFramesSent_.load()},
            {"sections", sections_},
            {"ptzLog", ptz},
            {"faults", faults_.toJson()}};
}

} // namespace zsim
