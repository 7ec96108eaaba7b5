/*
 * Gives the wizard's devices their network settings, either free static addresses for the checked
 * rows or the values typed for a single row. For the checked rows, one pool task first searches an
 * address for each, then a task per row logs in, writes it, reboots the device and starts the
 * reconnect wait. The single edit goes out in one call that carries the MAC address and the login
 * pair, without a session login. Tasks work on copies of the rows and post them back with the
 * run's generation. The addresses given out in a run are kept under a mutex, so a further start in
 * that run can leave them out.
 */
#include "SmartWizardNetworkStage.h"

#include "CredentialPairs.h"
#include "ProxySmartWizardDeviceModel.h"
#include "SmartWizardAddressChecks.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardReconnectWait.h"
#include "SmartWizardRowLogin.h"
#include "SmartWizardStagePort.h"
#include "SmartWizardTaskFrame.h"
#include "SwShowDeviceQrCode.h"
#include "UserNetConfig.h"
#include "Utils.h"
#include "platform/NetworkSource.h"
#include "platform/Pinger.h"

#include <QDebug>

namespace {

using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

// A network write that returns this code is shown as a wrong login or password, the same as
// kWrongCredentials.
constexpr int kSearchRefusedCredentials = 44;

// A position past the end reads as empty text, so a list shorter than expected is never read out
// of bounds.
QString field(const QVariantList& list, int index)
{
    return index < list.size() ? list.at(index).toString().trimmed() : QString();
}

ZSDK_IPv4 octets(const QString& text)
{
    ZSDK_IPv4 address;
    const quint32 number = Utils::ipOctetsToNumber(text);
    for (int i = 0; i < 4; ++i)
        address.octets[i] = static_cast<uint8_t>(number >> (8 * (3 - i)));
    return address;
}

QString hostOrderText(quint32 networkOrder)
{
    return Utils::ipNumberToString(networkOrder, true);
}

} // namespace

// The list belongs to one run: asking with another run number empties it first. The caller gets a
// copy and needs no lock to read it.
QStringList HandedOutAddresses::of(quint64 run)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (run != m_run) {
        m_run = run;
        m_addresses.clear();
    }
    return m_addresses;
}

void HandedOutAddresses::add(quint64 run, const QStringList& addresses)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (run != m_run) {
        m_run = run;
        m_addresses.clear();
    }
    // Rows that found no address come in as empty text and are skipped. Keeping each address once
    // lets a single giveBack free it.
    for (const QString& address : addresses)
        if (!address.isEmpty() && !m_addresses.contains(address))
            m_addresses << address;
}

void HandedOutAddresses::giveBack(quint64 run, const QString& address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A late task of another run must not free an address that the current run may have handed out
    // itself.
    if (run == m_run)
        m_addresses.removeAll(address);
}

SmartWizardNetworkStage::SmartWizardNetworkStage(SmartWizardTaskFrame& frame,
                                                 std::shared_ptr<SmartWizardDeviceModel> model,
                                                 std::shared_ptr<ProxySmartWizardDeviceModel> proxy,
                                                 std::shared_ptr<SmartWizardStagePort> port,
                                                 SmartWizardReconnectWait& wait,
                                                 const SmartWizardStageOptions& options)
    : m_frame(frame), m_model(std::move(model)), m_proxy(std::move(proxy)), m_port(std::move(port)),
      m_wait(wait), m_pinger(options.pinger), m_network(options.network)
{}

// A pinger or network source given in the options takes precedence; without one the platform's own
// is used.
const platform::Pinger& SmartWizardNetworkStage::pinger() const
{
    return m_pinger ? *m_pinger : platform::systemPinger();
}

