/*
 * Keeps a list of the threads that are reporting now, and two flags for the end, under one mutex.
 * enter() and leave() edit the list, claimEnd() and claimEndOnly() raise ending_, and ended() or
 * released() settles the claim. Changes that can let a waiter go on are announced on changed_, and
 * the waiter then checks its condition afresh.
 */
#include "ReportGate.h"

#include <algorithm>

namespace zsdk {

bool ReportGate::enter()
{
    std::lock_guard lock(mutex_);
    // Checked under the same lock as the entry below, so a report is either listed before the
    // claim or refused after it.
    if (ending_ || ended_)
        return false;
    reporters_.push_back(std::this_thread::get_id());
    return true;
}

void ReportGate::leave()
{
    {
        std::lock_guard lock(mutex_);
        const auto self = std::find(reporters_.begin(), reporters_.end(), std::this_thread::get_id());
        // One entry goes per call: a thread that reports inside its own report is listed twice and
        // still counts as reporting when the inner one returns.
        if (self != reporters_.end())
            reporters_.erase(self);
    }
    changed_.notify_all();
}

bool ReportGate::reportingHere() const
{
    // Takes no lock itself: callers already hold mutex_, which is not recursive.
    return std::find(reporters_.begin(), reporters_.end(), std::this_thread::get_id()) != reporters_.end();
}

bool ReportGate::claimEnd(bool waitForOtherEnd)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    for (;;) {
        if (ended_)
            return false;
        if (!ending_)
            break;
        // Someone else is ending it: a report of this thread, or the ender itself, would wait for
        // its own end.
        if (!waitForOtherEnd || ender_ == self || reportingHere())
            return false;
        // After released() the loop finds ending_ down and this caller claims the end itself;
        // after ended() it returns false.
        changed_.wait(lock);
    }
    ending_ = true;
    ender_ = self;
    // ending_ is already up, so no thread can join the list during this wait.
    changed_.wait(lock, [&] { return !othersReportingLocked(); });
    return true;
}

bool ReportGate::claimEndOnly()
{
    std::lock_guard lock(mutex_);
    if (ended_ || ending_)
        return false;
    ending_ = true;
    ender_ = std::this_thread::get_id();
    return true;
}

bool ReportGate::othersReporting() const
{
    std::lock_guard lock(mutex_);
    return othersReportingLocked();
}

void ReportGate::awaitOtherReports()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !othersReportingLocked(); });
}

bool ReportGate::othersReportingLocked() const
{
    const std::thread::id self = std::this_thread::get_id();
    return std::any_of(reporters_.begin(), reporters_.end(), [&](std::thread::id t) { return t != self; });
}

void ReportGate::ended()
{
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        // A default id equals that of no running thread.
        ender_ = std::thread::id();
    }
    changed_.notify_all();
}

void ReportGate::released()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = false;
        ender_ = std::thread::id();
    }
    changed_.notify_all();
}

bool ReportGate::ending() const
{
    std::lock_guard lock(mutex_);
    return ending_ || ended_;
}

bool ReportGate::endingElsewhereLocked() const
{
    return ending_ && !ended_ && ender_ != std::this_thread::get_id() && !reportingHere();
}

bool ReportGate::endingElsewhere() const
{
    std::lock_guard lock(mutex_);
    return endingElsewhereLocked();
}

void ReportGate::awaitEndElsewhere()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !endingElsewhereLocked(); });
}

} // namespace zsdk
