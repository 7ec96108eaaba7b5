#include "SmartWizardStages.h"

#include "SmartWizardStagePort.h"

SmartWizardStages::SmartWizardStages(SmartWizardController& controller,
                                     std::shared_ptr<SmartWizardDeviceModel> model,
                                     std::shared_ptr<ProxySmartWizardDeviceModel> proxy,
                                     const SmartWizardStageOptions& options)
    : port(options.port ? options.port : SmartWizardStagePort::library()),
      wait(controller, port, options.waits), firmware(controller, port, wait, options),
      network(controller, model, std::move(proxy), port, wait, options),
      operatingMode(controller, std::move(model), port, wait, options.operatingMode)
{}
