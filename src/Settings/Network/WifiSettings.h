#pragma once

#include "DevicePage.h"
#include "RefusedFields.h"

#include <QAbstractListModel>
#include <zsdk/settings.h>

// The Wi-Fi settings of the connected device, as read from it. Reads, writes and scans run off the
// GUI thread on copies; their answers are copied into the page's record on the GUI thread. Names
// and passwords are UTF-8 both ways, cut at a character boundary to fit their fields.
class WifiSettings : public DevicePage
{
    Q_OBJECT
    Q_PROPERTY(bool isWIFIenable READ isWIFIenable WRITE setWIFIenable NOTIFY isWIFIenableChanged)
    Q_PROPERTY(bool isDHCPenable READ isDHCPenable WRITE setDHCPenable NOTIFY isDHCPenableChanged)
    Q_PROPERTY(QString wifiIPadress READ wifiIPadress WRITE setWifiIPadress NOTIFY wifiIPadressChanged)
    Q_PROPERTY(QString subnetMask READ subnetMask WRITE setSubnetMask NOTIFY subnetMaskChanged)
    Q_PROPERTY(
        QString defaultGateway READ defaultGateway WRITE setDefaultGateway NOTIFY defaultGatewayChanged)
    Q_PROPERTY(QString networkTitle READ networkTitle WRITE setNetworkTitle NOTIFY networkTitleChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)

public:
    explicit WifiSettings(ConnectedDevice& device, QObject* parent = nullptr);

    bool isWIFIenable() const { return m_record.enabled != 0; }
    void setWIFIenable(bool value) { m_record.enabled = value ? 1 : 0; }
    bool isDHCPenable() const { return m_record.dhcp != 0; }
    void setDHCPenable(bool value) { m_record.dhcp = value ? 1 : 0; }
    QString wifiIPadress() const;
    // Address texts that are not four parts of 0 to 255 are refused: the field keeps its value and
    // no write goes out (its message names the field) until a valid text comes.
    void setWifiIPadress(const QString& text);
    QString subnetMask() const;
    void setSubnetMask(const QString& text);
    QString defaultGateway() const;
    void setDefaultGateway(const QString& text);
    QString networkTitle() const;
    void setNetworkTitle(const QString& text);
    QString password() const;
    void setPassword(const QString& text);

    Q_INVOKABLE void getWifiSettings();
    Q_INVOKABLE void setWifiSettings();
    Q_INVOKABLE void wifiScan();

    const ZSDK_WIFIsettings& record() const { return m_record; }
    // The scan list's emptying (the list model's clearModel).
    void clearNetworks();

    // Text of a zero-terminated field, and a text stored into one (cut to fit, zero-terminated).
    static QString fieldText(const char* field, int width);
    static void storeField(char* field, int width, const QString& text);

signals:
    void isWIFIenableChanged();
    void isDHCPenableChanged();
    void wifiIPadressChanged();
    void subnetMaskChanged();
    void defaultGatewayChanged();
    void networkTitleChanged();
    void passwordChanged();
    void refreshWIFI();

private:
    void forget() override;
    void setRecord(const ZSDK_WIFIsettings& record);
    void announce();

    ZSDK_WIFIsettings m_record;
    RefusedFields m_refused;
};

// The networks the device sees, as the last scan or read left them in the Wi-Fi record.
class ScanWifi : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        SSID = Qt::UserRole + 1,
        RSSI_SINGNAL
    };

    explicit ScanWifi(WifiSettings& wifi, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE bool isIndexHighlighted(int index) const { return index == m_highlighted; }
    Q_INVOKABLE void setHighlightedIndex(int value);
    Q_INVOKABLE void clearModel();

public slots:
    void refreshWIFIList();

private:
    WifiSettings& m_wifi;
    int m_highlighted = -1;
};
