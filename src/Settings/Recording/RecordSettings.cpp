/*
 * Lets a page edit the recording options of a device's cameras and, through a second list model,
 * the recording periods of a chosen day. The manager owns the camera map read from the device,
 * while both models hold plain pointers into it, so the schedule model has to be unbound before
 * the map is replaced. Picking a camera binds its days to the schedule model, and picking a day
 * then copies that day's periods into the rows on screen. Edits stay in those rows until storeBack
 * writes them to the bound days, which happens on a change of day or camera and before the
 * settings are sent. Choosing all cameras or all days shows a combination and spreads an edit over
 * everything it stands for.
 */
#include "RecordSettings.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <algorithm>
#include <iterator>
#include <zsdk/result.h>

namespace {

// Raising this needs a matching entry in kRowNames: an entry left out would be a null text id
// handed to qtTrId.
constexpr std::size_t kShownPeriods = 4;
constexpr int kDays = 7;

const char* const kRowNames[kShownPeriods] = {
    "devices.settings.recording.schedule1", "devices.settings.recording.schedule2",
    "devices.settings.recording.schedule3", "devices.settings.recording.schedule4"};

// Only grows a list: two periods become four with value-initialised ones at the end, while a list
// of six keeps its six.
void padToShown(std::vector<ZSDK_SchedulePeriod>& periods)
{
    if (periods.size() < kShownPeriods)
        periods.resize(kShownPeriods);
}

// A period with none of the three kinds set counts as unused; storeDay relies on this to drop
// padding rows.
bool hasKind(const ZSDK_SchedulePeriod& period)
{
    return period.regular || period.motion || period.alarm;
}

} // namespace

// RecordScheduleModel

int RecordScheduleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

// Numbers come back as int and flags as bool, the same types setData builds for its check for an
// unchanged value. A row past the fourth has an empty label but still has its number.
QVariant RecordScheduleModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const ZSDK_SchedulePeriod& period = m_rows[static_cast<std::size_t>(row)];
    switch (role) {
    case ScheduleNumberRole:
        return row < static_cast<int>(kShownPeriods) ? qtTrId(kRowNames[row]) : QString();
    case BeginHourRole:
        return int(period.begin.hour);
    case BeginMinuteRole:
        return int(period.begin.minute);
    case EndHourRole:
        return int(period.end.hour);
    case EndMinuteRole:
        return int(period.end.minute);
    case RegularCheckRole:
        return bool(period.regular);
    case AlarmCheckRole:
        return bool(period.alarm);
    case MotionCheckRole:
        return bool(period.motion);
    case ScheduleNumber:
        return row + 1;
    default:
        return {};
    }
}

bool RecordScheduleModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return false;
    // The range check relies on the enum order: the hour and minute roles come first, then the
    // three flags from RegularCheckRole to MotionCheckRole.
    if (role < BeginHourRole || role > MotionCheckRole)
        return false;
    // Writing the value already held is not an edit. Without this check it would set the edited
    // flags, and storeBack would then overwrite other cameras or days with the combined rows.
    if ((role >= RegularCheckRole ? QVariant(value.toBool()) : QVariant(value.toInt())) == data(index, role))
        return false;
    ZSDK_SchedulePeriod& period = m_rows[static_cast<std::size_t>(index.row())];
    // 24:00 is the end of the day; no minute follows it.
    if (role == EndMinuteRole && period.end.hour == 24 && value.toInt() != 0)
        return false;
    const auto byte = static_cast<uint8_t>(value.toInt());
    const uint8_t flag = value.toBool() ? 1 : 0;
    switch (role) {
    case BeginHourRole:
        period.begin.hour = byte;
        emit beginHourChanged();
        break;
    case BeginMinuteRole:
        period.begin.minute = byte;
        emit beginMinuteChanged();
        break;
    case EndHourRole:
        period.end.hour = byte;
        emit endHourChanged();
        // An end of 23:30 whose hour becomes 24 turns into 24:00, so the minute changes too and
        // needs its own signals.
        if (byte == 24 && period.end.minute != 0) {
            period.end.minute = 0;
            emit endMinuteChanged();
            emit dataChanged(index, index, {EndMinuteRole});
        }
        break;
    case EndMinuteRole:
        period.end.minute = byte;
        emit endMinuteChanged();
        break;
    case RegularCheckRole:
        period.regular = flag;
        emit regularCheckChanged();
        break;
    case AlarmCheckRole:
        period.alarm = flag;
        emit alarmCheckChanged();
        break;
    case MotionCheckRole:
        period.motion = flag;
        emit motionCheckChanged();
        break;
    default:
        return false;
    }
    // Only the rows have changed so far; these flags tell storeBack how far the edit may spread.
    if (m_dayKey == AllDays)
        m_allDaysEdited = true;
    m_edited = true;
    emit dataChanged(index, index, {role});
    combineDays();
    return true;
}

