#pragma once
// The inside of libRSNet: its last error, its handle tables, the connections (one control connection
// to a device each, with the status reports and the background jobs that run on it).

#include "RSNet.h"
#include "zstandin/CallbackGate.h"
#include "zstandin/Connection.h"
#include "zstandin/HandleTable.h"
#include "zstandin/LibraryCore.h"
#include "zstandin/MediaStream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rsnet {

using nlohmann::json;
using zwire::Millis;

constexpr std::uint32_t kDefaultWaitMs = 10000;
// No wait of the library exceeds this, whatever a caller passes.
constexpr std::uint32_t kLongestWaitMs = 600000;
constexpr Millis kConnectWait{5000};

// The library's core: its last error (per thread) and the device's refusal words with their numbers.
const zstandin::LibraryCore& core();
void setLastError(std::uint32_t error);
std::uint32_t lastError();
template <typename T> T fail(std::uint32_t error, T result)
{
    setLastError(error);
    return result;
}

Millis boundedWait(std::uint32_t waitMs);
// The library's error number of a device's refusal or of a failed exchange.
std::uint32_t errorOf(const json& reply);
std::uint32_t errorOf(const zstandin::RequestResult& result);

// Threads that run work for a connection in the background (camera search, format, reboot reports,
// day queries). Their callbacks pass one gate; stopAll() wakes their waits, closes the gate and joins
// them (a job that stops its own connection from inside its callback is left to end by itself).
class Jobs
{
public:
    ~Jobs() { stopAll(); }
    void start(std::function<void(Jobs&)> body);
    // Sleeps up to `wait`; false when the jobs are being stopped.
    bool sleep(Millis wait);
    // Runs a callback unless the jobs are stopped; false when it did not run.
    template <typename Fn> bool call(Fn&& fn) { return gate_.run(std::forward<Fn>(fn)); }
    bool stopping() const { return stopping_; }
    void stopAll();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    zstandin::CallbackGate gate_;
    std::list<std::thread> threads_;
};

// One connection of RSNetConnectionStart.
struct Session
{
    // The login thread is joined, or left to end by itself when the last reference goes on it.
    ~Session();

    std::string host;
    std::uint16_t port = 0;
    std::string user;
    std::string password;
    RSNetStatusCallback statusCallback = nullptr;
    void* userValue = nullptr;

    zstandin::CallbackGate statusGate;
    std::mutex mutex; // guards the members below
    std::shared_ptr<zstandin::Connection> connection;
    std::string token;
    json device; // the device's description, from the login
    std::thread connector;
    Jobs jobs;
    std::mutex eventMutex; // held while the listener runs
    std::function<void(const json&)> eventListener;

    void reportStatus(std::int32_t status);
    // Events of the control connection (a format's progress) go to the listener set now; clearing it
    // waits for a call of it that is running.
    void setEventListener(std::function<void(const json&)> listener);
    void dispatchEvent(const json& event);
    std::shared_ptr<zstandin::Connection> link();
    std::string sessionToken();
    json deviceInfo();
};

struct Library
{
    std::atomic<bool> initialised{false};
    zstandin::HandleTable<Session> sessions;
};
Library& library();

// The connection of a handle when it is up; null with the last error set otherwise.
std::shared_ptr<Session> connectedSession(RSHANDLE handle);
// One request of a connection; nullopt (last error set) when it failed.
std::optional<json> ask(Session& session, const json& request, std::uint32_t waitMs);
std::optional<json> ask(RSHANDLE handle, const json& request, std::uint32_t waitMs);
// A section of the device's state.
std::optional<json> getSection(RSHANDLE handle, const std::string& section, std::uint32_t waitMs);
bool setSection(RSHANDLE handle, const std::string& section, const json& value, std::uint32_t waitMs);

// Ends the streams, downloads and upgrades of a connection (Streams.cpp, Upgrade.cpp).
void stopStreamsOf(RSHANDLE connection);
void stopAllStreams();
void stopUpgradesOf(RSHANDLE connection);
void stopAllUpgrades();

// Texts into fixed fields: cut to the field, NUL-terminated when there is room.
void copyText(char* field, std::size_t size, const std::string& text);
std::string fieldText(const char* field, std::size_t size);
// "a.b.c.d" into four bytes; all zero when it is not an address.
void parseAddress(const std::string& text, std::uint8_t out[4]);
std::string addressText(const std::uint8_t in[4]);

void fillDeviceRecord(const json& device, RssdkDeviceRecord& record);

// Date-times of the device's wall clock (seconds since 1970, read as UTC).
std::int64_t secondsOf(const RssdkDateTime& dateTime);
RssdkDateTime dateTimeOf(std::int64_t seconds);

} // namespace rsnet

namespace rsnet {
// Media streams of a connection (Streams.cpp).
const RssdkFrameRecord* frameRecordOf(const zstandin::MediaFrame& frame, std::vector<std::uint8_t>& buffer);
std::int32_t addStream(std::shared_ptr<zstandin::MediaStream> media, RSHANDLE connection);
bool stopStream(RSHANDLE handle);
std::shared_ptr<zstandin::MediaStream> openStream(RSHANDLE connection, json request, std::uint32_t* error);
} // namespace rsnet
