#pragma once

#include <functional>

namespace zsdk {

// Something that calls a function periodically on a thread of its own. The pacing queue uses it so that
// tests can drive its ticks by hand.
class TickSource
{
public:
    virtual ~TickSource() = default;

    // Starts the ticks; calling it again while running restarts with the new function.
    virtual void start(std::function<void()> onTick) = 0;
    // Stops the ticks and returns after a tick that is running has ended. Never call it from a tick.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

} // namespace zsdk
