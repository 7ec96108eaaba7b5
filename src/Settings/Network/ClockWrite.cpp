#include "ClockWrite.h"

bool ClockWrite::mustWrite(const ZSDK_DateTime& shown) const
{
    // The page edits the date, the hour and the minute; the seconds are the reading's.
    return m_detected || shown.year != m_read.year || shown.month != m_read.month ||
           shown.day != m_read.day || shown.hour != m_read.hour || shown.minute != m_read.minute;
}

ZSDK_TimeSettings ClockWrite::record(ZSDK_TimeSettings page, bool writeClock, const ZSDK_DateTime& deviceNow)
{
    if (!writeClock)
        page.deviceTime = deviceNow;
    return page;
}
