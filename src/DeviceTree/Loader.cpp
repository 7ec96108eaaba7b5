/*
 * Converts a tree of items to JSON and back. An item is an object with a single member, whose key
 * is the type name and whose value holds the properties and, for folders and views, a "children"
 * array. Reading runs through loadItem(), which fills a detached item and appends it to its parent
 * only on success, with loadChildren() recursing. Writing exists in two forms that have to agree
 * member for member: saveItem() builds JSON objects and writeItem() sends text to a
 * JsonTextWriter. The calls that handle a whole root set m_legacyFormat, which loadDevice()
 * consults.
 */
#include "Loader.h"

#include "JsonTextWriter.h"

#include <QDebug>
#include <QJsonDocument>

namespace DeviceTree {
namespace {

// A copy of a cloud account's entry (a window's channel) names its account; the local tree's
// entries store nothing for it.
const QString kCloudAccount = QStringLiteral("cloudAccount");

// The order of the members here is free, because QJsonObject sorts them by key. writeDevice() has
// to list the same members in sorted order by hand, so a new property goes into both, and into
// loadDevice().
QJsonObject deviceObject(const Device& device)
{
    QJsonObject object{{QStringLiteral("name"), device.getName()},
                       {QStringLiteral("udid"), static_cast<int>(device.udid)},
                       {QStringLiteral("deviceType"), keyName(device.deviceType)},
                       {QStringLiteral("connectionType"), keyName(device.connectionType)},
                       {QStringLiteral("address"), device.address},
                       {QStringLiteral("zentravoID"), device.zentravoID},
                       {QStringLiteral("mediaPort"), device.mediaPort},
                       {QStringLiteral("login"), device.login},
                       {QStringLiteral("password"), device.password},
                       {QStringLiteral("channelCount"), device.channelCount}};
    if (!device.cloudAccount.isEmpty())
        object.insert(kCloudAccount, device.cloudAccount);
    return object;
}

// Members in key order, as the JSON objects keep them.
void writeDevice(JsonTextWriter& writer, const Device& device)
{
    writer.beginObject();
    writer.key(QLatin1String("address"));
    writer.value(device.address);
    writer.key(QLatin1String("channelCount"));
    writer.value(device.channelCount);
    // The optional member sits here because "cloudAccount" sorts after "channelCount" and before
    // "connectionType".
    if (!device.cloudAccount.isEmpty()) {
        writer.key(kCloudAccount);
        writer.value(device.cloudAccount);
    }
    writer.key(QLatin1String("connectionType"));
    writer.value(keyName(device.connectionType));
    writer.key(QLatin1String("deviceType"));
    writer.value(keyName(device.deviceType));
    writer.key(QLatin1String("login"));
    writer.value(device.login);
    writer.key(QLatin1String("mediaPort"));
    writer.value(device.mediaPort);
    writer.key(QLatin1String("name"));
    writer.value(device.getName());
    writer.key(QLatin1String("password"));
    writer.value(device.password);
    writer.key(QLatin1String("udid"));
    writer.value(static_cast<int>(device.udid));
    writer.key(QLatin1String("zentravoID"));
    writer.value(device.zentravoID);
    writer.endObject();
}

// The members a view channel shares with its extended form, which adds its own after them.
void writeViewChannelStart(JsonTextWriter& writer, const ViewChannel& channel)
{
    // These four keys sort before "videoWindowH", "x" and "y", which is why the extended form can
    // simply go on after them. The caller opens and closes the object around this call.
    writer.key(QLatin1String("channelID"));
    writer.value(channel.channelID);
    writer.key(QLatin1String("device"));
    writeDevice(writer, channel.device);
    writer.key(QLatin1String("name"));
    writer.value(channel.getName());
    writer.key(QLatin1String("position"));
    writer.value(channel.position);
}

// Used for plain and extended channels alike. The device is embedded as a full copy of its
// properties, not as a reference to an entry elsewhere in the tree.
void writeViewChannel(QJsonObject& value, const ViewChannel& channel)
{
    value.insert(QStringLiteral("name"), channel.getName());
    value.insert(QStringLiteral("channelID"), channel.channelID);
    value.insert(QStringLiteral("position"), channel.position);
    value.insert(QStringLiteral("device"), deviceObject(channel.device));
}

// Tests presence only: a member that is null or of the wrong type counts as there, and the
// conversions that follow turn it into an empty string, 0 or false.
bool containsAll(const QJsonObject& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (!object.contains(QLatin1String(key)))
            return false;
    }
    return true;
}

// A string such as "5" gives 0, and so does a number that is not whole or does not fit an int,
// since toInt() then returns its default: 2.5 gives 0.
int intOf(const QJsonValue& value)
{
    return value.isDouble() ? value.toInt() : 0;
}

float floatOf(const QJsonValue& value)
{
    return value.isDouble() ? static_cast<float>(value.toDouble()) : 0.0f;
}

// The text for log lines. It redacts before it serializes, so warnings about items should use this
// and not print the object directly.
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(Loader::redacted(object)).toJson(QJsonDocument::Compact));
}

} // namespace

