#pragma once

#include <zsdk/settings.h>

// When a time save sets the device clock. The page shows the clock as it was read (to the minute),
// and a save writes the whole time record; sending that reading back would set the clock back by
// as long as the page was open. So the date and time go out only when the operator changed them
// or took the PC's (Detect); otherwise the record carries the device's clock as read just before
// the write.
class ClockWrite
{
public:
    // A read of the device: the page shows its clock, which is not the operator's.
    void read(const ZSDK_DateTime& deviceClock)
    {
        m_read = deviceClock;
        m_detected = false;
    }
    // Detect took the PC's date and time.
    void detected() { m_detected = true; }
    // Whether the page's date and time are the operator's to write.
    bool mustWrite(const ZSDK_DateTime& shown) const;
    // The record to write: `page` with the device's clock of now when it is not the operator's.
    static ZSDK_TimeSettings record(ZSDK_TimeSettings page, bool writeClock, const ZSDK_DateTime& deviceNow);

private:
    ZSDK_DateTime m_read;
    bool m_detected = false;
};
