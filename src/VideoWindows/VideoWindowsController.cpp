/*
 * Holds the table of video windows by id, changes which channels each one shows, turns the table
 * into JSON and back, and hands the windows' previews to the registry that logs in and plays them.
 * Channel changes are made on a copy or a freshly built view, written back with setView and
 * followed by saveAndRefresh, which announces the need to save before the window count is renewed.
 * Ids in the table are positive, since 0 belongs to the main window. Window numbers are separate
 * from ids: they start at 1, give the display order and decide the order in the saved array.
 * Loading replaces the whole table and announces itself only once the new one is complete.
 */
#include "VideoWindowsController.h"

#include "DeviceTree/Loader.h"
#include "DeviceTree/Manager.h"
#include "DeviceTree/Model.h"

#include <QAbstractProxyModel>
#include <QDebug>
#include <QJsonObject>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// The connection of a view channel as the cameras know it.
ConnectionInfo sourceOf(const DeviceTree::ViewChannel& channel)
{
    return ConnectionInfo::fromDevice(channel.device, channel.channelID);
}

// Answers a copy, so the given view keeps its own children; null for a child that is no view
// channel, which the callers skip.
std::unique_ptr<DeviceTree::ViewChannelExt> converted(const DeviceTree::Item* item)
{
    const auto* channel = dynamic_cast<const DeviceTree::ViewChannel*>(item);
    if (!channel)
        return nullptr;
    return std::make_unique<DeviceTree::ViewChannelExt>(*channel);
}

} // namespace

// Built on the first call and destroyed at program exit, as a function-local static is.
VideoWindowsController& VideoWindowsController::instance()
{
    static VideoWindowsController controller;
    return controller;
}

VideoWindowsController::VideoWindowsController(std::shared_ptr<DevicePort> port, QObject* parent)
    : QObject(parent), m_random([] { return QRandomGenerator::system()->generate(); }),
      m_previews(std::move(port))
{}

// stopAll only queues the camera stops and logouts; the registry's own destructor, which runs
// after this body, is what waits for them, for at most 30 seconds.
VideoWindowsController::~VideoWindowsController()
{
    m_previews.stopAll();
}

void VideoWindowsController::registerWindowItemQmlType()
{
    WindowItem::registerQmlType();
}

// The smallest square grid that holds all channels, and 1 for an empty view. Taking the root of
// channels - 1 keeps exact squares from growing: 4 gives floor(1.73) + 1 = 2, so 4 cells, while 5
// gives floor(2) + 1 = 3, so 9 cells.
int VideoWindowsController::splitterSize(int channels)
{
    if (channels <= 0)
        return 1;
    const int side = int(std::floor(std::sqrt(double(channels - 1)))) + 1;
    return side * side;
}

// Shares the count's change signal. The value holds until the next refresh, which derives it from
// the table again.
void VideoWindowsController::setIsFull(bool full)
{
    if (m_isFull == full)
        return;
    m_isFull = full;
    emit windowCountChanged();
}

void VideoWindowsController::setWindowCount(int count)
{
    if (m_windowCount == count)
        return;
    m_windowCount = count;
    emit windowCountChanged();
}

// Takes both values from the table and emits even when neither changed, unlike the two setters.
void VideoWindowsController::refresh()
{
    m_windowCount = int(m_windows.size());
    m_isFull = m_windowCount >= maxWindows;
    emit windowCountChanged();
}

// The save request goes out first, so a directly connected listener still sees the old window
// count; save() does not depend on it, as it reads the table itself.
void VideoWindowsController::saveAndRefresh()
{
    emit saveRequested();
    refresh();
}

WindowItem* VideoWindowsController::item(int windowID) const
{
    const auto found = m_windows.find(windowID);
    return found == m_windows.end() ? nullptr : found->second.get();
}

std::unique_ptr<WindowItem> VideoWindowsController::makeItem(int windowID)
{
    return std::make_unique<WindowItem>(windowID);
}

