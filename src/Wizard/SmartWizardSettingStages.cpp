/*
 * Runs one setting over the checked rows of the wizard. A stage that takes free input checks it
 * first and refuses it through settleChecked; otherwise it hands startWrites a lambda with only
 * its own device calls, and startWrites puts the shared login, logout and posting around it. The
 * lambda's return value becomes the row's final status. Tasks work on their own copies of the row
 * but share this object and its port, so both must outlive every running task.
 */
#include "SmartWizardSettingStages.h"

#include "SmartWizardDeviceModel.h"
#include "SmartWizardRowLogin.h"
#include "SmartWizardSettingPort.h"
#include "SmartWizardStageRecords.h"
#include "SmartWizardTaskFrame.h"
#include "Utils.h"

#include <QDebug>

using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

SmartWizardSettingStages::SmartWizardSettingStages(SmartWizardTaskFrame& frame,
                                                   std::shared_ptr<SmartWizardSettingPort> port)
    : m_frame(frame), m_port(std::move(port))
{}

void SmartWizardSettingStages::settleChecked(int status)
{
    m_frame.setItemStatus(status);
}

void SmartWizardSettingStages::startWrites(std::optional<int> busy, const Write& write)
{
    // The lambda copies `busy` and `write` because tasks may still run after this method has
    // returned. The row comes by value, so changes to it reach the wizard only through postUpdate,
    // and the generation is handed back unchanged with each post.
    m_frame.startRowTasks([this, busy, write](SmartWizardDeviceModelItem row, quint64 generation) {
        // Posted before the login, so the row already shows its stage while the device is still
        // being contacted.
        if (busy) {
            row.status = *busy;
            m_frame.postUpdate(row, generation);
        }
        DeviceTasks::DeviceLogin login(*m_port, rowLoginRecord(row));
        if (login.ok()) {
            // The row goes in by reference, so a write can change other fields too, as the
            // password stage does; the final post carries them along.
            row.status = write(login, row);
            login.logout();
        } else {
            qDebug() << "Login error =" << login.result().code << login.result().vendorCode;
            // Every failed login ends in this one status, whatever its cause; the actual codes
            // appear only in the debug log.
            row.status = Status::CONNECTION_TIMEOUT;
        }
        m_frame.postUpdate(row, generation);
    });
}

// --- CHANGE PASSWORD ---

void SmartWizardSettingStages::changePassword(const QString& newPassword)
{
    m_frame.stageStarted(QStringLiteral("CHANGE PASSWORD"));
    // The dialog allows no other password; one that would break the QR text never reaches a device.
    if (!SmartWizardStageRecords::isValidPassword(newPassword)) {
        settleChecked(Status::WRITE_CONFIG_ERROR);
        return;
    }
    startWrites(Status::CHANGING_PASSWORD,
                [this, newPassword](const DeviceTasks::DeviceLogin& login, SmartWizardDeviceModelItem& row) {
                    ZSDK_Result result;
                    // The returned bool is ignored because it cannot tell "not supported" from
                    // other failures; the result code can. The password check has let through
                    // ASCII only, so the UTF-8 text has one byte per character.
                    m_port->changePassword(&login.info(), newPassword.toUtf8().toStdString(), &result);
                    if (result.code == ZSDK_OK) {
                        // Changed only after the device accepted the new password. Later stages
                        // build their login from the row, so storing it earlier would lock them
                        // out after a failed write.
                        row.password = newPassword;
                        return Status::NO_ERRORS;
                    }
                    // Not supported: the device keeps its password, and the row the one that works;
                    // the stage list says so.
                    if (result.code == ZSDK_ERR_NOT_SUPPORTED)
                        return Status::NOT_SUPPORTED;
                    qDebug() << "ZSDK_changePassword() error:" << result.code << result.vendorCode;
                    return Status::WRITE_CONFIG_ERROR;
                });
}

// --- SET TIME ---

QVariantList SmartWizardSettingStages::getLocalSystemTime() const
{
    ZSDK_TimeSettings local;
    Utils::getLocalTimeAndZone(local);
    return SmartWizardStageRecords::localTimeTexts(local);
}

