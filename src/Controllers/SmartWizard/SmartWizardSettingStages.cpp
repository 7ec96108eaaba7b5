/*
 * Applies the wizard's settings to devices: password, time, storage format, write mode and motion
 * detection. Each public setter starts one task per row, and the task logs in, makes its device
 * calls, notes the outcome in its own copy of the row, logs out and posts that copy with the
 * generation it was given. A failed login ends a task with CONNECTION_TIMEOUT before any setting
 * is touched. Password and time input is checked first, and bad input settles the status without
 * starting a task.
 */
#include "SmartWizardSettingStages.h"

#include "SmartWizardController.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardSettingPort.h"
#include "SmartWizardStageRecords.h"
#include "Utils.h"

#include <QDebug>

using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

SmartWizardSettingStages::SmartWizardSettingStages(SmartWizardController& controller,
                                                   std::shared_ptr<SmartWizardSettingPort> port)
    : m_controller(controller), m_port(std::move(port))
{}

// The way out for input that is refused before any task exists: the status is set directly, with
// no generation involved.
void SmartWizardSettingStages::settleChecked(int status)
{
    m_controller.setItemStatus(status);
}

// --- CHANGE PASSWORD ---

void SmartWizardSettingStages::changePassword(const QString& newPassword)
{
    emit m_controller.setCurrentStateInprogress(QStringLiteral("CHANGE PASSWORD"));
    // The dialog allows no other password; one that would break the QR text never reaches a device.
    if (!SmartWizardStageRecords::isValidPassword(newPassword)) {
        settleChecked(Status::WRITE_CONFIG_ERROR);
        return;
    }
    // The password is captured by value because the tasks may run after the caller's string is
    // gone; the reference given to changePasswordThread() points to the task's own copy.
    m_controller.startRowTasks([this, newPassword](SmartWizardDeviceModelItem row, quint64 generation) {
        changePasswordThread(std::move(row), generation, newPassword);
    });
}

void SmartWizardSettingStages::changePasswordThread(SmartWizardDeviceModelItem row, quint64 generation,
                                                    const QString& newPassword)
{
    row.status = Status::CHANGING_PASSWORD;
    m_controller.postUpdate(row, generation);
    // Built while the row still holds the old password, which is the one the device accepts until
    // the change is done.
    SettingLogin login(*m_port, row);
    if (!login.ok()) {
        qDebug() << "Login error =" << login.result().vendorCode;
        row.status = Status::CONNECTION_TIMEOUT;
        m_controller.postUpdate(row, generation);
        return;
    }
    ZSDK_Result result;
    m_port->changePassword(&login.info(), newPassword.toUtf8().toStdString(), &result);
    if (result.code == ZSDK_OK) {
        // Only an accepted change reaches the row. Storing the new password after a refusal would
        // make later logins with this row fail.
        row.password = newPassword;
        row.status = Status::NO_ERRORS;
    } else if (result.code == ZSDK_ERR_NOT_SUPPORTED) {
        // The device keeps its password, and the row the one that works; the stage list says so.
        row.status = Status::NOT_SUPPORTED;
    } else {
        qDebug() << "ZSDK_changePassword() error:" << result.code << result.vendorCode;
        row.status = Status::WRITE_CONFIG_ERROR;
    }
    // The logout comes before the final post, so this session is given up by the time the row
    // shows its outcome.
    login.logout();
    m_controller.postUpdate(row, generation);
}

// --- SET TIME ---

QVariantList SmartWizardSettingStages::getLocalSystemTime() const
{
    // Filled from this computer's clock and zone, then turned into the texts the page shows.
    ZSDK_TimeSettings local;
    Utils::getLocalTimeAndZone(local);
    return SmartWizardStageRecords::localTimeTexts(local);
}

void SmartWizardSettingStages::setTimeSettings(const QVariantList& config)
{
    emit m_controller.setCurrentStateInprogress(QStringLiteral("SET TIME"));
    // Empty when the page's values do not make a time; no device is contacted then.
    const std::optional<ZSDK_TimeSettings> time = SmartWizardStageRecords::timeSettings(config);
    if (!time) {
        settleChecked(Status::WRITE_CONFIG_ERROR);
        return;
    }
    // The rows share this one parsed value; a task that starts later does not read the clock
    // again.
    m_controller.startRowTasks([this, time = *time](SmartWizardDeviceModelItem row, quint64 generation) {
        setTimeSettingsThread(std::move(row), generation, time);
    });
}

void SmartWizardSettingStages::setTimeSettingsThread(SmartWizardDeviceModelItem row, quint64 generation,
                                                     const ZSDK_TimeSettings& time)
{
    row.status = Status::SETING_TIME;
    m_controller.postUpdate(row, generation);
    SettingLogin login(*m_port, row);
    if (!login.ok()) {
        row.status = Status::CONNECTION_TIMEOUT;
        m_controller.postUpdate(row, generation);
        return;
    }
    ZSDK_Result result;
    m_port->setTime(login.id(), &time, &result);
    // Three outcomes are kept apart: accepted, not supported by the device, and any other error,
    // which is logged and shown as WRITE_CONFIG_ERROR.
    if (result.code == ZSDK_OK) {
        row.status = Status::NO_ERRORS;
    } else if (result.code == ZSDK_ERR_NOT_SUPPORTED) {
        row.status = Status::NOT_SUPPORTED; // the device keeps its own time
    } else {
        qDebug() << "ZSDK_SetTimeAndTimeSettings() error:" << result.code << result.vendorCode;
        row.status = Status::WRITE_CONFIG_ERROR;
    }
    login.logout();
    m_controller.postUpdate(row, generation);
}

// --- FORMAT STORAGE ---