// Answers -1 when the table is full. The id is not reserved: it counts as taken only once
// createWindowItem has entered it. The loop needs a source whose values vary, as a zero or a used
// id is simply drawn again.
int VideoWindowsController::generateWindowID() const
{
    if (int(m_windows.size()) >= maxWindows)
        return -1;
    // Ids are 1..INT32_MAX: 0 is the main window's, and negative answers mean "none".
    for (;;) {
        // Clearing the top bit keeps the id non-negative as an int: 0x80000005 becomes 5.
        const int id = int(m_random() & 0x7fffffffu);
        if (id != 0 && m_windows.count(id) == 0)
            return id;
    }
}

// An id already in the table gets a new, empty window that keeps the old one's number; a new id
// goes to the end of the order.
void VideoWindowsController::createWindowItem(int windowID, QRect geometry)
{
    if (windowID <= 0) {
        qWarning() << "No window for id" << windowID;
        return;
    }
    auto window = makeItem(windowID);
    window->setView(DeviceTree::View());
    window->setWindowState(QWindow::Windowed);
    window->setWindowEnabled(true);
    window->setWindowGeometry(geometry);
    const auto existing = m_windows.find(windowID);
    // Worked out before the window enters the table, because the size would then count it already:
    // with three windows the new one becomes number 4.
    window->setWindowNumber(existing != m_windows.end() ? existing->second->windowNumber()
                                                        : int(m_windows.size()) + 1);
    m_windows[windowID] = std::move(window);
    saveAndRefresh();
}

// Closes the gap the window leaves, so that the numbers stay consecutive and indexToID can find
// each place: after removing number 2 of 4, the former 3 and 4 become 2 and 3.
void VideoWindowsController::deleteWindowItem(int windowID)
{
    const auto found = m_windows.find(windowID);
    if (found == m_windows.end())
        return;
    // First of all, so that the cameras are cut off from their video items before anybody hears of
    // the removal and tears those items down.
    m_previews.stopWindow(windowID);
    const int number = found->second->windowNumber();
    // QML may still hold the item until the removal is announced: it goes after that.
    std::unique_ptr<WindowItem> removed = std::move(found->second);
    m_windows.erase(found);
    for (auto& [id, window] : m_windows) {
        if (window->windowNumber() > number)
            window->setWindowNumber(window->windowNumber() - 1);
    }
    // The id has left the table by now, so a listener that asks getWindowItem for it gets null.
    emit windowRemoved(windowID);
    removed.release()->deleteLater();
    saveAndRefresh();
}

void VideoWindowsController::enableWindowItem(int windowID, bool state)
{
    if (WindowItem* window = item(windowID))
        window->setWindowEnabled(state);
    // Runs for an unknown id too, although nothing changed then.
    saveAndRefresh();
}

// The slot that load connects to each window's change signals; a change made to a loaded window by
// its user interface thus asks for a save by itself.
void VideoWindowsController::windowUpdated()
{
    saveAndRefresh();
}

WindowItem* VideoWindowsController::getWindowItem(int windowID) const
{
    return item(windowID);
}

// Turns a zero-based place in the display order into an id: index 0 finds the window numbered 1.
// The table is sorted by id, which is random, so the number has to be searched for. Answers -1
// when no window has it.
int VideoWindowsController::indexToID(int index) const
{
    if (m_windows.empty() || index < 0 || index >= int(m_windows.size()))
        return -1;
    for (const auto& [id, window] : m_windows) {
        if (window->windowNumber() == index + 1)
            return id;
    }
    return -1;
}

// Adds one view channel for each channel of the device, numbered from 0; appendChannels gives them
// their places in the window.
void VideoWindowsController::addViewItem(int windowID, const DeviceTree::Device& device)
{
    std::vector<std::unique_ptr<DeviceTree::ViewChannelExt>> channels;
    for (int i = 0; i < device.channelCount; ++i) {
        auto channel = std::make_unique<DeviceTree::ViewChannelExt>();
        channel->setDevice(device);
        channel->channelID = i;
        channels.push_back(std::move(channel));
    }
    appendChannels(windowID, std::move(channels));
}

