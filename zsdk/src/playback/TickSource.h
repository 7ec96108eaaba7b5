#pragma once

#include <cstdint>
#include <functional>

namespace zsdk {

// Something that calls a function repeatedly on a thread of its own. The pacing queue uses it so that
// tests can drive its ticks by hand.
//
// A tick gets the milliseconds from the previous tick's due time to its own and answers how many
// milliseconds after its own due time it wants the next one (the source caps that at its interval):
// a queue whose next packet is due between two regular ticks is woken when it is due, not up to a
// whole interval later.
using TickFunction = std::function<uint64_t(uint64_t elapsedMs)>;

class TickSource
{
public:
    virtual ~TickSource() = default;

    // Starts the ticks; calling it again while running restarts with the new function. The first
    // tick comes at once (0 ms elapsed): what is due at the start is not held back a whole interval.
    virtual void start(TickFunction onTick) = 0;
    // Stops the ticks and returns after a tick that is running has ended. Never call it from a tick.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

} // namespace zsdk
