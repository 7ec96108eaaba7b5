// libRSNet's life cycle and connections: each connection is a control connection to the device,
// opened and logged in on a thread of the library, which reports the outcome through the status
// callback.

#include "Library.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>

namespace rsnet {

namespace {

// The status a refused login reports.
std::int32_t loginStatusOf(const json& reply)
{
    static const std::map<std::string, std::int32_t> kStatuses{
        {"bad_password", RSNET_STATUS_BAD_PASSWORD},
        {"unknown_user", RSNET_STATUS_BAD_USER},
        {"too_many_sessions", RSNET_STATUS_NO_SESSION},
        // A device of another family does not answer this protocol at all.
        {"other_family", RSNET_STATUS_UNREACHABLE},
    };
    // An injected vendor number is the status itself (tests script the statuses this way).
    if (reply.contains("vendorError") && reply["vendorError"].is_number_integer())
        return reply["vendorError"].get<std::int32_t>();
    const auto found = kStatuses.find(reply.value("error", ""));
    return found == kStatuses.end() ? RSNET_STATUS_NOT_ALLOWED : found->second;
}

std::uint32_t wordOfMac(const std::string& mac)
{
    std::uint32_t word = 0;
    for (char c : mac) {
        const char lower = static_cast<char>(c | 0x20);
        if (c >= '0' && c <= '9')
            word = (word << 4) | static_cast<std::uint32_t>(c - '0');
        else if (lower >= 'a' && lower <= 'f')
            word = (word << 4) | static_cast<std::uint32_t>(lower - 'a' + 10);
    }
    return word;
}

void connect(const std::shared_ptr<Session>& session)
{
    // The library's release ends the connect and the login under way: the status says unreachable.
    zstandin::CallsInFlight& calls = core().calls;
    int error = 0;
    std::unique_ptr<zstandin::Connection> opened =
        zstandin::Connection::open(session->host, session->port, kConnectWait, &error, &calls);
    if (!opened) {
        session->reportStatus(RSNET_STATUS_UNREACHABLE);
        return;
    }
    zstandin::RequestResult result;
    {
        const zstandin::CallsInFlight::Watch watch = opened->watchedBy(calls);
        result = opened->request(
            {{"op", "login"}, {"user", session->user}, {"password", session->password}, {"family", "RSNet"}},
            kConnectWait);
        if (watch.ended())
            result.status = zstandin::RequestStatus::Closed;
    }
    if (result.status != zstandin::RequestStatus::Ok) {
        session->reportStatus(RSNET_STATUS_UNREACHABLE);
        return;
    }
    if (!result.reply.value("ok", false)) {
        session->reportStatus(loginStatusOf(result.reply));
        return;
    }
    std::shared_ptr<zstandin::Connection> connection = std::move(opened);
    {
        std::lock_guard lock(session->mutex);
        session->connection = connection;
        session->token = result.reply.value("session", "");
        session->device = result.reply.value("device", json::object());
    }
    // A weak reference: the session owns the connection, whose handler must not keep it alive.
    std::weak_ptr<Session> weak = session;
    connection->setEventHandler([weak](const json& event) {
        if (auto alive = weak.lock())
            alive->dispatchEvent(event);
    });
    connection->setClosedHandler([weak] {
        if (auto alive = weak.lock())
            alive->reportStatus(RSNET_STATUS_DISCONNECTED);
    });
    session->reportStatus(RSNET_STATUS_CONNECTED);
}

// A thread of the library is joined, or, when it is the calling thread itself (a stop or release from
// inside its own callback), left to end by itself: no thread joins or destroys its own std::thread.
void joinOrDetach(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

// Ends a connection's login under way: it reports that it did not reach its device (or what it
// reached), then no status report follows.
void endLogin(Session& session)
{
    std::thread connector;
    {
        std::lock_guard lock(session.mutex);
        connector = std::move(session.connector);
    }
    joinOrDetach(connector);
    session.statusGate.close();
}

} // namespace

const zstandin::LibraryCore& core()
{
    // The device's refusal words and the library's numbers for them; the core keeps the last error.
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static const zstandin::LibraryCore& instance = *new zstandin::LibraryCore(
        {RSNET_ERR_REFUSED, RSNET_ERR_TIMEOUT, RSNET_ERR_CONNECT, RSNET_ERR_NOT_CONNECTED},
        {{"not_logged_in", RSNET_ERR_NOT_CONNECTED},
         {"bad_channel", RSNET_ERR_CHANNEL},
         {"no_section", RSNET_ERR_UNSUPPORTED},
         {"unknown_op", RSNET_ERR_UNSUPPORTED},
         {"bad_action", RSNET_ERR_UNSUPPORTED},
         {"no_record", RSNET_ERR_NO_RECORD},
         {"bad_range", RSNET_ERR_BAD_ARGUMENT},
         {"busy", RSNET_ERR_BUSY}},
        "RSNet");
    return instance;
}

void setLastError(std::uint32_t error)
{
    core().setLastError(static_cast<std::int32_t>(error));
}

std::uint32_t lastError()
{
    return static_cast<std::uint32_t>(core().lastError());
}

Millis boundedWait(std::uint32_t waitMs)
{
    return Millis(waitMs == 0 ? kDefaultWaitMs : std::min(waitMs, kLongestWaitMs));
}

std::uint32_t errorOf(const json& reply)
{
    return static_cast<std::uint32_t>(core().errorOf(reply));
}

std::uint32_t errorOf(const zstandin::RequestResult& result)
{
    return static_cast<std::uint32_t>(core().errorOf(result));
}

void Jobs::start(std::function<void(Jobs&)> body)
{
    std::lock_guard lock(mutex_);
    if (stopping_)
        return;
    threads_.emplace_back([this, body = std::move(body)] { body(*this); });
}

bool Jobs::sleep(Millis wait)
{
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, wait, [this] { return stopping_; });
}

void Jobs::stopAll()
{
    std::list<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    wake_.notify_all();
    gate_.close();
    for (auto& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach(); // stopped from inside its own callback: it ends when that returns
        else if (thread.joinable())
            thread.join();
    }
}

Session::~Session()
{
    joinOrDetach(connector);
}

void Session::reportStatus(std::int32_t status)
{
    statusGate.run([&] { statusCallback(status, userValue); });
}

void Session::setEventListener(std::function<void(const json&)> listener)
{
    std::lock_guard lock(eventMutex);
    eventListener = std::move(listener);
}

void Session::dispatchEvent(const json& event)
{
    std::lock_guard lock(eventMutex);
    if (eventListener)
        eventListener(event);
}

std::shared_ptr<zstandin::Connection> Session::link()
{
    std::lock_guard lock(mutex);
    return connection;
}

std::string Session::sessionToken()
{
    std::lock_guard lock(mutex);
    return token;
}

json Session::deviceInfo()
{
    std::lock_guard lock(mutex);
    return device;
}

Library& library()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static Library& instance = *new Library();
    return instance;
}

