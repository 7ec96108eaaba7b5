#pragma once

#include "DevicePage.h"

#include <QStringList>
#include <zsdk/settings.h>

// The time settings of the connected device, as read from it: zone, NTP and its server, daylight
// saving, date and time. Reads and writes run off the GUI thread on copies.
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

public:
    explicit TimeSettings(ConnectedDevice& device, QObject* parent = nullptr);

    QString systemDate() const;
    // "dd.MM.yyyy" and "hh:mm"; a text of another form is refused (the record keeps its value).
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
};
