#include "ClockWrite.h"

namespace {

QDateTime asUtc(const ZSDK_DateTime& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
}

ZSDK_DateTime fromUtc(const QDateTime& utc)
{
    ZSDK_DateTime t;
    const QDate date = utc.date();
    const QTime time = utc.time();
    t.year = static_cast<uint16_t>(date.year());
    t.month = static_cast<uint8_t>(date.month());
    t.day = static_cast<uint8_t>(date.day());
    t.hour = static_cast<uint8_t>(time.hour());
    t.minute = static_cast<uint8_t>(time.minute());
    t.second = static_cast<uint8_t>(time.second());
    return t;
}

// Milliseconds rounded to the nearest whole second.
qint64 nearestSecondMs(qint64 ms)
{
    return (ms + 500) / 1000 * 1000;
}

} // namespace

ZSDK_DateTime dateTimeRecord(const QDateTime& local)
{
    // The local fields, kept apart from any zone: the record holds the wall clock.
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    return fromUtc(QDateTime::fromMSecsSinceEpoch(nearestSecondMs(wall.toMSecsSinceEpoch()), Qt::UTC));
}

ZSDK_DateTime ClockSource::at(Moment moment, const QDateTime& computer) const
{
    switch (kind) {
    case Kind::Operator:
        return clock;
    case Kind::Computer:
        return dateTimeRecord(computer);
    case Kind::Device:
        break;
    }
    const QDateTime read = asUtc(clock);
    if (!read.isValid())
        return clock;
    // The device tells whole seconds: its clock stood half a second past the reading on average.
    const qint64 ran = std::chrono::duration_cast<std::chrono::milliseconds>(moment - readAt).count();
    return fromUtc(
        QDateTime::fromMSecsSinceEpoch(nearestSecondMs(read.toMSecsSinceEpoch() + 500 + ran), Qt::UTC));
}

ClockSource ClockWrite::source(const ZSDK_DateTime& shown) const
{
    ClockSource source;
    // The page edits the date, the hour and the minute; the seconds are those it was given.
    const bool changed = shown.year != m_shown.year || shown.month != m_shown.month ||
                         shown.day != m_shown.day || shown.hour != m_shown.hour ||
                         shown.minute != m_shown.minute;
    source.kind = changed      ? ClockSource::Kind::Operator
                  : m_detected ? ClockSource::Kind::Computer
                               : ClockSource::Kind::Device;
    source.clock = changed ? shown : m_shown;
    source.readAt = m_readAt;
    return source;
}
