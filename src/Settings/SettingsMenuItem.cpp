/*
 * Keeps the links of the settings tree: a parent owns its children through shared pointers, and a
 * child knows its parent weakly and its own row. Rows are set on appending and stay right because
 * children are only added at the end or cleared all together.
 */
#include "SettingsMenuItem.h"

// A copy is never part of a tree: it takes the values, not the node's reference to itself.
SettingsMenuItem::SettingsMenuItem(const SettingsMenuItem& other)
    : std::enable_shared_from_this<SettingsMenuItem>(), m_type(other.m_type), m_parent(other.m_parent),
      m_children(other.m_children), m_row(other.m_row), m_highlighted(other.m_highlighted),
      m_altHighlighted(other.m_altHighlighted), m_expanded(other.m_expanded),
      m_settingsPageId(other.m_settingsPageId), m_name(other.m_name)
{}

SettingsMenuItem& SettingsMenuItem::operator=(const SettingsMenuItem& other)
{
    if (this == &other)
        return *this;
    m_type = other.m_type;
    m_parent = other.m_parent;
    m_children = other.m_children;
    m_row = other.m_row;
    m_highlighted = other.m_highlighted;
    m_altHighlighted = other.m_altHighlighted;
    m_expanded = other.m_expanded;
    m_settingsPageId = other.m_settingsPageId;
    m_name = other.m_name;
    return *this;
}

void SettingsMenuItem::setName(const QString& name)
{
    if (m_name != name)
        m_name = name;
}

void SettingsMenuItem::appendChild(Pointer child)
{
    if (!child)
        return;
    // The size before appending is the new position: the third child gets row 2.
    child->m_row = static_cast<int>(m_children.size());
    // Empty unless this node is itself held by a shared_ptr, in which case parentItem() finds the
    // parent.
    child->m_parent = weak_from_this();
    m_children.append(std::move(child));
}

SettingsMenuItem::Pointer SettingsMenuItem::child(int position) const
{
    if (position < 0 || position >= m_children.size())
        return {};
    return m_children.at(position);
}

void SettingsMenuItem::clearChildren()
{
    // Descends first, so nodes still held elsewhere, for example through a copy, lose their own
    // children too.
    for (const Pointer& child : m_children)
        child->clearChildren();
    m_children.clear();
}