// The result is ordered gateway, mask, both DNS servers, first, last. That is not the order of
// kStaticIpNames, which starts with the range.
QVariantList SmartWizardNetworkStage::getSystemConfig() const
{
    if (!m_model->hasChecked())
        return {};
    UserNetConfig config;
    config.initSettings(m_network ? *m_network : platform::systemNetworkSource());
    const QString gateway = hostOrderText(config.getGateway());
    const QString mask = hostOrderText(config.getMask());
    const quint32 gatewayNumber = Utils::ipOctetsToNumber(gateway);
    const quint32 maskNumber = Utils::ipOctetsToNumber(mask);
    const QString first = Utils::ipToString((gatewayNumber & maskNumber) + 2);
    const QString last = Utils::ipToString((gatewayNumber | ~maskNumber) - 1);
    return {gateway, mask, hostOrderText(config.getDns1()), hostOrderText(config.getDns2()), first, last};
}

namespace {

// The position in the list QML hands over of the first field the checks find at fault; -1 for none.
int firstFault(const QVector<SmartWizardAddressChecks::Fault>& faults, const QStringList& names)
{
    // Only the first fault is reported. The names must cover each field the checks can name,
    // because indexOf also gives -1 for an unknown one, which callers read as no fault.
    return faults.isEmpty() ? -1 : int(names.indexOf(faults.first().field));
}

// The order is a contract with QML: a name's place here is both where its value is read from the
// list and the number returned for a fault.
const QStringList kStaticIpNames{"first", "last", "gateway", "mask", "dns1", "dns2"};
const QStringList kNetworkNames{"address", "mask", "gateway", "dns1", "dns2"};

QVariantMap named(const QVariantList& config, const QStringList& names)
{
    QVariantMap fields;
    // value() yields an invalid QVariant for a missing position, so a short list reaches the
    // checks as empty fields.
    for (int i = 0; i < names.size(); ++i)
        fields.insert(names.at(i), config.value(i));
    return fields;
}

} // namespace

// A fault in the mask gives 3 here but 1 in networkConfigError, since the two lists are ordered
// differently.
int SmartWizardNetworkStage::staticIpConfigError(const QVariantList& config)
{
    return firstFault(SmartWizardAddressChecks::staticIpFaults(named(config, kStaticIpNames)),
                      kStaticIpNames);
}

int SmartWizardNetworkStage::networkConfigError(const QVariantList& config)
{
    return firstFault(SmartWizardAddressChecks::networkFaults(named(config, kNetworkNames)), kNetworkNames);
}

// Returns one entry per row in row order, with empty text where the range had nothing left; the
// caller pairs entries and rows by index.
QStringList SmartWizardNetworkStage::freeAddresses(int rows, const QVariantList& config,
                                                   const platform::Pinger& pinger,
                                                   const QStringList& reserved)
{
    // One map for the whole run: an address tried for one row is never tried, nor given, again.
    QMap<QString, bool> tried;
    // Nor is the gateway, or the network's own or broadcast address, ever handed to a device, even
    // when the typed range covers them and they stay silent.
    const quint32 mask = Utils::ipOctetsToNumber(field(config, Mask));
    const quint32 gateway = Utils::ipOctetsToNumber(field(config, Gateway));
    for (const quint32 own : {gateway, gateway & mask, gateway | ~mask})
        tried.insert(Utils::ipToString(own), true);
    for (const QString& address : reserved)
        tried.insert(address, true);
    QStringList free;
    for (int i = 0; i < rows; ++i)
        free << Utils::findFreeAddress(field(config, Gateway), field(config, Mask), field(config, First),
                                       field(config, Last), tried, pinger);
    return free;
}

