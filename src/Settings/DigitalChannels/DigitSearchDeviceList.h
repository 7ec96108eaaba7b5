#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QNetworkAddressEntry>
#include <QRandomGenerator>
#include <QThreadPool>
#include <functional>
#include <optional>
#include <zsdk/settings.h>

class ConnectedDevice;

namespace platform {
class Pinger;
}

// The cameras the configured recorder finds on its network, the temporary settings that the address
// dialog edits, and the search for a free address in the PC's network for a found camera.
class DigitSearchDeviceList : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(QString tempIpAdress READ tempIpAdress WRITE setTempIpAdress NOTIFY ipadressChanged)
    Q_PROPERTY(QString tempSubmask READ tempSubmask WRITE setTempSubmask NOTIFY submaskChanged)
    Q_PROPERTY(QString tempGatwey READ tempGatwey WRITE setTempGatwey NOTIFY gatweyChanged)
    Q_PROPERTY(QString tempUserName READ tempUserName WRITE setTempUserName)
    Q_PROPERTY(QString tempPassword READ tempPassword WRITE setTempPassword)
    Q_PROPERTY(QString tempMacAdress READ tempMacAdress WRITE setTempMacAdress)
    Q_PROPERTY(int tempPort READ tempPort WRITE setTempPort)

public:
    enum Role
    {
        Index1Role = Qt::UserRole + 1,
        ProtocolRole,
        MacAdressRole,
        IpAdressRole,
        DevicePortRole
    };

    // Where the free-address search looks: the PC's interface addresses, their default gateways and
    // the echo. The system's by default; tests and the development setting give their own.
    struct Network
    {
        std::function<QList<QNetworkAddressEntry>()> entries;
        std::function<QString(const QString&)> gatewayOf;
        const platform::Pinger* pinger = nullptr;
    };

    // A free address, the mask of its network and the gateway.
    struct FreeAddress
    {
        QString address;
        QString netmask;
        QString gateway;
    };

    explicit DigitSearchDeviceList(ConnectedDevice& device, QObject* parent = nullptr);
    // Waits for a free-address search still running.
    ~DigitSearchDeviceList() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString tempIpAdress() const { return m_temp ? m_temp->address : QString(); }
    void setTempIpAdress(const QString& value);
    QString tempSubmask() const { return m_temp ? m_temp->mask : QString(); }
    void setTempSubmask(const QString& value);
    QString tempGatwey() const { return m_temp ? m_temp->gateway : QString(); }
    void setTempGatwey(const QString& value);
    QString tempUserName() const { return m_temp ? m_temp->userName : QString(); }
    void setTempUserName(const QString& value);
    QString tempPassword() const { return m_temp ? m_temp->password : QString(); }
    void setTempPassword(const QString& value);
    QString tempMacAdress() const { return m_temp ? m_temp->macAddress : QString(); }
    void setTempMacAdress(const QString& value);
    int tempPort() const { return m_temp ? m_temp->port : 0; }
    void setTempPort(int value);

    Q_INVOKABLE void refreshModel();
    Q_INVOKABLE void searchDeviceDeviceList();
    // Forgets the found cameras and the temporary settings, and tells the views.
    Q_INVOKABLE void delete_pDigitDepiceList();
    Q_INVOKABLE void newTempSettings();
    Q_INVOKABLE QString getDeviceName(int deviceId) const;
    Q_INVOKABLE QString getIpAdress(int deviceId) const;
    Q_INVOKABLE QString getMacAdress(int deviceId) const;
    Q_INVOKABLE QString getSubmask(int deviceId) const;
    Q_INVOKABLE QString getGateway(int deviceId) const;
    Q_INVOKABLE int getPort(int deviceId) const;
    Q_INVOKABLE int getDeviceType(int deviceId) const;
    Q_INVOKABLE int getDeviceProtocol(int deviceId) const;
    Q_INVOKABLE void updateTempSettings() { emit updateSettingsTemp(); }
    Q_INVOKABLE void findFreeIP();

    // Takes the cameras a search found, inside one model reset.
    void setFound(ZSDK_DigitalChannelDecorderConfig found);
    void setNetwork(Network network) { m_network = std::move(network); }
    // Returns once a free-address search has ended (tests).
    void waitForFreeAddressSearch() { m_pool.waitForDone(); }

    // The search over interface entries, in order: each entry's gateway, then pingIp in its network;
    // the first address found whose first three parts are the gateway's.
    static std::optional<FreeAddress> findFreeIPNow(const Network& network, QRandomGenerator& random);
    // Up to five addresses of the entry's network, never its network, broadcast or gateway address,
    // each pinged once for at most a second; ip becomes the first without a reply. False when none.
    static bool pingIp(QString& ip, const QNetworkAddressEntry& entry, const QString& gateway,
                       const platform::Pinger& pinger, QRandomGenerator& random);
    // One echo of at most a second.
    static bool ping(const QString& ip);
    static QString ipToString(quint32 ip, bool lowByteFirst);
    static QString gatewayFromRouteTable(const QString& interfaceAddress);
    // The PC's IPv4 addresses of interfaces that are up, loopback excluded, in the system's order.
    static QList<QNetworkAddressEntry> interfaceEntries();

signals:
    void updateSettingsTemp();
    void updateDialogChangeIP();
    void ipadressChanged();
    void submaskChanged();
    void gatweyChanged();

private:
    struct TempSettings
    {
        QString address;
        QString mask;
        QString gateway;
        QString userName;
        QString password;
        QString macAddress;
        int port = 0;
    };

    const ZSDK_DigitalChannelDevice* device(int deviceId) const;

    ConnectedDevice& m_device;
    std::optional<ZSDK_DigitalChannelDecorderConfig> m_found;
    std::optional<TempSettings> m_temp;
    Network m_network;
    // The free-address search: a thread of its own (it may ping for seconds), ended with this object.
    QThreadPool m_pool;
};
