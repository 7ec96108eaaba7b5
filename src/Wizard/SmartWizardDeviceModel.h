#pragma once

#include "SmartWizardDeviceModelItem.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariantList>
#include <shared_mutex>

// The wizard's device rows in order of arrival. Only the GUI thread changes them (through the
// wizard controller); pool tasks read rows with item(), rowCount() and isPending(), which is why
// the list sits behind a lock. Signals are always emitted with the lock released.
class SmartWizardDeviceModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum SmartWizardDeviceStatusCode
    {
        NO_ERRORS = 0,
        REBOOTING = 1,
        CONNECTION_TIMEOUT = 2,
        FILE_NOT_FOUND = 3,
        WAITING = 4,
        APPLYING_STATIC_IP = 5,
        RESETTING = 6,
        APPLYING_DHCP = 7,
        CHANGING_PASSWORD = 8,
        SETING_TIME = 9,
        FORMAT_STORAGE = 10,
        GET_DIGITAL_SETTINGS = 11,
        SET_WRITE_MODE = 12,
        STORAGE_NOT_FOUND = 13,
        SET_MOTION_DETECTION = 14,
        GET_OPERATION_MODE = 15,
        GET_MOTION_SETTINGS = 16,
        WRONG_LOGIN_OR_PASSWORD = 101,
        FIRMWARE_NOT_FOUND = 200,
        FIRMWARE_SERVICE_IS_NOT_REACHABLE = 201,
        FIRMWARE_DOWNLOADING = 202,
        FIRMWARE_UPLOADING = 203,
        FIRMWARE_FAILED = 204,
        FIRMWARE_UPGRADING = 205,
        WRITE_CONFIG_ERROR = 206,
        NOT_SUPPORTED = 900,
    };
    Q_ENUM(SmartWizardDeviceStatusCode)

    enum SmartWizardDeviceRoles
    {
        CheckedRole = Qt::UserRole + 1,
        IpRole,
        MacRole,
        StatusRole,
        DHCPRole,
        TypeRole,
        isVisible,
    };
    Q_ENUM(SmartWizardDeviceRoles)

    explicit SmartWizardDeviceModel(QObject* parent = nullptr);
    ~SmartWizardDeviceModel() override;

    // Registers the row meta-type "SmartWizardDeviceModelItem" and the enumerations as the
    // uncreatable QML type SmartWizardDeviceEnum 1.0. Safe to call at every start of the main loop.
    static void registerTypes();

    // A settled status ends the work on a row; every other value (unknown ones too) keeps it busy.
    static bool isSettledStatus(int status);
    // Settled, neither NO_ERRORS nor NOT_SUPPORTED: the row makes its stage count as failed.
    static bool isErrorStatus(int status);
    // A row whose device cannot do the stage passes it without error, and the stage says so.
    static bool isPassingStatus(int status) { return status == NO_ERRORS || status == NOT_SUPPORTED; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A text per role of this model (section and orientation do not matter); "unknown" for other
    // roles of its own range, nothing for Qt's own roles.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int addItem(const SmartWizardDeviceModelItem& item);
    bool contains(const SmartWizardDeviceModelItem& item) const;
    Q_INVOKABLE void updateItem(const SmartWizardDeviceModelItem& item);
    void updateRow(int index, const SmartWizardDeviceModelItem& item);
    void setItemStatus(int index, int status);
    // Checking a recorder (type 1 or 5) unchecks every other recorder. Recomputes dvrChecked.
    void select(int index, bool checked);
    // Checks or unchecks every row that is not a recorder; recorders keep their state.
    // Recomputes dvrChecked as select does.
    void selectAll(bool checked);
    // Removes every row; with nothing checked, dvrChecked is false.
    void clear();

    SmartWizardDeviceModelItem item(int index) const;
    QVariantList getNetworkConfig(int index) const;
    bool hasChecked() const;
    bool isPending() const;
    int checkedCount(int deviceType) const;

    bool isShowDVR() const { return m_isShowDVR; }
    void setIsShowDVR(bool show) { m_isShowDVR = show; }
    bool dvrChecked() const { return m_dvrChecked; }
    void setDvrChecked(bool checked) { m_dvrChecked = checked; }
    // In recorder-with-cameras mode: a recorder of type 1 and an IP camera are checked (type 5
    // counts for neither). Always false in cameras-only mode. Stores and returns the value.
    bool updateDvrChecked();

private:
    int findMac(const QString& mac) const;

    // A standard lock rather than QReadWriteLock: thread checkers see its hand-overs.
    mutable std::shared_mutex m_lock;
    QList<SmartWizardDeviceModelItem> m_rows;
    bool m_isShowDVR = true;
    bool m_dvrChecked = false;
};