std::shared_ptr<Session> connectedSession(RSHANDLE handle)
{
    auto session = library().sessions.find(static_cast<std::int32_t>(handle));
    if (!session)
        return fail(RSNET_ERR_BAD_ARGUMENT, nullptr);
    const auto link = session->link();
    if (!link || !link->connected())
        return fail(RSNET_ERR_NOT_CONNECTED, nullptr);
    return session;
}

std::optional<json> ask(Session& session, const json& request, std::uint32_t waitMs)
{
    const auto link = session.link();
    if (!link)
        return fail(RSNET_ERR_NOT_CONNECTED, std::nullopt);
    const auto result = link->request(request, boundedWait(waitMs));
    if (!result.ok())
        return fail(errorOf(result), std::nullopt);
    return result.reply;
}

std::optional<json> ask(RSHANDLE handle, const json& request, std::uint32_t waitMs)
{
    const auto session = connectedSession(handle);
    if (!session)
        return std::nullopt;
    return ask(*session, request, waitMs);
}

std::optional<json> getSection(RSHANDLE handle, const std::string& section, std::uint32_t waitMs)
{
    auto reply = ask(handle, {{"op", "settings.get"}, {"section", section}}, waitMs);
    if (!reply)
        return std::nullopt;
    return reply->value("value", json());
}