QHash<int, QByteArray> RecordScheduleModel::roleNames() const
{
    // Two keys differ by one letter: "scheduleNumber" is the translated label and "sheduleNumber"
    // the row number from 1. QML finds roles by these exact strings, so a changed spelling breaks
    // its bindings.
    return {{ScheduleNumberRole, "scheduleNumber"}, {BeginHourRole, "beginHour"},
            {BeginMinuteRole, "beginMinute"},       {EndHourRole, "endHour"},
            {EndMinuteRole, "endMinute"},           {RegularCheckRole, "regularCheck"},
            {AlarmCheckRole, "alarmCheck"},         {MotionCheckRole, "motionCheck"},
            {ScheduleNumber, "sheduleNumber"}};
}

// Folds p into c. A kind stays set only if both periods have it: regular and motion combined with
// regular alone leaves regular.
void RecordScheduleModel::combinePeriod(ZSDK_SchedulePeriod& c, const ZSDK_SchedulePeriod& p)
{
    c.regular = c.regular && p.regular;
    c.motion = c.motion && p.motion;
    c.alarm = c.alarm && p.alarm;
    if (c.begin.hour > p.begin.hour && c.begin.minute >= p.begin.minute) {
        c.begin.hour = p.begin.hour;
        c.begin.minute = p.begin.minute;
    }
    if (c.end.hour > p.end.hour && c.end.minute >= p.end.minute) {
        c.end.hour = p.end.hour;
        c.end.minute = p.end.minute;
    }
}

// Works by position and only over the common length: with four periods in one list and two in the
// other, the last two of into stay as they were.
void RecordScheduleModel::combineList(std::vector<ZSDK_SchedulePeriod>& into,
                                      const std::vector<ZSDK_SchedulePeriod>& from)
{
    const std::size_t common = std::min(into.size(), from.size());
    for (std::size_t i = 0; i < common; ++i)
        combinePeriod(into[i], from[i]);
}

void RecordScheduleModel::combineDays()
{
    if (!m_days)
        return;
    // Day 0 seeds the combination only while it is empty; later calls fold the days into what is
    // already there.
    if (m_combined.empty()) {
        const auto first = m_days->find(0);
        if (first != m_days->end())
            m_combined = first->second;
    }
    padToShown(m_combined);
    // Day 0 meets its own copy here, which changes nothing. Looking days up with find keeps
    // missing ones from being added to the map.
    for (int day = 0; day < kDays; ++day) {
        const auto found = m_days->find(day);
        if (found != m_days->end())
            combineList(m_combined, found->second);
    }
}

// Keeps pointers without owning them, so the day maps must outlive the binding. The cameras list
// names further day maps that receive edits; it stays empty when a single camera is bound. Call
// storeBack first: with NoDay set, rows left from the previous binding are no longer written
// anywhere. New rows appear with the next setScheduleDay.
void RecordScheduleModel::bindDays(RecordDays* days, std::vector<RecordDays*> cameras)
{
    m_days = days;
    m_cameras = std::move(cameras);
    m_dayKey = NoDay;
    m_allDaysEdited = false;
    m_edited = false;
    // The combination belongs to the days it was made of: another camera starts afresh.
    m_combined.clear();
    combineDays();
}

