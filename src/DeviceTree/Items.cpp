/*
 * Implements the tree items: ownership and row numbering of children, deep copies, paths, the
 * separated text form and device identity. A parent owns its children, and each child keeps a
 * plain pointer back to the parent and its own row, so the methods that change the child list
 * update both. Copying goes through the virtual `clone()`, which keeps the class of each child.
 * `copyProperties()` is the lighter way: it moves values between existing items and leaves kind,
 * place and children alone, each class adding its fields after those of its base.
 */
#include "Items.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <typeinfo>

namespace DeviceTree {
namespace {

// Decides which children a copy takes along. A child of kind Root or Unknown is left out together
// with its whole subtree.
bool hasCopyableKind(const Item& item)
{
    switch (item.getType()) {
    case ItemType::Folder:
    case ItemType::Device:
    case ItemType::View:
    case ItemType::DeviceChannel:
    case ItemType::ViewChannel:
    case ItemType::ViewChannelExt:
        return true;
    default:
        return false;
    }
}

// A value in [0, 1] from a 32-bit draw, as the map places of new view channels are chosen.
float randomFraction()
{
    // The largest draw, 4294967295, gives a double just under 1 that rounds to 1.0f, which is why
    // the range includes 1.
    return static_cast<float>(QRandomGenerator::global()->generate() * (1.0 / 4294967296.0));
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

Item::Item() = default;

// The parent pointer stays null: a copy belongs to no tree, although it still reports the row of
// its source.
Item::Item(const Item& other)
    : m_type(other.m_type), m_row(other.m_row), m_highlighted(other.m_highlighted),
      m_altHighlighted(other.m_altHighlighted), m_checked(other.m_checked), m_enabled(other.m_enabled),
      m_name(other.m_name)
{
    // A folder, device or view copy starts collapsed; a plain item value (what QML is handed of a
    // tree item) is copied whole, its expansion included.
    if (typeid(other) == typeid(Item))
        m_expanded = other.m_expanded;
    copyChildrenOf(other);
}

Item& Item::operator=(const Item& other)
{
    // Without this check the swap below would empty the very list that is then copied.
    if (this == &other)
        return *this;
    // The target keeps its own place in a tree; it takes the values and a copy of the subtree.
    m_type = other.m_type;
    m_highlighted = other.m_highlighted;
    m_altHighlighted = other.m_altHighlighted;
    m_checked = other.m_checked;
    m_enabled = other.m_enabled;
    m_name = other.m_name;
    std::vector<std::unique_ptr<Item>> old;
    // The old children live until the function returns, so `other` may be one of this item's own
    // descendants and is still readable below.
    old.swap(m_children);
    copyChildrenOf(other);
    // Copied children may be fewer than the source had. An item left with none is collapsed,
    // unless the source is a plain Item, whose flag is kept as it is.
    m_expanded = other.m_expanded && (hasChildren() || typeid(other) == typeid(Item));
    return *this;
}

Item::~Item() = default;

void Item::copyChildrenOf(const Item& other)
{
    // Rows are given anew by `appendChild()`, so a child that is left out causes no gap in the
    // numbering.
    for (const auto& child : other.m_children) {
        if (child && hasCopyableKind(*child))
            appendChild(child->clone());
    }
}

std::unique_ptr<Item> Item::clone() const
{
    return std::make_unique<Item>(*this);
}

bool Item::fromString(const QString& text, const QString& separator)
{
    const QStringList parts = text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    // Name and kind are the least a text must hold. A kind that is no key name still succeeds and
    // gives Unknown, so callers need `isValid()` to tell.
    if (parts.size() < 2)
        return false;
    m_name = parts[0];
    m_type = fromKeyName<ItemType::Enum>(parts[1], ItemType::Unknown);
    return true;
}

QString Item::toString(const QString& separator) const
{
    return m_name + separator + keyName(m_type);
}

void Item::deleteChildren()
{
    m_children.clear();
}

void Item::appendChild(std::unique_ptr<Item> child)
{
    if (!child)
        return;
    child->m_parent = this;
    // The row is the count before the push: 0 for the first child. Both fields must be set before
    // the move, which leaves `child` null.
    child->m_row = childCount();
    m_children.push_back(std::move(child));
}

void Item::insertChild(std::unique_ptr<Item> child, int row)
{
    if (!child)
        return;
    // A row outside the list means the end: with 3 children, -1 and 3 both append.
    if (row < 0 || row >= childCount()) {
        appendChild(std::move(child));
        return;
    }
    child->m_parent = this;
    m_children.insert(m_children.begin() + row, std::move(child));
    // Starts at the new child, so it gets its own row here and those after it move up by one.
    renumberChildren(row);
}

std::unique_ptr<Item> Item::takeChild(int row)
{
    if (row < 0 || row >= childCount())
        return nullptr;
    std::unique_ptr<Item> child = std::move(m_children[static_cast<size_t>(row)]);
    m_children.erase(m_children.begin() + row);
    renumberChildren(row);
    // The caller now owns a detached subtree; row -1 and a null parent mark it as being in no
    // tree.
    child->m_row = -1;
    child->m_parent = nullptr;
    return child;
}

void Item::removeChild(int row)
{
    takeChild(row); // the returned subtree is released here
}

void Item::renumberChildren(int first)
{
    for (int i = std::max(0, first); i < childCount(); ++i)
        m_children[static_cast<size_t>(i)]->m_row = i;
}

Item* Item::child(int row) const
{
    if (row < 0 || row >= childCount())
        return nullptr;
    return m_children[static_cast<size_t>(row)].get();
}

bool Item::isDescendantOf(const Item* item) const
{
    // The walk starts at the parent, so an item is not its own descendant, and a null `item` gives
    // false.
    for (const Item* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == item)
            return true;
    }
    return false;
}

QString Item::buildPath(bool numeric) const
{
    QString path;
    // Climbs to the item without a parent, which adds no part of its own. Row 2 under row 0 of the
    // root gives "/2", then "/0/2".
    for (const Item* item = this; item->m_parent; item = item->m_parent) {
        const QString part = QLatin1Char('/') + (numeric ? QString::number(item->m_row) : item->m_name);
        // An unnamed item yields just "/". Replacing it avoids a trailing slash: an unnamed item
        // in "Yard" gives "/Yard".
        path = path == QLatin1String("/") ? part : part + path;
    }
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QString Item::getPath() const
{
    return buildPath(false);
}

QString Item::getNumericPath() const
{
    return buildPath(true);
}

void Item::copyProperties(const Item& other)
{
    // Expansion is not among the copied values, as it depends on the children, which stay with
    // their item.
    m_name = other.m_name;
    m_highlighted = other.m_highlighted;
    m_altHighlighted = other.m_altHighlighted;
    m_checked = other.m_checked;
    m_enabled = other.m_enabled;
}

Item Item::basePart() const
{
    Item part(m_type);
    part.m_row = m_row;
    // Written to the field directly, because `setExpanded()` would refuse it for a part without
    // children.
    part.m_expanded = isExpanded();
    part.copyProperties(*this);
    return part;
}

bool Device::fromString(const QString& text, const QString& separator)
{
    if (!Item::fromString(text, separator))
        return false;
    // A text of another kind counts as read, with only name and kind taken; the device fields keep
    // their values.
    if (getType() != ItemType::Device)
        return true;
    const QStringList parts = text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    // The 19 fields match the list in `toString()`, index 0 to 18. A shorter text fails, but name
    // and kind have been overwritten by then.
    if (parts.size() < 19)
        return false;
    udid = fromKeyName<UDID::Enum>(parts[2], UDID::UNDEFINED);
    deviceType = fromKeyName<DeviceType::Enum>(parts[3], DeviceType::Unknown);
    connectionType = fromKeyName<ConnectionType::Enum>(parts[4], ConnectionType::Unknown);
    address = parts[5];
    zentravoID = parts[6];
    mediaPort = parts[7].toInt();
    login = parts[8];
    password = parts[9];
    // Flags are read as numbers: "1" is true, while "0", an empty text or a word such as "true" is
    // false.
    modified = parts[10].toInt() != 0;
    mask = parts[11];
    gateway = parts[12];
    dns1 = parts[13];
    dns2 = parts[14];
    isZentravoDevice = parts[15].toInt() != 0;
    connValid = parts[16].toInt() != 0;
    loginValid = parts[17].toInt() != 0;
    channelCount = parts[18].toInt();
    return true;
}

QString Device::toString(const QString& separator) const
{
    // The password is left out: this form goes into log lines.
    const QStringList fields = {getName(),
                                keyName(getType()),
                                keyName(udid),
                                keyName(deviceType),
                                keyName(connectionType),
                                address,
                                zentravoID,
                                QString::number(mediaPort),
                                login,
                                QString(),
                                flag(modified),
                                mask,
                                gateway,
                                dns1,
                                dns2,
                                flag(isZentravoDevice),
                                flag(connValid),
                                flag(loginValid),
                                QString::number(channelCount)};
    // The empty text in the password's place keeps later fields at the index `fromString()`
    // expects; a device read back from this form has an empty password.
    return fields.join(separator);
}

void Device::copyDeviceFields(const Device& other)
{
    udid = other.udid;
    deviceType = other.deviceType;
    connectionType = other.connectionType;
    address = other.address;
    zentravoID = other.zentravoID;
    mediaPort = other.mediaPort;
    login = other.login;
    password = other.password;
    modified = other.modified;
    mask = other.mask;
    gateway = other.gateway;
    dns1 = other.dns1;
    dns2 = other.dns2;
    isZentravoDevice = other.isZentravoDevice;
    connValid = other.connValid;
    loginValid = other.loginValid;
    channelCount = other.channelCount;
    // These last two have no place in the text form, so only a copy carries them on.
    mac = other.mac;
    cloudAccount = other.cloudAccount;
}

void Device::copyProperties(const Item& other)
{
    Item::copyProperties(other);
    // A source that is no Device passes on just the base values.
    if (const auto* device = dynamic_cast<const Device*>(&other))
        copyDeviceFields(*device);
}

bool Device::isSame(const Device& other) const
{
    // An undefined family matches any other, so sameness does not chain: ONVIF and NETSDK entries
    // both match an undefined one, but not each other.
    if (udid != UDID::UNDEFINED && other.udid != UDID::UNDEFINED && udid != other.udid)
        return false;
    if (deviceType != other.deviceType || connectionType != other.connectionType)
        return false;
    switch (connectionType) {
    case ConnectionType::IP:
        // Case and outer blanks do not count, but the port does: " CAM.local " and "cam.local" are
        // the same only on equal ports.
        return address.trimmed().toLower() == other.address.trimmed().toLower() &&
               mediaPort == other.mediaPort;
    case ConnectionType::MAC:
        return address.trimmed().toLower() == other.address.trimmed().toLower();
    case ConnectionType::PID:
        return zentravoID == other.zentravoID;
    // Without a known connection type nothing identifies the device, so such an entry is not even
    // the same as itself.
    case ConnectionType::Unknown:
        break;
    }
    return false;
}

void DeviceChannel::copyProperties(const Item& other)
{
    Item::copyProperties(other);
    if (const auto* channel = dynamic_cast<const DeviceChannel*>(&other))
        channelID = channel->channelID;
}

void View::copyProperties(const Item& other)
{
    Item::copyProperties(other);
    if (const auto* view = dynamic_cast<const View*>(&other))
        viewType = view->viewType;
}

void ViewChannel::copyProperties(const Item& other)
{
    DeviceChannel::copyProperties(other);
    if (const auto* channel = dynamic_cast<const ViewChannel*>(&other)) {
        position = channel->position;
        // Takes the name, flags and fields of the embedded device, but not its children.
        device.copyProperties(channel->device);
    }
}

bool ViewChannel::isSame(const ViewChannel& other) const
{
    // The position is left out of the comparison: one channel shown in two places is still the
    // same.
    return channelID == other.channelID && device.isSame(other.device);
}

ViewChannelExt::ViewChannelExt()
    : ViewChannel(ItemType::ViewChannelExt), x(randomFraction()), y(randomFraction())
{}

// The delegated constructor sets the kind and draws the map place first; the copy then fills in
// only what a ViewChannel holds, so both survive.
ViewChannelExt::ViewChannelExt(const ViewChannel& channel) : ViewChannelExt()
{
    ViewChannel::copyProperties(channel);
}

bool containsSame(const QVector<Device>& devices, const Device& device)
{
    // An empty list gives false, and so does a device of unknown connection type, whatever the
    // list holds.
    return std::any_of(devices.begin(), devices.end(),
                       [&device](const Device& entry) { return entry.isSame(device); });
}

} // namespace DeviceTree
