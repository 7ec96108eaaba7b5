#include "zstandin/StartHold.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace zstandin {

namespace {

// Long enough for a short download or a failing upload to end, short enough that a caller whose
// start never reports is not held for long.
constexpr auto kBound = std::chrono::seconds(10);

} // namespace

std::shared_ptr<StartHold> StartHold::fromEnvironment()
{
    const char* value = std::getenv("ZSTANDIN_START_RETURNS_AFTER");
    const std::string text = value ? value : "";
    const Until until = text == "first" ? Until::First : text == "end" ? Until::End : Until::Nothing;
    return std::shared_ptr<StartHold>(new StartHold(until));
}

void StartHold::delivered()
{
    {
        std::lock_guard lock(mutex_);
        delivered_ = true;
    }
    changed_.notify_all();
}

void StartHold::ended()
{
    {
        std::lock_guard lock(mutex_);
        delivered_ = true;
        ended_ = true;
    }
    changed_.notify_all();
}

void StartHold::awaitRelease() const
{
    if (until_ == Until::Nothing)
        return;
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kBound, [this] { return until_ == Until::First ? delivered_ : ended_; });
}

} // namespace zstandin
