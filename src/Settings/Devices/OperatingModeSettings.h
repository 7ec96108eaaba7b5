#pragma once

#include "DevicePage.h"
#include "OperatingModeModel.h"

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

// The operating-mode page's object: the connected device's settings of the last read, and the
// write of the picked mode. Nothing is written when no mode or the current one is picked; a
// failed write keeps the device's mode as read, so a second save tries again.
class OperatingModeSettingsManager : public DevicePage
{
    Q_OBJECT

public:
    using DevicePage::DevicePage;

    void getSettings();
    void setSettings();
    HVRModeModel* model() { return &m_model; }

signals:
    // The device took the mode and restarts to run it (said once per write).
    void rebootRequired();

private:
    void forget() override;
    void written(const ZSDK_OperatingModeSettings& wanted, const ZSDK_Result& result);

    HVRModeModel m_model;
    std::optional<ZSDK_OperatingModeSettings> m_settings;
};
