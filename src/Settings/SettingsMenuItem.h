#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>

// The kinds of node of the settings menu.
class SettingsType
{
    Q_GADGET
public:
    enum Enum : qint32
    {
        SettingsUnknown = 0,
        SettingsRoot = 1,
        SettingsSection = 2,
        SettingsItem = 3
    };
    Q_ENUM(Enum)
};

// A node of the settings menu: the invisible root, a section that opens and closes, or an item that
// opens one page. Nodes of a tree are shared objects; QML gets copies by value. A node refers to its
// parent without owning it, so that a tree is freed as soon as its root is dropped; a copy keeps its
// children (shared) and stays readable after its tree was replaced.
class SettingsMenuItem : public std::enable_shared_from_this<SettingsMenuItem>
{
    Q_GADGET
    Q_PROPERTY(SettingsType::Enum type READ type)
    Q_PROPERTY(bool highlighted READ highlighted WRITE setHighlighted)
    Q_PROPERTY(bool altHighlighted READ altHighlighted)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(int settingsPageId READ settingsPageId WRITE setSettingsPageId)

public:
    using Pointer = std::shared_ptr<SettingsMenuItem>;

    SettingsMenuItem() = default;
    SettingsMenuItem(const SettingsMenuItem& other);
    SettingsMenuItem& operator=(const SettingsMenuItem& other);
    virtual ~SettingsMenuItem() = default;

    SettingsType::Enum type() const { return m_type; }
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool value) { m_highlighted = value; }
    bool altHighlighted() const { return m_altHighlighted; }
    bool expanded() const { return !m_children.isEmpty() && m_expanded; }
    void setExpanded(bool value) { m_expanded = !m_children.isEmpty() && value; }
    QString name() const { return m_name; }
    void setName(const QString& name);
    int settingsPageId() const { return m_settingsPageId; }
    void setSettingsPageId(int pageId) { m_settingsPageId = static_cast<qint8>(pageId); }

    Q_INVOKABLE bool isValid() const { return m_type != SettingsType::SettingsUnknown; }
    Q_INVOKABLE int getChildCount() const { return static_cast<int>(m_children.size()); }

    // Appends a shared child (an empty one is ignored); the child's row and parent follow.
    void appendChild(Pointer child);
    Pointer child(int position) const;
    Pointer parentItem() const { return m_parent.lock(); }
    void setParentItem(const Pointer& parent) { m_parent = parent; }
    int row() const { return m_row; }
    // Empties every children list of the subtree, bottom up.
    virtual void clearChildren();

protected:
    explicit SettingsMenuItem(SettingsType::Enum type) : m_type(type) {}

private:
    SettingsType::Enum m_type = SettingsType::SettingsUnknown;
    std::weak_ptr<SettingsMenuItem> m_parent;
    QList<Pointer> m_children;
    int m_row = -1;
    bool m_highlighted = false;
    bool m_altHighlighted = false;
    bool m_expanded = false;
    qint8 m_settingsPageId = 0;
    QString m_name;
};

class SettingsRoot : public SettingsMenuItem
{
    Q_GADGET
public:
    SettingsRoot() : SettingsMenuItem(SettingsType::SettingsRoot) {}
};

class SettingsSection : public SettingsMenuItem
{
    Q_GADGET
public:
    SettingsSection() : SettingsMenuItem(SettingsType::SettingsSection) {}
};

class SettingsItem : public SettingsMenuItem
{
    Q_GADGET
public:
    SettingsItem() : SettingsMenuItem(SettingsType::SettingsItem) {}
};

Q_DECLARE_METATYPE(SettingsMenuItem)
Q_DECLARE_METATYPE(SettingsSection)
Q_DECLARE_METATYPE(SettingsItem)
