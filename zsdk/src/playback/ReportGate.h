#pragma once

#include "core/InternalApi.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zsdk {

// The user reports of one export, firmware upload or live play (its packets) and the one end they
// have. Reports run with no lock of the layer held, so a report may call back into the layer or
// take a lock its caller holds while it calls the layer. Whoever claims the end first (a stop, a
// logout, the vendor's own end) waits for the reports running on other threads and lets no new one
// start; whoever comes later waits until that end is complete. So every call that ends the record
// returns after its last report. A call from inside a report of the record, or on the thread that
// is ending it, never waits. A stop that holds the layer's lock claims the end there without waiting
// (claimEndOnly) and awaits the running report once the lock is let go (awaitOtherReports): a report
// may take as long as the caller's code takes, and other devices' calls go on meanwhile.
class ZSDK_INTERNAL ReportGate
{
public:
    // Runs report() unless the record is ending; false when it did not run.
    template <typename Report> bool report(Report&& report)
    {
        if (!enter())
            return false;
        struct Leave
        {
            ReportGate& gate;
            ~Leave() { gate.leave(); }
        } leave{*this};
        report();
        return true;
    }

    // True for the caller that claims the end, once the reports of other threads have returned; it
    // makes the last reports itself and then calls ended() (or released() when the end failed and
    // the record runs on). False for a later caller: once that end is complete when it waits, at once
    // when it does not (a vendor thread must not wait: the ender's vendor stop waits for it).
    bool claimEnd(bool waitForOtherEnd);
    // Claims the end as claimEnd(false) does, but waits for nothing: no report starts from now, and
    // one under way runs on. For a caller that holds a lock a report may be waiting for; it then
    // calls awaitOtherReports without that lock, and ended() or released().
    bool claimEndOnly();
    // Whether a report of another thread runs now; once the end is claimed, none starts after.
    bool othersReporting() const;
    // Waits until no report of another thread runs; a report of this thread (a stop from inside its
    // own report) is not waited for.
    void awaitOtherReports();
    void ended();
    void released();

    // True once an end is claimed.
    bool ending() const;
    // Whether another thread is ending the record now: neither this thread's own end nor one it
    // reports inside.
    bool endingElsewhere() const;
    // Waits until no other thread is ending the record.
    void awaitEndElsewhere();

private:
    bool enter();
    void leave();
    bool reportingHere() const;
    bool othersReportingLocked() const;
    bool endingElsewhereLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool ending_ = false;
    bool ended_ = false;
    std::thread::id ender_;
    std::vector<std::thread::id> reporters_; // one entry per report running
};

// Ends a claimed end when the scope ends, however it ends.
class ZSDK_INTERNAL EndClaim
{
public:
    enum Kind
    {
        WaitForOtherEnd, // a call that ends the record: returns after the record's last report
        VendorEnd,       // the vendor's own end, on its thread
    };
    EndClaim(ReportGate& gate, Kind kind) : gate_(gate), claimed_(gate.claimEnd(kind == WaitForOtherEnd)) {}
    ~EndClaim()
    {
        if (claimed_ && !kept_)
            gate_.ended();
    }
    EndClaim(const EndClaim&) = delete;
    EndClaim& operator=(const EndClaim&) = delete;

    explicit operator bool() const { return claimed_; }
    // The end failed: the record runs on and may be ended again.
    void release()
    {
        if (claimed_ && !kept_)
            gate_.released();
        kept_ = true;
    }

private:
    ReportGate& gate_;
    const bool claimed_;
    bool kept_ = false;
};

} // namespace zsdk
