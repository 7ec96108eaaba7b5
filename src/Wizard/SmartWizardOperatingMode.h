#pragma once

#include "SmartWizardDeviceModelItem.h"

#include <QObject>
#include <QPointer>
#include <QVector>
#include <memory>
#include <mutex>
#include <zsdk/zsdk.h>

class OperatingModeModel;
class QQmlEngine;
class SmartWizardTaskFrame;
class SmartWizardStagePort;

// The operating modes of the one recorder among the wizard's checked devices: reads them into the
// table the dialog shows ("hvrModeModel") and writes the chosen mode back. One per application
// ("smartWizardOperatingModeModel"); the stage calls it from its tasks with copies of the rows made
// on the GUI thread. Only a device of type 1 counts as the recorder: cameras of protocol 1 offer the
// operating-mode feature, yet cannot read it.
class SmartWizardOperatingMode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* model READ modelObject CONSTANT)

public:
    explicit SmartWizardOperatingMode(QObject* parent = nullptr);
    ~SmartWizardOperatingMode() override;

    OperatingModeModel* model() const { return m_model; }
    QObject* modelObject() const;
    // The engine whose root context gets "hvrModeModel".
    void setEngine(QQmlEngine* engine);
    // Registers the table's role type (module "OperatingModeModel" 1.0) and publishes the table as
    // "hvrModeModel". Safe to call before every dialog.
    Q_INVOKABLE void registerTypes();

    void setDevicePort(std::shared_ptr<SmartWizardStagePort> port);

    // Pool task. `rows`: the whole device table, copied on the GUI thread. Posts the rows' statuses;
    // true when the recorder's modes were read, and then the table is replaced on the GUI thread
    // before anything posted after this call.
    bool getOperatingModeSettings(SmartWizardTaskFrame* frame,
                                  const QVector<SmartWizardDeviceModelItem>& rows, quint64 generation);
    // Pool task, after Apply. `chosenMode`: the table's checked row, read on the GUI thread (the row
    // count when none). Writes the mode; when the device answers 55 (it must restart for the mode)
    // restarts it and returns true, otherwise posts the recorder's row and returns false. Every login
    // is closed on return. *recorder receives the recorder's row.
    bool setOperatingModeSettings(SmartWizardTaskFrame* frame, int chosenMode,
                                  SmartWizardDeviceModelItem* recorder, quint64 generation);

private:
    std::shared_ptr<SmartWizardStagePort> port() const;

    OperatingModeModel* m_model; // child
    QPointer<QQmlEngine> m_engine;
    mutable std::mutex m_mutex;
    std::shared_ptr<SmartWizardStagePort> m_port;
    bool m_hasRecorder = false;
    SmartWizardDeviceModelItem m_recorder;
};
