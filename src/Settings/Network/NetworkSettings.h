#pragma once

#include <QThread>
#include <zsdk/settings.h>
#include <zsdk/types.h>

// The wired network settings of the configured device: the page's copy (kept by the settings
// controller) and, constructed with a login, the thread that writes them (DHCP state first, then
// the addresses). An address text that is not four parts of 0 to 255 is refused: the copy keeps
// its bytes and counts as invalid until a valid text comes, and an invalid copy is not written.
class NetworkSettings : public QThread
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
    explicit NetworkSettings(QObject* parent = nullptr);
    NetworkSettings(bool dhcp, ZSDK_DeviceIpInfo ipInfo, ZSDK_LoginId login);

    bool isDHCPenable() const { return m_dhcp; }
    void setDHCPenable(bool enable) { m_dhcp = enable; }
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

    // The device's values, as read (every field valid again).
    void setRecord(bool dhcp, const ZSDK_DeviceIpInfo& ipInfo);
    bool& dhcp() { return m_dhcp; }
    ZSDK_DeviceIpInfo& ipInfo() { return m_ipInfo; }

signals:
    void DHCPchanged(bool isDHCPenable);
    void ipAdressChanged(const QString& iPadress);
    void subnetMaskChanged(const QString& subnetMask);
    void defaultGatewayChanged(const QString& defaultGateway);
    void DNS1Changed(const QString& DNS1);
    void DNS2Changed(const QString& DNS2);
    void validChanged();
    void resultReady();
    // The write's popups (from the write thread).
    void showWait(const QString& text);
    void showMessage(const QString& text);
    void closeWait();

protected:
    void run() override;

private:
    // Parses into the field; a refused text marks the field (bit) invalid.
    void store(ZSDK_IPv4& field, int bit, const QString& text);

    ZSDK_LoginId m_login = nullptr;
    bool m_dhcp = false;
    ZSDK_DeviceIpInfo m_ipInfo;
    int m_invalidFields = 0;
};
