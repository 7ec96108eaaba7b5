#include "ConfigTree.h"

#include "JsonTextWriter.h"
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

void ConfigTreeStore::writeJson(JsonTextWriter& writer) const
{
    writer.value(QJsonValue(toJson()));
}

void ConfigTree::writeJson(JsonTextWriter& writer) const
{
    // Straight from the items: a large tree is never copied into JSON objects to be saved.
    Loader(const_cast<Root*>(&m_root)).write(writer);
}

} // namespace DeviceTree
