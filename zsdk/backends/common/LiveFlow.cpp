/*
 * Runs a live play against whichever vendor library the operations table points to, and undoes the
 * steps already taken when one fails. A play is tied to its frames by a key made from its play
 * handle: play() opens the key's entry before the vendor start, and stop() closes it after the
 * vendor stop. Frames come in between through deliver(), whose outcome becomes the number handed
 * back to the vendor callback.
 */
#include "common/LiveFlow.h"

#include "backend/BaseSdkInterface.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "playback/LivePlayInfo.h"

namespace zsdk::backends {
namespace {

// Must give the same number as LiveStreams::open, or stop() would close nothing. Going through
// uint32_t keeps the sign from spreading: handle -1 gives 0xFFFFFFFF on a 64-bit build too.
uintptr_t keyOf(const LivePlayInfo& play)
{
    return static_cast<uintptr_t>(static_cast<uint32_t>(play.playHandle()));
}

void copyOut(const ZSDK_Result& local, ZSDK_Result* result)
{
    if (result)
        *result = local;
}

} // namespace

bool LiveFlow::play(BaseSdkInterface& backend, uintptr_t session, LivePlayInfo& play,
                    ZSDK_Result* result) const
{
    // Opened first because a library that takes its data callback with the start needs the key in
    // that call.
    const uintptr_t key = LiveStreams::open(backend, play.playHandle());
    int32_t vendorPlay = -1;
    if (!operations_.start(session, play.request(), key, &vendorPlay)) {
        const int32_t error = lastError();
        LiveStreams::close(key);
        traceLine(std::string(family_.name()) + " live start failed: " + std::to_string(error));
        return fail(result, ZSDK_ERR_LIVE_START, error);
    }
    traceLine(std::string(family_.name()) + " live stream " + std::to_string(vendorPlay));
    // Known before the callback is set: the stream's first frames (its opening key frame among
    // them) may arrive before setCallback returns, and frames are matched to the play by it.
    play.setVendorHandle(vendorPlay);
    if (operations_.setCallback && !operations_.setCallback(session, vendorPlay, key)) {
        // Read before the stop below, whose own vendor call could replace the number.
        const int32_t error = lastError();
        operations_.stop(session, vendorPlay);
        LiveStreams::close(key);
        return fail(result, ZSDK_ERR_LIVE_DELIVERY, error);
    }
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool LiveFlow::stop(uintptr_t session, LivePlayInfo& play, ZSDK_Result* result) const
{
    logLine(std::string(family_.name()) +
            " live stop: " + handleToString(static_cast<uint32_t>(play.playHandle())));
    ZSDK_Result local{};
    const int32_t vendorPlay = play.vendorHandle();
    bool removed = true;
    if (operations_.removeCallback && !operations_.removeCallback(session, vendorPlay)) {
        removed = false;
        // If the stop fails as well, its code and number replace these; the answer is false either
        // way.
        local = ZSDK_Result{ZSDK_ERR_LIVE_STOP_2, lastError(), 0};
    }
    const bool stopped = operations_.stop(session, vendorPlay);
    if (!stopped)
        local = ZSDK_Result{ZSDK_ERR_LIVE_STOP, lastError(), 0};
    // Also after a failed stop no frame of the play reaches the layer any more.
    LiveStreams::close(keyOf(play));
    copyOut(local, result);
    return removed && stopped;
}

int32_t LiveFlow::answerOf(LiveStreams::Outcome outcome, uintptr_t key, int32_t vendorPlay) const
{
    switch (outcome) {
    case LiveStreams::Outcome::Delivered:
        return 1;
    case LiveStreams::Outcome::NoPlay:
        logLine(std::string(family_.name()) +
                " live frame of no play: " + handleToString(static_cast<uint64_t>(key)));
        return 0;
    case LiveStreams::Outcome::OtherVendorHandle:
        logLine(std::string(family_.name()) + " live frame of another stream: " + std::to_string(vendorPlay));
        return 0;
    case LiveStreams::Outcome::BeforeKeyFrame:
        return 0;
    }
    return 0;
}

} // namespace zsdk::backends
