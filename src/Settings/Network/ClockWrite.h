#pragma once

#include <QDateTime>
#include <chrono>
#include <zsdk/settings.h>

// Where the clock of a time save comes from, fixed when Save is pressed; the value itself is taken
// at the moment of the write, so that neither the time the page stayed open nor a slow device sets
// the device's clock back.
struct ClockSource
{
    using Moment = std::chrono::steady_clock::time_point;
    enum class Kind
    {
        Operator, // the date and time the operator typed, as typed
        Computer, // the PC's clock (Detect)
        Device    // the device's own clock, as read, run on since the read
    };

    Kind kind = Kind::Device;
    ZSDK_DateTime clock; // the operator's date and time, or the device's as read
    Moment readAt;       // when the device's clock was read

    // The clock to write at `moment`, when the PC's local time is `computer`.
    ZSDK_DateTime at(Moment moment, const QDateTime& computer) const;
    ZSDK_DateTime now() const { return at(std::chrono::steady_clock::now(), QDateTime::currentDateTime()); }
};

// A local date and time as the device's record holds it, to the nearest second.
ZSDK_DateTime dateTimeRecord(const QDateTime& local);

// When a time save sets the device clock. The page shows the clock to the minute (as it was read, or
// the PC's after Detect), and a save writes the whole time record; sending that value back would set
// the clock back by as long as the page was open. So a date and time the operator did not change go
// out as the clock they came from, taken at the moment of the write.
class ClockWrite
{
public:
    // A read of the device, answered at `at`: the page shows its clock, which is not the operator's.
    void read(const ZSDK_DateTime& deviceClock, ClockSource::Moment at)
    {
        m_shown = deviceClock;
        m_readAt = at;
        m_detected = false;
    }
    // Detect took the PC's date and time.
    void detected(const ZSDK_DateTime& computerClock)
    {
        m_shown = computerClock;
        m_detected = true;
    }
    // Where the clock of a save comes from, the page showing `shown`: the operator's when the date,
    // hour or minute differ from what the page was given.
    ClockSource source(const ZSDK_DateTime& shown) const;

private:
    ZSDK_DateTime m_shown;
    ClockSource::Moment m_readAt;
    bool m_detected = false;
};
