/*
 * Starts the two pool tasks of the stage, one that reads the modes and one that writes the chosen
 * one. What belongs to the GUI thread, the device rows and the checked mode, is gathered before a
 * task starts and passed by value. The generation is captured the same way and goes along with
 * everything a task posts.
 */
#include "SmartWizardOperatingModeStage.h"

#include "OperatingModeModel.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardOperatingMode.h"
#include "SmartWizardReconnectWait.h"
#include "SmartWizardStagePort.h"
#include "SmartWizardTaskFrame.h"

#include <QDebug>
#include <QVector>

namespace {

using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

} // namespace

// m_operatingMode may point into m_own, so m_own must stay declared before it. An object passed in
// is not owned and has to outlive the stage.
SmartWizardOperatingModeStage::SmartWizardOperatingModeStage(SmartWizardTaskFrame& frame,
                                                             std::shared_ptr<SmartWizardDeviceModel> model,
                                                             std::shared_ptr<SmartWizardStagePort> port,
                                                             SmartWizardReconnectWait& wait,
                                                             SmartWizardOperatingMode* operatingMode)
    : m_frame(frame), m_model(std::move(model)), m_port(std::move(port)), m_wait(wait),
      m_own(operatingMode ? nullptr : std::make_unique<SmartWizardOperatingMode>()),
      m_operatingMode(operatingMode ? operatingMode : m_own.get())
{}

// Defined here because unique_ptr needs the complete class to delete it.
SmartWizardOperatingModeStage::~SmartWizardOperatingModeStage() = default;

void SmartWizardOperatingModeStage::getOperatingMode()
{
    QVector<SmartWizardDeviceModelItem> rows;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        SmartWizardDeviceModelItem row = m_model->item(i);
        if (row.checked) {
            row.status = Status::GET_OPERATION_MODE;
            m_frame.updateItem(row);
        }
        // Unchecked rows are copied too, since the reader judges by the size of the whole table.
        rows << row;
    }
    m_operatingMode->setDevicePort(m_port);
    const quint64 generation = m_frame.generation();
    SmartWizardTaskFrame* frame = &m_frame;
    SmartWizardOperatingMode* operatingMode = m_operatingMode;
    m_frame.runTask([frame, operatingMode, rows, generation] {
        // Asked after the table's replacement: the dialog reads the new table.
        if (operatingMode->getOperatingModeSettings(frame, rows, generation))
            frame->postOperatingModeDialog(generation);
    });
}

void SmartWizardOperatingModeStage::setOperatingMode()
{
    m_frame.stageStarted(QStringLiteral("OPERATING MODE"));
    // Read before the task starts, as the model lives in the GUI thread.
    const int chosenMode = m_operatingMode->model()->getCurrentMode();
    const quint64 generation = m_frame.generation();
    SmartWizardTaskFrame* frame = &m_frame;
    SmartWizardOperatingMode* operatingMode = m_operatingMode;
    // The wait begins only after a restart was requested, and without an expected address, so the
    // recorder may come back at any.
    m_frame.runTask([this, frame, operatingMode, chosenMode, generation] {
        SmartWizardDeviceModelItem recorder;
        if (operatingMode->setOperatingModeSettings(frame, chosenMode, &recorder, generation))
            m_wait.start(recorder, generation);
    });
}
