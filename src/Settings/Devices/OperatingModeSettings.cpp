/*
 * Reads the operating-mode settings of the device, shows them as a table and writes back the mode
 * picked there. The settings as read stay in m_settings, which serves as the base of the next
 * write and as the mark that something was read. A write goes out as a changed copy, and written()
 * stores that copy once the device has accepted it.
 */
#include "OperatingModeSettings.h"

#include "OperatingModeTable.h"

#include <QDebug>
#include <zsdk/result.h>

void HVRModeModel::setTable(const OperatingModeTable& table)
{
    // Counted before the base call, so whatever reacts to the new table already reads the counts
    // that belong to it.
    m_ipCount = static_cast<uint>(table.ipResolutions.size());
    m_ahdCount = static_cast<uint>(table.ahdResolutions.size());
    OperatingModeModel::setTable(table);
}

void OperatingModeSettingsManager::getSettings()
{
    read<ZSDK_OperatingModeSettings>("ZSDK_getOperatingModeSettings()", &ZSDK_getOperatingModeSettings,
                                     [this](const ZSDK_OperatingModeSettings& settings) {
                                         m_settings = settings;
                                         m_model.setTable(OperatingModeTable::fromSettings(settings));
                                     });
}

void OperatingModeSettingsManager::forget()
{
    // Without settings setSettings() returns at once, so nothing read earlier can be written after
    // this.
    m_settings.reset();
    m_model.setTable(OperatingModeTable());
}

void OperatingModeSettingsManager::setSettings()
{
    if (!m_settings)
        return;
    const int picked = m_model.getCurrentMode();
    // With 4 rows and current mode 1, a pick of 1 or 4 ends here, while a pick of 2 is written.
    if (picked >= m_model.rowCount() || picked == m_settings->currentMode)
        return;
    // The write takes the whole structure, so the other fields go back as they were read.
    ZSDK_OperatingModeSettings wanted = *m_settings;
    wanted.currentMode = picked;
    device().call<ZSDK_Result>(
        [wanted](ZSDK_LoginId login) {
            ZSDK_Result result{};
            // A call that fails without giving a code would look like a success to written(),
            // which judges by the code alone.
            if (!ZSDK_setOperatingModeSettings(login, &wanted, &result) && result.code == ZSDK_OK)
                result.code = ZSDK_ERR_FAILED;
            return result;
        },
        [this, wanted](const ZSDK_Result& result) { written(wanted, result); });
}

void OperatingModeSettingsManager::written(const ZSDK_OperatingModeSettings& wanted,
                                           const ZSDK_Result& result)
{
    // Tested before the general failure: this code also differs from ZSDK_OK, yet the mode was
    // taken, and so it is stored as the current one.
    if (result.code == ZSDK_ERR_RESTART) {
        m_settings = wanted;
        emit device().showMessage(qtTrId("devices.settings.config.reboot_required"));
        emit rebootRequired();
        return;
    }
    if (result.code != ZSDK_OK) {
        qDebug() << "ZSDK_setOperatingModeSettings() error:" << result.code << result.vendorCode;
        emit device().showMessage(qtTrId("devices.settings.config.write_config_error"));
        return;
    }
    m_settings = wanted;
    emit device().showMessage(qtTrId("devices.settings.config.write_config_success"));
}