void VideoWindowsController::addViewItem(int windowID, const DeviceTree::View& added)
{
    std::vector<std::unique_ptr<DeviceTree::ViewChannelExt>> channels;
    for (int i = 0; i < added.childCount(); ++i) {
        if (auto channel = converted(added.child(i)))
            channels.push_back(std::move(channel));
    }
    appendChannels(windowID, std::move(channels));
}

// The common end of both ways to add: new channels go behind those already shown, and the grid
// grows to fit. With 4 channels present, a fifth gets position 4 and the grid goes from 4 cells to
// 9. An unknown window drops the channels without a save.
void VideoWindowsController::appendChannels(int windowID,
                                            std::vector<std::unique_ptr<DeviceTree::ViewChannelExt>> channels)
{
    WindowItem* window = item(windowID);
    if (!window)
        return;
    DeviceTree::View view = window->view();
    for (auto& channel : channels) {
        channel->setName(QString());
        // Read before the append, while the child count still equals the new channel's row.
        channel->position = view.childCount();
        view.appendChild(std::move(channel));
    }
    view.viewType = splitterSize(view.childCount());
    window->setView(view);
    saveAndRefresh();
}

// Replaces everything the window shows. Positions are not assigned here, so the given channels
// must bring their own.
void VideoWindowsController::setViewItem(int windowID, const DeviceTree::View& given)
{
    WindowItem* window = item(windowID);
    if (!window)
        return;
    DeviceTree::View view;
    for (int i = 0; i < given.childCount(); ++i) {
        if (auto channel = converted(given.child(i)))
            view.appendChild(std::move(channel));
    }
    window->setView(view);
    saveAndRefresh();
}

// Sets the positions itself, because the overload it ends in does not number channels.
void VideoWindowsController::setViewItem(int windowID, const DeviceTree::Device& device)
{
    DeviceTree::View view;
    for (int i = 0; i < device.channelCount; ++i) {
        auto channel = std::make_unique<DeviceTree::ViewChannelExt>();
        channel->setDevice(device);
        channel->channelID = i;
        channel->setName(QString());
        channel->position = i;
        view.appendChild(std::move(channel));
    }
    setViewItem(windowID, view);
}

// Goes by the exact type held, not by what could be converted to it; a value of another type
// changes nothing and asks for no save.
void VideoWindowsController::addViewItem(int windowID, const QVariant& value)
{
    if (value.userType() == qMetaTypeId<DeviceTree::View>())
        addViewItem(windowID, value.value<DeviceTree::View>());
    else if (value.userType() == qMetaTypeId<DeviceTree::Device>())
        addViewItem(windowID, value.value<DeviceTree::Device>());
}

void VideoWindowsController::setViewItem(int windowID, const QVariant& value)
{
    if (value.userType() == qMetaTypeId<DeviceTree::View>())
        setViewItem(windowID, value.value<DeviceTree::View>());
    else if (value.userType() == qMetaTypeId<DeviceTree::Device>())
        setViewItem(windowID, value.value<DeviceTree::Device>());
}

// The result tells only whether the index led to a device or a view. It is true even when the
// window id is unknown, in which case nothing is put anywhere.
bool VideoWindowsController::putTreeItem(int windowID, QObject* model, const QModelIndex& index, bool replace)
{
    // Values handed to QML carry no channels: the item is read from the tree itself.
    QModelIndex at = index;
    auto* walk = qobject_cast<QAbstractItemModel*>(model);
    // Unwraps stacked proxies one layer at a time. The index must be mapped before stepping to the
    // source model, since each proxy understands only its own indexes: with two proxies over the
    // tree, it is mapped twice.
    while (auto* proxy = qobject_cast<QAbstractProxyModel*>(walk)) {
        at = proxy->mapToSource(at);
        walk = proxy->sourceModel();
    }
    auto* tree = qobject_cast<DeviceTree::Model*>(walk);
    const DeviceTree::Item* found = tree && at.isValid() ? tree->itemFromIndex(at) : nullptr;
    if (!found)
        return false;
    if (found->getType() == DeviceTree::ItemType::Device) {
        DeviceTree::Device device;
        // Only the device's properties are taken; its channels are then made from channelCount.
        device.copyProperties(*found);
        replace ? setViewItem(windowID, device) : addViewItem(windowID, device);
        return true;
    }
    if (found->getType() == DeviceTree::ItemType::View) {
        const DeviceTree::View view(*static_cast<const DeviceTree::View*>(found));
        replace ? setViewItem(windowID, view) : addViewItem(windowID, view);
        return true;
    }
    return false;
}