void SmartWizardNetworkStage::setStaticIP(const QVariantList& config)
{
    m_frame.stageStarted(QStringLiteral("STATIC IP"));
    QVector<SmartWizardDeviceModelItem> rows;
    const bool valid = staticIpConfigError(config) < 0;
    if (!valid)
        qWarning() << "static address settings refused, field" << staticIpConfigError(config);
    // Addresses of the wizard's own devices are not free, even while such a device restarts and
    // stays silent: those in the table and those this run handed out already.
    const quint64 generation = m_frame.generation();
    QStringList reserved = m_handedOut.of(generation);
    for (int i = 0; i < m_model->rowCount(); ++i) {
        SmartWizardDeviceModelItem row = m_model->item(i);
        // Reserved before the checked test, so unchecked devices keep their addresses too, and a
        // checked device is not offered the one it has now.
        reserved << row.ip;
        if (!row.checked)
            continue;
        // Refused settings mark each checked row as failed, and no task is started for them.
        row.status = valid ? Status::APPLYING_STATIC_IP : Status::WRITE_CONFIG_ERROR;
        m_frame.updateItem(row);
        rows << row;
    }
    if (!valid)
        return;
    m_frame.runTask([this, rows, config, reserved, generation] {
        setStaticIpThread(rows, config, reserved, generation);
    });
}

void SmartWizardNetworkStage::setStaticIpThread(QVector<SmartWizardDeviceModelItem> rows, QVariantList config,
                                                QStringList reserved, quint64 generation)
{
    qDebug() << "enter to void SmartWizardController::setStaticIpThread ";
    // Every search ends before any device is written: a device that restarts does not answer, and
    // would look free to the next row.
    const QStringList free = freeAddresses(rows.size(), config, pinger(), reserved);
    // Recorded before the first write task starts, so a later start in this run already sees these
    // addresses as taken.
    m_handedOut.add(generation, free);
    for (int i = 0; i < rows.size(); ++i) {
        SmartWizardDeviceModelItem row = rows.at(i);
        row.netmask = field(config, Mask);
        row.gateway = field(config, Gateway);
        row.dns1 = field(config, Dns1);
        row.dns2 = field(config, Dns2);
        qDebug().noquote() << "freeIp = " << free.at(i);
        // A row without an address fails alone; the rows after it still get theirs.
        if (free.at(i).isEmpty()) {
            qWarning().noquote() << "no free address left for" << row.mac;
            row.status = Status::WRITE_CONFIG_ERROR;
            m_frame.postUpdate(row, generation);
            continue;
        }
        const QString address = free.at(i);
        m_frame.runTask([this, row, address, generation] { setStaticIpThreadNow(row, address, generation); });
    }
}

// The order matters: DHCP off, address written, reboot, logout, then the wait. A failure before
// the reboot returns the address to the pool and leaves the device without a restart.
void SmartWizardNetworkStage::setStaticIpThreadNow(SmartWizardDeviceModelItem row, QString freeIp,
                                                   quint64 generation)
{
    DeviceTasks::DeviceLogin login(*m_port, rowLoginRecord(row));
    if (!login.ok()) {
        qDebug() << "Login error = " << login.result().vendorCode;
        m_handedOut.giveBack(generation, freeIp); // nothing was written
        row.status = Status::CONNECTION_TIMEOUT;
        m_frame.postUpdate(row, generation);
        return;
    }
    const auto refuse = [&](const char* call, const ZSDK_Result& result) {
        qDebug().noquote() << call << "error:" << result.code << result.vendorCode;
        // The device keeps its old address: the one it was handed is free again.
        m_handedOut.giveBack(generation, freeIp);
        login.logout();
        row.status =
            result.code == ZSDK_ERR_NOT_SUPPORTED ? Status::NOT_SUPPORTED : Status::WRITE_CONFIG_ERROR;
        m_frame.postUpdate(row, generation);
    };

    ZSDK_Result dhcpOff;
    if (!m_port->setDhcpState(login.id(), false, &dhcpOff))
        return refuse("ZSDK_setDhcpState()", dhcpOff);
    qDebug() << "ZSDK_setDhcpState() done";

    ZSDK_DeviceIpInfo info;
    info.address = octets(freeIp);
    info.netmask = octets(row.netmask);
    info.gateway = octets(row.gateway);
    info.dns1 = octets(row.dns1);
    info.dns2 = octets(row.dns2);
    ZSDK_Result written;
    if (!m_port->setDeviceIpInfo(login.id(), &info, &written)) {
        // The device keeps its old address: it must not also lose the DHCP it had.
        if (row.dhcp) {
            ZSDK_Result dhcpOn;
            // The outcome of this call is not looked at: the row reports the failed address write,
            // which is the reason the operator needs.
            m_port->setDhcpState(login.id(), true, &dhcpOn);
        }
        return refuse("ZSDK_setDeviceIpInfo()", written);
    }
    qDebug() << "ZSDK_setDeviceIpInfo() done";
    ZSDK_Result rebooted;
    m_port->rebootDevice(login.id(), &rebooted);
    login.logout();
    row.dhcp = false;
    // The new address is passed separately because row.ip still holds the old one.
    m_wait.start(row, generation, freeIp);
}

