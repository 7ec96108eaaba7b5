/*
 * Offers a list of gadget values to QML as a one-column model that can be read and changed by row
 * number. The non-template base carries Q_OBJECT, which moc does not support in a class template;
 * the template below holds the items and maps each meta-property of T to a role. Changes are
 * announced through the model's signals, so attached views follow.
 */
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMetaProperty>

// The QML face of a list of value-type items: roles 256 upwards name the item's properties.
class GenericItemModelBase : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::data; // the index form stays visible beside the row form
    using QAbstractListModel::QAbstractListModel;

    Q_INVOKABLE virtual QVariant data(int row, int role) const = 0;
    Q_INVOKABLE virtual QVariant getItem(int row) const = 0;
    Q_INVOKABLE virtual void setItem(int row, const QVariant& item) = 0;
    Q_INVOKABLE virtual void appendItem(const QVariant& item) = 0;
    Q_INVOKABLE virtual void removeItem(int row) = 0;
    Q_INVOKABLE virtual void clearItems() = 0;
};

template <typename T> class GenericItemModel : public GenericItemModelBase
{
public:
    explicit GenericItemModel(QObject* parent = nullptr) : GenericItemModelBase(parent)
    {
        // A role is 256 plus the property's index: property 2 becomes role 258, and data()
        // subtracts 256 to find it again.
        const QMetaObject& meta = T::staticMetaObject;
        for (int i = 0; i < meta.propertyCount(); ++i)
            m_roles.insert(Qt::UserRole + i, meta.property(i).name());
    }

    int rowCount(const QModelIndex& = QModelIndex()) const override { return m_items.size(); }
    QHash<int, QByteArray> roleNames() const override { return m_roles; }

    // An invalid index has row -1, for which the row form answers an empty QVariant.
    QVariant data(const QModelIndex& index, int role) const override { return data(index.row(), role); }
    QVariant data(int row, int role) const override
    {
        if (row < 0 || row >= m_items.size() || !m_roles.contains(role))
            return {};
        return T::staticMetaObject.property(role - Qt::UserRole).readOnGadget(&m_items[row]);
    }

    QVariant getItem(int row) const override { return QVariant::fromValue(item(row)); }
    // A row out of range gives a default-constructed T, which looks the same as a stored default
    // item.
    T item(int row) const { return row >= 0 && row < m_items.size() ? m_items[row] : T(); }

    void setItem(int row, const QVariant& value) override
    {
        if (row < 0 || row >= m_items.size())
            return;
        // A variant that cannot be converted to T yields a default T, which then replaces the row.
        m_items[row] = value.value<T>();
        emit dataChanged(index(row), index(row));
    }
    void appendItem(const QVariant& value) override { append(value.value<T>()); }
    void append(const T& value)
    {
        // Both numbers are the new row's: with three items stored, both are 3. The call must
        // precede the append.
        beginInsertRows(QModelIndex(), m_items.size(), m_items.size());
        m_items.append(value);
        endInsertRows();
    }
    void removeItem(int row) override
    {
        if (row < 0 || row >= m_items.size())
            return;
        beginRemoveRows(QModelIndex(), row, row);
        m_items.removeAt(row);
        endRemoveRows();
    }
    void clearItems() override
    {
        beginResetModel();
        m_items.clear();
        endResetModel();
    }

private:
    QList<T> m_items;
    QHash<int, QByteArray> m_roles;
};
