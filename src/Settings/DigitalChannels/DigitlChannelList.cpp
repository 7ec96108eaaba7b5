/*
 * Holds a recorder's digital channels as a flat Qt model and keeps edits to one chosen row in
 * memory until they are written back. A read or write runs as a device call, and its answer goes
 * through setChannels, which swaps the whole list inside a model reset. The setters and
 * addNewDevice reach the list through current(), which checks the stored row each time, so a stale
 * row number does no harm. m_loaded ties the two device calls together: a write is refused until a
 * read has succeeded, and a change of device clears it.
 */
#include "DigitlChannelList.h"

#include "AddressText.h"
#include "ConnectedDevice.h"

#include <QDebug>
#include <utility>

namespace {

// The empty text clears the address; anything else must be a complete address.
std::optional<ZSDK_IPv4> addressOfText(const QString& text)
{
    // The result here is a filled optional holding a default address, so a caller testing for a
    // missing value refuses bad text but accepts an empty one.
    if (text.isEmpty())
        return ZSDK_IPv4();
    return parseIPv4(text);
}

} // namespace

DigitlChannelList::DigitlChannelList(ConnectedDevice& device, QObject* parent)
    : QAbstractListModel(parent), m_device(device)
{
    // Another device makes the held list meaningless. The flag drops first, so anything reacting
    // to the signals of setChannels already finds writing refused. Unsaved edits go with the list.
    connect(&m_device, &ConnectedDevice::changed, this, [this] {
        m_loaded = false;
        setChannels(ZSDK_DigitalChannelList());
    });
}

int DigitlChannelList::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a view is asking for children of a row, and a flat list has none.
    return parent.isValid() ? 0 : static_cast<int>(m_list.channels.size());
}

int DigitlChannelList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant DigitlChannelList::data(const QModelIndex& index, int role) const
{
    // Rejecting rows outside the list here keeps at() below from throwing.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const ZSDK_DigitalChannelSettings& channel = m_list.channels.at(static_cast<std::size_t>(index.row()));
    // The number is given before the enabled test, so a disabled channel still shows it. With 4
    // analog channels, row 2 is channel 2 + 4 + 1 = 7.
    if (role == ChannelNumberRole)
        return QString::number(index.row() + m_list.analogChannelCount + 1);
    // Standard roles such as Qt::DisplayRole end here; values are picked by role and the column is
    // ignored.
    if (role < StatusRole || role > PortRole)
        return {};
    // A disabled channel gives empty text, not an invalid value, for the four remaining roles.
    if (!channel.enabled)
        return QString();
    switch (role) {
    case StatusRole: {
        static const char* const states[] = {"devices.settings.video_settings.digital_channels.status.ok",
                                             "devices.settings.video_settings.digital_channels.status.none",
                                             "devices.settings.video_settings.digital_channels.status.error"};
        // The state comes from the device and indexes the array above, so anything outside 0 to 2
        // must stop here. State 1, for example, gives the "none" text.
        if (channel.connectionState < 0 || channel.connectionState > 2)
            return {};
        return qtTrId(states[channel.connectionState]);
    }
    case ProtocolRole:
        return qtTrId(channel.protocol != 0 ? "Onvif" : "Native");
    case IpAdressRole:
        return ipv4Text(channel.address);
    case PortRole:
        return channel.port;
    default:
        return {};
    }
}

QHash<int, QByteArray> DigitlChannelList::roleNames() const
{
    return {{ChannelNumberRole, "channelNumber"},
            {StatusRole, "status"},
            {ProtocolRole, "protocol"},
            {IpAdressRole, "ipAdress"},
            {PortRole, "port"}};
}

void DigitlChannelList::setCurrentConfiguration(int row)
{
    // The row is stored unchecked. A row of -1 or one past the end simply counts as no row in
    // current().
    m_current = row;
    emit currentConfigurationChanged();
    emit isDigitCameraChanged();
}

bool DigitlChannelList::isDigitCamera() const
{
    const ZSDK_DigitalChannelSettings* channel = current();
    return channel && channel->enabled;
}

// The pointer leads into m_list, so it must not be kept across setChannels or a new read, both of
// which discard the rows.
ZSDK_DigitalChannelSettings* DigitlChannelList::current()
{
    if (m_current < 0 || m_current >= rowCount())
        return nullptr;
    return &m_list.channels[static_cast<std::size_t>(m_current)];
}

