/*
 * Lists the cameras a recorder finds, holds the temporary settings edited for one of them and
 * looks for a free address to offer. A search result replaces m_found inside a model reset, and
 * the getters read from it through device(), which checks the range. The temporary settings exist
 * from newTempSettings() until delete_pDigitDepiceList(); without them the setters do nothing. The
 * free-address search runs on the object's own pool and queues its result back to this object,
 * which then fills the temporary settings and signals the dialog.
 */
#include "DigitSearchDeviceList.h"

#include "AddressText.h"
#include "ConnectedDevice.h"
#include "FindFreeIpWorker.h"
#include "PingIP.h"
#include "RouteGateway.h"
#include "Utils.h"
#include "platform/Pinger.h"

#include <QDebug>
#include <QNetworkInterface>
#include <QPointer>
#include <utility>

DigitSearchDeviceList::DigitSearchDeviceList(ConnectedDevice& device, QObject* parent)
    : QAbstractTableModel(parent), m_device(device)
{
    // One thread makes the searches run one after another; a second findFreeIP() waits for the
    // first.
    m_pool.setMaxThreadCount(1);
}

DigitSearchDeviceList::~DigitSearchDeviceList()
{
    // The worker hands its result to this object, so the object must last until the worker has
    // ended. A result still queued by then is dropped by Qt together with its receiver.
    m_pool.waitForDone();
}

int DigitSearchDeviceList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_found ? 0 : static_cast<int>(m_found->size());
}

int DigitSearchDeviceList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 6;
}

const ZSDK_DigitalChannelDevice* DigitSearchDeviceList::device(int deviceId) const
{
    // Ids come from outside as plain numbers and may be older than the present list. Every getter
    // takes null to mean no such camera and answers with an empty text or 0.
    if (!m_found || deviceId < 0 || deviceId >= static_cast<int>(m_found->size()))
        return nullptr;
    return &m_found->at(static_cast<std::size_t>(deviceId));
}

QVariant DigitSearchDeviceList::data(const QModelIndex& index, int role) const
{
    // Roles that are not the model's own give an invalid value, whereas a known role on a missing
    // row gives an empty text.
    if (role < Index1Role || role > DevicePortRole)
        return {};
    const ZSDK_DigitalChannelDevice* found = index.isValid() ? device(index.row()) : nullptr;
    if (!found)
        return QString();
    switch (role) {
    case Index1Role:
        return index.row() + 1;
    case ProtocolRole:
        // Any protocol number other than 0 is shown as Onvif.
        return found->protocol != 0 ? QStringLiteral("Onvif") : QStringLiteral("Native");
    case MacAdressRole:
        return QString::fromStdString(found->mac);
    case IpAdressRole:
        return ipv4Text(found->address);
    case DevicePortRole:
        return found->port;
    default:
        return {};
    }
}

QHash<int, QByteArray> DigitSearchDeviceList::roleNames() const
{
    return {{Index1Role, "index1"},
            {ProtocolRole, "protocol"},
            {MacAdressRole, "macAdress"},
            {IpAdressRole, "ipAdress"},
            {DevicePortRole, "devicePort"}};
}

void DigitSearchDeviceList::setTempIpAdress(const QString& value)
{
    // Here and in the setters below, a value that arrives before newTempSettings() is dropped. The
    // setters emit no change signal; findFreeIP() emits its own after storing.
    if (m_temp)
        m_temp->address = value;
}

void DigitSearchDeviceList::setTempSubmask(const QString& value)
{
    if (m_temp)
        m_temp->mask = value;
}

void DigitSearchDeviceList::setTempGatwey(const QString& value)
{
    if (m_temp)
        m_temp->gateway = value;
}

void DigitSearchDeviceList::setTempUserName(const QString& value)
{
    if (m_temp)
        m_temp->userName = value;
}

void DigitSearchDeviceList::setTempPassword(const QString& value)
{
    if (m_temp)
        m_temp->password = value;
}

void DigitSearchDeviceList::setTempMacAdress(const QString& value)
{
    if (m_temp)
        m_temp->macAddress = value;
}

void DigitSearchDeviceList::setTempPort(int value)
{
    if (m_temp)
        m_temp->port = value;
}

