/*
 * Moves the network record between the device and the page's text properties. An answer to read()
 * lands in setRecord(), which replaces the record, clears the invalid marks and announces every
 * value. Edits pass through store(), which parses a text into one address and keeps one bit per
 * field in m_invalidFields; write() sends nothing while a bit is set.
 */
#include "NetworkSettings.h"

#include "AddressText.h"

#include <QDebug>

NetworkSettings::NetworkSettings(ConnectedDevice& device, QObject* parent) : DevicePage(device, parent)
{
    // The address getters depend on loaded(), so their texts change with it even when the record
    // stays the same.
    connect(this, &DevicePage::loadedChanged, this, &NetworkSettings::announce);
}

void NetworkSettings::read()
{
    DevicePage::read<Record>(
        "ZSDK_getDeviceIpInfo()",
        [](ZSDK_LoginId login, Record* record, ZSDK_Result* result) {
            // The name given above is that of the address call, so a failure of this one is logged
            // here under its own name.
            if (!ZSDK_getDhcpState(login, &record->dhcp, result)) {
                qDebug() << "ZSDK_getDhcpState() error:" << result->code << result->vendorCode;
                return false;
            }
            return ZSDK_getDeviceIpInfo(login, &record->ipInfo, result);
        },
        [this](const Record& record) { setRecord(record); });
}

bool NetworkSettings::write()
{
    if (!valid()) {
        emit device().showMessage(qtTrId("devices.settings.config.write_config_error"));
        return false;
    }
    return DevicePage::write<Record>(
        "ZSDK_setDeviceIpInfo()",
        [](ZSDK_LoginId login, const Record* record, ZSDK_Result* result) {
            // A refused DHCP state ends the write before the addresses are sent.
            if (!ZSDK_setDhcpState(login, record->dhcp, result)) {
                qDebug() << "ZSDK_setDhcpState() error:" << result->code << result->vendorCode;
                return false;
            }
            return ZSDK_setDeviceIpInfo(login, &record->ipInfo, result);
        },
        m_record);
}

void NetworkSettings::forget()
{
    setRecord(Record());
}

void NetworkSettings::setRecord(const Record& record)
{
    m_record = record;
    // The marks belong to texts typed over the old record; left standing, they would block a write
    // of the new one.
    m_invalidFields = 0;
    announce();
}

void NetworkSettings::announce()
{
    emit DHCPchanged(m_record.dhcp);
    emit ipAdressChanged(ipAdress());
    emit subnetMaskChanged(subnetMask());
    emit defaultGatewayChanged(defaultGateway());
    emit DNS1Changed(DNS1());
    emit DNS2Changed(DNS2());
    emit validChanged();
}

// Each field has its own bit, so correcting one does not hide another. A refused netmask (bit 1)
// makes m_invalidFields 2, a refused gateway (bit 2) then makes it 6, and a valid netmask brings
// it to 4: still invalid until the gateway is corrected.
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
    // Only a change between zero and non-zero is announced; a second refused field leaves valid()
    // as it was.
    if (wasValid != valid())
        emit validChanged();
}

QString NetworkSettings::shown(const ZSDK_IPv4& field) const
{
    return loaded() ? ipv4Text(field) : QString();
}

QString NetworkSettings::ipAdress() const
{
    return shown(m_record.ipInfo.address);
}
QString NetworkSettings::subnetMask() const
{
    return shown(m_record.ipInfo.netmask);
}
QString NetworkSettings::defaultGateway() const
{
    return shown(m_record.ipInfo.gateway);
}
QString NetworkSettings::DNS1() const
{
    return shown(m_record.ipInfo.dns1);
}
QString NetworkSettings::DNS2() const
{
    return shown(m_record.ipInfo.dns2);
}

void NetworkSettings::setIpAdress(const QString& text)
{
    store(m_record.ipInfo.address, 0, text);
    // Carries the text as typed, even a refused one, while the record keeps the last accepted
    // address.
    emit ipAdressChanged(text);
}

void NetworkSettings::setSubnetMask(const QString& text)
{
    store(m_record.ipInfo.netmask, 1, text);
    emit subnetMaskChanged(text);
}

void NetworkSettings::setDefaultGateway(const QString& text)
{
    store(m_record.ipInfo.gateway, 2, text);
    emit defaultGatewayChanged(text);
}

void NetworkSettings::setDNS1(const QString& text)
{
    store(m_record.ipInfo.dns1, 3, text);
    emit DNS1Changed(text);
}

void NetworkSettings::setDNS2(const QString& text)
{
    store(m_record.ipInfo.dns2, 4, text);
    emit DNS2Changed(text);
}