// Works on a copy, so the caller's object keeps its real passwords. It descends into member
// objects and into the objects of an array: {"device":{"login":"a","password":"b"}} becomes
// {"device":{"login":"a","password":"***"}}. A member named "password" is replaced whatever the
// type of its value.
QJsonObject Loader::redacted(const QJsonObject& object)
{
    QJsonObject copy = object;
    for (auto it = copy.begin(); it != copy.end(); ++it) {
        if (it.key() == QLatin1String("password"))
            it.value() = QStringLiteral("***");
        else if (it.value().isObject())
            it.value() = redacted(it.value().toObject());
        else if (it.value().isArray()) {
            QJsonArray array;
            for (const QJsonValue& element : it.value().toArray())
                array.append(element.isObject() ? QJsonValue(redacted(element.toObject())) : element);
            it.value() = array;
        }
    }
    return copy;
}

// False means that the text could not be parsed or that its root is not an array; empty text is a
// parse error too. A single bad entry is logged and left out, and the result is still true. Items
// are added to whatever the root already holds.
bool Loader::import(const QString& text)
{
    m_legacyFormat = true;
    QJsonParseError error{};
    // UTF-8, whatever the locale: names in any script survive the import.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "JSON parsing error:" << error.errorString();
        return false;
    }
    if (!document.isArray()) {
        qWarning() << "Invalid root object";
        return false;
    }
    loadChildren(document.array(), m_root);
    return true;
}

// Turns the legacy rule off again, so that a loader used for both formats demands "udid" here.
// Entries that cannot be read are dropped without changing the result.
bool Loader::importArray(const QJsonArray& array)
{
    m_legacyFormat = false;
    loadChildren(array, m_root);
    return true;
}

// The result of loadItem() is ignored on purpose of keeping the rest: one bad entry doesn't stop
// its siblings. An element that is not an object turns into an empty one, which loadItem() rejects
// with a warning.
void Loader::loadChildren(const QJsonArray& children, Item* parent)
{
    for (const QJsonValue& element : children)
        loadItem(element.toObject(), parent);
}