void DigitSearchDeviceList::refreshModel()
{
    // The data stays as it is; the empty reset makes the views ask for all of it again.
    beginResetModel();
    endResetModel();
}

void DigitSearchDeviceList::searchDeviceDeviceList()
{
    if (!m_device.login())
        return; // no recorder to ask
    using Search = std::pair<bool, ZSDK_DigitalChannelDecorderConfig>;
    m_device.call<Search>(
        [](ZSDK_LoginId login) {
            Search search;
            ZSDK_Result result{};
            // Success needs both a true return and code 0, so a true return with an error code
            // still counts as a failure.
            search.first =
                ZSDK_digitChannelConfig_SearchDevice(login, &search.second, &result) && result.code == 0;
            if (!search.first)
                qDebug() << "ZSDK_digitChannelConfig_SearchDevice() error:" << result.code
                         << result.vendorCode;
            return search;
        },
        [this](const Search& search) {
            if (!search.first)
                emit m_device.showMessage(qtTrId("devices.settings.config.read_config_error"));
            // Also reached after a failure, so the cameras of an earlier search do not stay listed
            // as if they were current.
            setFound(search.second);
        });
}

void DigitSearchDeviceList::setFound(ZSDK_DigitalChannelDecorderConfig found)
{
    beginResetModel();
    m_found = std::move(found);
    endResetModel();
}

void DigitSearchDeviceList::delete_pDigitDepiceList()
{
    // The rows vanish with m_found, so the change has to lie inside the reset.
    beginResetModel();
    m_found.reset();
    m_temp.reset();
    endResetModel();
}

void DigitSearchDeviceList::newTempSettings()
{
    // Starts over with empty texts and port 0, discarding anything edited before.
    m_temp = TempSettings();
}

QString DigitSearchDeviceList::getDeviceName(int deviceId) const
{
    const ZSDK_DigitalChannelDevice* found = device(deviceId);
    return found ? QString::fromStdString(found->name) : QString();
}

QString DigitSearchDeviceList::getIpAdress(int deviceId) const
{
    const ZSDK_DigitalChannelDevice* found = device(deviceId);
    return found ? ipv4Text(found->address) : QString();
}

QString DigitSearchDeviceList::getMacAdress(int deviceId) const
{
    const ZSDK_DigitalChannelDevice* found = device(deviceId);
    return found ? QString::fromStdString(found->mac) : QString();
}

QString DigitSearchDeviceList::getSubmask(int deviceId) const
{
    const ZSDK_DigitalChannelDevice* found = device(deviceId);
    return found ? ipv4Text(found->netmask) : QString();
}

QString DigitSearchDeviceList::getGateway(int deviceId) const
{
    const ZSDK_DigitalChannelDevice* found = device(deviceId);
    return found ? ipv4Text(found->gateway) : QString();
}

int DigitSearchDeviceList::getPort(int deviceId) const
{
    const ZSDK_DigitalChannelDevice* found = device(deviceId);
    return found ? found->port : 0;
}

int DigitSearchDeviceList::getDeviceType(int deviceId) const
{
    const ZSDK_DigitalChannelDevice* found = device(deviceId);
    if (!found)
        return 0;
    // Kind 1 gives 1 and kind 5 gives 3. Other kinds give 0, the same answer as for an unknown id.
    switch (found->deviceKind) {
    case 1:
        return 1;
    case 5:
        return 3;
    default:
        return 0;
    }
}

int DigitSearchDeviceList::getDeviceProtocol(int deviceId) const
{
    const ZSDK_DigitalChannelDevice* found = device(deviceId);
    return found ? found->protocol : 0;
}

