#pragma once

#include "ClockWrite.h"
#include "DevicePage.h"
#include "RefusedFields.h"

#include <QStringList>
#include <zsdk/settings.h>

// The time settings of the connected device, as read from it: zone, NTP and its server, daylight
// saving, date and time. Reads and writes run off the GUI thread on copies. The date and time
// written are the operator's when changed, else the clock they came from (the PC's after Detect,
// which is read here, or the device's) at the moment of the write (ClockWrite); a refused date or
// time text blocks the write and is named in its message.
class TimeSettings : public DevicePage
{
    Q_OBJECT
    Q_PROPERTY(QString systemDate READ systemDate WRITE setSystemDate NOTIFY systemDateChanged)
    Q_PROPERTY(QString systemTime READ systemTime WRITE setSystemTime NOTIFY systemTimeChanged)
    Q_PROPERTY(bool isNTPenable READ isNTPenable WRITE setNTPenable NOTIFY NTPenableChanged)
    Q_PROPERTY(int ntpServerName READ ntpServerName WRITE setNtpServerName NOTIFY ntpServerNameChanged)
    Q_PROPERTY(bool isDSTenable READ isDSTenable WRITE setDSTenable NOTIFY isDSTenableChanged)
    Q_PROPERTY(int timeZone READ timeZone WRITE setTimeZone NOTIFY timeZoneChanged)
    // The zone list's text ids: position = the device's time-zone index.
    Q_PROPERTY(QStringList timeZoneNames READ timeZoneNames CONSTANT)
    // The NTP server names: position = the device's NTP server index.
    Q_PROPERTY(QStringList ntpServers READ ntpServers CONSTANT)

public:
    explicit TimeSettings(ConnectedDevice& device, QObject* parent = nullptr);

    QString systemDate() const;
    // "dd.MM.yyyy" and "hh:mm"; a text of another form or a day that does not exist is refused (the
    // record keeps its value, and no write goes out until a valid text comes).
    void setSystemDate(const QString& text);
    QString systemTime() const;
    void setSystemTime(const QString& text);
    bool isNTPenable() const { return m_record.ntp != 0; }
    void setNTPenable(bool value) { m_record.ntp = value ? 1 : 0; }
    int ntpServerName() const { return m_record.ntpServer; }
    void setNtpServerName(int index) { m_record.ntpServer = index == 1 || index == 2 ? index : 0; }
    bool isDSTenable() const { return m_record.daylightSaving != 0; }
    void setDSTenable(bool value) { m_record.daylightSaving = value ? 1 : 0; }
    int timeZone() const { return m_record.timeZone; }
    void setTimeZone(int index);
    static QStringList timeZoneNames();
    static QStringList ntpServers();
    // Whether the page's date and time fields hold texts the setters take.
    Q_INVOKABLE static bool isDateText(const QString& text);
    Q_INVOKABLE static bool isTimeText(const QString& text);

    Q_INVOKABLE void getTimeSettings();
    Q_INVOKABLE void setTimeSettings();
    Q_INVOKABLE void getLocalSystemTime();

    const ZSDK_TimeSettings& record() const { return m_record; }

signals:
    void systemDateChanged();
    void systemTimeChanged();
    void NTPenableChanged();
    void ntpServerNameChanged();
    void isDSTenableChanged();
    void timeZoneChanged();

private:
    void forget() override;
    void setRecord(const ZSDK_TimeSettings& record);
    void emitAll();

    ZSDK_TimeSettings m_record;
    ClockWrite m_clock;
    RefusedFields m_refused;
};