// Called directly, it follows the format set by the last import, save or write, or the non-legacy
// one on a fresh loader. With a null parent the entry is read and checked, and the item is then
// discarded.
bool Loader::loadItem(const QJsonObject& object, Item* parent)
{
    if (object.isEmpty()) {
        qWarning() << "Invalid item." << compact(object);
        return false;
    }
    // Only the first member by name is looked at, and its key gives the type: in {"View": {...}}
    // the key is "View" and the inner object is the value. Further members are ignored.
    const auto first = object.constBegin(); // members are kept in name order
    const QJsonObject value = first.value().toObject();
    // Also catches a value that is not an object, because toObject() then returns an empty one.
    if (value.isEmpty()) {
        qWarning() << "Invalid item." << compact(object);
        return false;
    }
    std::unique_ptr<Item> item;
    bool ok = false;
    switch (fromKeyName<ItemType::Enum>(first.key(), ItemType::Unknown)) {
    case ItemType::Folder: {
        auto folder = std::make_unique<Folder>();
        ok = loadFolder(value, folder.get());
        item = std::move(folder);
        break;
    }
    case ItemType::Device: {
        auto device = std::make_unique<Device>();
        ok = loadDevice(value, device.get());
        item = std::move(device);
        break;
    }
    case ItemType::View: {
        // Tested before anything is built. A view with 1024 children is loaded; one with 1025 is
        // left out without a warning, and the result is still true, so true doesn't prove that an
        // item was appended.
        if (value.value(QStringLiteral("children")).toArray().size() > maxViewChannels)
            return true;
        auto view = std::make_unique<View>();
        ok = loadView(value, view.get());
        item = std::move(view);
        break;
    }
    case ItemType::ViewChannel: {
        auto channel = std::make_unique<ViewChannel>();
        ok = loadViewChannel(value, channel.get());
        item = std::move(channel);
        break;
    }
    case ItemType::ViewChannelExt: {
        auto channel = std::make_unique<ViewChannelExt>();
        ok = loadViewChannelExt(value, channel.get());
        item = std::move(channel);
        break;
    }
    default:
        qWarning() << "Invalid item type." << compact(object);
        return false;
    }
    if (!ok)
        return false;
    // Appending comes last, after the item and its children are complete. A failed item is
    // destroyed with its unique_ptr above, so the parent is never handed a half-read one.
    if (parent)
        parent->appendChild(std::move(item));
    return true;
}

// The children are attached to the folder while it is still detached from the tree. Unreadable
// children are dropped and the folder stays; a "children" member that is not an array gives an
// empty folder.
bool Loader::loadFolder(const QJsonObject& value, Item* folder)
{
    if (!containsAll(value, {"name", "children"})) {
        qWarning() << "Invalid folder item." << compact(value);
        return false;
    }
    folder->setName(value.value(QStringLiteral("name")).toString());
    loadChildren(value.value(QStringLiteral("children")).toArray(), folder);
    return true;
}

// Serves device entries and the device embedded in a view channel. "channelCount" and
// "cloudAccount" are not required: they read as 0 and as an empty string when absent, and an empty
// account marks an entry of the local tree.
bool Loader::loadDevice(const QJsonObject& value, Device* device)
{
    const bool complete = containsAll(value, {"name", "deviceType", "connectionType", "address", "zentravoID",
                                              "mediaPort", "login", "password"}) &&
                          (m_legacyFormat || value.contains(QStringLiteral("udid")));
    if (!complete) {
        // The object carries the device's password; the log line must not.
        qWarning() << "Invalid device item." << compact(value);
        return false;
    }
    device->setName(value.value(QStringLiteral("name")).toString());
    // In the legacy format "udid" is not read even if it is present, and the device keeps the
    // value it was constructed with.
    if (!m_legacyFormat) {
        const int udid = intOf(value.value(QStringLiteral("udid")));
        // A number outside the enumeration must not be stored as one of its values: the device
        // stays, with its family unknown, as it does for an unknown device type.
        if (QMetaEnum::fromType<UDID::Enum>().valueToKey(udid)) {
            device->udid = static_cast<UDID::Enum>(udid);
        } else {
            qWarning() << "Invalid device udid" << udid << "of" << device->getName()
                       << "- kept as undefined.";
            device->udid = UDID::UNDEFINED;
        }
    }
    device->deviceType = fromKeyName<DeviceType::Enum>(value.value(QStringLiteral("deviceType")).toString(),
                                                       DeviceType::Unknown);
    device->connectionType = fromKeyName<ConnectionType::Enum>(
        value.value(QStringLiteral("connectionType")).toString(), ConnectionType::Unknown);
    device->address = value.value(QStringLiteral("address")).toString();
    device->zentravoID = value.value(QStringLiteral("zentravoID")).toString();
    device->login = value.value(QStringLiteral("login")).toString();
    device->password = value.value(QStringLiteral("password")).toString();
    device->mediaPort = intOf(value.value(QStringLiteral("mediaPort")));
    device->channelCount = intOf(value.value(QStringLiteral("channelCount")));
    device->cloudAccount = value.value(kCloudAccount).toString();
    return true;
}

