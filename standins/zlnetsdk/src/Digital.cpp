// libzlnetsdk's digital channels: the recorder's links to IP cameras, their connection states, and
// the recorder's own search for cameras, reported to the library's one search callback.

#include "Library.h"
#include "zlnetsdk.h"
#include "zstandin/CallbackGate.h"
#include "zstandin/RecordText.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Configures a recorder's digital channels, reports their connection states and runs camera
// searches in the background. Configuration and state calls ask the device and wait for the
// answer, while a search runs on its own thread and passes each camera found to a callback. One
// process-wide Searches object holds the current callback and the search threads under a mutex.
// Each search keeps the target that was current at its start, and replacing or removing that
// target closes its gate, which silences searches still running. Shutting down closes the gate
// first and then joins the threads.
static_assert(sizeof(ZLNET_ChannelStateEntry) == 40);
static_assert(sizeof(ZLNET_ChannelState) == 40964);
static_assert(sizeof(ZLNET_SearchedDevice) == 256);
static_assert(offsetof(ZLNET_SearchedDevice, ip) == 68);
static_assert(offsetof(ZLNET_SearchedDevice, port) == 132);

namespace {

using nlohmann::json;
using zstandin::Millis;

constexpr Millis kWait{10000};

template <typename T> T fail(std::uint32_t error, T answer)
{
    return zlnet::core().fail(static_cast<std::int32_t>(error), answer);
}

// A text field of the caller's record, never read past its end.
template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    const void* end = std::memchr(field, '\0', N);
    return std::string(field, end ? static_cast<const char*>(end) - field : N);
}

// Keeps two cases apart: nullopt means the request failed, while an answer without a usable
// channel list gives an empty array.
std::optional<json> digitalChannels(std::int32_t login)
{
    const auto reply = zlnet::core().ask(login, {{"op", "digital.get"}}, kWait);
    if (!reply)
        return std::nullopt;
    const json channels = reply->value("channels", json::array());
    return channels.is_array() ? channels : json::array();
}

// The search callback as it was set: removing it closes its gate, so no call follows the removal.
struct SearchTarget
{
    ZlnetSearchDeviceCallback callback = nullptr;
    uintptr_t user = 0;
    zstandin::CallbackGate gate;
};

class Searches
{
public:
    ~Searches() { joinAll(); }

    void setTarget(std::shared_ptr<SearchTarget> target)
    {
        std::shared_ptr<SearchTarget> old;
        {
            std::lock_guard lock(mutex_);
            old = std::exchange(target_, std::move(target));
        }
        // Closed only after mutex_ is released, so nothing the gate does runs with the lock held.
        if (old)
            old->gate.close();
    }
    std::shared_ptr<SearchTarget> target() const
    {
        std::lock_guard lock(mutex_);
        return target_;
    }
    // Runs a search on a thread of its own; the threads of searches that ended are joined here.
    void start(std::function<void()> body)
    {
        std::vector<Search> ended;
        {
            std::lock_guard lock(mutex_);
            for (auto it = searches_.begin(); it != searches_.end();) {
                // The flag is set as the thread's last step, so joining these takes almost no
                // time. A callback that starts another search is still inside its own body, so its
                // thread is not marked and does not try to join itself.
                if (*it->done) {
                    ended.push_back(std::move(*it));
                    it = searches_.erase(it);
                } else {
                    ++it;
                }
            }
            // Shared by the thread and its list entry, so the flag stays valid even after the
            // entry is gone, as when joinAll detaches the thread.
            auto done = std::make_shared<std::atomic<bool>>(false);
            searches_.push_back({std::thread([body = std::move(body), done] {
                                     body();
                                     *done = true;
                                 }),
                                 done});
        }
        for (Search& search : ended)
            search.thread.join();
    }
    void joinAll()
    {
        // The list is taken out under the lock and joined without it, so a search that needs
        // mutex_ in the meantime can finish.
        std::vector<Search> running;
        {
            std::lock_guard lock(mutex_);
            running.swap(searches_);
        }
        for (Search& search : running) {
            // A thread cannot join itself, so when this is reached from within a search callback,
            // that search is detached and runs to its end alone.
            if (search.thread.get_id() == std::this_thread::get_id())
                search.thread.detach();
            else if (search.thread.joinable())
                search.thread.join();
        }
    }

private:
    struct Search
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    mutable std::mutex mutex_;
    std::shared_ptr<SearchTarget> target_;
    std::vector<Search> searches_;
};

Searches& searches()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static Searches& instance = *new Searches();
    return instance;
}

