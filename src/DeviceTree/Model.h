#pragma once

#include "Items.h"
#include "LoginTurns.h"

#include <QAbstractItemModel>
#include <QJSEngine>
#include <QJSValue>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <memory>
class QThreadPool;

namespace DeviceTree {

class Manager;
struct ChannelProbe;

// The item model over one root of tree items. It is the one place where a shown tree changes:
// it keeps parents, children and rows consistent, announces every change with the matching
// begin/end calls and asks for the configuration to be saved after each change.
class Model : public QAbstractItemModel
{
    Q_OBJECT
    // True while a device call started by this model runs on a worker thread.
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    // What QML views read of an item. The display role answers an empty text.
    enum Roles
    {
        NameRole = Qt::UserRole + 1, // 257
        TypeRole,
        DisplayTextRole, // the name, or for an unnamed device its identifier or address
        PathRole,
        HighlightedRole,
        AltHighlightedRole,
        ExpandedRole,
        CheckedRole,
        EnabledRole,
        HasChildrenRole,
        UdidRole,
        DeviceTypeRole,
        ConnectionTypeRole,
        AddressRole,
        ZentravoIdRole,
        MediaPortRole,
        MacRole,
        ConnValidRole,
        LoginValidRole,
        ChannelIdRole,
        PositionRole
    };
    Q_ENUM(Roles)

    Model(Manager* manager, Root* root, QObject* parent = nullptr);
    ~Model() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    using QAbstractItemModel::parent;

    // The item of an index: the root for the invalid index, null for an index of another model.
    Item* itemFromIndex(const QModelIndex& index) const;
    QModelIndex indexOfItem(const Item* item) const;
    Root* root() const { return m_root; }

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
    Q_INVOKABLE void clearHighlighted(const QModelIndex& baseIndex = QModelIndex());
    Q_INVOKABLE QModelIndex getHighlighted(const QModelIndex& baseIndex = QModelIndex()) const;
    Q_INVOKABLE void setAltHighlighted(const QModelIndex& index);
    Q_INVOKABLE void clearAltHighlighted(const QModelIndex& baseIndex = QModelIndex());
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
    // Logs in to the device on a worker thread and fills its channel items when the answer comes;
    // `deviceChannelsUpdated` tells when.
    Q_INVOKABLE void updateDeviceChannels(const QModelIndex& index);

    // Every item below the base (not the base itself), depth-first in row order, until func
    // answers false; true when all were visited.
    bool forEach(const std::function<bool(const QModelIndex&)>& func, const QModelIndex& baseIndex) const;
    // Starts a reset and empties the root; the caller refills it and calls endResetModel().
    void resetRoot();
    using QAbstractItemModel::endResetModel;
    // A deep copy of the folder under a folder or the root, without a save (cloud folder content).
    void appendFolderCopy(QModelIndex& parentIndex, const Folder& folder);

    // Runs the model's device calls on worker threads; waits at most `msecs` for those running.
    bool waitForWork(int msecs);
    // Nobody waits for the device calls started so far any more (the close, a new search): those
    // still queued are dropped, those waiting for their login's turn start none, and no answer of
    // theirs is applied. The one exchange under way ends by itself (waitForWork).
    void abandonWork();
    bool isBusy() const { return m_pending > 0; }
    void setScriptEngine(QJSEngine* engine) { m_scriptEngine = engine; }
    QJSEngine* scriptEngine() const { return m_scriptEngine; }

signals:
    // Something that config.dat stores changed; the owner saves (coalesced).
    void saveRequested();
    void busyChanged();
    void deviceChannelsUpdated(const QModelIndex& index, bool success);
    // A change was refused; the text is for the user.
    void changeRefused(const QString& message);

public slots:
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QVector<int>& roles = QVector<int>());

protected:
    void requestSave() { emit saveRequested(); }
    void changed(const QModelIndex& index) { emit dataChanged(index, index); }
    // Runs `work` on a worker thread and `done` with its answer on this model's thread, unless
    // the model is gone by then.
    template <typename Result>
    void runInBackground(std::function<Result()> work, std::function<void(const Result&)> done);
    void startInPool(std::function<void()> task);
    // The turns the work started now takes its logins in (see LoginTurns).
    std::shared_ptr<LoginTurns> loginTurns() const { return m_loginTurns; }

private:
    Item* resolve(const QModelIndex& index) const;
    QModelIndex indexFromPath(const QString& path, bool numeric) const;
    QModelIndex insertFolderPath(const QStringList& parts);
    void clearFlag(Item* base, bool (Item::*get)() const, void (Item::*set)(bool));
    void setSingleFlag(const QModelIndex& index, bool (Item::*get)() const, void (Item::*set)(bool));
    bool walk(Item* base, const std::function<bool(Item*)>& visit) const;
    bool refuseContainer(const Item* container, const QModelIndex& index, const char* operation);
    void applyChannelProbe(const QPersistentModelIndex& index, const ChannelProbe& probe);
    void workStarted();
    void workFinished();

    Manager* m_manager;
    Root* m_root;
    QPointer<QJSEngine> m_scriptEngine;
    std::unique_ptr<QThreadPool> m_pool;
    std::shared_ptr<LoginTurns> m_loginTurns = std::make_shared<LoginTurns>();
    quint64 m_workGeneration = 0; // advanced when the work is abandoned
    int m_pending = 0;
};

template <typename Result>
void Model::runInBackground(std::function<Result()> work, std::function<void(const Result&)> done)
{
    workStarted();
    // The destructor waits for the pool, so `this` outlives the work; an answer posted to a
    // model that is gone by then is dropped with the model's events.
    const quint64 generation = m_workGeneration;
    startInPool([this, generation, work = std::move(work), done = std::move(done)]() {
        Result result = work();
        QMetaObject::invokeMethod(
            this,
            [this, generation, done, result = std::move(result)]() {
                if (generation != m_workGeneration)
                    return; // abandoned: nobody waits for it
                done(result);
                workFinished();
            },
            Qt::QueuedConnection);
    });
}

} // namespace DeviceTree