bool Loader::loadView(const QJsonObject& value, View* view)
{
    if (!containsAll(value, {"name", "viewType", "children"})) {
        qWarning() << "Invalid view item." << compact(value);
        return false;
    }
    view->setName(value.value(QStringLiteral("name")).toString());
    view->viewType = intOf(value.value(QStringLiteral("viewType")));
    loadChildren(value.value(QStringLiteral("children")).toArray(), view);
    return true;
}

// Also fills the common part of an extended channel. An incomplete embedded device fails the whole
// channel, which loadItem() then drops; a "device" that is not an object counts as incomplete.
bool Loader::loadViewChannel(const QJsonObject& value, ViewChannel* channel)
{
    if (!containsAll(value, {"name", "channelID", "position", "device"})) {
        qWarning() << "Invalid view item." << compact(value);
        return false;
    }
    channel->setName(value.value(QStringLiteral("name")).toString());
    channel->channelID = intOf(value.value(QStringLiteral("channelID")));
    channel->position = intOf(value.value(QStringLiteral("position")));
    return loadDevice(value.value(QStringLiteral("device")).toObject(), &channel->device);
}

// Only the common members are required. Missing geometry reads as 0 and a missing visibility flag
// as false, so an entry without them still loads.
bool Loader::loadViewChannelExt(const QJsonObject& value, ViewChannelExt* channel)
{
    if (!loadViewChannel(value, channel))
        return false;
    channel->x = floatOf(value.value(QStringLiteral("x")));
    channel->y = floatOf(value.value(QStringLiteral("y")));
    channel->videoWindowX = floatOf(value.value(QStringLiteral("videoWindowX")));
    channel->videoWindowY = floatOf(value.value(QStringLiteral("videoWindowY")));
    channel->videoWindowW = floatOf(value.value(QStringLiteral("videoWindowW")));
    channel->videoWindowH = floatOf(value.value(QStringLiteral("videoWindowH")));
    // The key has to match, letter for letter, the one that saveItem() and writeItem() put out;
    // otherwise the flag silently reads as false.
    channel->videoWindowVisible = value.value(QStringLiteral("videoWindowVisisble")).toBool();
    return true;
}

// Appends to the array without clearing it. Items that saveItem() refuses are left out, while a
// view beyond the limit still takes a place as an empty object.
void Loader::save(QJsonArray& array)
{
    m_legacyFormat = false;
    for (int row = 0; row < m_root->childCount(); ++row) {
        QJsonObject object;
        if (saveItem(object, m_root->child(row)))
            array.append(object);
    }
}

// The member is inserted into the object at the very end, so on false the caller's object is
// unchanged. A child that fails is left out of its parent's array without failing the parent.
bool Loader::saveItem(QJsonObject& object, const Item* item)
{
    if (!item)
        return false;
    QJsonObject value;
    switch (item->getType()) {
    case ItemType::Folder:
    case ItemType::View: {
        if (item->getType() == ItemType::View && item->childCount() > maxViewChannels)
            return true; // beyond the format's limit: an empty object, which readers skip
        value.insert(QStringLiteral("name"), item->getName());
        if (item->getType() == ItemType::View)
            value.insert(QStringLiteral("viewType"), static_cast<const View*>(item)->viewType);
        QJsonArray children;
        for (int row = 0; row < item->childCount(); ++row) {
            QJsonObject child;
            if (saveItem(child, item->child(row)))
                children.append(child);
        }
        value.insert(QStringLiteral("children"), children);
        break;
    }
    case ItemType::Device:
        value = deviceObject(*static_cast<const Device*>(item));
        break;
    case ItemType::ViewChannel:
        writeViewChannel(value, *static_cast<const ViewChannel*>(item));
        break;
    case ItemType::ViewChannelExt: {
        const auto* channel = static_cast<const ViewChannelExt*>(item);
        writeViewChannel(value, *channel);
        // The widened float is stored in full: 0.1f becomes 0.10000000149011612. writeItem()
        // widens the same way, so both forms give the same digits, and floatOf() gets the original
        // float back.
        value.insert(QStringLiteral("x"), static_cast<double>(channel->x));
        value.insert(QStringLiteral("y"), static_cast<double>(channel->y));
        value.insert(QStringLiteral("videoWindowX"), static_cast<double>(channel->videoWindowX));
        value.insert(QStringLiteral("videoWindowY"), static_cast<double>(channel->videoWindowY));
        value.insert(QStringLiteral("videoWindowW"), static_cast<double>(channel->videoWindowW));
        value.insert(QStringLiteral("videoWindowH"), static_cast<double>(channel->videoWindowH));
        value.insert(QStringLiteral("videoWindowVisisble"), channel->videoWindowVisible);
        break;
    }
    default:
        qWarning() << "Invalid item type:" << keyName(item->getType());
        return false;
    }
    object.insert(keyName(item->getType()), value);
    return true;
}

