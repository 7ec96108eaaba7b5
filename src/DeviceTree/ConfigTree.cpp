#include "ConfigTree.h"

#include "Loader.h"

namespace DeviceTree {

bool ConfigTree::importConfigRoot(const QJsonArray& array)
{
    m_root.deleteChildren();
    return Loader(&m_root).importArray(array);
}

bool ConfigTree::importLegacyRoot(const QString& text)
{
    m_root.deleteChildren();
    return Loader(&m_root).import(text);
}

QJsonArray ConfigTree::toJson() const
{
    QJsonArray array;
    // The loader only reads the root it is given; the tree is not changed by a save.
    Loader(const_cast<Root*>(&m_root)).save(array);
    return array;
}

} // namespace DeviceTree
