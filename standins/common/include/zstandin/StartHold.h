#pragma once
// A test knob for the callers' start races. With ZSTANDIN_START_RETURNS_AFTER set to "first" (the first
// frame or report of what was started) or "end" (its last report), a start call of a download or an
// upload returns only once that was delivered (or after a bound), so the caller's callbacks certainly
// run while its start has not returned yet. Unset, nothing waits. Read at each start.

#include <condition_variable>
#include <memory>
#include <mutex>

namespace zstandin {

class StartHold
{
public:
    static std::shared_ptr<StartHold> fromEnvironment();

    // Called after a frame or report was delivered, and after the last report.
    void delivered();
    void ended();
    // Called by the start once the delivery runs: waits as the knob asks.
    void awaitRelease() const;

private:
    enum class Until
    {
        Nothing,
        First,
        End,
    };
    explicit StartHold(Until until) : until_(until) {}

    const Until until_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool delivered_ = false;
    bool ended_ = false;
};

} // namespace zstandin