void SmartWizardNetworkStage::setNetworkConfig(int viewRow, const QVariantList& config)
{
    // The view's row numbers are the proxy's and must be mapped before the model is asked. A row
    // without a MAC address is ignored, as the write identifies its device by it.
    SmartWizardDeviceModelItem row = m_model->item(m_proxy->sourceRow(viewRow));
    if (row.mac.isEmpty())
        return;
    row.status = Status::WAITING;
    m_frame.updateItem(row);
    const quint64 generation = m_frame.generation();
    m_frame.runTask([this, row, config, generation] { setNetworkConfigThread(row, config, generation); });
}

void SmartWizardNetworkStage::setNetworkConfigThread(SmartWizardDeviceModelItem row, QVariantList config,
                                                     quint64 generation)
{
    // The row keeps its pair when the typed one could not stand in the final page's QR text.
    if (!SwShowDeviceQrCode::fitsQrField(field(config, User)) ||
        !SwShowDeviceQrCode::fitsQrField(config.value(Password).toString())) {
        qWarning() << "row edit refused: \";\" in the login or password";
        row.status = Status::WRITE_CONFIG_ERROR;
        m_frame.postUpdate(row, generation);
        return;
    }
    row.login = field(config, User);
    // Taken as typed, without trimming, since spaces can be part of a password.
    row.password = config.value(Password).toString();
    // When only the login pair was edited, nothing is written to the device and the row goes
    // straight to the connection check.
    const bool unchanged = field(config, Address) == row.ip && field(config, NetMask) == row.netmask &&
                           field(config, NetGateway) == row.gateway && field(config, NetDns1) == row.dns1 &&
                           field(config, NetDns2) == row.dns2;
    if (!unchanged) {
        if (networkConfigError(config) >= 0) {
            qWarning() << "network settings refused, field" << networkConfigError(config);
            row.status = Status::WRITE_CONFIG_ERROR;
            m_frame.postUpdate(row, generation);
            return;
        }
        // Uses the pair just typed, not the one the row had before the edit.
        ZSDK_Search_DeviceAuth auth{row.mac.toStdString(), row.login.toStdString(),
                                    row.password.toStdString()};
        ZSDK_Search_NetworkConfig network{
            field(config, Address).toStdString(), field(config, NetMask).toStdString(),
            field(config, NetGateway).toStdString(), field(config, NetDns1).toStdString(),
            field(config, NetDns2).toStdString()};
        ZSDK_Result written;
        m_port->setNetworkConfig(&auth, &network, &written);
        if (written.code == ZSDK_OK) {
            // The row takes the new values only once the device has accepted them; after a refusal
            // it keeps showing its former address.
            row.ip = field(config, Address);
            row.netmask = field(config, NetMask);
            row.gateway = field(config, NetGateway);
            row.dns1 = field(config, NetDns1);
            row.dns2 = field(config, NetDns2);
        } else {
            row.status = written.code == CredentialPairs::kWrongCredentials ||
                                 written.code == kSearchRefusedCredentials
                             ? Status::WRONG_LOGIN_OR_PASSWORD
                             : Status::CONNECTION_TIMEOUT;
            m_frame.postUpdate(row, generation);
        }
    }
    m_frame.checkConnection(row);
    m_frame.postUpdate(row, generation);
}