// Writes the array only, with no final line break, so it can stand as a member's value inside a
// larger document. The caller ends the document with the writer's finish().
void Loader::write(JsonTextWriter& writer)
{
    m_legacyFormat = false;
    writer.beginArray();
    for (int row = 0; row < m_root->childCount(); ++row)
        writeItem(writer, m_root->child(row));
    writer.endArray();
}

// The text counterpart of saveItem(). Any change to the members of one has to be made in the
// other, and here their order matters as well.
void Loader::writeItem(JsonTextWriter& writer, const Item* item)
{
    if (!item)
        return;
    const ItemType::Enum type = item->getType();
    // The type is checked before anything is written, because text already in the buffer can't be
    // taken back. saveItem() can reject an item later, since it just drops the unfinished object.
    if (type != ItemType::Folder && type != ItemType::View && type != ItemType::Device &&
        type != ItemType::ViewChannel && type != ItemType::ViewChannelExt) {
        qWarning() << "Invalid item type:" << keyName(type);
        return;
    }
    writer.beginObject();
    if (type == ItemType::View && item->childCount() > maxViewChannels) {
        writer.endObject(); // beyond the format's limit: an empty object, which readers skip
        return;
    }
    writer.key(keyName(type));
    switch (type) {
    case ItemType::Folder:
    case ItemType::View:
        writer.beginObject();
        // The children come first because "children" sorts before "name" and "viewType", so the
        // whole subtree is written ahead of the folder's own name.
        writer.key(QLatin1String("children"));
        writer.beginArray();
        for (int row = 0; row < item->childCount(); ++row)
            writeItem(writer, item->child(row));
        writer.endArray();
        writer.key(QLatin1String("name"));
        writer.value(item->getName());
        if (type == ItemType::View) {
            writer.key(QLatin1String("viewType"));
            writer.value(static_cast<const View*>(item)->viewType);
        }
        writer.endObject();
        break;
    case ItemType::Device:
        writeDevice(writer, *static_cast<const Device*>(item));
        break;
    case ItemType::ViewChannel:
        writer.beginObject();
        writeViewChannelStart(writer, *static_cast<const ViewChannel*>(item));
        writer.endObject();
        break;
    // Only the extended channel can arrive here, since the check at the top lets five types pass
    // and the other four have their cases. A type added to that check needs its own case, or this
    // cast would treat it as an extended channel.
    default: {
        const auto* channel = static_cast<const ViewChannelExt*>(item);
        writer.beginObject();
        writeViewChannelStart(writer, *channel);
        // Sorted by character code, where capitals run H, V, W, X, Y and the bare "x" and "y" come
        // last. saveItem() may insert them in another order because its object sorts them.
        writer.key(QLatin1String("videoWindowH"));
        writer.value(static_cast<double>(channel->videoWindowH));
        writer.key(QLatin1String("videoWindowVisisble"));
        writer.value(channel->videoWindowVisible);
        writer.key(QLatin1String("videoWindowW"));
        writer.value(static_cast<double>(channel->videoWindowW));
        writer.key(QLatin1String("videoWindowX"));
        writer.value(static_cast<double>(channel->videoWindowX));
        writer.key(QLatin1String("videoWindowY"));
        writer.value(static_cast<double>(channel->videoWindowY));
        writer.key(QLatin1String("x"));
        writer.value(static_cast<double>(channel->x));
        writer.key(QLatin1String("y"));
        writer.value(static_cast<double>(channel->y));
        writer.endObject();
    }
    }
    writer.endObject();
}

} // namespace DeviceTree