const ZSDK_DigitalChannelSettings* DigitlChannelList::current() const
{
    if (m_current < 0 || m_current >= rowCount())
        return nullptr;
    return &m_list.channels[static_cast<std::size_t>(m_current)];
}

void DigitlChannelList::setChannels(ZSDK_DigitalChannelList list)
{
    beginResetModel();
    m_list = std::move(list);
    endResetModel();
    // The edited row may be another channel now, or none.
    emit isDigitCameraChanged();
}

void DigitlChannelList::refreshModel()
{
    // The setters change m_list without telling the views; an empty reset makes them fetch every
    // row again.
    beginResetModel();
    endResetModel();
}

namespace {

// A read of the recorder's channel list; an empty list when it failed.
bool readChannels(ZSDK_LoginId login, ZSDK_DigitalChannelList* list)
{
    ZSDK_Result result{};
    // Success needs both a true return and a zero code; either one alone counts as a failure.
    if (ZSDK_getDigitalChannelSettings(login, list, &result) && result.code == 0)
        return true;
    qDebug() << "ZSDK_getDigitalChannelSettings() error:" << result.code << result.vendorCode;
    *list = ZSDK_DigitalChannelList();
    return false;
}

} // namespace

void DigitlChannelList::getDigitalChannelSettings()
{
    // The table shows no rows while the read runs.
    beginResetModel();
    // Only the rows go; the analog channel count stays until setChannels replaces the whole list.
    m_list.channels.clear();
    endResetModel();
    m_loaded = false;
    // No device, no read: a read with no login only fails.
    if (!m_device.login())
        return;
    using Read = std::pair<bool, ZSDK_DigitalChannelList>;
    // The first function captures nothing, so the read touches no member of this object while off
    // the GUI thread. The flag and the list travel back together as a pair, and the second
    // function applies them.
    m_device.call<Read>(
        [](ZSDK_LoginId login) {
            Read read;
            read.first = readChannels(login, &read.second);
            return read;
        },
        [this](const Read& read) {
            if (!read.first)
                emit m_device.showMessage(qtTrId("devices.settings.config.read_config_error"));
            // Set before setChannels, whose signals may lead straight back here. A failed read
            // leaves an empty list and the flag false.
            m_loaded = read.first;
            setChannels(read.second);
        });
}

void DigitlChannelList::setDigitalChannelSettings()
{
    struct Outcome
    {
        bool written = false;
        bool readBack = false;
        ZSDK_DigitalChannelList list; // what the recorder holds now, written or not
    };
    // This also refuses while a read is still running, because getDigitalChannelSettings clears
    // the flag before it starts.
    if (!m_loaded) {
        emit m_device.showMessage(qtTrId("devices.settings.config.write_config_error"));
        return;
    }
    // The list is captured by copy, so edits made during the write do not alter what is sent. They
    // are lost when the list read back replaces m_list.
    m_device.call<Outcome>(
        [written = m_list](ZSDK_LoginId login) {
            Outcome outcome;
            ZSDK_Result result{};
            outcome.written = ZSDK_setDigitalChannelSettings(login, &written, &result) && result.code == 0;
            if (!outcome.written)
                qDebug() << "ZSDK_setDigitalChannelSettings() error:" << result.code << result.vendorCode;
            // The read back runs even after a failed write, so the table shows the recorder's real
            // state and not the refused edits.
            outcome.readBack = readChannels(login, &outcome.list);
            return outcome;
        },
        [this](const Outcome& outcome) {
            if (!outcome.written)
                emit m_device.showMessage(qtTrId("devices.settings.config.write_config_error"));
            // The messages are independent. A write that succeeds with a failed read back shows
            // the read error and then the success, and the next write is refused until a read
            // succeeds.
            if (!outcome.readBack)
                emit m_device.showMessage(qtTrId("devices.settings.config.read_config_error"));
            if (outcome.written)
                emit m_device.showMessage(qtTrId("devices.settings.config.write_config_success"));
            m_loaded = outcome.readBack;
            setChannels(outcome.list);
        });
}

QString DigitlChannelList::digitConfigName() const
{
    const ZSDK_DigitalChannelSettings* channel = current();
    return channel ? QString::fromStdString(channel->configName) : QString();
}