bool setSection(RSHANDLE handle, const std::string& section, const json& value, std::uint32_t waitMs)
{
    return ask(handle, {{"op", "settings.set"}, {"section", section}, {"value", value}}, waitMs).has_value();
}

void copyText(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size));
}

std::string fieldText(const char* field, std::size_t size)
{
    const void* end = std::memchr(field, '\0', size);
    return std::string(field, end ? static_cast<const char*>(end) - field : size);
}

void parseAddress(const std::string& text, std::uint8_t out[4])
{
    unsigned parts[4] = {0, 0, 0, 0};
    char extra = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &extra) != 4 ||
        std::any_of(std::begin(parts), std::end(parts), [](unsigned p) { return p > 255; })) {
        std::memset(out, 0, 4);
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(parts[i]);
}

std::string addressText(const std::uint8_t in[4])
{
    return std::to_string(in[0]) + "." + std::to_string(in[1]) + "." + std::to_string(in[2]) + "." +
           std::to_string(in[3]);
}

std::int64_t secondsOf(const RssdkDateTime& dateTime)
{
    std::tm parts{};
    parts.tm_year = dateTime.year - 1900;
    parts.tm_mon = dateTime.month - 1;
    parts.tm_mday = dateTime.day;
    parts.tm_hour = dateTime.hour;
    parts.tm_min = dateTime.minute;
    parts.tm_sec = dateTime.second;
    return static_cast<std::int64_t>(timegm(&parts));
}

RssdkDateTime dateTimeOf(std::int64_t seconds)
{
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&value, &parts);
    RssdkDateTime dateTime{};
    dateTime.year = static_cast<std::uint16_t>(parts.tm_year + 1900);
    dateTime.month = static_cast<std::uint8_t>(parts.tm_mon + 1);
    dateTime.day = static_cast<std::uint8_t>(parts.tm_mday);
    dateTime.hour = static_cast<std::uint8_t>(parts.tm_hour);
    dateTime.minute = static_cast<std::uint8_t>(parts.tm_min);
    dateTime.second = static_cast<std::uint8_t>(parts.tm_sec);
    return dateTime;
}

void fillDeviceRecord(const json& device, RssdkDeviceRecord& record)
{
    const bool camera = device.value("kind", "") == "camera";
    record.kind = camera ? RSNET_KIND_IP_CAMERA : RSNET_KIND_RECORDER;
    const std::string firmware = device.value("firmware", "");
    copyText(record.board, sizeof record.board - 1, firmware);
    copyText(record.version, sizeof record.version - 1, firmware);
    const int analog = device.value("analogChannels", 0);
    const int digital = device.value("digitalChannels", 0);
    record.totalChannels = static_cast<std::uint8_t>(std::clamp(analog + digital, 0, 255));
    record.analogChannels = static_cast<std::uint8_t>(std::clamp(analog, 0, 255));
    record.deviceWord = wordOfMac(device.value("mac", ""));
    const json features = device.value("features", json::object());
    record.motionSupport = features.value("motion", true) ? 1 : 0;
    record.abilities = features.value("wifi", false) ? RSNET_ABILITY_WIFI : 0;
}

} // namespace rsnet

using namespace rsnet;

