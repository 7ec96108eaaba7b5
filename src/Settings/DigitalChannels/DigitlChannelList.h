#pragma once

#include <QAbstractListModel>
#include <QString>
#include <zsdk/settings.h>

class ConnectedDevice;

// The digital channels of the configured recorder (row i is digital channel i, numbered after the
// analog channels), the row being edited and the accessors of its settings. Edits stay here until
// setDigitalChannelSettings writes the whole list; every read or write replaces the list with what
// the recorder holds. Device calls run off the GUI thread with the login taken when they start.
class DigitlChannelList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int currentConfiguration READ currentConfiguration WRITE setCurrentConfiguration NOTIFY
                   currentConfigurationChanged)
    Q_PROPERTY(bool isDigitCamera READ isDigitCamera NOTIFY isDigitCameraChanged)

public:
    enum Role
    {
        ChannelNumberRole = Qt::UserRole + 1,
        StatusRole,
        ProtocolRole,
        IpAdressRole,
        PortRole
    };

    explicit DigitlChannelList(ConnectedDevice& device, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int currentConfiguration() const { return m_current; }
    void setCurrentConfiguration(int row);
    bool isDigitCamera() const;

    Q_INVOKABLE void getDigitalChannelSettings();
    Q_INVOKABLE void setDigitalChannelSettings();
    Q_INVOKABLE void showNewPage(int pageId, bool data) { emit showPage(pageId, data); }

    Q_INVOKABLE QString digitConfigName() const;
    Q_INVOKABLE void setDigitConfigName(const QString& configName);
    Q_INVOKABLE int digitConfigProtocol() const;
    Q_INVOKABLE void setDigitConfigProtocol(int protocol);
    Q_INVOKABLE int digitStreamType() const;
    Q_INVOKABLE void setDigitStreamType(int stream);
    // "" while the first byte is 0 (no address).
    Q_INVOKABLE QString digitIpAdress() const;
    // The empty text clears the address; any other text must be four numbers of 0 to 255, or
    // nothing changes and the answer is false.
    Q_INVOKABLE bool setDigitIpAdress(const QString& ipAdress);
    Q_INVOKABLE int digitPort() const;
    Q_INVOKABLE void setDigitPort(int port);
    Q_INVOKABLE QString digitUserName() const;
    Q_INVOKABLE void setDigitUserName(const QString& userName);
    Q_INVOKABLE QString digitPassword() const;
    Q_INVOKABLE void setDigitPassword(const QString& password);
    Q_INVOKABLE void setDigitChannelEnable();
    // Fills the current row with a new channel; false (and no change) for an address that is not
    // four numbers of 0 to 255.
    Q_INVOKABLE bool addNewDevice(const QString& login, const QString& password, const QString& adress,
                                  int protocol, int port, const QString& confName, int stream);
    Q_INVOKABLE void deleteDevice();
    Q_INVOKABLE void refreshModel();

    const ZSDK_DigitalChannelList& channels() const { return m_list; }
    // Takes the list a read gave, inside one model reset.
    void setChannels(ZSDK_DigitalChannelList list);

signals:
    void currentConfigurationChanged();
    void isDigitCameraChanged();
    void showPage(int pageId, bool data);

private:
    ZSDK_DigitalChannelSettings* current();
    const ZSDK_DigitalChannelSettings* current() const;

    ConnectedDevice& m_device;
    ZSDK_DigitalChannelList m_list;
    // The list came from a successful read of the connected device: only then may Save write it (an
    // empty list after a failed read, or another device's, would replace the recorder's links).
    bool m_loaded = false;
    int m_current = -1;
};
