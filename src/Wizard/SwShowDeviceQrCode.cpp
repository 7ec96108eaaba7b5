#include "SwShowDeviceQrCode.h"

SwShowDeviceQrCode::SwShowDeviceQrCode(QObject* parent) : QAbstractListModel(parent) {}

SwShowDeviceQrCode::~SwShowDeviceQrCode() = default;

int SwShowDeviceQrCode::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

int SwShowDeviceQrCode::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant SwShowDeviceQrCode::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return {};
    // Qt's own roles (size hint, alignment, ...) expect values of their own types, not a text.
    if (role < Qt::UserRole)
        return {};
    if (role != QrCodeRole)
        return QString();
    return initQRCode(m_items.at(index.row()));
}

QHash<int, QByteArray> SwShowDeviceQrCode::roleNames() const
{
    return {{QrCodeRole, "qrCode"}};
}

void SwShowDeviceQrCode::setItems(const QVector<SmartWizardDeviceModelItem>& items)
{
    if (m_items.isSharedWith(items))
        return;
    beginResetModel();
    m_items = items;
    endResetModel();
}

QString SwShowDeviceQrCode::initQRCode(const SmartWizardDeviceModelItem& item)
{
    QString text = item.deviceType == 2 ? QStringLiteral("1;1;1;") : QStringLiteral("2;1;1;");
    text += item.login + QLatin1Char(';') + item.password + QLatin1Char(';');
    text += QString(item.mac).remove(QLatin1Char(':'));
    return text;
}
