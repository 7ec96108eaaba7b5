#pragma once

#include "SmartWizardDeviceModelItem.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <zsdk/zsdk.h>

class SmartWizardTaskFrame;
class SmartWizardSettingPort;
namespace DeviceTasks {
class DeviceLogin;
}

// The wizard's stages that write one setting to every checked device, one pool task per row on the
// wizard's task frame: CHANGE PASSWORD, SET TIME, FORMAT STORAGE, WRITE MODE and MOTION SET. Each
// task logs in with its row, makes its calls, logs out and posts the row's outcome.
//
// A device that cannot do a stage passes it: a password or time write the device's backend answers
// "not supported" ends NOT_SUPPORTED (the device and the row keep their password, and the stage list
// shows the stage as not supported), a device without recording settings or without motion
// detection ends NO_ERRORS.
class SmartWizardSettingStages
{
public:
    SmartWizardSettingStages(SmartWizardTaskFrame& frame, std::shared_ptr<SmartWizardSettingPort> port);

    // Invokables of the controller, on the GUI thread.
    void changePassword(const QString& newPassword);
    QVariantList getLocalSystemTime() const;
    void setTimeSettings(const QVariantList& config);
    void formatStorage();
    void setWriteMode(bool isAlwaysWrite);
    void setMotionSettings();

private:
    // Gives the row's status from the calls of one stage on the open login of the row's device.
    using Write = std::function<int(const DeviceTasks::DeviceLogin& login, SmartWizardDeviceModelItem& row)>;

    // One task per checked row: the row shows `busy` (when given) while it runs; a login that fails
    // ends the row CONNECTION_TIMEOUT, otherwise `write` gives its status; the row is posted once
    // the login has ended.
    void startWrites(std::optional<int> busy, const Write& write);
    // Sets the status on every checked row at once: the stage's input was refused before any task.
    void settleChecked(int status);

    SmartWizardTaskFrame& m_frame;
    const std::shared_ptr<SmartWizardSettingPort> m_port;
};
