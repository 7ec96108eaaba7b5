#include "OperatingModeSettings.h"

#include "OperatingModeTable.h"

#include <QDebug>
#include <zsdk/result.h>

void HVRModeModel::setTable(const OperatingModeTable& table)
{
    m_ipCount = static_cast<uint>(table.ipResolutions.size());
    m_ahdCount = static_cast<uint>(table.ahdResolutions.size());
    OperatingModeModel::setTable(table);
}

bool OperatingModeSettingsManager::getSettings(ZSDK_LoginId login)
{
    ZSDK_OperatingModeSettings settings;
    ZSDK_Result result{};
    if (!ZSDK_getOperatingModeSettings(login, &settings, &result)) {
        qDebug() << "ZSDK_getOperatingModeSettings() error:" << result.code << result.vendorCode;
        emit showMessage(qtTrId("devices.settings.config.read_config_error"));
        return false;
    }
    m_login = login;
    m_settings = settings;
    m_model.setTable(OperatingModeTable::fromSettings(settings));
    return true;
}

OperatingModeSettingsManager::Outcome OperatingModeSettingsManager::setSettings()
{
    if (!m_settings)
        return Outcome::Failed;
    const int picked = m_model.getCurrentMode();
    if (picked >= m_model.rowCount() || picked == m_settings->currentMode)
        return Outcome::Unchanged;
    ZSDK_OperatingModeSettings wanted = *m_settings;
    wanted.currentMode = picked;
    ZSDK_Result result{};
    const bool ok = ZSDK_setOperatingModeSettings(m_login, &wanted, &result);
    if (result.code == ZSDK_ERR_RESTART) {
        m_settings = wanted;
        emit showMessage(qtTrId("devices.settings.config.reboot_required"));
        return Outcome::RebootRequired;
    }
    if (!ok) {
        // The kept settings stay the device's: a second save tries the write again.
        qDebug() << "ZSDK_setOperatingModeSettings() error:" << result.code << result.vendorCode;
        emit showMessage(qtTrId("devices.settings.config.write_config_error"));
        return Outcome::Failed;
    }
    m_settings = wanted;
    emit showMessage(qtTrId("devices.settings.config.write_config_success"));
    return Outcome::Applied;
}
