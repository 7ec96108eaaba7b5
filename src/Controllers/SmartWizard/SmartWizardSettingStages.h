#pragma once

#include "SmartWizardDeviceModelItem.h"

#include <QString>
#include <QVariantList>
#include <memory>
#include <zsdk/zsdk.h>

class SmartWizardController;
class SmartWizardSettingPort;

// The wizard's stages that write one setting to every checked device, one pool task per row on the
// controller's stage-task frame: CHANGE PASSWORD, SET TIME, FORMAT STORAGE, WRITE MODE and MOTION
// SET. Each task logs in with its row, makes its calls, logs out and posts the row's outcome.
//
// A device that cannot do a stage passes it: a password or time write the device's backend answers
// "not supported" ends NOT_SUPPORTED (the device and the row keep their password, and the stage list
// shows the stage as not supported), a device without recording settings or without motion
// detection ends NO_ERRORS.
class SmartWizardSettingStages
{
public:
    SmartWizardSettingStages(SmartWizardController& controller, std::shared_ptr<SmartWizardSettingPort> port);

    // Invokables of the controller, on the GUI thread.
    void changePassword(const QString& newPassword);
    QVariantList getLocalSystemTime() const;
    void setTimeSettings(const QVariantList& config);
    void formatStorage();
    void setWriteMode(bool isAlwaysWrite);
    void setMotionSettings();

private:
    void changePasswordThread(SmartWizardDeviceModelItem row, quint64 generation, const QString& newPassword);
    void setTimeSettingsThread(SmartWizardDeviceModelItem row, quint64 generation,
                               const ZSDK_TimeSettings& time);
    void formatStorageThread(SmartWizardDeviceModelItem row, quint64 generation);
    void setWriteModeThread(SmartWizardDeviceModelItem row, quint64 generation, bool isAlwaysWrite);
    void setMotionSettingsThread(SmartWizardDeviceModelItem row, quint64 generation);
    // Sets the status on every checked row at once: the stage's input was refused before any task.
    void settleChecked(int status);

    SmartWizardController& m_controller;
    const std::shared_ptr<SmartWizardSettingPort> m_port;
};
