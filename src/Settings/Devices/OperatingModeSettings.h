#pragma once

#include "OperatingModeModel.h"

#include <QObject>
#include <optional>
#include <zsdk/settings.h>
#include <zsdk/types.h>

// The operating-mode table of the settings page: the shared table with the counts of its IP and
// analog columns.
class HVRModeModel : public OperatingModeModel
{
    Q_OBJECT

public:
    using OperatingModeModel::OperatingModeModel;

    void setTable(const OperatingModeTable& table);
    Q_INVOKABLE int getCurrecnMode() const { return getCurrentMode(); }
    Q_INVOKABLE uint getDigitalFormatCount() const { return m_ipCount; }
    Q_INVOKABLE uint getAnalogFormatCount() const { return m_ahdCount; }

private:
    uint m_ipCount = 0;
    uint m_ahdCount = 0;
};

// The operating-mode page's object: the settings of the last read, the write of the picked mode.
class OperatingModeSettingsManager : public QObject
{
    Q_OBJECT

public:
    // What a save did.
    enum class Outcome
    {
        Failed,        // nothing read, or the write failed (the kept mode is the device's again)
        Unchanged,     // no mode picked, or the current one: nothing written
        Applied,       // written; the device runs the new mode
        RebootRequired // written; the device restarts to take it (asked once)
    };

    using QObject::QObject;

    bool getSettings(ZSDK_LoginId login);
    Outcome setSettings();
    HVRModeModel* model() { return &m_model; }
    ZSDK_LoginId login() const { return m_login; }

signals:
    void showMessage(const QString& text);

private:
    HVRModeModel m_model;
    ZSDK_LoginId m_login = nullptr;
    std::optional<ZSDK_OperatingModeSettings> m_settings;
};
