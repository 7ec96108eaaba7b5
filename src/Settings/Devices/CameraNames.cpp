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
    if (!index.isValid() || index.row() >= rowCount())
        return {};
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
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

bool VideoSettingsManager::getSettings(ZSDK_LoginId login)
{
    std::vector<std::string> names;
    ZSDK_Result result{};
    const bool ok = ZSDK_getChannelsInfo(login, &names, &result);
    const bool offered = ok || result.code != ZSDK_ERR_NOT_SUPPORTED;
    if (offered != m_offered) {
        m_offered = offered;
        emit offeredChanged();
    }
    if (!ok) {
        // A device that does not offer the names says so on the page; only a failure is an error.
        if (offered)
            emit showMessage(qtTrId("devices.settings.config.read_config_error"));
        return false;
    }
    m_login = login;
    m_model.setNames(std::move(names));
    return true;
}

bool VideoSettingsManager::setSettings()
{
    ZSDK_Result result{};
    if (!ZSDK_setChannelsInfo(m_login, &m_model.names(), &result)) {
        qDebug() << "ZSDK_setChannelsInfo() error:" << result.code << result.vendorCode;
        emit showMessage(qtTrId("devices.settings.config.write_config_error"));
        return false;
    }
    return true;
}
