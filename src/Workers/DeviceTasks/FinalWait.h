#pragma once

#include <QDebug>
#include <chrono>
#include <functional>

namespace DeviceTasks {

// How long the close waits at most for device work under way: the close has had the device layer
// end the connects and reads under way first (zsdk::abortDeviceCalls), so such work ends at once
// and the limit is passed only by a call that hangs.
constexpr std::chrono::milliseconds kFinalWaitLimit{60000};

// One final wait of the close: `wait` is given the limit in milliseconds and answers whether the
// work ended within it. Past the limit a line names the work and the close goes on without it.
inline bool finalWait(const char* what, const std::function<bool(int timeoutMs)>& wait)
{
    if (wait(int(kFinalWaitLimit.count())))
        return true;
    qWarning() << what << "still busy after" << kFinalWaitLimit.count()
               << "ms at the close; left to end by itself";
    return false;
}

} // namespace DeviceTasks
