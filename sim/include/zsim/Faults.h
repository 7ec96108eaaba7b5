#pragma once
// Faults injected into one simulated device by tests and by the control interface.

#include <algorithm>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zsim {

// Applies to the requests of one operation ("login", "settings.get", "stream.open", ...).
struct OperationFault
{
    int delayMs = 0;                // answer only after this long
    std::optional<int> vendorError; // fail with this vendor error number
    int count = -1;                 // how many requests it applies to; -1: all
    // The request is read and never answered, the connection kept (the device hangs on this
    // operation only); the other fields do not apply.
    bool unanswered = false;
};

// Where an operation that runs on for a while fails instead of refusing to start.
struct FaultStage
{
    // Archive streams and downloads: an error event after this many video frames; -1: refuse at once.
    int afterFrames = -1;
    // Firmware upload: an error when the upgrade reaches this state ("uploading", "upgrading",
    // "finished", "rebooting"); empty: refuse at once.
    std::string atState;
    // Firmware upload: at atState the device says nothing more (no final state) instead of failing.
    // The operation fault's delayMs is then how long it takes to let the upload go once the client
    // has closed the connection.
    bool silent = false;
};

// How the device's next restarts go.
struct RestartFault
{
    bool neverBack = false;      // it goes away and stays away (until set online by hand)
    double startingSeconds = -1; // once back, logins are refused as "starting" this long; -1: the site's
};

struct StreamFault
{
    int cutAfterFrames = -1; // close every stream after it sent this many video frames; -1: never
    int corruptEvery = 0;    // scramble every n-th video frame (keeping its start code); 0: never
    // Live streams of these channels stay open but send nothing (the channel's camera is away while
    // the device answers).
    std::vector<int> silentChannels;

    bool silences(int channel) const
    {
        return std::find(silentChannels.begin(), silentChannels.end(), channel) != silentChannels.end();
    }
};

class FaultTable
{
public:
    void setOperation(const std::string& op, const OperationFault& fault, const FaultStage& stage = {});
    void setStream(const StreamFault& fault);
    void setRestart(const RestartFault& fault);
    // The device keeps its connections and reads every request, but answers none and its streams
    // send nothing (a device that hangs).
    void setSilent(bool silent);
    void clear();

    // The fault for one request of the operation, used up by one when it has a count.
    // The stage it fails at goes to *stage when asked for. An unanswered fault is not taken here.
    std::optional<OperationFault> take(const std::string& op, FaultStage* stage = nullptr);
    // Whether one request of the operation goes unanswered; used up by one when it has a count.
    bool takeUnanswered(const std::string& op);
    StreamFault stream() const;
    RestartFault restart() const;
    bool silent() const;

    nlohmann::json toJson() const;
    // Reads {"operations": {op: {...}}, "stream": {...}, "restart": {...}, "silent": bool}; throws
    // std::runtime_error on a bad document.
    void apply(const nlohmann::json& document);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::pair<OperationFault, FaultStage>> operations_;
    StreamFault stream_;
    RestartFault restart_;
    bool silent_ = false;
};

} // namespace zsim
