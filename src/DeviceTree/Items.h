#pragma once

#include "Enums.h"

#include <QMetaType>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

namespace DeviceTree {

// Base of the tree items: folders, devices with their channels, saved views with their channels
// and roots. Items are values: every item owns its children, and a copy is a deep copy, so a
// value that went to QML or through a signal releases exactly what it holds.
class Item
{
    Q_GADGET
    Q_PROPERTY(DeviceTree::ItemType::Enum type READ getType)
    Q_PROPERTY(bool highlighted READ isHighlighted WRITE setHighlighted)
    Q_PROPERTY(bool altHighlighted READ isAltHighlighted)
    // Read from the flag: a copy handed to QML has no children of its own, yet it carries the
    // expansion of the tree item it was taken from.
    Q_PROPERTY(bool expanded READ expandedFlag)
    Q_PROPERTY(bool checked READ isChecked)
    Q_PROPERTY(bool enabled READ isEnabled)
    Q_PROPERTY(QString name READ getName WRITE setName)

public:
    Item();
    Item(const Item& other);
    Item& operator=(const Item& other);
    virtual ~Item();

    virtual std::unique_ptr<Item> clone() const;
    virtual bool fromString(const QString& text, const QString& separator);
    virtual QString toString(const QString& separator) const;

    void deleteChildren();
    void appendChild(std::unique_ptr<Item> child);
    void insertChild(std::unique_ptr<Item> child, int row);
    std::unique_ptr<Item> takeChild(int row);
    void removeChild(int row);
    void renumberChildren(int first);
    Item* child(int row) const;
    int childCount() const { return static_cast<int>(m_children.size()); }
    bool hasChildren() const { return !m_children.empty(); }
    Item* parent() const { return m_parent; }
    bool isDescendantOf(const Item* item) const;
    int row() const { return m_row; }

    ItemType::Enum getType() const { return m_type; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool value) { m_highlighted = value; }
    bool isAltHighlighted() const { return m_altHighlighted; }
    void setAltHighlighted(bool value) { m_altHighlighted = value; }
    bool isExpanded() const { return hasChildren() && m_expanded; }
    void setExpanded(bool value) { m_expanded = hasChildren() && value; }
    bool expandedFlag() const { return m_expanded; }
    bool isChecked() const { return m_checked; }
    void setChecked(bool value) { m_checked = value; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool value) { m_enabled = value; }
    QString getName() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    Q_INVOKABLE bool isValid() const { return m_type != ItemType::Unknown; }
    Q_INVOKABLE QString getPath() const;
    Q_INVOKABLE QString getNumericPath() const;

    // Takes the values of another item of the same class; keeps this item's kind and place.
    virtual void copyProperties(const Item& other);
    // The item's kind, name, flags and row, without children: what QML gets of an item.
    Item basePart() const;
    // Makes this value stand for "no such item" (isValid() answers false).
    void setTypeUnknown() { m_type = ItemType::Unknown; }

protected:
    explicit Item(ItemType::Enum type) : m_type(type) {}
    void setType(ItemType::Enum type) { m_type = type; }

private:
    QString buildPath(bool numeric) const;
    void copyChildrenOf(const Item& other);

    ItemType::Enum m_type = ItemType::Unknown;
    Item* m_parent = nullptr;
    std::vector<std::unique_ptr<Item>> m_children;
    int m_row = -1;
    bool m_highlighted = false;
    bool m_altHighlighted = false;
    bool m_expanded = false;
    bool m_checked = false;
    bool m_enabled = true;
    QString m_name;
};

class Root : public Item
{
public:
    explicit Root(RootType::RootEnum rootType = RootType::Unknown)
        : Item(ItemType::Root), m_rootType(rootType)
    {}
    std::unique_ptr<Item> clone() const override { return std::make_unique<Root>(*this); }
    RootType::RootEnum rootType() const { return m_rootType; }
    void setRootType(RootType::RootEnum type) { m_rootType = type; }

private:
    RootType::RootEnum m_rootType;
};

class Folder : public Item
{
    Q_GADGET
public:
    Folder() : Item(ItemType::Folder) {}
    std::unique_ptr<Item> clone() const override { return std::make_unique<Folder>(*this); }
    qint64 groupId() const { return m_groupId; }
    void setGroupId(qint64 id) { m_groupId = id; }

private:
    qint64 m_groupId = 0;
};

class Device : public Item
{
    Q_GADGET
    Q_PROPERTY(DeviceTree::UDID::Enum udid MEMBER udid)
    Q_PROPERTY(DeviceTree::DeviceType::Enum deviceType MEMBER deviceType)
    Q_PROPERTY(DeviceTree::ConnectionType::Enum connectionType MEMBER connectionType)
    Q_PROPERTY(QString address MEMBER address)
    Q_PROPERTY(QString zentravoID MEMBER zentravoID)
    Q_PROPERTY(int mediaPort MEMBER mediaPort)
    Q_PROPERTY(QString login MEMBER login)
    Q_PROPERTY(QString password MEMBER password)
    Q_PROPERTY(bool modified MEMBER modified)
    Q_PROPERTY(QString mask MEMBER mask)
    Q_PROPERTY(QString gateway MEMBER gateway)
    Q_PROPERTY(QString dns1 MEMBER dns1)
    Q_PROPERTY(QString dns2 MEMBER dns2)
    Q_PROPERTY(bool isZentravoDevice MEMBER isZentravoDevice)
    Q_PROPERTY(bool connValid MEMBER connValid)
    Q_PROPERTY(bool loginValid MEMBER loginValid)
    Q_PROPERTY(int channelCount MEMBER channelCount)
    Q_PROPERTY(QString mac MEMBER mac)

public:
    Device() : Item(ItemType::Device) {}
    std::unique_ptr<Item> clone() const override { return std::make_unique<Device>(*this); }
    bool fromString(const QString& text, const QString& separator) override;
    QString toString(const QString& separator) const override;
    void copyProperties(const Item& other) override;
    void copyDeviceFields(const Device& other);