// Takes the channel at row `position` out of one window and puts it last in the other. A window
// cannot be its own target: its view would be copied twice, and the copy written last would show
// the channel in both its old and its new place.
void VideoWindowsController::move(int windowIDsrc, int windowIDdst, int position)
{
    WindowItem* source = item(windowIDsrc);
    WindowItem* destination = item(windowIDdst);
    if (!source || !destination || source == destination)
        return;
    DeviceTree::View from = source->view();
    DeviceTree::View to = destination->view();
    if (position < 0 || position >= from.childCount())
        return;
    // Taken from the copy, so returning below for a child that is no channel leaves the source
    // window as it was.
    std::unique_ptr<DeviceTree::Item> taken = from.takeChild(position);
    auto* channel = dynamic_cast<DeviceTree::ViewChannel*>(taken.get());
    if (!channel)
        return;
    channel->position = to.childCount();
    to.appendChild(std::move(taken));
    from.viewType = splitterSize(from.childCount());
    to.viewType = splitterSize(to.childCount());
    source->setView(from);
    destination->setView(to);
    windowUpdated();
}

void VideoWindowsController::connectWindowView(int windowID)
{
    WindowItem* window = item(windowID);
    if (!window || !m_connector)
        return;
    m_connector->connectView(window->view(), windowID);
}

// The main window's id 0 is passed over, so its connections stay.
void VideoWindowsController::disconnectWindowView(int windowID)
{
    if (m_connector && windowID != 0)
        m_connector->disconnectWindow(windowID);
}

// The old connections go first, as disconnecting goes by window id and would otherwise end the new
// ones as well.
void VideoWindowsController::reconnectWindowView(int windowID)
{
    disconnectWindowView(windowID);
    connectWindowView(windowID);
}

// Works in two passes: the views of all windows are cleaned first, and only then are cameras
// stopped and listeners told, so whoever reacts finds the withdrawn channels gone from every
// window.
void VideoWindowsController::withdrawDevices(const QVector<DeviceTree::Device>& devices)
{
    const auto withdrawn = [&devices](const DeviceTree::Item* item) {
        const auto* channel = dynamic_cast<const DeviceTree::ViewChannel*>(item);
        return channel && DeviceTree::containsSame(devices, channel->device);
    };
    // Ids are gathered instead of signalling from within the loop, where a listener that deletes a
    // window would upset the walk through the table.
    std::vector<int> changed;
    for (auto& [windowID, window] : m_windows) {
        DeviceTree::View view = window->view();
        bool dropped = false;
        // From the last row to the first, because a removal shifts the rows behind it: dropping
        // row 2 of 4 moves only row 3, which was already looked at.
        for (int row = view.childCount() - 1; row >= 0; --row) {
            if (withdrawn(view.child(row))) {
                view.removeChild(row);
                dropped = true;
            }
        }
        if (!dropped)
            continue;
        // Makes positions equal rows again: 0, 1, 3 becomes 0, 1, 2.
        for (int row = 0; row < view.childCount(); ++row) {
            if (auto* channel = dynamic_cast<DeviceTree::ViewChannel*>(view.child(row)))
                channel->position = row;
        }
        view.viewType = splitterSize(view.childCount());
        window->setView(view);
        changed.push_back(windowID);
    }
    // stopWindow ends every preview of the window, also those of channels that stay in its view.
    for (const int windowID : changed) {
        qDebug() << "Window" << windowID << "lets go of a device whose cloud account went";
        // The clean of the window's cameras ends their reconnections too.
        m_previews.stopWindow(windowID);
        if (m_connector)
            m_connector->disconnectWindow(windowID);
        emit windowChannelsWithdrawn(windowID);
    }
    // One save covers all changed windows.
    if (!changed.empty())
        saveAndRefresh();
}

