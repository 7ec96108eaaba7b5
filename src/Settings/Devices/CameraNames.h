#pragma once

#include <QAbstractListModel>
#include <QObject>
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

// The camera-names page's object: reads and writes the names with the login of the last read.
class VideoSettingsManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool offered READ offered NOTIFY offeredChanged)

public:
    using QObject::QObject;

    bool getSettings(ZSDK_LoginId login);
    bool setSettings();
    ChannelsNameModel* model() { return &m_model; }
    bool offered() const { return m_offered; }

signals:
    void offeredChanged();
    void showMessage(const QString& text);

private:
    ChannelsNameModel m_model;
    ZSDK_LoginId m_login = nullptr;
    bool m_offered = true;
};
