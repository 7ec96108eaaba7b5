#pragma once

#include "Items.h"

#include <QJsonArray>
#include <QJsonObject>

namespace DeviceTree {

// Reads and writes the JSON form of the items of one tree (the configuration's "deviceTree"
// array, a video window's "View" object and the predecessor product's tree text).
class Loader
{
public:
    // A view holds at most this many channels in the JSON form.
    static constexpr int maxViewChannels = 1024;

    explicit Loader(Item* root) : m_root(root) {}

    // The predecessor's text: devices without "udid" are accepted.
    bool import(const QString& text);
    bool importArray(const QJsonArray& array);
    bool loadItem(const QJsonObject& object, Item* parent);
    void save(QJsonArray& array);
    bool saveItem(QJsonObject& object, const Item* item);

    bool legacyFormat() const { return m_legacyFormat; }

    // The object as it may appear in a log line: every password replaced.
    static QJsonObject redacted(const QJsonObject& object);

private:
    bool loadFolder(const QJsonObject& value, Item* folder);
    bool loadDevice(const QJsonObject& value, Device* device);
    bool loadView(const QJsonObject& value, View* view);
    bool loadViewChannel(const QJsonObject& value, ViewChannel* channel);
    bool loadViewChannelExt(const QJsonObject& value, ViewChannelExt* channel);
    void loadChildren(const QJsonArray& children, Item* parent);

    Item* m_root;
    bool m_legacyFormat = false;
};

} // namespace DeviceTree