void VideoWindowsController::playPreview(int windowID, int index, const QVariant& view, int videoType)
{
    Q_UNUSED(videoType) // both kinds of item are fed through the same interface
    WindowItem* window = item(windowID);
    if (!window || index < 0 || index >= window->size())
        return;
    const DeviceTree::View& channels = window->view();
    const auto* channel = dynamic_cast<const DeviceTree::ViewChannel*>(channels.child(index));
    if (!channel)
        return;
    // The login uses the account taken through m_accounts, not just the one copied into the view.
    // If the value holds no QObject, the pointer is null: the registry still logs in, finds no
    // item to feed and logs out again.
    m_previews.play(windowID, index, sourceOf(*channel).withTreeAccount(m_accounts), view.value<QObject*>());
}

void VideoWindowsController::stopPreview(int windowID, int index)
{
    m_previews.stop(windowID, index);
}

// Replaces the whole table with the stored windows. It ends in refresh, not saveAndRefresh, as
// what was just read needs no saving, and resetConfig comes last so that listeners find the
// finished table.
void VideoWindowsController::load(const QJsonArray& windows)
{
    m_previews.stopAll();
    // Open windows still hold their items until they hear resetConfig: the items go after that.
    auto retire = [](std::unique_ptr<WindowItem> old) {
        if (old)
            old.release()->deleteLater();
    };
    for (auto& [id, window] : m_windows)
        retire(std::move(window));
    m_windows.clear();
    // Id 0 is the main window's: a stored window without an id of its own would take over the main
    // window's cameras, so it gets a fresh one that no stored window uses.
    std::set<int> storedIDs;
    // All stored ids are gathered before any window is made: if the first element lacks an id and
    // the second has 7, the first must not be given 7.
    for (const QJsonValue& value : windows)
        storedIDs.insert(value.toObject().value(QStringLiteral("windowID")).toInt(0));
    auto freshID = [&] {
        for (;;) {
            const int id = int(m_random() & 0x7fffffffu);
            // The table is checked as well, since it holds the fresh ids already given out during
            // this load.
            if (id != 0 && storedIDs.count(id) == 0 && m_windows.count(id) == 0)
                return id;
        }
    };
    int number = 0;
    for (const QJsonValue& value : windows) {
        const QJsonObject object = value.toObject();
        // The place in the array is the window number; no number is stored, which is why save()
        // has to write the windows in number order.
        ++number;
        int windowID = object.value(QStringLiteral("windowID")).toInt(0);
        if (windowID <= 0)
            windowID = freshID();
        auto window = makeItem(windowID);
        window->setWindowEnabled(object.value(QStringLiteral("enabled")).toBool(false));
        const QJsonObject geometry = object.value(QStringLiteral("windowGeometry")).toObject();
        qDebug() << "windowGeometry" << geometry;
        window->setWindowGeometry(QRect(geometry.value(QStringLiteral("x")).toInt(0),
                                        geometry.value(QStringLiteral("y")).toInt(0),
                                        geometry.value(QStringLiteral("width")).toInt(0),
                                        geometry.value(QStringLiteral("height")).toInt(0)));
        window->setWindowState(object.value(QStringLiteral("windowState")).toInt(0));
        // The view is the object's "View" member, read as a tree item; without one, the window
        // shows nothing.
        DeviceTree::Root parent;
        DeviceTree::Loader loader(&parent);
        QJsonObject viewObject;
        if (object.contains(QStringLiteral("View")))
            viewObject.insert(QStringLiteral("View"), object.value(QStringLiteral("View")));
        // Accepts only a view as the first item read; a missing, unreadable or different item
        // leaves the window empty instead of failing the load.
        if (!viewObject.isEmpty() && loader.loadItem(viewObject, &parent) && parent.childCount() > 0 &&
            parent.child(0)->getType() == DeviceTree::ItemType::View)
            window->setView(*static_cast<const DeviceTree::View*>(parent.child(0)));
        else
            window->setView(DeviceTree::View());
        const int type = object.value(QStringLiteral("windowType")).toInt(0);
        // A stored number that matches neither known type becomes Unknown, so no value outside the
        // enumeration gets in.
        window->setWindowType(type == WindowItem::VideoMap   ? WindowItem::VideoMap
                              : type == WindowItem::Splitter ? WindowItem::Splitter
                                                             : WindowItem::Unknown);
        window->setWindowNumber(number);
        window->setVideoMapImageBase64(object.value(QStringLiteral("videoMapImageBase64")).toString());
        WindowItem* raw = window.get();
        // Connected only after the window is filled: earlier, the setters above could have
        // triggered windowUpdated and asked for a save of a half-loaded table.
        connect(raw, &WindowItem::windowStateChanged, this, &VideoWindowsController::windowUpdated);
        connect(raw, &WindowItem::windowEnabledChanged, this, &VideoWindowsController::windowUpdated);
        connect(raw, &WindowItem::windowGeometryChanged, this, &VideoWindowsController::windowUpdated);
        connect(raw, &WindowItem::windowViewChanged, this, &VideoWindowsController::windowUpdated);
        // For an id not seen yet, the index operator enters a null pointer, which retire ignores.
        retire(std::move(m_windows[windowID])); // a later element with the same id wins
        m_windows[windowID] = std::move(window);
    }
    refresh();
    emit resetConfig();
}