// Drops the rows without storing them, so edits not yet stored are lost. The pointers are cleared
// inside the reset, so views find an empty list afterwards.
void RecordScheduleModel::unbind()
{
    beginResetModel();
    m_days = nullptr;
    m_cameras.clear();
    m_combined.clear();
    m_rows.clear();
    m_dayKey = NoDay;
    m_allDaysEdited = false;
    m_edited = false;
    endResetModel();
}

// Rows that stand for periods the day already had are kept even with no kind set; rows added as
// padding are kept only if a kind was set. With two stored periods and four rows, where the third
// is unused and the fourth has alarm set, the day ends up with three periods: rows one, two and
// four.
void RecordScheduleModel::storeDay(std::vector<ZSDK_SchedulePeriod>& day,
                                   const std::vector<ZSDK_SchedulePeriod>& rows)
{
    const std::size_t own = std::min(day.size(), rows.size());
    std::vector<ZSDK_SchedulePeriod> stored(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(own));
    std::copy_if(rows.begin() + static_cast<std::ptrdiff_t>(own), rows.end(), std::back_inserter(stored),
                 hasKind);
    day = std::move(stored);
}

void RecordScheduleModel::storeBack()
{
    if (!m_days || m_dayKey == NoDay)
        return;
    if (m_dayKey == AllDays) {
        // Looking at all days must not change them: without an edit, writing the combination back
        // would replace every day's own periods.
        if (!m_allDaysEdited)
            return;
        m_combined = m_rows;
        const int dayCount = static_cast<int>(m_days->size());
        for (RecordDays* days : m_cameras)
            for (int day = 0; day < kDays; ++day)
                storeDay((*days)[day], m_rows);
        for (int day = 0; day < dayCount; ++day)
            storeDay((*m_days)[day], m_rows);
        m_allDaysEdited = false;
        return;
    }
    // The cameras take the day only after an edit, since otherwise merely viewing it under all
    // cameras would give each one the combined periods.
    if (m_edited)
        for (RecordDays* days : m_cameras)
            storeDay((*days)[m_dayKey], m_rows);
    storeDay((*m_days)[m_dayKey], m_rows);
}

// Switches the rows to another day. The old rows are stored first, while m_dayKey still names
// their day, and the combination is refreshed before it may be shown.
void RecordScheduleModel::setScheduleDay(uint index)
{
    if (index > static_cast<uint>(AllDays))
        return;
    // The page's index starts one day later than the map's keys: 0 gives 1, 5 gives 6, 6 wraps to
    // 0, and 7 selects all days.
    const int key = index == 7 ? AllDays : index == 6 ? 0 : static_cast<int>(index) + 1;
    storeBack();
    combineDays();
    beginResetModel();
    if (!m_days) {
        m_rows.clear();
    } else {
        if (key == AllDays) {
            m_rows = m_combined;
        } else {
            const auto found = m_days->find(key);
            // A day absent from the map is shown as empty periods and is not created by the
            // lookup.
            m_rows = found != m_days->end() ? found->second : std::vector<ZSDK_SchedulePeriod>();
        }
        padToShown(m_rows);
    }
    m_dayKey = key;
    m_edited = false;
    endResetModel();
}

// RecordSettingsModel

RecordSettingsModel::RecordSettingsModel(QObject* parent) : QAbstractListModel(parent)
{
    for (int day = 0; day < kDays; ++day)
        m_allItem.schedule[day] = std::vector<ZSDK_SchedulePeriod>(kShownPeriods);
}

// The extra last row stands for all cameras: four cameras give rows 0 to 3 plus row 4. Without a
// map there are no rows.
int RecordSettingsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_cameras ? 0 : cameraCount() + 1;
}