void DigitlChannelList::setDigitConfigName(const QString& configName)
{
    // With no current row the edit is dropped silently, as in the other setters that return
    // nothing. Text is held as UTF-8, matching fromStdString in the getter.
    if (ZSDK_DigitalChannelSettings* channel = current())
        channel->configName = configName.toStdString();
}

int DigitlChannelList::digitConfigProtocol() const
{
    const ZSDK_DigitalChannelSettings* channel = current();
    // The 0 for no row is also the value shown as "Native", so it does not tell the two cases
    // apart.
    return channel ? channel->protocol : 0;
}

void DigitlChannelList::setDigitConfigProtocol(int protocol)
{
    if (ZSDK_DigitalChannelSettings* channel = current())
        channel->protocol = protocol;
}

int DigitlChannelList::digitStreamType() const
{
    const ZSDK_DigitalChannelSettings* channel = current();
    return channel ? channel->streamType : 0;
}

void DigitlChannelList::setDigitStreamType(int stream)
{
    if (ZSDK_DigitalChannelSettings* channel = current())
        channel->streamType = stream;
}

QString DigitlChannelList::digitIpAdress() const
{
    const ZSDK_DigitalChannelSettings* channel = current();
    if (!channel || channel->address.octets[0] == 0)
        return {};
    return ipv4Text(channel->address);
}

bool DigitlChannelList::setDigitIpAdress(const QString& ipAdress)
{
    ZSDK_DigitalChannelSettings* channel = current();
    const std::optional<ZSDK_IPv4> address = addressOfText(ipAdress);
    // Both conditions are tested before anything is written, so false also means no row is chosen.
    if (!channel || !address)
        return false;
    channel->address = *address;
    return true;
}

int DigitlChannelList::digitPort() const
{
    const ZSDK_DigitalChannelSettings* channel = current();
    return channel ? channel->port : 0;
}

void DigitlChannelList::setDigitPort(int port)
{
    if (ZSDK_DigitalChannelSettings* channel = current())
        channel->port = port;
}

QString DigitlChannelList::digitUserName() const
{
    const ZSDK_DigitalChannelSettings* channel = current();
    return channel ? QString::fromStdString(channel->user) : QString();
}

void DigitlChannelList::setDigitUserName(const QString& userName)
{
    if (ZSDK_DigitalChannelSettings* channel = current())
        channel->user = userName.toStdString();
}

QString DigitlChannelList::digitPassword() const
{
    const ZSDK_DigitalChannelSettings* channel = current();
    return channel ? QString::fromStdString(channel->password) : QString();
}

void DigitlChannelList::setDigitPassword(const QString& password)
{
    if (ZSDK_DigitalChannelSettings* channel = current())
        channel->password = password.toStdString();
}

void DigitlChannelList::setDigitChannelEnable()
{
    if (ZSDK_DigitalChannelSettings* channel = current())
        channel->enabled = 1;
}

bool DigitlChannelList::addNewDevice(const QString& login, const QString& password, const QString& adress,
                                     int protocol, int port, const QString& confName, int stream)
{
    ZSDK_DigitalChannelSettings* channel = current();
    const std::optional<ZSDK_IPv4> address = addressOfText(adress);
    if (!channel || !address)
        return false;
    // Building a fresh record gives fields not set below their defaults, so nothing of the row's
    // earlier channel survives.
    ZSDK_DigitalChannelSettings filled;
    filled.enabled = 1;
    filled.user = login.toStdString();
    filled.password = password.toStdString();
    filled.address = *address;
    filled.protocol = protocol;
    filled.port = port;
    filled.configName = confName.toStdString();
    filled.streamType = stream;
    filled.connectionState = 0;
    *channel = std::move(filled);
    return true;
}

void DigitlChannelList::deleteDevice()
{
    ZSDK_DigitalChannelSettings* channel = current();
    if (!channel)
        return;
    // The connection state is saved across the reset to defaults and put back. The row itself
    // stays, since its position is the channel's number, and the recorder keeps its channel until
    // the list is written.
    const int32_t state = channel->connectionState;
    *channel = ZSDK_DigitalChannelSettings();
    channel->connectionState = state;
    refreshModel();
    // The row number is unchanged but its settings are not, so both signals are sent by hand.
    emit currentConfigurationChanged();
    emit isDigitCameraChanged();
}