void DigitSearchDeviceList::findFreeIP()
{
    // Paired with closeWait() in the queued result, which runs whether or not an address was
    // found.
    emit m_device.showWait(QString());
    // The gaps are filled in a copy, so m_network keeps what setNetwork() gave, and a later
    // setNetwork() does not touch a search already started.
    Network network = m_network;
    if (!network.entries)
        network.entries = &DigitSearchDeviceList::interfaceEntries;
    if (!network.gatewayOf)
        network.gatewayOf = &DigitSearchDeviceList::gatewayFromRouteTable;
    if (!network.pinger)
        network.pinger = &platform::systemPinger();
    // The worker draws from a generator of its own, made from this seed, so no generator object is
    // shared between the threads by this code.
    const quint32 seed = QRandomGenerator::global()->generate();
    QPointer<DigitSearchDeviceList> self(this);
    m_pool.start([self, network, seed] {
        QRandomGenerator random(seed);
        const std::optional<FreeAddress> found = findFreeIPNow(network, random);
        // Queued, so the temporary settings are changed and the signals emitted in this object's
        // thread and not in the pool's.
        QMetaObject::invokeMethod(
            self.data(),
            [self, found] {
                if (!self)
                    return;
                // Without a free address the temporary settings stay as they were and the dialog
                // gets no update.
                if (found) {
                    // All three values are stored before the first signal, so a reader reacting to
                    // it never sees a new address beside an old mask or gateway.
                    self->setTempIpAdress(found->address);
                    self->setTempSubmask(found->netmask);
                    self->setTempGatwey(found->gateway);
                    emit self->ipadressChanged();
                    emit self->submaskChanged();
                    emit self->gatweyChanged();
                    emit self->updateDialogChangeIP();
                }
                emit self->m_device.closeWait();
            },
            Qt::QueuedConnection);
    });
}

QList<QNetworkAddressEntry> DigitSearchDeviceList::interfaceEntries()
{
    QList<QNetworkAddressEntry> entries;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // IPv6 entries are left out, since the search computes with 32-bit addresses and
            // masks.
            if (!ip.isLoopback() && ip.protocol() == QAbstractSocket::IPv4Protocol)
                entries << entry;
        }
    }
    return entries;
}

std::optional<DigitSearchDeviceList::FreeAddress>
DigitSearchDeviceList::findFreeIPNow(const Network& network, QRandomGenerator& random)
{
    for (const QNetworkAddressEntry& entry : network.entries()) {
        QString address = entry.ip().toString();
        qDebug() << address;
        // An address may carry a scope after a percent sign: "fe80::1%eth0" becomes "fe80::1". If
        // nothing stands before the sign, the entry is skipped.
        if (address.contains(QLatin1Char('%'))) {
            address = address.section(QLatin1Char('%'), 0, 0);
            qDebug() << address;
            if (address.isEmpty())
                continue;
        }
        const QString gateway = network.gatewayOf(address);
        const int dot = address.lastIndexOf(QLatin1Char('.'));
        QString ip = dot > 0 ? address.left(dot + 1) : address;
        if (!pingIp(ip, entry, gateway, *network.pinger, random))
            continue; // every candidate answered: the next entry may have room
        // The camera's gateway must be in the network of the address offered to it.
        const quint32 mask = entry.netmask().toIPv4Address();
        const std::optional<ZSDK_IPv4> gatewayAddress = parseIPv4(gateway);
        if (!gatewayAddress || (Utils::ipFromString(ip) & mask) != (Utils::ipFromString(gateway) & mask))
            continue;
        return FreeAddress{ip, entry.netmask().toString(), gateway};
    }
    // Reached when there are no entries or none gave both a free address and a matching gateway.
    return std::nullopt;
}

bool DigitSearchDeviceList::pingIp(QString& ip, const QNetworkAddressEntry& entry, const QString& gateway,
                                   const platform::Pinger& pinger, QRandomGenerator& random)
{
    const QString found = FindFreeIpWorker::drawFreeAddress(entry, gateway, pinger, random);
    // An empty text means no free address was drawn; ip then keeps the caller's value.
    if (found.isEmpty())
        return false;
    ip = found;
    return true;
}

bool DigitSearchDeviceList::ping(const QString& ip)
{
    // Uses the time limit defined for the free-address search, so both wait equally long for a
    // reply.
    return PingIP::ping(ip, FindFreeIpWorker::kPingTimeoutMs);
}

QString DigitSearchDeviceList::ipToString(quint32 ip, bool lowByteFirst)
{
    const QString text = Utils::ipNumberToString(ip, lowByteFirst);
    qDebug() << "ip_str = " << text;
    return text;
}

QString DigitSearchDeviceList::gatewayFromRouteTable(const QString& interfaceAddress)
{
    // The leading :: picks the free function; without it this method would call itself without
    // end.
    return ::gatewayFromRouteTable(interfaceAddress);
}