// The row is a position in the map's iteration order, not a key. The all-cameras row gives null,
// so callers handle it before dereferencing.
ZSDK_RecordSettings* RecordSettingsModel::camera(int row) const
{
    if (!m_cameras || row < 0 || row >= cameraCount())
        return nullptr;
    return &std::next(m_cameras->begin(), row)->second;
}

QVariant RecordSettingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const bool all = index.row() == cameraCount();
    const ZSDK_RecordSettings& settings = all ? m_allItem : *camera(index.row());
    switch (role) {
    case ChannelNumberRole:
        return all ? QVariant(qtTrId("devices.settings.video_settings.digital_channels.all_cameras"))
                   : QVariant(index.row() + 1);
    case RedundancyRole:
        return bool(settings.redundancy);
    case PreRecordRole:
        return bool(settings.preRecord);
    case RecordModeRole:
        return int(settings.recordMode);
    default:
        return {};
    }
}

// Shared by single-camera and all-camera edits; false means the role is not writable, as with the
// channel number.
bool RecordSettingsModel::store(ZSDK_RecordSettings& settings, const QVariant& value, int role)
{
    switch (role) {
    case RedundancyRole:
        settings.redundancy = value.toBool() ? 1 : 0;
        emit redundancyChanged();
        return true;
    case PreRecordRole:
        settings.preRecord = value.toBool() ? 1 : 0;
        emit preRecordChanged();
        return true;
    case RecordModeRole:
        settings.recordMode = value.toInt();
        emit recordModeChanged();
        return true;
    default:
        return false;
    }
}

bool RecordSettingsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return false;
    if (index.row() < cameraCount()) {
        if (store(*camera(index.row()), value, role))
            emit dataChanged(index, index, {role});
        return true;
    }
    for (int c = 0; c < cameraCount(); ++c)
        if (store(*camera(c), value, role))
            emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> RecordSettingsModel::roleNames() const
{
    return {{ChannelNumberRole, "channelNumber"},
            {RedundancyRole, "redundancy"},
            {PreRecordRole, "preRecord"},
            {RecordModeRole, "recordMode"}};
}

// Rebuilds the all-cameras record from camera 0, then folds in the others: the smaller number wins
// and a flag stays on only if every camera has it. Record modes 2, 0 and 1 give 0; redundancy on,
// on and off gives off.
void RecordSettingsModel::initAllRecordItem()
{
    const int n = cameraCount();
    if (n == 0)
        return;
    const ZSDK_RecordSettings& first = *camera(0);
    m_allItem.preRecord = first.preRecord;
    m_allItem.redundancy = first.redundancy;
    m_allItem.fileLengthClass = first.fileLengthClass;
    m_allItem.recordMode = first.recordMode;
    // Assigned in place: the schedule model may be bound to these days.
    m_allItem.schedule = first.schedule;
    for (int c = 1; c < n; ++c) {
        const ZSDK_RecordSettings& other = *camera(c);
        m_allItem.fileLengthClass = std::min(m_allItem.fileLengthClass, other.fileLengthClass);
        m_allItem.recordMode = std::min(m_allItem.recordMode, other.recordMode);
        m_allItem.preRecord = m_allItem.preRecord && other.preRecord;
        m_allItem.redundancy = m_allItem.redundancy && other.redundancy;
        for (int day = 0; day < kDays; ++day) {
            const auto mine = m_allItem.schedule.find(day);
            const auto theirs = other.schedule.find(day);
            // A day missing on either side is skipped, leaving what camera 0 supplied.
            if (mine != m_allItem.schedule.end() && theirs != other.schedule.end())
                RecordScheduleModel::combineList(mine->second, theirs->second);
        }
    }
    // The row after the last camera is the combined one, so views reread only that row.
    const QModelIndex all = index(n, 0);
    emit dataChanged(all, all, {RedundancyRole, PreRecordRole, RecordModeRole});
}