    Q_INVOKABLE bool isSame(const DeviceTree::Device& other) const;

    UDID::Enum udid = UDID::UNDEFINED;
    DeviceType::Enum deviceType = DeviceType::Unknown;
    ConnectionType::Enum connectionType = ConnectionType::Unknown;
    QString address;
    QString zentravoID;
    int mediaPort = 0;
    QString login;
    QString password;
    bool modified = false;
    QString mask;
    QString gateway;
    QString dns1;
    QString dns2;
    bool isZentravoDevice = true;
    bool connValid = true;
    bool loginValid = true;
    int channelCount = 1;
    // The MAC address a LAN search reported; not stored. The commands that need no login find
    // the device by it.
    QString mac;
    // The cloud account whose tree lists this entry, and so every copy taken of it (a window's
    // channel); empty for the local tree. A copy's login reads the account of that tree only.
    QString cloudAccount;
};

class DeviceChannel : public Item
{
    Q_GADGET
    Q_PROPERTY(int channelID MEMBER channelID)

public:
    DeviceChannel() : Item(ItemType::DeviceChannel) {}
    std::unique_ptr<Item> clone() const override { return std::make_unique<DeviceChannel>(*this); }
    void copyProperties(const Item& other) override;

    int channelID = 0;

protected:
    explicit DeviceChannel(ItemType::Enum type) : Item(type) {}
};

class View : public Item
{
    Q_GADGET
    Q_PROPERTY(int viewType MEMBER viewType)

public:
    View() : Item(ItemType::View) {}
    std::unique_ptr<Item> clone() const override { return std::make_unique<View>(*this); }
    void copyProperties(const Item& other) override;

    int viewType = 0;
};

class ViewChannel : public DeviceChannel
{
    Q_GADGET
    Q_PROPERTY(int position MEMBER position)
    Q_PROPERTY(DeviceTree::Device device READ getDevice WRITE setDevice)

public:
    ViewChannel() : DeviceChannel(ItemType::ViewChannel) {}
    std::unique_ptr<Item> clone() const override { return std::make_unique<ViewChannel>(*this); }
    void copyProperties(const Item& other) override;

    Device getDevice() const { return device; }
    void setDevice(const Device& other) { device.copyProperties(other); }
    Q_INVOKABLE bool isSame(const DeviceTree::ViewChannel& other) const;

    int position = 0;
    Device device;

protected:
    explicit ViewChannel(ItemType::Enum type) : DeviceChannel(type) {}
};

class ViewChannelExt : public ViewChannel
{
    Q_GADGET
    Q_PROPERTY(float x MEMBER x)
    Q_PROPERTY(float y MEMBER y)
    Q_PROPERTY(float videoWindowX MEMBER videoWindowX)
    Q_PROPERTY(float videoWindowY MEMBER videoWindowY)
    Q_PROPERTY(float videoWindowW MEMBER videoWindowW)
    Q_PROPERTY(float videoWindowH MEMBER videoWindowH)
    Q_PROPERTY(bool videoWindowVisible MEMBER videoWindowVisible)

public:
    ViewChannelExt();
    // The conversion of a view channel: its fields, a new place on the map, no stored window.
    explicit ViewChannelExt(const ViewChannel& channel);
    std::unique_ptr<Item> clone() const override { return std::make_unique<ViewChannelExt>(*this); }

    float x = 0;
    float y = 0;
    float videoWindowX = -1.0f;
    float videoWindowY = -1.0f;
    float videoWindowW = -1.0f;
    float videoWindowH = -1.0f;
    bool videoWindowVisible = false;
};

// Whether one of `devices` is that device, by its identity (Device::isSame).
bool containsSame(const QVector<Device>& devices, const Device& device);

} // namespace DeviceTree

Q_DECLARE_METATYPE(DeviceTree::Item)
Q_DECLARE_METATYPE(DeviceTree::Folder)
Q_DECLARE_METATYPE(DeviceTree::Device)
Q_DECLARE_METATYPE(DeviceTree::DeviceChannel)
Q_DECLARE_METATYPE(DeviceTree::View)
Q_DECLARE_METATYPE(DeviceTree::ViewChannel)
Q_DECLARE_METATYPE(DeviceTree::ViewChannelExt)
