/*
 * Fetches a recorder's mode settings from the device into the table QML shows, and later sends a
 * chosen mode back. The read picks the recorder from the row copies it is given and remembers that
 * row; the write starts from the remembered row, so a read has to come first. Each of the two
 * opens its own login and reports progress by posting row copies with the caller's generation. One
 * mutex guards the port, the remembered row and its flag, and is released before a device is
 * called.
 */
#include "SmartWizardOperatingMode.h"

#include "OperatingModeModel.h"
#include "OperatingModeTable.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardRowLogin.h"
#include "SmartWizardStagePort.h"
#include "SmartWizardTaskFrame.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <algorithm>

namespace {

using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

constexpr int kRecorderType = 1;
// Checked apart from the call's return value, because a write answered with this code counts as
// accepted even when the call returns false.
constexpr int kRestartNeeded = 55;

// Serves failed reads as well as failed writes, so a read that fails with any code but "not
// supported" also ends as WRITE_CONFIG_ERROR.
int failureStatus(const ZSDK_Result& result)
{
    return result.code == ZSDK_ERR_NOT_SUPPORTED ? Status::NOT_SUPPORTED : Status::WRITE_CONFIG_ERROR;
}

} // namespace

SmartWizardOperatingMode::SmartWizardOperatingMode(QObject* parent)
    : QObject(parent), m_model(new OperatingModeModel(this)), m_port(SmartWizardStagePort::library())
{}

SmartWizardOperatingMode::~SmartWizardOperatingMode() = default;

// Defined here because the conversion to QObject* needs the full model class, which the header
// only forward-declares.
QObject* SmartWizardOperatingMode::modelObject() const
{
    return m_model;
}

void SmartWizardOperatingMode::setEngine(QQmlEngine* engine)
{
    m_engine = engine;
}

void SmartWizardOperatingMode::registerTypes()
{
    OperatingModeModel::registerTypes();
    // The QPointer is null when no engine was set or it has been destroyed; then only the type is
    // registered.
    if (m_engine)
        m_engine->rootContext()->setContextProperty(QStringLiteral("hvrModeModel"), m_model);
}

void SmartWizardOperatingMode::setDevicePort(std::shared_ptr<SmartWizardStagePort> port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_port = std::move(port);
}

// Hands out a shared_ptr copy, so a task keeps its port alive to the end even if setDevicePort
// swaps it meanwhile.
std::shared_ptr<SmartWizardStagePort> SmartWizardOperatingMode::port() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_port;
}

bool SmartWizardOperatingMode::getOperatingModeSettings(SmartWizardTaskFrame* frame,
                                                        const QVector<SmartWizardDeviceModelItem>& rows,
                                                        quint64 generation)
{
    {
        // Cleared before the search, so that a table without a recorder can't leave an earlier one
        // for the write to use.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hasRecorder = false;
    }
    // A table of one row holds no recorder with cameras to configure.
    if (rows.size() < 2) {
        for (SmartWizardDeviceModelItem row : rows) {
            if (!row.checked)
                continue;
            row.status = Status::NO_ERRORS;
            frame->postUpdate(row, generation);
        }
        qDebug() << "Do not found NVR";
        return false;
    }
    SmartWizardDeviceModelItem recorder;
    bool found = false;
    for (SmartWizardDeviceModelItem row : rows) {
        if (!row.checked)
            continue;
        if (row.deviceType == kRecorderType) {
            row.status = Status::GET_OPERATION_MODE;
            recorder = row; // the last checked recorder wins
            found = true;
        } else {
            row.status = Status::NO_ERRORS;
        }
        frame->postUpdate(row, generation);
    }
    if (!found) {
        qDebug() << "Do not found NVR";
        return false;
    }
    {
        // Stored before the login, so the write knows the recorder even if the read below fails.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_recorder = recorder;
        m_hasRecorder = true;
    }

    const std::shared_ptr<SmartWizardStagePort> device = port();
    DeviceTasks::DeviceLogin login(*device, rowLoginRecord(recorder));
    if (!login.ok()) {
        recorder.status = Status::CONNECTION_TIMEOUT;
        frame->postUpdate(recorder, generation);
        return false;
    }
    // A missing feature is no error: the row ends with NO_ERRORS, and false keeps the dialog from
    // being asked for.
    if (!device->getSupported(login.id(), ZSDK_FEATURE_OPERATING_MODE)) {
        login.logout();
        qDebug() << "Do not support";
        recorder.status = Status::NO_ERRORS;
        frame->postUpdate(recorder, generation);
        return false;
    }
    ZSDK_OperatingModeSettings settings;
    ZSDK_Result read;
    const bool ok = device->getOperatingModeSettings(login.id(), &settings, &read);
    // Logging out before the result is looked at closes the session on both paths.
    login.logout();
    if (!ok) {
        qDebug() << "ZSDK_getOperatingModeSettings error" << read.code;
        recorder.status = failureStatus(read);
        frame->postUpdate(recorder, generation);
        return false;
    }
    const OperatingModeTable table = OperatingModeTable::fromSettings(settings);
    // The lambda owns a copy of the table and runs in this object's thread, so the model isn't
    // touched from the pool.
    QMetaObject::invokeMethod(
        this, [this, table] { m_model->setTable(table); }, Qt::QueuedConnection);
    return true;
}