void RecordSettingsModel::setRecordSchedule(uint channel)
{
    if (!m_cameras)
        return;
    // The day on screen belongs to the camera shown so far: it is kept before another is chosen.
    m_scheduleModel.storeBack();
    initAllRecordItem();
    // With four cameras, channels 0 to 3 pick one camera and 4 or above picks all. The schedule
    // model then shows the combined days and gets each camera's days as targets for edits.
    if (channel >= static_cast<uint>(rowCount() - 1)) {
        std::vector<RecordDays*> cameras;
        for (int c = 0; c < cameraCount(); ++c)
            cameras.push_back(&camera(c)->schedule);
        m_scheduleModel.bindDays(&m_allItem.schedule, std::move(cameras));
    } else {
        m_scheduleModel.bindDays(&camera(static_cast<int>(channel))->schedule);
    }
}

// The map stays owned by the caller. The combined row is rebuilt after the reset ends, so its
// dataChanged refers to rows that views already know.
void RecordSettingsModel::setCameras(ZSDK_RecordSettingsMap* cameras)
{
    beginResetModel();
    m_cameras = cameras;
    endResetModel();
    initAllRecordItem();
}

void RecordSettingsModel::onScheduleModelDataChanged(const QModelIndex&, const QModelIndex&,
                                                     const QVector<int>&)
{
    initAllRecordItem();
}

void RecordSettingsModel::onScheduleModelDataChanged(const QModelIndex&, const QModelIndex&)
{
    initAllRecordItem();
}

// RecordSettingsManager

void RecordSettingsManager::getSettings()
{
    // The callback receives a const reference, so the manager stores its own copy for the models
    // to point into.
    read<ZSDK_RecordSettingsMap>("ZSDK_getRecordSettings()", &ZSDK_getRecordSettings,
                                 [this](const ZSDK_RecordSettingsMap& cameras) { setCameras(cameras); });
}

// An empty optional leaves both models without data and makes setSettings refuse. Replacing
// m_cameras anywhere else would leave the models with pointers into the old map.
void RecordSettingsManager::setCameras(std::optional<ZSDK_RecordSettingsMap> cameras)
{
    // The models let go of the old map before it is freed.
    m_model.scheduleModel()->unbind();
    m_model.setCameras(nullptr);
    m_cameras = std::move(cameras);
    if (m_cameras)
        m_model.setCameras(&*m_cameras);
}

bool RecordSettingsManager::setSettings()
{
    if (!m_cameras) {
        emit device().showMessage(qtTrId("devices.settings.config.write_config_error"));
        return false;
    }
    // The day on screen may hold edits that are not yet in the map, and they would be missing from
    // what is sent.
    m_model.scheduleModel()->storeBack();
    return write<ZSDK_RecordSettingsMap>("ZSDK_setRecordSettings()", &ZSDK_setRecordSettings, *m_cameras);
}

// Registered as uncreatable, the model types give QML their enums but no instances. A null engine
// stops after the type registration.
void RecordSettingsManager::registerQml(QQmlEngine* engine)
{
    qmlRegisterUncreatableType<RecordSettingsModel>(
        "RecordModel", 1, 0, "RecordSettingsRoles",
        QStringLiteral("Cannot create an instance of RecordSettingsModel.RecordSettingsRoles"));
    qmlRegisterUncreatableType<RecordScheduleModel>(
        "RecordModel", 1, 0, "RecordScheduleRoles",
        QStringLiteral("Cannot create an instance of RecordScheduleModel.RecordScheduleRoles"));
    qRegisterMetaType<RecordSettingsModel*>();
    qRegisterMetaType<RecordScheduleModel*>();
    if (!engine)
        return;
    // Context properties do not take ownership, so the manager and its models must outlive their
    // use by the engine.
    engine->rootContext()->setContextProperty(QStringLiteral("recordSettingsModel"), &m_model);
    engine->rootContext()->setContextProperty(QStringLiteral("recordScheduleModel"), m_model.scheduleModel());
    engine->rootContext()->setContextProperty(QStringLiteral("recordSettingsManager"), this);
}
