#pragma once

#include "SettingsMenuItem.h"

#include <QAbstractItemModel>

// The settings menu as a one-column item model for the menu view. An index points to its node;
// the invalid index stands for the root. The view reads nodes through `item`, not through roles.
class SettingsTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit SettingsTreeModel(QObject* parent = nullptr);

    Q_INVOKABLE QModelIndex index(int row, int column,
                                  const QModelIndex& parent = QModelIndex()) const override;
    Q_INVOKABLE QModelIndex parent(const QModelIndex& index) const override;
    Q_INVOKABLE int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    Q_INVOKABLE SettingsMenuItem item(const QModelIndex& index) const;
    Q_INVOKABLE SettingsSection itemAsSettingsSection(const QModelIndex& index) const;
    Q_INVOKABLE SettingsItem itemAsSettingsItem(const QModelIndex& index) const;
    Q_INVOKABLE void setSettingsSection(const SettingsSection& value, const QModelIndex& index);
    Q_INVOKABLE void setSettingsItem(const SettingsItem& value, const QModelIndex& index);
    Q_INVOKABLE void setHighlighted(const QModelIndex& index);
    Q_INVOKABLE void clearHighlighted(const QModelIndex& base = QModelIndex());
    Q_INVOKABLE QModelIndex getHighlighted(const QModelIndex& base = QModelIndex()) const;
    Q_INVOKABLE void switchExpanded(const QModelIndex& index);
    Q_INVOKABLE int getSettingsSectionCount() const;
    Q_INVOKABLE int indexAsNumber(const QModelIndex& index) const { return index.row(); }
    Q_INVOKABLE QModelIndex numberAsIndex(int number) const { return index(number, 0); }

    void setRoot(std::shared_ptr<SettingsRoot> root) { m_root = std::move(root); }
    // The reset that replaces the tree, for the manager.
    void beginReplace() { beginResetModel(); }
    void endReplace() { endResetModel(); }
    const std::shared_ptr<SettingsRoot>& root() const { return m_root; }

signals:
    void resetSettings();

private:
    // The node of an index; the root (possibly none) for the invalid index.
    SettingsMenuItem* nodeOf(const QModelIndex& index) const;
    void setValue(const SettingsMenuItem& value, const QModelIndex& index, SettingsType::Enum kind);

    std::shared_ptr<SettingsRoot> m_root;
};
