#pragma once

#include <memory>

class SmartWizardTaskFrame;
class SmartWizardDeviceModel;
class SmartWizardOperatingMode;
class SmartWizardReconnectWait;
class SmartWizardStagePort;

// The stage OPERATING MODE: one task reads the recorder's modes and asks for the dialog; after its
// Apply one task writes the chosen mode and, when the recorder must restart for it, restarts it and
// waits for it. Both tasks get copies of what they need made on the GUI thread.
class SmartWizardOperatingModeStage
{
public:
    SmartWizardOperatingModeStage(SmartWizardTaskFrame& frame, std::shared_ptr<SmartWizardDeviceModel> model,
                                  std::shared_ptr<SmartWizardStagePort> port, SmartWizardReconnectWait& wait,
                                  SmartWizardOperatingMode* operatingMode);
    ~SmartWizardOperatingModeStage();

    // GUI thread.
    void getOperatingMode();
    void setOperatingMode();

    SmartWizardOperatingMode& operatingMode() { return *m_operatingMode; }

private:
    SmartWizardTaskFrame& m_frame;
    const std::shared_ptr<SmartWizardDeviceModel> m_model;
    const std::shared_ptr<SmartWizardStagePort> m_port;
    SmartWizardReconnectWait& m_wait;
    std::unique_ptr<SmartWizardOperatingMode> m_own; // when the application gave none
    SmartWizardOperatingMode* m_operatingMode;
};
