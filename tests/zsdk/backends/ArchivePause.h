#pragma once
// What a paused archive play may still deliver. Its pacing queue's clock stands still while it is
// paused, and every packet the queue released (or is handing over) carries a play timestamp at or
// before that clock; so the pictures that were on their way when the pause came are told from a
// play that goes on by their timestamps, not by a silence of some length.

#include "LivePacketLog.h"
#include "playback/PlayRegistries.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>

namespace backendtest {

// The play clock of a running archive play's pacing queue; 0 for a play that is gone.
inline uint64_t pacingClock(int32_t playHandle)
{
    const auto play = zsdk::archivePlays().findAny(playHandle);
    return play ? play->pacingQueue().clock() : 0;
}

// Called as soon as the pause of `playHandle` returned: watches the paused play over `interval` (in
// which a running play would deliver several pictures) and checks that its clock stood still and that
// it delivered nothing but what was already on its way. Returns the packets delivered by then.
inline int expectHeldWhilePaused(int32_t playHandle, PacketLog& log,
                                 std::chrono::milliseconds interval = 400ms)
{
    const int atPause = log.count;
    const uint64_t pausedAt = pacingClock(playHandle);
    EXPECT_GT(pausedAt, 0u) << "the play ran before its pause";
    // An interval in which nothing may happen: a sleep is the check itself.
    std::this_thread::sleep_for(interval);
    EXPECT_EQ(pacingClock(playHandle), pausedAt) << "the play's clock stands still while paused";
    const auto packets = log.snapshot();
    for (std::size_t i = static_cast<std::size_t>(atPause); i < packets.size(); ++i) {
        EXPECT_LE(packets[i].fields.playTimestamp, pausedAt)
            << "packet " << i << " was released after the pause (it was not on its way yet)";
    }
    return static_cast<int>(packets.size());
}

} // namespace backendtest
