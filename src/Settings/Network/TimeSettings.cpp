/*
 * Lets the page edit the device's time record and writes it back with a clock taken at the moment
 * of the write. An answer to getTimeSettings() goes to m_clock and to the record; the date and
 * time setters change the record alone, so setTimeSettings() can have m_clock compare the two and
 * choose where the clock comes from. Refused texts gather in m_refused, which blocks the write
 * until they are corrected or the values are replaced.
 */
#include "TimeSettings.h"

#include "Utils.h"
#include "platform/TimeZone.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QTime>
#include <chrono>
#include <utility>

TimeSettings::TimeSettings(ConnectedDevice& device, QObject* parent) : DevicePage(device, parent)
{
    connect(this, &DevicePage::loadedChanged, this, &TimeSettings::emitAll);
    // Gives the record its starting zone before the first read.
    forget();
}

QStringList TimeSettings::timeZoneNames()
{
    return Utils::timeZoneTextIds();
}

QStringList TimeSettings::ntpServers()
{
    return Utils::ntpServerNames();
}

void TimeSettings::setTimeZone(int index)
{
    // An index outside the zone table leaves the zone as it was.
    if (index >= 0 && index < platform::timeZoneCount())
        m_record.timeZone = index;
}

// The date and time texts are empty while nothing of the connected device is loaded.
QString TimeSettings::systemDate() const
{
    if (!loaded())
        return {};
    const ZSDK_DateTime& t = m_record.deviceTime;
    // Padded to the form setSystemDate() parses: 5 March 2024 becomes 05.03.2024.
    return QStringLiteral("%1.%2.%3")
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.year);
}

bool TimeSettings::isDateText(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("dd.MM.yyyy")).isValid();
}

bool TimeSettings::isTimeText(const QString& text)
{
    return QTime::fromString(text, QStringLiteral("hh:mm")).isValid();
}

void TimeSettings::setSystemDate(const QString& text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    // Set on every call, so that a valid text also lifts an earlier refusal.
    m_refused.set("devices.settings.timezone.date", !date.isValid());
    if (!date.isValid())
        return;
    m_record.deviceTime.day = static_cast<uint8_t>(date.day());
    m_record.deviceTime.month = static_cast<uint8_t>(date.month());
    m_record.deviceTime.year = static_cast<uint16_t>(date.year());
}

QString TimeSettings::systemTime() const
{
    if (!loaded())
        return {};
    const ZSDK_DateTime& t = m_record.deviceTime;
    return QStringLiteral("%1:%2")
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'));
}

void TimeSettings::setSystemTime(const QString& text)
{
    const QTime time = QTime::fromString(text, QStringLiteral("hh:mm"));
    m_refused.set("devices.settings.timezone.time", !time.isValid());
    if (!time.isValid())
        return;
    // The seconds stay as they were; ClockWrite::source() leaves them out of its comparison too.
    m_record.deviceTime.hour = static_cast<uint8_t>(time.hour());
    m_record.deviceTime.minute = static_cast<uint8_t>(time.minute());
}

void TimeSettings::emitAll()
{
    emit systemDateChanged();
    emit systemTimeChanged();
    emit NTPenableChanged();
    emit ntpServerNameChanged();
    emit isDSTenableChanged();
    emit timeZoneChanged();
}

namespace {

// The device's time record and the moment its answer came.
struct TimeReading
{
    ZSDK_TimeSettings record;
    ClockSource::Moment at;
};

} // namespace

void TimeSettings::getTimeSettings()
{
    read<TimeReading>(
        "ZSDK_GetTimeAndTimeSettings()",
        [](ZSDK_LoginId login, TimeReading* reading, ZSDK_Result* result) {
            const bool ok = ZSDK_GetTimeAndTimeSettings(login, &reading->record, result);
            // Taken straight after the answer: a later moment would shorten the run that
            // ClockSource::at() adds, and the clock would be written behind.
            reading->at = std::chrono::steady_clock::now();
            return ok;
        },
        [this](const TimeReading& reading) {
            // m_clock and the record must get the same clock, or source() would take an untouched
            // page for the operator's edit.
            m_clock.read(reading.record.deviceTime, reading.at);
            setRecord(reading.record);
        });
}

void TimeSettings::setTimeSettings()
{
    if (m_refused.any()) {
        emit device().showMessage(m_refused.message());
        return;
    }
    // The source is fixed here and copied into the lambda, so later edits or reads do not change
    // what this save writes.
    const ClockSource clock = m_clock.source(m_record.deviceTime);
    write<ZSDK_TimeSettings>(
        "ZSDK_SetTimeAndTimeSettings()",
        [clock](ZSDK_LoginId login, const ZSDK_TimeSettings* page, ZSDK_Result* result) {
            // The clock of this moment, not of the moment Save was pressed.
            ZSDK_TimeSettings record = *page;
            // A device clock read as 10:00:00 and written 90.2 s later goes out as 10:01:31: 90.2
            // s plus the half second is 90.7 s, rounded to 91. An operator's clock goes out as
            // typed.
            record.deviceTime = clock.now();
            return ZSDK_SetTimeAndTimeSettings(login, &record, result);
        },
        m_record);
}

void TimeSettings::forget()
{
    ZSDK_TimeSettings empty;
    empty.timeZone = 14; // UTC until the device answers
    setRecord(empty);
}

void TimeSettings::setRecord(const ZSDK_TimeSettings& record)
{
    m_record = record;
    m_refused.clear();
    emitAll();
}

void TimeSettings::getLocalSystemTime()
{
    // The PC's clock and zone, read here: no device is asked. The flags and the server stay as
    // they are.
    m_record.deviceTime = dateTimeRecord(QDateTime::currentDateTime());
    m_record.timeZone = platform::currentTimeZoneIndex();
    // Given the very value just stored, so source() sees no edit and a save takes the PC's clock.
    m_clock.detected(m_record.deviceTime);
    m_refused.clear();
    emit timeZoneChanged();
    // With NTP on only the zone is announced, though the record holds the PC's date and time
    // either way.
    if (!isNTPenable()) {
        emit systemDateChanged();
        emit systemTimeChanged();
    }
}
