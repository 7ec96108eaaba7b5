/*
 * Translates between the wizard's dialog values and the library's records, and checks passwords.
 * The functions keep no state and call no device, so stages can use them from any task. Input that
 * cannot be used is reported through an empty optional or false, which the stages turn into a
 * refused write.
 */
#include "SmartWizardStageRecords.h"

#include "SwShowDeviceQrCode.h"

#include <QDate>
#include <QTime>

namespace SmartWizardStageRecords {

namespace {

constexpr int kPeriodsPerDay = 4;
constexpr int kDays = 7;
constexpr int kMotionSensitivity = 2;
constexpr int kMotionRows = 64;
constexpr int kMotionColumns = 32;
constexpr int kMaxPasswordLength = 31;

} // namespace

std::optional<ZSDK_TimeSettings> timeSettings(const QVariantList& dialogValues)
{
    // Index 5 is the highest one read below, so a shorter list is refused here; extra values are
    // ignored.
    if (dialogValues.size() < 6)
        return std::nullopt;
    const QDate date = QDate::fromString(dialogValues.at(2).toString(), QStringLiteral("dd.MM.yyyy"));
    const QTime time = QTime::fromString(dialogValues.at(3).toString(), QStringLiteral("hh:mm"));
    // A date such as 31.02.2024 parses as invalid. The year limits also keep the value within the
    // 16-bit field it is cast to.
    if (!date.isValid() || !time.isValid() || date.year() < 1970 || date.year() > 9999)
        return std::nullopt;
    ZSDK_TimeSettings settings;
    settings.ntp = dialogValues.at(0).toBool() ? 1 : 0;
    settings.ntpServer = dialogValues.at(1).toInt();
    settings.daylightSaving = dialogValues.at(4).toBool() ? 1 : 0;
    settings.timeZone = dialogValues.at(5).toInt();
    settings.deviceTime.year = static_cast<uint16_t>(date.year());
    settings.deviceTime.month = static_cast<uint8_t>(date.month());
    settings.deviceTime.day = static_cast<uint8_t>(date.day());
    settings.deviceTime.hour = static_cast<uint8_t>(time.hour());
    settings.deviceTime.minute = static_cast<uint8_t>(time.minute());
    return settings;
}

QVariantList localTimeTexts(const ZSDK_TimeSettings& local)
{
    const ZSDK_DateTime& t = local.deviceTime;
    const QLatin1Char zero('0');
    // Pads to the formats timeSettings reads: day 5, month 3, 2024 gives "05.03.2024", and 9:07
    // gives "09:07".
    return {local.timeZone,
            QStringLiteral("%1.%2.%3").arg(t.day, 2, 10, zero).arg(t.month, 2, 10, zero).arg(t.year),
            QStringLiteral("%1:%2").arg(t.hour, 2, 10, zero).arg(t.minute, 2, 10, zero)};
}

ZSDK_RecordSettingsMap recordSettings(int channels, bool alwaysRecord)
{
    ZSDK_SchedulePeriod period;
    period.end.hour = 24;
    // The only field that follows the operator's choice; motion and alarm recording stay on either
    // way.
    period.regular = alwaysRecord ? 1 : 0;
    period.motion = 1;
    period.alarm = 1;
    ZSDK_RecordSettings settings;
    settings.preRecord = 1;
    settings.redundancy = 0;
    settings.fileLengthClass = 0;
    settings.recordMode = 2;
    for (int day = 0; day < kDays; ++day)
        settings.schedule[day] = std::vector<ZSDK_SchedulePeriod>(kPeriodsPerDay, period);
    ZSDK_RecordSettingsMap map;
    // A count of 2 fills keys 0 and 1; zero or less returns an empty map.
    for (int channel = 0; channel < channels; ++channel)
        map[channel] = settings;
    return map;
}

std::vector<ZSDK_VideoMotionSettings> motionSettings(int channels)
{
    ZSDK_VideoMotionSettings base;
    base.motionDetection = 1;
    base.sensitivity = kMotionSensitivity;
    base.regionEnabled = 1;
    base.regionRows = kMotionRows;
    base.regionColumns = kMotionColumns;
    for (uint32_t& word : base.region)
        word = 0xFFFFFFFFu;
    std::vector<ZSDK_VideoMotionSettings> list;
    for (int channel = 0; channel < channels; ++channel) {
        ZSDK_VideoMotionSettings settings = base;
        // Starts from a fresh copy of the base, so channel 3 sets flag 3 alone. The check keeps
        // the index inside the flag array.
        if (channel < ZSDK_MOTION_RECORD_CHANNELS)
            settings.recordChannels[channel] = 1;
        list.push_back(settings);
    }
    return list;
}

bool isValidPassword(const QString& password)
{
    if (password.isEmpty() || password.size() > kMaxPasswordLength)
        return false;
    for (const QChar c : password) {
        // Accepts the space (0x20) up to the tilde (0x7E), so control characters and non-ASCII
        // letters fail.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return SwShowDeviceQrCode::fitsQrField(password);
}

} // namespace SmartWizardStageRecords