void SmartWizardSettingStages::formatStorage()
{
    m_controller.startRowTasks([this](SmartWizardDeviceModelItem row, quint64 generation) {
        formatStorageThread(std::move(row), generation);
    });
}

// Asks for the device's disks and formats them over a single login.
void SmartWizardSettingStages::formatStorageThread(SmartWizardDeviceModelItem row, quint64 generation)
{
    row.status = Status::FORMAT_STORAGE;
    m_controller.postUpdate(row, generation);
    SettingLogin login(*m_port, row);
    if (!login.ok()) {
        row.status = Status::CONNECTION_TIMEOUT;
        m_controller.postUpdate(row, generation);
        return;
    }
    ZSDK_StorageList disks;
    ZSDK_Result listed;
    m_port->getStorageInfo(login.id(), &disks, &listed);
    // A failed listing and an empty list end alike, as STORAGE_NOT_FOUND, and nothing is
    // formatted.
    if (listed.code != ZSDK_OK || disks.empty()) {
        row.status = Status::STORAGE_NOT_FOUND;
    } else {
        // Success is assumed up front and withdrawn by the first failure in the loop.
        row.status = Status::NO_ERRORS;
        // One after another; the first disk that fails leaves the later ones as they are.
        for (std::size_t i = 0; i < disks.size(); ++i) {
            ZSDK_Result formatted;
            m_port->formatStorage(login.id(), &disks, static_cast<uint16_t>(i), &formatted);
            // With three disks and a failure at index 1, disk 0 is formatted, disk 2 is not
            // touched and the row shows WRITE_CONFIG_ERROR.
            if (formatted.code != ZSDK_OK) {
                row.status = Status::WRITE_CONFIG_ERROR;
                break;
            }
        }
    }
    login.logout();
    m_controller.postUpdate(row, generation);
}

// --- WRITE MODE ---

void SmartWizardSettingStages::setWriteMode(bool isAlwaysWrite)
{
    emit m_controller.setCurrentStateInprogress(QStringLiteral("WRITE MODE"));
    // The flag is the same for all rows; the settings are built inside each task, since they
    // depend on that device's channel count.
    m_controller.startRowTasks([this, isAlwaysWrite](SmartWizardDeviceModelItem row, quint64 generation) {
        setWriteModeThread(std::move(row), generation, isAlwaysWrite);
    });
}

void SmartWizardSettingStages::setWriteModeThread(SmartWizardDeviceModelItem row, quint64 generation,
                                                  bool isAlwaysWrite)
{
    row.status = Status::SET_WRITE_MODE;
    m_controller.postUpdate(row, generation);
    SettingLogin login(*m_port, row);
    if (!login.ok()) {
        row.status = Status::CONNECTION_TIMEOUT;
        m_controller.postUpdate(row, generation);
        return;
    }
    ZSDK_DeviceInfo info;
    ZSDK_Result infoResult;
    // Support is asked first, so a device without record settings passes even if its information
    // could not be read.
    if (!m_port->getSupported(login.id(), ZSDK_FEATURE_RECORD_SETTINGS)) {
        row.status = Status::NO_ERRORS; // nothing to set on this device
    } else if (!m_port->getDeviceInfo(login.id(), &info, &infoResult)) {
        row.status = Status::WRITE_CONFIG_ERROR;
    } else {
        // The map is made for the channel count the device has just reported, so the information
        // has to be read before the settings are written.
        const ZSDK_RecordSettingsMap settings =
            SmartWizardStageRecords::recordSettings(info.totalChannels, isAlwaysWrite);
        ZSDK_Result result;
        // The returned bool decides the status; the result record is not looked at, so an
        // unsupported call would show as WRITE_CONFIG_ERROR here.
        row.status = m_port->setRecordSettings(login.id(), &settings, &result) ? Status::NO_ERRORS
                                                                               : Status::WRITE_CONFIG_ERROR;
    }
    login.logout();
    m_controller.postUpdate(row, generation);
}

// --- MOTION SET ---

void SmartWizardSettingStages::setMotionSettings()
{
    m_controller.startRowTasks([this](SmartWizardDeviceModelItem row, quint64 generation) {
        setMotionSettingsThread(std::move(row), generation);
    });
}

// Posts no working status at the start: the row keeps its former status until the login fails or
// the outcome is known.
void SmartWizardSettingStages::setMotionSettingsThread(SmartWizardDeviceModelItem row, quint64 generation)
{
    SettingLogin login(*m_port, row);
    if (!login.ok()) {
        row.status = Status::CONNECTION_TIMEOUT;
        m_controller.postUpdate(row, generation);
        return;
    }
    ZSDK_DeviceInfo info;
    ZSDK_Result infoResult;
    // The same order as for the write mode: support, then device information, then the settings.
    // The later calls are skipped as soon as one step decides the status.
    if (!m_port->getSupported(login.id(), ZSDK_FEATURE_MOTION_ALARMS)) {
        row.status = Status::NO_ERRORS; // a device without motion detection passes the stage
    } else if (!m_port->getDeviceInfo(login.id(), &info, &infoResult)) {
        row.status = Status::WRITE_CONFIG_ERROR;
    } else {
        // Sized by the reported channel count and sent in one call, so the row gets one outcome
        // for the whole device and not one per channel.
        const std::vector<ZSDK_VideoMotionSettings> settings =
            SmartWizardStageRecords::motionSettings(info.totalChannels);
        ZSDK_Result result;
        row.status = m_port->setMotionSettings(login.id(), &settings, &result) ? Status::NO_ERRORS
                                                                               : Status::WRITE_CONFIG_ERROR;
    }
    // Reached by each branch after a successful login, including the one with nothing to set.
    login.logout();
    m_controller.postUpdate(row, generation);
}
