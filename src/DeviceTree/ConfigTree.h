#pragma once

#include "Items.h"

#include <QJsonArray>
#include <QString>

class JsonTextWriter;

namespace DeviceTree {

// The user's own device tree as the configuration file stores it: read from and written to the
// "deviceTree" array, or imported once from the predecessor product's tree text.
class ConfigTreeStore
{
public:
    virtual ~ConfigTreeStore() = default;
    virtual bool importConfigRoot(const QJsonArray& array) = 0;
    virtual bool importLegacyRoot(const QString& text) = 0;
    virtual QJsonArray toJson() const = 0;
    // The "deviceTree" array as text; the same as writing `toJson()`.
    virtual void writeJson(JsonTextWriter& writer) const;
};

// The tree store of a configuration without a tree manager (tools, tests, benchmarks); the
// application's store is DeviceTree::Manager.
class ConfigTree : public ConfigTreeStore
{
public:
    bool importConfigRoot(const QJsonArray& array) override;
    bool importLegacyRoot(const QString& text) override;
    QJsonArray toJson() const override;
    void writeJson(JsonTextWriter& writer) const override;

    const Root& root() const { return m_root; }
    Root& root() { return m_root; }

private:
    Root m_root{RootType::Config};
};

} // namespace DeviceTree
