#pragma once

#include "DevicePage.h"

#include <zsdk/settings.h>
#include <zsdk/types.h>

// The wired network settings of the connected device, as read from it: the DHCP state and the
// addresses. An address text that is not four parts of 0 to 255 is refused: the record keeps its
// bytes and counts as invalid until a valid text comes, and an invalid record is not written.
class NetworkSettings : public DevicePage
{
    Q_OBJECT
    Q_PROPERTY(bool isDHCPenable READ isDHCPenable WRITE setDHCPenable NOTIFY DHCPchanged)
    Q_PROPERTY(QString ipAdress READ ipAdress WRITE setIpAdress NOTIFY ipAdressChanged)
    Q_PROPERTY(QString subnetMask READ subnetMask WRITE setSubnetMask NOTIFY subnetMaskChanged)
    Q_PROPERTY(
        QString defaultGateway READ defaultGateway WRITE setDefaultGateway NOTIFY defaultGatewayChanged)
    Q_PROPERTY(QString DNS1 READ DNS1 WRITE setDNS1 NOTIFY DNS1Changed)
    Q_PROPERTY(QString DNS2 READ DNS2 WRITE setDNS2 NOTIFY DNS2Changed)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)

public:
    struct Record
    {
        bool dhcp = false;
        ZSDK_DeviceIpInfo ipInfo;
    };

    explicit NetworkSettings(ConnectedDevice& device, QObject* parent = nullptr);

    bool isDHCPenable() const { return m_record.dhcp; }
    void setDHCPenable(bool enable) { m_record.dhcp = enable; }
    // Empty while nothing of the connected device is loaded.
    QString ipAdress() const;
    void setIpAdress(const QString& text);
    QString subnetMask() const;
    void setSubnetMask(const QString& text);
    QString defaultGateway() const;
    void setDefaultGateway(const QString& text);
    QString DNS1() const;
    void setDNS1(const QString& text);
    QString DNS2() const;
    void setDNS2(const QString& text);
    bool valid() const { return m_invalidFields == 0; }

    // Reads the device's values; writes the record (DHCP state first, then the addresses).
    void read();
    bool write();

signals:
    void DHCPchanged(bool isDHCPenable);
    void ipAdressChanged(const QString& iPadress);
    void subnetMaskChanged(const QString& subnetMask);
    void defaultGatewayChanged(const QString& defaultGateway);
    void DNS1Changed(const QString& DNS1);
    void DNS2Changed(const QString& DNS2);
    void validChanged();

private:
    void forget() override;
    void setRecord(const Record& record);
    void announce();
    QString shown(const ZSDK_IPv4& field) const;
    // Parses into the field; a refused text marks the field (bit) invalid.
    void store(ZSDK_IPv4& field, int bit, const QString& text);

    Record m_record;
    int m_invalidFields = 0;
};
