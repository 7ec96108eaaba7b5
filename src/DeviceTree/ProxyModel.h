#pragma once

#include "Model.h"

#include <QCollator>
#include <QSortFilterProxyModel>

namespace DeviceTree {

// What QML sees of a tree: sorted in one fixed order (folders, then views, then devices, each
// in the locale's order of their names), with the whole operation set of the item model on the
// proxy's own indexes. Subclasses choose the visible rows.
class ProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    explicit ProxyModel(Model* model, QObject* parent = nullptr);

    Model* model() const { return m_model; }
    bool isBusy() const { return m_model->isBusy(); }

    Q_INVOKABLE QModelIndex index(int row, int column,
                                  const QModelIndex& parent = QModelIndex()) const override;
    Q_INVOKABLE QModelIndex parent(const QModelIndex& index) const override;
    using QSortFilterProxyModel::parent;

    Q_INVOKABLE DeviceTree::Item item(const QModelIndex& index) const;
    Q_INVOKABLE DeviceTree::Folder itemAsFolder(const QModelIndex& index) const;
    Q_INVOKABLE DeviceTree::Device itemAsDevice(const QModelIndex& index) const;
    Q_INVOKABLE DeviceTree::DeviceChannel itemAsDeviceChannel(const QModelIndex& index) const;
    Q_INVOKABLE DeviceTree::View itemAsView(const QModelIndex& index) const;
    Q_INVOKABLE DeviceTree::ViewChannel itemAsViewChannel(const QModelIndex& index) const;
    Q_INVOKABLE void setDevice(const DeviceTree::Device& device, const QModelIndex& index);
    Q_INVOKABLE void setFolder(const DeviceTree::Folder& folder, const QModelIndex& index);
    Q_INVOKABLE void setView(const DeviceTree::View& view, const QModelIndex& index);
    Q_INVOKABLE void setHighlighted(const QModelIndex& index);
    Q_INVOKABLE void clearHighlighted();
    Q_INVOKABLE QModelIndex getHighlighted() const;
    Q_INVOKABLE void setAltHighlighted(const QModelIndex& index);
    Q_INVOKABLE void clearAltHighlighted();
    Q_INVOKABLE void setExpanded(const QModelIndex& index, bool expanded);
    Q_INVOKABLE void setChecked(const QModelIndex& index, bool checked);
    Q_INVOKABLE bool isAllChecked(const QModelIndex& baseIndex = QModelIndex()) const;
    Q_INVOKABLE bool isAnyChecked(const QModelIndex& baseIndex = QModelIndex()) const;
    Q_INVOKABLE void setEnabled(const QModelIndex& index, bool enabled);
    Q_INVOKABLE QModelIndex indexByPath(const QString& path) const;
    Q_INVOKABLE QModelIndex indexByNumericPath(const QString& path) const;
    Q_INVOKABLE QModelIndex moveItem(const QModelIndex& sourceIndex, const QModelIndex& targetIndex,
                                     bool moveToFolder, bool moveBefore);
    Q_INVOKABLE void removeItem(const QModelIndex& index);
    Q_INVOKABLE QModelIndex appendItem(const DeviceTree::Item& item,
                                       const QModelIndex& parentIndex = QModelIndex());
    Q_INVOKABLE void connectItem(const QModelIndex& index, int windowID);
    Q_INVOKABLE QModelIndex insertDevice(const DeviceTree::Device& device, const QModelIndex& targetIndex,
                                         bool insertToFolder, bool insertBefore);
    Q_INVOKABLE QModelIndex appendDevice(const DeviceTree::Device& device,
                                         const QModelIndex& parentIndex = QModelIndex());
    Q_INVOKABLE QModelIndex insertFolder(const QString& path);
    Q_INVOKABLE QModelIndex appendView(const DeviceTree::View& view, const QVariantList& viewChannels,
                                       const QModelIndex& parentIndex = QModelIndex());
    Q_INVOKABLE void clearChildren(const QModelIndex& index);
    Q_INVOKABLE bool qmlForEach(const QJSValue& func, const QModelIndex& baseIndex = QModelIndex());
    Q_INVOKABLE void updateDeviceChannels(const QModelIndex& index);
    // A handle on the item of index that QML keeps across a question or a network step: it
    // follows the item while rows around it change and turns invalid once the item is gone,
    // so a late answer acts on the item asked about or on nothing. The operations above take it
    // in place of a plain index. Invalid for an index of another model.
    Q_INVOKABLE QPersistentModelIndex keepIndex(const QModelIndex& index) const;

signals:
    void busyChanged();
    void deviceChannelsUpdated(const QModelIndex& index, bool success);
    void changeRefused(const QString& message);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    // The item of a source index (null for an index of another model).
    Item* sourceItem(const QModelIndex& sourceIndex) const { return m_model->itemFromIndex(sourceIndex); }
    QModelIndex toSource(const QModelIndex& index) const;

private:
    Model* m_model;
    // The user's locale order of names (what QString::localeAwareCompare gives), built once.
    QCollator m_collator{QLocale::system()};
};

} // namespace DeviceTree
