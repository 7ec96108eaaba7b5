/*
 * Presents the settings tree to the view as a one-column model. Each valid index carries a raw
 * pointer to its node, which nodeOf turns back, while the invalid index stands for the root.
 * Readers get nodes as copies, so changes have to go through the model's setters, which write to
 * the real node and emit dataChanged. The pointers do not keep nodes alive, so replacing the tree
 * must happen within a model reset.
 */
#include "SettingsTreeModel.h"

#include <QDebug>

SettingsTreeModel::SettingsTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    // Passes each reset on as a signal of this class, so endReplace() also emits resetSettings.
    connect(this, &QAbstractItemModel::modelReset, this, &SettingsTreeModel::resetSettings);
}

SettingsMenuItem* SettingsTreeModel::nodeOf(const QModelIndex& index) const
{
    // An index of another model is treated like the invalid one and gives the root, so its pointer
    // is not read as a node.
    if (index.isValid() && index.model() == this)
        return static_cast<SettingsMenuItem*>(index.internalPointer());
    return m_root.get();
}

QModelIndex SettingsTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!m_root || !hasIndex(row, column, parent))
        return {};
    const SettingsMenuItem* node = nodeOf(parent);
    const SettingsMenuItem::Pointer child = node ? node->child(row) : nullptr;
    return child ? createIndex(row, column, child.get()) : QModelIndex();
}

QModelIndex SettingsTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid() || !m_root)
        return {};
    const SettingsMenuItem::Pointer parent = nodeOf(index)->parentItem();
    // Top-level sections report an invalid parent because the root has no index of its own.
    if (!parent || parent.get() == m_root.get())
        return {};
    // The row is the parent's place among its own siblings, not that of the child. For the second
    // item of the third section this gives row 2.
    return createIndex(parent->row(), 0, parent.get());
}

int SettingsTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, as usual for Qt tree models.
    if (!m_root || parent.column() > 0)
        return 0;
    return nodeOf(parent)->getChildCount();
}

int SettingsTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant SettingsTreeModel::data(const QModelIndex&, int role) const
{
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
}

SettingsMenuItem SettingsTreeModel::item(const QModelIndex& index) const
{
    const SettingsMenuItem* node = nodeOf(index);
    return node ? *node : SettingsMenuItem();
}

SettingsSection SettingsTreeModel::itemAsSettingsSection(const QModelIndex& index) const
{
    // The assignment through the base class also copies the type. On a mismatch the result
    // therefore becomes SettingsUnknown, and isValid() tells QML that the index was not a section.
    SettingsSection section;
    const SettingsMenuItem* node = nodeOf(index);
    if (node && node->type() == SettingsType::SettingsSection)
        static_cast<SettingsMenuItem&>(section) = *node;
    else
        static_cast<SettingsMenuItem&>(section) = SettingsMenuItem();
    return section;
}

SettingsItem SettingsTreeModel::itemAsSettingsItem(const QModelIndex& index) const
{
    SettingsItem item;
    const SettingsMenuItem* node = nodeOf(index);
    if (node && node->type() == SettingsType::SettingsItem)
        static_cast<SettingsMenuItem&>(item) = *node;
    else
        static_cast<SettingsMenuItem&>(item) = SettingsMenuItem();
    return item;
}

void SettingsTreeModel::setValue(const SettingsMenuItem& value, const QModelIndex& index,
                                 SettingsType::Enum kind)
{
    SettingsMenuItem* node = nodeOf(index);
    if (!node)
        return;
    // The invalid index ends here as well, since the root's type matches neither kind the two
    // callers pass.
    if (node->type() != kind) {
        qDebug() << "Index does not point to section instance." << index;
        return;
    }
    // Only the name and page id are taken over; highlight, expansion, children and position stay
    // those of the node.
    node->setName(value.name());
    node->setSettingsPageId(value.settingsPageId());
    emit dataChanged(index, index);
}

void SettingsTreeModel::setSettingsSection(const SettingsSection& value, const QModelIndex& index)
{
    setValue(value, index, SettingsType::SettingsSection);
}

void SettingsTreeModel::setSettingsItem(const SettingsItem& value, const QModelIndex& index)
{
    setValue(value, index, SettingsType::SettingsItem);
}

void SettingsTreeModel::setHighlighted(const QModelIndex& index)
{
    SettingsMenuItem* node = nodeOf(index);
    if (!node)
        return;
    // Highlighting the invalid index amounts to removing the highlight.
    if (node->type() == SettingsType::SettingsRoot) {
        clearHighlighted();
        return;
    }
    if (node->highlighted())
        return;
    // Clears the whole tree first, which keeps at most one node highlighted through this method.
    clearHighlighted();
    node->setHighlighted(true);
    // An empty role list tells views that all roles may have changed.
    emit dataChanged(index, index, {});
}

void SettingsTreeModel::clearHighlighted(const QModelIndex& base)
{
    SettingsMenuItem* node = nodeOf(base);
    if (!node)
        return;
    if (node->highlighted()) {
        node->setHighlighted(false);
        emit dataChanged(base, base);
    }
    // Goes on below a highlighted node too, so every highlight under the base is removed, with one
    // dataChanged for each.
    for (int row = 0; row < node->getChildCount(); ++row)
        clearHighlighted(index(row, 0, base));
}

QModelIndex SettingsTreeModel::getHighlighted(const QModelIndex& base) const
{
    const SettingsMenuItem* node = nodeOf(base);
    if (!node)
        return {};
    if (node->highlighted())
        return base;
    // Searches depth first and returns the first match in display order; an invalid result means
    // that none was found.
    for (int row = 0; row < node->getChildCount(); ++row) {
        const QModelIndex found = getHighlighted(index(row, 0, base));
        if (found.isValid())
            return found;
    }
    return {};
}

void SettingsTreeModel::switchExpanded(const QModelIndex& index)
{
    SettingsMenuItem* node = nodeOf(index);
    if (!node || node->type() == SettingsType::SettingsItem || node->type() == SettingsType::SettingsRoot)
        return;
    // A section without children reads as closed and stays closed, as setExpanded ignores true for
    // it.
    node->setExpanded(!node->expanded());
    emit dataChanged(index, index, {});
}

int SettingsTreeModel::getSettingsSectionCount() const
{
    return m_root ? m_root->getChildCount() : 0;
}
