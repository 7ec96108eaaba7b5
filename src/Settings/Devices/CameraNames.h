#pragma once

#include "DevicePage.h"

#include <QAbstractListModel>
#include <string>
#include <vector>
#include <zsdk/types.h>

// The channel names of the device, channel 1 first, as the operator edits them.
class ChannelsNameModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        ChannelNumberRole = Qt::UserRole + 1,
        ChannelNameRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QString getChannelName(int modelIndex) const;
    // False for an index outside the list; no change signal (the editing field shows the text).
    Q_INVOKABLE bool setChannelName(int modelIndex, const QString& newChannelName);

    void setNames(std::vector<std::string> names);
    const std::vector<std::string>& names() const { return m_names; }

private:
    std::vector<std::string> m_names; // UTF-8, as the device layer passes them
};

// The camera-names page's object: the names of the connected device's last read, and their write.
class VideoSettingsManager : public DevicePage
{
    Q_OBJECT
    Q_PROPERTY(bool offered READ offered NOTIFY offeredChanged)

public:
    using DevicePage::DevicePage;

    void getSettings();
    bool setSettings();
    ChannelsNameModel* model() { return &m_model; }
    bool offered() const { return m_offered; }

signals:
    void offeredChanged();

private:
    using Names = std::vector<std::string>;
    void forget() override { m_model.setNames({}); }
    void setOffered(bool offered);

    ChannelsNameModel m_model;
    bool m_offered = true;
};
