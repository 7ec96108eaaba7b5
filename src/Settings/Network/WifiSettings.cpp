#include "WifiSettings.h"

#include "AddressText.h"
#include "SettingsController.h"

#include <QDebug>
#include <algorithm>
#include <cstring>
#include <utility>
#include <zsdk/settings.h>

WifiSettings::WifiSettings(SettingsController& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{}

QString WifiSettings::fieldText(const char* field, int width)
{
    const char* end = static_cast<const char*>(std::memchr(field, 0, width));
    return QString::fromUtf8(field, end ? static_cast<int>(end - field) : width);
}

void WifiSettings::storeField(char* field, int width, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > width - 1) {
        // Cut before a continuation byte's character, never inside it.
        int cut = width - 1;
        while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    std::memset(field, 0, width);
    std::memcpy(field, bytes.constData(), bytes.size());
}

QString WifiSettings::wifiIPadress() const
{
    return ipv4Text(m_record.address);
}
QString WifiSettings::subnetMask() const
{
    return ipv4Text(m_record.netmask);
}
QString WifiSettings::defaultGateway() const
{
    return ipv4Text(m_record.gateway);
}

namespace {

void storeAddress(ZSDK_IPv4& field, const QString& text, RefusedFields& refused, const char* labelId)
{
    const auto address = parseIPv4(text);
    refused.set(labelId, !address);
    if (address)
        field = *address;
}

} // namespace

void WifiSettings::setWifiIPadress(const QString& text)
{
    storeAddress(m_record.address, text, m_refused, "connection.method.ip_address");
}

void WifiSettings::setSubnetMask(const QString& text)
{
    storeAddress(m_record.netmask, text, m_refused, "connection.method.netmask");
}

void WifiSettings::setDefaultGateway(const QString& text)
{
    storeAddress(m_record.gateway, text, m_refused, "connection.method.gateway");
}

QString WifiSettings::networkTitle() const
{
    return fieldText(m_record.ssid, sizeof m_record.ssid);
}
void WifiSettings::setNetworkTitle(const QString& text)
{
    storeField(m_record.ssid, sizeof m_record.ssid, text);
}
QString WifiSettings::password() const
{
    return fieldText(m_record.password, sizeof m_record.password);
}
void WifiSettings::setPassword(const QString& text)
{
    storeField(m_record.password, sizeof m_record.password, text);
}

void WifiSettings::getWifiSettings()
{
    m_settings.readRecord<ZSDK_WIFIsettings>("ZSDK_getWIFIsettings()", &ZSDK_getWIFIsettings,
                                             [this](const ZSDK_WIFIsettings* record) {
                                                 if (record)
                                                     m_record = *record;
                                                 m_refused.clear();
                                                 emit isWIFIenableChanged();
                                                 emit isDHCPenableChanged();
                                                 emit wifiIPadressChanged();
                                                 emit subnetMaskChanged();
                                                 emit defaultGatewayChanged();
                                                 emit networkTitleChanged();
                                                 emit passwordChanged();
                                                 emit refreshWIFI();
                                             });
}

void WifiSettings::setWifiSettings()
{
    if (m_refused.any()) {
        emit m_settings.showMessage(m_refused.message());
        return;
    }
    const ZSDK_LoginId login = m_settings.loginId();
    SettingsController* settings = &m_settings;
    const ZSDK_WIFIsettings record = m_record;
    emit settings->showWait(QString());
    m_settings.deviceCall<bool>(
        [login, settings, record] {
            ZSDK_Result result{};
            const bool ok = ZSDK_setWIFIsettings(login, &record, &result) && result.code == 0;
            emit settings->closeWait();
            if (!ok)
                qDebug() << "ZSDK_setWIFIsettings() error:" << result.code << result.vendorCode;
            emit settings->showMessage(qtTrId(ok ? "devices.settings.config.write_config_success"
                                                 : "devices.settings.config.write_config_error"));
            return ok;
        },
        [](const bool&) {});
}

void WifiSettings::wifiScan()
{
    const ZSDK_LoginId login = m_settings.loginId();
    m_settings.deviceCall<ZSDK_WifiScanResult>(
        [login] {
            ZSDK_WifiScanResult scan;
            ZSDK_Result result{};
            ZSDK_wifiScan(login, &scan, &result); // a failed scan shows what it left: nothing
            return scan;
        },
        [this](const ZSDK_WifiScanResult& scan) {
            m_record.networkCount = scan.networkCount;
            std::copy(std::begin(scan.networks), std::end(scan.networks), std::begin(m_record.networks));
            emit refreshWIFI();
        });
}

void WifiSettings::clearNetworks()
{
    m_record.networkCount = 0;
}

ScanWifi::ScanWifi(WifiSettings& wifi, QObject* parent) : QAbstractListModel(parent), m_wifi(wifi)
{
    connect(&wifi, &WifiSettings::refreshWIFI, this, &ScanWifi::refreshWIFIList);
}

int ScanWifi::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return std::clamp<int>(m_wifi.record().networkCount, 0, ZSDK_WIFI_MAX_NETWORKS);
}

QVariant ScanWifi::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ZSDK_WifiNetwork& network = m_wifi.record().networks[index.row()];
    switch (role) {
    case SSID:
        return WifiSettings::fieldText(network.ssid, sizeof network.ssid);
    case RSSI_SINGNAL:
        return network.signalLevel;
    default:
        return {};
    }
}

QHash<int, QByteArray> ScanWifi::roleNames() const
{
    return {{SSID, "SSID"}, {RSSI_SINGNAL, "RSSI_SINGNAL"}};
}

void ScanWifi::setHighlightedIndex(int value)
{
    m_highlighted = value;
    refreshWIFIList();
}

void ScanWifi::clearModel()
{
    m_wifi.clearNetworks();
    refreshWIFIList();
}

void ScanWifi::refreshWIFIList()
{
    beginResetModel();
    endResetModel();
}