// Reports to the callback that was set when the search started: a removed or replaced one gets
// nothing more.
void reportCameras(std::int32_t login, std::int32_t kind, const std::shared_ptr<SearchTarget>& target)
{
    const auto reply = zlnet::core().ask(
        login, {{"op", "cameras.search"}, {"protocol", kind == ZLNET_LINK_ONVIF ? "onvif" : "native"}},
        kWait);
    if (!reply)
        return;
    // The record lives only for one turn of the loop, so a callback must copy what it wants to
    // keep. Without a target the search still runs and its results are dropped.
    for (const json& camera : reply->value("cameras", json::array())) {
        if (!camera.is_object())
            continue;
        ZLNET_SearchedDevice device{};
        device.kind = kind;
        zstandin::copyText(device.name, camera, "model");
        zstandin::copyText(device.ip, camera, "address");
        device.port = camera.value("port", 0);
        zstandin::copyText(device.mac, camera, "mac");
        if (target)
            target->gate.run([&] { target->callback(0, &device, target->user); });
    }
}

} // namespace

void zlnet::endSearches()
{
    // Closing the gate comes first, so searches that are still waiting for an answer report
    // nothing while they are joined.
    searches().setTarget(nullptr);
    searches().joinAll();
}

extern "C" {

// Writes entries 0 to count - 1 in order, using the position as the device's index; channels from
// count on are left alone. A failed request stops the loop, and the entries before it stay
// written.
int32_t ZLNET_SetDigitalChannelConfig(int32_t login, const ZLNET_DigitalChannelConfig* config)
{
    if (!config || config->count < 0 || config->count > static_cast<int32_t>(std::size(config->channels)))
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto channels = digitalChannels(login);
    if (!channels)
        return 0;
    // More links than the device has digital channels: nothing is written.
    if (config->count > static_cast<int32_t>(channels->size()))
        return fail(ZLNET_ERR_CHANNEL, 0);
    for (int32_t i = 0; i < config->count; ++i) {
        const ZLNET_DigitalChannel& entry = config->channels[i];
        const json value{{"enabled", entry.enabled != 0},
                         {"address", fieldText(entry.ip)},
                         {"port", entry.port},
                         {"user", fieldText(entry.user)},
                         {"password", fieldText(entry.password)},
                         {"protocol", entry.linkKind == ZLNET_LINK_ONVIF ? "onvif" : "native"}};
        if (!zlnet::core().ask(login, {{"op", "digital.set"}, {"index", i}, {"value", value}}, kWait))
            return 0;
    }
    return 1;
}

int32_t ZLNET_QueryChannelState(int32_t login, ZLNET_ChannelState* state)
{
    if (!state)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto channels = digitalChannels(login);
    if (!channels)
        return 0;
    // Cleared only once the device has answered, so a failed call leaves the caller's record as it
    // was. It also sets count to 0, which the loop uses as its next free slot.
    std::memset(state, 0, sizeof *state);
    for (const json& channel : *channels) {
        if (state->count == static_cast<int32_t>(std::size(state->channels)))
            break;
        ZLNET_ChannelStateEntry& entry = state->channels[state->count++];
        entry.channel = channel.value("channel", 0);
        const std::string text = channel.value("state", "");
        // Any text other than the two known ones, including a missing state, counts as offline.
        entry.state = text == "connected"  ? ZLNET_CHANNEL_CONNECTED
                      : text == "disabled" ? ZLNET_CHANNEL_DISABLED
                                           : ZLNET_CHANNEL_OFFLINE;
    }
    return 1;
}

// A null callback stores no target, which removes the current one. Setting the same callback again
// still makes a new target, so searches already running go silent.
int32_t ZLNET_SetSearchDeviceCallBack(ZlnetSearchDeviceCallback callback, uintptr_t user)
{
    std::shared_ptr<SearchTarget> target;
    if (callback) {
        target = std::make_shared<SearchTarget>();
        target->callback = callback;
        target->user = user;
    }
    searches().setTarget(std::move(target));
    return 1;
}

int32_t ZLNET_SearchDeviceControl(int32_t login, int32_t start, int32_t kind)
{
    if (!zlnet::core().logins.find(login))
        return fail(ZLNET_ERR_NOT_LOGGED_IN, 0);
    if (start != 1 || (kind != ZLNET_LINK_NATIVE && kind != ZLNET_LINK_ONVIF))
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    // The target is captured here, on the caller's thread, and not when the search gets its
    // answer. The 1 returned says only that the search was started; a failed request shows up as
    // no callbacks.
    searches().start([login, kind, target = searches().target()] { reportCameras(login, kind, target); });
    return 1;
}

} // extern "C"
