#include "SmartWizardOperatingModeStage.h"

#include "OperatingModeModel.h"
#include "SmartWizardController.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardOperatingMode.h"
#include "SmartWizardReconnectWait.h"
#include "SmartWizardStagePort.h"

#include <QDebug>
#include <QVector>

namespace {

using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

constexpr int kRestartNeeded = 55;

} // namespace

SmartWizardOperatingModeStage::SmartWizardOperatingModeStage(SmartWizardController& controller,
                                                             std::shared_ptr<SmartWizardDeviceModel> model,
                                                             std::shared_ptr<SmartWizardStagePort> port,
                                                             SmartWizardReconnectWait& wait,
                                                             SmartWizardOperatingMode* operatingMode)
    : m_controller(controller), m_model(std::move(model)), m_port(std::move(port)), m_wait(wait),
      m_own(operatingMode ? nullptr : std::make_unique<SmartWizardOperatingMode>()),
      m_operatingMode(operatingMode ? operatingMode : m_own.get())
{}

SmartWizardOperatingModeStage::~SmartWizardOperatingModeStage() = default;

void SmartWizardOperatingModeStage::getOperatingMode()
{
    QVector<SmartWizardDeviceModelItem> rows;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        SmartWizardDeviceModelItem row = m_model->item(i);
        if (row.checked) {
            row.status = Status::GET_OPERATION_MODE;
            m_controller.updateItem(row);
        }
        rows << row;
    }
    m_operatingMode->setDevicePort(m_port);
    const quint64 generation = m_controller.generation();
    SmartWizardController* controller = &m_controller;
    SmartWizardOperatingMode* operatingMode = m_operatingMode;
    m_controller.runTask([controller, operatingMode, rows, generation] {
        if (!operatingMode->getOperatingModeSettings(controller, rows, generation))
            return;
        // Queued after the table's replacement: the dialog reads the new table.
        QMetaObject::invokeMethod(
            controller,
            [controller, generation] {
                if (generation == controller->generation() && !controller->closing())
                    emit controller->showDialogOperationMode();
            },
            Qt::QueuedConnection);
    });
}

void SmartWizardOperatingModeStage::setOperatingMode()
{
    emit m_controller.setCurrentStateInprogress(QStringLiteral("OPERATING MODE"));
    const int chosenMode = m_operatingMode->model()->getCurrentMode();
    const quint64 generation = m_controller.generation();
    SmartWizardController* controller = &m_controller;
    SmartWizardOperatingMode* operatingMode = m_operatingMode;
    m_controller.runTask([this, controller, operatingMode, chosenMode, generation] {
        SmartWizardDeviceModelItem recorder;
        ZSDK_Result result;
        const ZSDK_LoginId login =
            operatingMode->setOperatingModeSettings(controller, chosenMode, &recorder, &result, generation);
        if (result.code != kRestartNeeded || !login)
            return;
        recorder.status = Status::REBOOTING;
        controller->postUpdate(recorder, generation);
        ZSDK_Result rebooted;
        m_port->rebootDevice(login, &rebooted);
        qDebug().noquote() << "Start rebooting " << recorder.mac;
        ZSDK_Result loggedOut;
        m_port->logout(login, &loggedOut);
        m_wait.start(recorder, generation);
    });
}