bool SmartWizardOperatingMode::setOperatingModeSettings(SmartWizardTaskFrame* frame, int chosenMode,
                                                        SmartWizardDeviceModelItem* recorderOut,
                                                        quint64 generation)
{
    SmartWizardDeviceModelItem recorder;
    {
        // The row is copied so that the lock isn't held during the slow device calls. Without a
        // recorder nothing is posted.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_hasRecorder)
            return false;
        recorder = m_recorder;
    }
    const std::shared_ptr<SmartWizardStagePort> device = port();
    DeviceTasks::DeviceLogin login(*device, rowLoginRecord(recorder));
    // The recorder's row is posted once the login has ended.
    const auto settle = [&](int status) {
        login.logout();
        recorder.status = status;
        frame->postUpdate(recorder, generation);
        return false;
    };
    if (!login.ok())
        return settle(Status::CONNECTION_TIMEOUT);
    // Read afresh because the whole structure is sent back: only currentMode changes, the rest
    // keeps the device's present values.
    ZSDK_OperatingModeSettings settings;
    ZSDK_Result result;
    if (!device->getOperatingModeSettings(login.id(), &settings, &result)) {
        qDebug() << "ZSDK_getOperatingModeSettings error" << result.code;
        return settle(failureStatus(result));
    }
    // No row chosen, or the mode the device runs already: nothing to write.
    const int modes = std::min(settings.modeCount, static_cast<int32_t>(settings.modes.size()));
    // With 3 modes and no row checked, chosenMode is 3, and 3 >= 3 ends here without a write. The
    // bound also keeps within the array if modeCount exceeds it.
    if (chosenMode < 0 || chosenMode >= modes || chosenMode == settings.currentMode)
        return settle(Status::NO_ERRORS);
    settings.currentMode = chosenMode;
    if (!device->setOperatingModeSettings(login.id(), &settings, &result) && result.code != kRestartNeeded) {
        qDebug() << "ZSDK_setOperatingModeSettings error" << result.code;
        return settle(failureStatus(result));
    }
    if (result.code != kRestartNeeded)
        return settle(Status::NO_ERRORS);
    recorder.status = Status::REBOOTING;
    frame->postUpdate(recorder, generation);
    ZSDK_Result rebooted;
    device->rebootDevice(login.id(), &rebooted);
    qDebug().noquote() << "Start rebooting " << recorder.mac;
    // The session ends only after the restart request, which needs its login id.
    login.logout();
    *recorderOut = recorder;
    // The caller now has to wait for the device; the out parameter is filled on this path only.
    return true;
}
