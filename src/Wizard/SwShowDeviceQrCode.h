#pragma once

#include "SmartWizardDeviceModelItem.h"

#include <QAbstractListModel>
#include <QVector>

// One QR text per device that the wizard added to the tree, for its final page. The texts hold
// the device's password (a phone pairs with the device by scanning them): they are shown, never
// logged.
class SwShowDeviceQrCode : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles
    {
        QrCodeRole = Qt::UserRole + 1
    };

    explicit SwShowDeviceQrCode(QObject* parent = nullptr);
    ~SwShowDeviceQrCode() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the list inside a model reset, so a view that is still attached follows.
    void setItems(const QVector<SmartWizardDeviceModelItem>& items);
    // "1;1;1;" for an IP camera, "2;1;1;" otherwise, then login, ";", password, ";" and the MAC
    // address without colons.
    static QString initQRCode(const SmartWizardDeviceModelItem& item);
    // Whether a login or password can stand in a QR text as it is: ";" separates the text's fields
    // and phones read no escape, so a text holding one is refused wherever it is typed.
    static bool fitsQrField(const QString& text) { return !text.contains(QLatin1Char(';')); }

private:
    QVector<SmartWizardDeviceModelItem> m_items;
};
