#pragma once
// One firmware upload of a stand-in: the package file sent in chunks over a connection of its own,
// then the device's upgrade states, reported on the upload's own thread as the libraries' upgrade
// callbacks give them, a (total, sent) pair each:
//   (package size, bytes sent)  while uploading;
//   (-1, percent 1-100)         while the device installs;
//   (0, -1)                     installed, the device restarts with the new firmware (last report);
//   (0, -2)                     the upload or the installation failed (last report).
// stop() has the stand-ins' callback contract: from another thread it waits for a report that is
// running, from inside a report it returns at once, and no report follows it.

#include "zstandin/LibraryCore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zstandin {

class FirmwareUpload
{
public:
    using Report = std::function<void(std::int32_t total, std::int32_t sent)>;

    struct Opened
    {
        std::shared_ptr<FirmwareUpload> upload; // null on failure
        std::int32_t error = 0;                 // the library's number of why it did not open
    };

    // Reads the package at `path` and asks the device of `session` to take an upload of its size.
    // A package that cannot be read, is empty or too large gives `badArgument`; the other failures
    // the core's numbers (connect, time-out, the device's refusal).
    static Opened open(const LibraryCore& core, const Session& session, const std::string& path,
                       std::int32_t badArgument);
    ~FirmwareUpload();
    FirmwareUpload(const FirmwareUpload&) = delete;
    FirmwareUpload& operator=(const FirmwareUpload&) = delete;

    // Starts sending on the upload's thread; false when it was started or stopped already.
    bool start(Report report);
    // Begins a stop without waiting: the device reads at once that the client leaves. Uploads
    // stopped together are left first, each, so that their devices let them go side by side and
    // their stops wait out one bound together, not one each.
    void leave();
    void stop();

private:
    struct State;
    explicit FirmwareUpload(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// Stops uploads together (a logout's or a cleanup's): each is left before any stop waits, so their
// devices let them go side by side and the stops wait out one bound, not one each. `upload(item)`
// gives what has leave() and stop() for an item of `items`.
template <typename Items, typename UploadOf> void stopTogether(const Items& items, UploadOf upload)
{
    for (const auto& item : items)
        upload(item).leave();
    for (const auto& item : items)
        upload(item).stop();
}

} // namespace zstandin
