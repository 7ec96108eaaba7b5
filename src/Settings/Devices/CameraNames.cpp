/*
 * Keeps an editable list of channel names for a settings page and moves it between the page and
 * the device. A read fills the model through setNames(), edits change the model's strings in
 * place, and setSettings() sends the model's current list back, so the model is the single working
 * copy. The offered flag follows the outcome of the read.
 */
#include "CameraNames.h"

#include <QDebug>
#include <zsdk/result.h>
#include <zsdk/settings.h>

int ChannelsNameModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant ChannelsNameModel::data(const QModelIndex& index, int role) const
{
    // Negative rows need no test here, because a valid index has a row of at least 0.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Channel numbers start at 1 while rows start at 0, so row 0 is shown as channel 1.
    if (role == ChannelNumberRole)
        return index.row() + 1;
    if (role == ChannelNameRole)
        return QString::fromStdString(m_names.at(index.row()));
    return {};
}

bool ChannelsNameModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != ChannelNameRole || !index.isValid())
        return false;
    return setChannelName(index.row(), value.toString());
}

QHash<int, QByteArray> ChannelsNameModel::roleNames() const
{
    return {{ChannelNumberRole, "channelNumber"}, {ChannelNameRole, "channelName"}};
}

QString ChannelsNameModel::getChannelName(int modelIndex) const
{
    if (modelIndex < 0 || modelIndex >= rowCount())
        return {};
    return QString::fromStdString(m_names.at(modelIndex));
}

bool ChannelsNameModel::setChannelName(int modelIndex, const QString& newChannelName)
{
    if (modelIndex < 0 || modelIndex >= rowCount())
        return false;
    m_names[modelIndex] = newChannelName.toStdString();
    return true;
}

void ChannelsNameModel::setNames(std::vector<std::string> names)
{
    // A reset, since the new list may differ in length from the old one.
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

void VideoSettingsManager::getSettings()
{
    read<Names>(
        "ZSDK_getChannelsInfo()", &ZSDK_getChannelsInfo,
        [this](const Names& names) {
            setOffered(true);
            m_model.setNames(names);
        },
        // A device that does not offer the names says so on the page; only a failure is an error.
        [this](const ZSDK_Result& result) {
            setOffered(result.code != ZSDK_ERR_NOT_SUPPORTED);
            // True when the device does not offer the names, which keeps that answer from being
            // reported as an error.
            return !offered();
        });
}

bool VideoSettingsManager::setSettings()
{
    // A written list is no news: only a failure says so.
    return write<Names>("ZSDK_setChannelsInfo()", &ZSDK_setChannelsInfo, m_model.names(), Success::Silent);
}

void VideoSettingsManager::setOffered(bool offered)
{
    // The signal goes out on a real change, not on each read.
    if (offered == m_offered)
        return;
    m_offered = offered;
    emit offeredChanged();
}
