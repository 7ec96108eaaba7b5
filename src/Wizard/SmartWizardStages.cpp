/*
 * Wires the stages together: members are built in declaration order, so the port and the wait
 * exist before the stages that receive them, and `model` is moved only at its last use.
 */
#include "SmartWizardStages.h"

#include "SmartWizardStagePort.h"

SmartWizardStages::SmartWizardStages(SmartWizardTaskFrame& frame,
                                     std::shared_ptr<SmartWizardDeviceModel> model,
                                     std::shared_ptr<ProxySmartWizardDeviceModel> proxy,
                                     const SmartWizardStageOptions& options)
    : port(options.port ? options.port : SmartWizardStagePort::library()), wait(frame, port, options.waits),
      firmware(frame, port, wait, options), network(frame, model, std::move(proxy), port, wait, options),
      operatingMode(frame, std::move(model), port, wait, options.operatingMode)
{}