QJsonArray VideoWindowsController::save() const
{
    std::vector<const WindowItem*> ordered;
    for (const auto& [id, window] : m_windows)
        ordered.push_back(window.get());
    // The table is in id order, which says nothing about the display order; windows with equal
    // numbers stay in id order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const WindowItem* a, const WindowItem* b) {
        return a->windowNumber() < b->windowNumber();
    });
    QJsonArray array;
    for (const WindowItem* window : ordered) {
        const QRect geometry = window->windowGeometry();
        QJsonObject object{
            {QStringLiteral("enabled"), window->windowEnabled()},
            {QStringLiteral("windowGeometry"), QJsonObject{{QStringLiteral("x"), geometry.x()},
                                                           {QStringLiteral("y"), geometry.y()},
                                                           {QStringLiteral("width"), geometry.width()},
                                                           {QStringLiteral("height"), geometry.height()}}},
            {QStringLiteral("windowState"), window->windowState()},
            {QStringLiteral("windowID"), window->windowID()},
            {QStringLiteral("videoMapImageBase64"), window->videoMapImageBase64()},
            {QStringLiteral("windowType"), int(window->windowType())},
        };
        // The channels' devices are stored with the account the tree holds for them now: a view
        // made before a password change keeps no old password in the file.
        DeviceTree::View view = window->view();
        // Changes the copy only, so the window on screen keeps the view it has.
        for (int row = 0; row < view.childCount(); ++row)
            if (auto* channel = dynamic_cast<DeviceTree::ViewChannel*>(view.child(row)))
                DeviceTree::takeTreeAccount(channel->device, m_accounts);
        DeviceTree::Root root;
        DeviceTree::Loader loader(&root);
        QJsonObject viewObject;
        // The saved view is lifted out of its wrapper object to become a direct member of the
        // window, where load looks for it. If saving it fails, the member is left out and the
        // window loads empty.
        if (loader.saveItem(viewObject, &view))
            object.insert(QStringLiteral("View"), viewObject.value(QStringLiteral("View")));
        array.append(object);
    }
    return array;
}