static_assert(sizeof(RssdkDateTime) == 8);
static_assert(sizeof(RssdkDeviceRecord) == 1232);
static_assert(offsetof(RssdkDeviceRecord, board) == 8);
static_assert(offsetof(RssdkDeviceRecord, deviceWord) == 160);
static_assert(offsetof(RssdkDeviceRecord, totalChannels) == 166);
static_assert(offsetof(RssdkDeviceRecord, analogChannels) == 245);
static_assert(offsetof(RssdkDeviceRecord, motionSupport) == 416);
static_assert(offsetof(RssdkDeviceRecord, abilities) == 432);
static_assert(offsetof(RssdkDeviceRecord, version) == 588);
static_assert(sizeof(RssdkFrameRecord) == 40);
static_assert(offsetof(RssdkFrameRecord, timeUs) == 16);
static_assert(offsetof(RssdkFrameRecord, rate) == 36);

extern "C" {

int32_t RSNetInit(void)
{
    core().calls.reopen();
    library().initialised = true;
    return 1;
}

void RSNetRelease(void)
{
    Library& lib = library();
    if (!lib.initialised.exchange(false))
        return;
    // Connections and stream openings under way end now, not at their limits.
    core().calls.endAll();
    stopAllStreams();
    stopAllUpgrades();
    // A connection still logging in reports that it did not reach its device, then no status report
    // follows. Its session stays in the table meanwhile: a stop of it on another thread finds it and
    // waits for that report, as a stop does.
    for (auto& session : lib.sessions.values())
        endLogin(*session);
    // Every connection taken out is ended here, also one a start added after the pass above.
    for (auto& session : lib.sessions.removeAll()) {
        endLogin(*session);
        session->jobs.stopAll();
        if (auto link = session->link())
            link->close();
    }
}

uint32_t RSNetGetLastError(void)
{
    return lastError();
}

RSHANDLE RSNetConnectionStart(const RssdkConnectRecord* record)
{
    Library& lib = library();
    if (!lib.initialised)
        return fail(RSNET_ERR_NOT_INITIALISED, 0u);
    if (!record || !record->host || !record->user || !record->password || !record->statusCallback)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0u);
    if (record->port <= 0 || record->port > 65535)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0u);
    auto session = std::make_shared<Session>();
    session->host = record->host;
    session->port = static_cast<std::uint16_t>(record->port);
    session->user = record->user;
    session->password = record->password;
    session->statusCallback = record->statusCallback;
    session->userValue = record->userValue;
    // Added with its login thread as one step, and only before a release began: a release finds every
    // connection with its thread, and ends each.
    std::lock_guard lock(session->mutex);
    std::int32_t handle = 0;
    if (!core().calls.unlessEnded([&] { handle = lib.sessions.add(session); }))
        return fail(RSNET_ERR_NOT_INITIALISED, 0u);
    if (handle == 0)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0u);
    session->connector = std::thread([session] { connect(session); });
    return static_cast<RSHANDLE>(handle);
}

void RSNetConnectionStop(RSHANDLE* handle)
{
    if (!handle)
        return;
    const RSHANDLE value = *handle;
    *handle = 0;
    const auto session = library().sessions.remove(static_cast<std::int32_t>(value));
    if (!session)
        return;
    // No status report after this returns; one running now ends first.
    session->statusGate.close();
    stopStreamsOf(value);
    stopUpgradesOf(value);
    endLogin(*session);
    // Closed before the jobs are stopped: a job waiting for the device's answer ends at once.
    if (auto link = session->link()) {
        link->request({{"op", "logout"}}, Millis(2000));
        link->close();
    }
    session->jobs.stopAll();
}

int32_t RSNetGetDevInfo(RSHANDLE connection, RssdkDeviceRecord* record, uint32_t size)
{
    if (!record || size < sizeof(RssdkDeviceRecord))
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    const auto session = connectedSession(connection);
    if (!session)
        return 0;
    // Asked afresh: the device's channels and features may have changed since the login.
    const auto reply = ask(*session, {{"op", "device.info"}}, kDefaultWaitMs);
    if (!reply)
        return 0;
    std::memset(record, 0, sizeof *record);
    fillDeviceRecord(reply->value("device", json::object()), *record);
    return 1;
}

} // extern "C"
