/*
 * Keeps the device's Wi-Fi record for the page, turning its fixed-width text fields and addresses
 * into QString and back, and lists the networks of a scan. A read replaces the whole record
 * through setRecord(), while a scan replaces only the network list. ScanWifi keeps no networks of
 * its own: it looks them up in the record of WifiSettings at each request and resets its views on
 * refreshWIFI().
 */
#include "WifiSettings.h"

#include "AddressText.h"

#include <QDebug>
#include <algorithm>
#include <cstring>
#include <utility>
#include <zsdk/settings.h>

WifiSettings::WifiSettings(ConnectedDevice& device, QObject* parent) : DevicePage(device, parent)
{
    connect(this, &DevicePage::loadedChanged, this, &WifiSettings::announce);
}

// The text ends at the first zero byte, or at the full width when there is none, so a completely
// filled field is not read past its end.
QString WifiSettings::fieldText(const char* field, int width)
{
    const char* end = static_cast<const char*>(std::memchr(field, 0, width));
    return QString::fromUtf8(field, end ? static_cast<int>(end - field) : width);
}

// Keeps at most width - 1 bytes, which leaves room for a closing zero. The limit counts UTF-8
// bytes, not characters, so a text in a non-Latin script fills the field sooner.
void WifiSettings::storeField(char* field, int width, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > width - 1) {
        // Cut before a continuation byte's character, never inside it.
        int cut = width - 1;
        // The byte at cut is the first one dropped; if it continues a character, the cut moves
        // back to where that character starts. With width 8, six ASCII letters and a two-byte
        // character, byte 7 is a continuation byte, so cut goes from 7 to 6 and the whole
        // character is left out.
        while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    // Clearing the whole width gives the text its closing zero and removes the rest of a longer
    // old text.
    std::memset(field, 0, width);
    std::memcpy(field, bytes.constData(), bytes.size());
}

// The texts are empty while nothing of the connected device is loaded.
QString WifiSettings::wifiIPadress() const
{
    return loaded() ? ipv4Text(m_record.address) : QString();
}
QString WifiSettings::subnetMask() const
{
    return loaded() ? ipv4Text(m_record.netmask) : QString();
}
QString WifiSettings::defaultGateway() const
{
    return loaded() ? ipv4Text(m_record.gateway) : QString();
}

namespace {

// A refused text leaves the old address in the field and marks its label for the message of
// setWifiSettings(); a valid one lifts the mark.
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
    return loaded() ? fieldText(m_record.ssid, sizeof m_record.ssid) : QString();
}
void WifiSettings::setNetworkTitle(const QString& text)
{
    // A title that is too long is cut, not refused, so it does not block the write.
    storeField(m_record.ssid, sizeof m_record.ssid, text);
}
QString WifiSettings::password() const
{
    return loaded() ? fieldText(m_record.password, sizeof m_record.password) : QString();
}
void WifiSettings::setPassword(const QString& text)
{
    storeField(m_record.password, sizeof m_record.password, text);
}

void WifiSettings::getWifiSettings()
{
    read<ZSDK_WIFIsettings>("ZSDK_getWIFIsettings()", &ZSDK_getWIFIsettings,
                            [this](const ZSDK_WIFIsettings& record) { setRecord(record); });
}

void WifiSettings::setWifiSettings()
{
    // For a refused text the record still holds the previous address, and a write would send that
    // instead of what was typed.
    if (m_refused.any()) {
        emit device().showMessage(m_refused.message());
        return;
    }
    write<ZSDK_WIFIsettings>("ZSDK_setWIFIsettings()", &ZSDK_setWIFIsettings, m_record);
}

void WifiSettings::wifiScan()
{
    device().call<ZSDK_WifiScanResult>(
        [](ZSDK_LoginId login) {
            ZSDK_WifiScanResult scan;
            ZSDK_Result result{};
            ZSDK_wifiScan(login, &scan, &result); // a failed scan shows what it left: nothing
            return scan;
        },
        [this](const ZSDK_WifiScanResult& scan) {
            // Only the scan's part is taken over; going through setRecord() would drop edits not
            // yet saved and clear the refusals.
            m_record.networkCount = scan.networkCount;
            std::copy(std::begin(scan.networks), std::end(scan.networks), std::begin(m_record.networks));
            emit refreshWIFI();
        },
        {DeviceTasks::Lane::Ordered, false, {}});
}

void WifiSettings::forget()
{
    // This empties the network list as well, and setRecord() lets ScanWifi know.
    setRecord(ZSDK_WIFIsettings());
}

void WifiSettings::setRecord(const ZSDK_WIFIsettings& record)
{
    m_record = record;
    m_refused.clear();
    announce();
    // Kept out of announce(), which also runs on loadedChanged: that changes what the text getters
    // return, but not the network list.
    emit refreshWIFI();
}

void WifiSettings::announce()
{
    emit isWIFIenableChanged();
    emit isDHCPenableChanged();
    emit wifiIPadressChanged();
    emit subnetMaskChanged();
    emit defaultGatewayChanged();
    emit networkTitleChanged();
    emit passwordChanged();
}

void WifiSettings::clearNetworks()
{
    // Emits nothing: ScanWifi::clearModel() resets the model itself right after this call.
    m_record.networkCount = 0;
}

// The model works on the caller's settings object, which must outlive it.
ScanWifi::ScanWifi(WifiSettings& wifi, QObject* parent) : QAbstractListModel(parent), m_wifi(wifi)
{
    connect(&wifi, &WifiSettings::refreshWIFI, this, &ScanWifi::refreshWIFIList);
}

int ScanWifi::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a row has no children.
    if (parent.isValid())
        return 0;
    // The count comes from the device; the clamp keeps data() from indexing past
    // ZSDK_WIFI_MAX_NETWORKS entries, and a negative count gives an empty list.
    return std::clamp<int>(m_wifi.record().networkCount, 0, ZSDK_WIFI_MAX_NETWORKS);
}

QVariant ScanWifi::data(const QModelIndex& index, int role) const
{
    // An index kept from a longer list can lie past the end of the present one.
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

// Makes the views drop their rows and ask rowCount() and data() again. Nothing is copied here, so
// whoever changes the networks must see that this runs afterwards.
void ScanWifi::refreshWIFIList()
{
    beginResetModel();
    endResetModel();
}
