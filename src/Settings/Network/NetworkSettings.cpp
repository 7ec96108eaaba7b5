#include "NetworkSettings.h"

#include "AddressText.h"

#include <QDebug>

NetworkSettings::NetworkSettings(QObject* parent) : QThread(parent) {}

NetworkSettings::NetworkSettings(bool dhcp, ZSDK_DeviceIpInfo ipInfo, ZSDK_LoginId login)
    : m_login(login), m_dhcp(dhcp), m_ipInfo(ipInfo)
{}

void NetworkSettings::setRecord(bool dhcp, const ZSDK_DeviceIpInfo& ipInfo)
{
    m_dhcp = dhcp;
    m_ipInfo = ipInfo;
    m_invalidFields = 0;
    emit DHCPchanged(m_dhcp);
    emit ipAdressChanged(ipAdress());
    emit subnetMaskChanged(subnetMask());
    emit defaultGatewayChanged(defaultGateway());
    emit DNS1Changed(DNS1());
    emit DNS2Changed(DNS2());
    emit validChanged();
}

void NetworkSettings::store(ZSDK_IPv4& field, int bit, const QString& text)
{
    const bool wasValid = valid();
    if (const auto address = parseIPv4(text)) {
        field = *address;
        m_invalidFields &= ~(1 << bit);
    } else {
        qDebug() << "Refused address text" << text;
        m_invalidFields |= 1 << bit;
    }
    if (wasValid != valid())
        emit validChanged();
}

QString NetworkSettings::ipAdress() const
{
    return ipv4Text(m_ipInfo.address);
}
QString NetworkSettings::subnetMask() const
{
    return ipv4Text(m_ipInfo.netmask);
}
QString NetworkSettings::defaultGateway() const
{
    return ipv4Text(m_ipInfo.gateway);
}
QString NetworkSettings::DNS1() const
{
    return ipv4Text(m_ipInfo.dns1);
}
QString NetworkSettings::DNS2() const
{
    return ipv4Text(m_ipInfo.dns2);
}

void NetworkSettings::setIpAdress(const QString& text)
{
    store(m_ipInfo.address, 0, text);
    emit ipAdressChanged(text);
}

void NetworkSettings::setSubnetMask(const QString& text)
{
    store(m_ipInfo.netmask, 1, text);
    emit subnetMaskChanged(text);
}

void NetworkSettings::setDefaultGateway(const QString& text)
{
    store(m_ipInfo.gateway, 2, text);
    emit defaultGatewayChanged(text);
}

void NetworkSettings::setDNS1(const QString& text)
{
    store(m_ipInfo.dns1, 3, text);
    emit DNS1Changed(text);
}

void NetworkSettings::setDNS2(const QString& text)
{
    store(m_ipInfo.dns2, 4, text);
    emit DNS2Changed(text);
}

void NetworkSettings::run()
{
    emit showWait(QString());
    ZSDK_Result result{};
    if (!ZSDK_setDhcpState(m_login, m_dhcp, &result)) {
        emit closeWait();
        emit showMessage(qtTrId("devices.settings.config.write_config_error"));
        qDebug() << "ZSDK_setDhcpState() error:" << result.code << result.vendorCode;
        return;
    }
    result = ZSDK_Result{};
    if (!ZSDK_setDeviceIpInfo(m_login, &m_ipInfo, &result)) {
        emit closeWait();
        emit showMessage(qtTrId("devices.settings.config.write_config_error"));
        qDebug() << "ZSDK_setDeviceIpInfo() error:" << result.code << result.vendorCode;
        return;
    }
    emit resultReady();
}
