#pragma once

#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>
#include <zsdk/zsdk.h>

// The records the wizard's setting stages hand to the devices, built from what the operator chose.
namespace SmartWizardStageRecords {

// The time dialog's six values (NTP on, NTP server position, "DD.MM.YYYY", "HH:MM", DST on, zone
// position) as a device time record, second 0. None when the date or the time is not a real one:
// a device would otherwise get day, month or year 0.
std::optional<ZSDK_TimeSettings> timeSettings(const QVariantList& dialogValues);

// The PC's time for the time dialog: zone index, "DD.MM.YYYY", "HH:MM".
QVariantList localTimeTexts(const ZSDK_TimeSettings& local);

// Recording by schedule on every channel 0..channels-1: each day four alike periods 00:00-24:00,
// motion and alarm recording on, regular recording as chosen, pre-recording on.
ZSDK_RecordSettingsMap recordSettings(int channels, bool alwaysRecord);

// Motion detection on every channel 0..channels-1: sensitivity 2, the whole 64 x 32 grid, no
// schedule, no PTZ, no e-mail; channel c records itself only (channels from 64 on record none).
std::vector<ZSDK_VideoMotionSettings> motionSettings(int channels);

// Wizard passwords: printable ASCII without ';' (it separates the fields of the QR text), at most
// 31 characters, not empty.
bool isValidPassword(const QString& password);

} // namespace SmartWizardStageRecords