void SmartWizardSettingStages::setTimeSettings(const QVariantList& config)
{
    m_frame.stageStarted(QStringLiteral("SET TIME"));
    // Parsed once, before any task starts, so bad dialog input marks the rows without contacting a
    // device.
    const std::optional<ZSDK_TimeSettings> time = SmartWizardStageRecords::timeSettings(config);
    if (!time) {
        settleChecked(Status::WRITE_CONFIG_ERROR);
        return;
    }
    // The lambda holds its own copy of the record, and all rows are sent that same time.
    startWrites(Status::SETING_TIME,
                [this, time = *time](const DeviceTasks::DeviceLogin& login, SmartWizardDeviceModelItem&) {
                    ZSDK_Result result;
                    m_port->setTime(login.id(), &time, &result);
                    if (result.code == ZSDK_OK)
                        return Status::NO_ERRORS;
                    if (result.code == ZSDK_ERR_NOT_SUPPORTED)
                        return Status::NOT_SUPPORTED; // the device keeps its own time
                    qDebug() << "ZSDK_SetTimeAndTimeSettings() error:" << result.code << result.vendorCode;
                    return Status::WRITE_CONFIG_ERROR;
                });
}

// --- FORMAT STORAGE ---

void SmartWizardSettingStages::formatStorage()
{
    startWrites(Status::FORMAT_STORAGE,
                [this](const DeviceTasks::DeviceLogin& login, SmartWizardDeviceModelItem&) {
                    ZSDK_StorageList disks;
                    ZSDK_Result listed;
                    m_port->getStorageInfo(login.id(), &disks, &listed);
                    // A listing that fails and a device that reports no disks end the same way.
                    if (listed.code != ZSDK_OK || disks.empty())
                        return Status::STORAGE_NOT_FOUND;
                    // One after another; the first disk that fails leaves the later ones as they are.
                    for (std::size_t i = 0; i < disks.size(); ++i) {
                        ZSDK_Result formatted;
                        // The index refers to the list read above, which is passed back unchanged
                        // for each disk. With two disks the calls use positions 0 and 1.
                        m_port->formatStorage(login.id(), &disks, static_cast<uint16_t>(i), &formatted);
                        if (formatted.code != ZSDK_OK)
                            return Status::WRITE_CONFIG_ERROR;
                    }
                    return Status::NO_ERRORS;
                });
}

// --- WRITE MODE ---

void SmartWizardSettingStages::setWriteMode(bool isAlwaysWrite)
{
    m_frame.stageStarted(QStringLiteral("WRITE MODE"));
    startWrites(Status::SET_WRITE_MODE, [this, isAlwaysWrite](const DeviceTasks::DeviceLogin& login,
                                                              SmartWizardDeviceModelItem&) {
        ZSDK_DeviceInfo info;
        ZSDK_Result infoResult;
        // Asked before anything else, so a device without the feature passes after this single
        // question and is never sent a record it cannot use.
        if (!m_port->getSupported(login.id(), ZSDK_FEATURE_RECORD_SETTINGS))
            return Status::NO_ERRORS; // nothing to set on this device
        if (!m_port->getDeviceInfo(login.id(), &info, &infoResult))
            return Status::WRITE_CONFIG_ERROR;
        // The record depends on the device's own channel count, so it is built inside the task: 4
        // channels give entries 0 to 3.
        const ZSDK_RecordSettingsMap settings =
            SmartWizardStageRecords::recordSettings(info.totalChannels, isAlwaysWrite);
        ZSDK_Result result;
        // Here the returned bool alone decides the status; the result code is not looked at.
        return m_port->setRecordSettings(login.id(), &settings, &result) ? Status::NO_ERRORS
                                                                         : Status::WRITE_CONFIG_ERROR;
    });
}

// --- MOTION SET ---

void SmartWizardSettingStages::setMotionSettings()
{
    // No busy status: the row keeps showing its previous one until the outcome is posted.
    startWrites(std::nullopt, [this](const DeviceTasks::DeviceLogin& login, SmartWizardDeviceModelItem&) {
        ZSDK_DeviceInfo info;
        ZSDK_Result infoResult;
        if (!m_port->getSupported(login.id(), ZSDK_FEATURE_MOTION_ALARMS))
            return Status::NO_ERRORS; // a device without motion detection passes the stage
        if (!m_port->getDeviceInfo(login.id(), &info, &infoResult))
            return Status::WRITE_CONFIG_ERROR;
        const std::vector<ZSDK_VideoMotionSettings> settings =
            SmartWizardStageRecords::motionSettings(info.totalChannels);
        ZSDK_Result result;
        return m_port->setMotionSettings(login.id(), &settings, &result) ? Status::NO_ERRORS
                                                                         : Status::WRITE_CONFIG_ERROR;
    });
}
