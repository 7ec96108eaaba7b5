#pragma once

#include "SmartWizardFirmwareStage.h"
#include "SmartWizardNetworkStage.h"
#include "SmartWizardOperatingModeStage.h"
#include "SmartWizardReconnectWait.h"
#include "SmartWizardStageOptions.h"

#include <memory>

class ProxySmartWizardDeviceModel;
class SmartWizardTaskFrame;
class SmartWizardDeviceModel;

// The restart-type stages of the wizard (firmware, reset, operating mode, addresses) and the
// reconnect wait they share, owned by the controller; it forwards its invokables here.
class SmartWizardStages
{
public:
    SmartWizardStages(SmartWizardTaskFrame& frame, std::shared_ptr<SmartWizardDeviceModel> model,
                      std::shared_ptr<ProxySmartWizardDeviceModel> proxy,
                      const SmartWizardStageOptions& options);

    // Waits for the reconnect waits that run; false on time-out. (Stage tasks are the task frame's.)
    bool waitForIdle(int timeoutMs) { return wait.waitForIdle(timeoutMs); }

    const std::shared_ptr<SmartWizardStagePort> port;
    // Declared first: the stages below post into it, and it stops (and joins) its waits last.
    SmartWizardReconnectWait wait;
    SmartWizardFirmwareStage firmware;
    SmartWizardNetworkStage network;
    SmartWizardOperatingModeStage operatingMode;
};
