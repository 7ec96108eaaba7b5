/*
 * Backs the motion alarm pages with models over a list of per-camera settings that the caller
 * owns. The get methods of AlarmMotionSettingsModel load one camera's region, schedule and PTZ
 * actions into working copies, and the matching set methods write them back, so edits there reach
 * the settings only through a set call. The record model has no such step: it writes straight into
 * the camera's bytes. A change of the list must run between beginListChange and endListChange, so
 * that no model keeps a pointer into the old storage.
 */
#include "AlarmMotionModels.h"

#include <QDebug>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

namespace {

// Every read of the schedule model is logged; repaints of the time bar read it often, so the lines
// are off unless this category is switched on.
Q_LOGGING_CATEGORY(scheduleLog, "zentravo.settings.motion.schedule", QtInfoMsg)

constexpr int kMaxCells = ZSDK_MOTION_REGION_WORDS * 32;
constexpr int kMinutesPerDay = 24 * 60;

} // namespace

// AlarmMotionRegionModel

int AlarmMotionRegionModel::rowCount(const QModelIndex& parent) const
{
    // A negative dimension counts as an empty grid.
    return parent.isValid() ? 0 : std::max(m_rows, 0);
}

int AlarmMotionRegionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::max(m_columns, 0);
}

bool AlarmMotionRegionModel::inGrid(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return false;
    // The product is taken in 64 bits because large dimensions could overflow an int. Cells past
    // the stored words are refused, so the methods that compute n in plain int must call this
    // first.
    return static_cast<qint64>(row) * m_columns + column < kMaxCells;
}

bool AlarmMotionRegionModel::cell(int row, int column) const
{
    if (!inGrid(row, column))
        return false;
    const int n = row * m_columns + column;
    // In a grid of 22 columns, row 2, column 5 is cell 49, which is bit 17 of word 1.
    return (m_words[static_cast<std::size_t>(n / 32)] >> (n % 32)) & 1u;
}

QVariant AlarmMotionRegionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != RegionRole || !inGrid(index.row(), index.column()))
        return {};
    return cell(index.row(), index.column());
}

bool AlarmMotionRegionModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != RegionRole || !inGrid(index.row(), index.column()))
        return false;
    const int n = index.row() * m_columns + index.column();
    uint32_t& word = m_words[static_cast<std::size_t>(n / 32)];
    const uint32_t bit = 1u << (n % 32);
    word = value.toBool() ? (word | bit) : (word & ~bit);
    // This goes out once per cell: toggling a rectangle of 3 by 4 stored cells emits it 12 times.
    emit regionChanged();
    emit dataChanged(index, index, {RegionRole});
    return true;
}

QHash<int, QByteArray> AlarmMotionRegionModel::roleNames() const
{
    return {{RegionRole, "regionItem"}};
}

void AlarmMotionRegionModel::setAll(bool on)
{
    // An empty grid has no last cell, so the range announced at the end would have no valid
    // corners.
    if (rowCount() == 0 || columnCount() == 0)
        return;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            // Without this test a grid of more than kMaxCells cells would be written past the end
            // of m_words.
            if (!inGrid(r, c))
                continue;
            const int n = r * m_columns + c;
            uint32_t& word = m_words[static_cast<std::size_t>(n / 32)];
            word = on ? (word | (1u << (n % 32))) : (word & ~(1u << (n % 32)));
        }
    // One signal covers the whole grid, where setData would send one per cell.
    emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1), {RegionRole});
}

void AlarmMotionRegionModel::selectAll()
{
    setAll(true);
}

void AlarmMotionRegionModel::selectNone()
{
    setAll(false);
}

int AlarmMotionRegionModel::toggleCells(int row1, int column1, int row2, int column2)
{
    // Rows 5 and -2 give top 0 and bottom 5. A rectangle wholly outside the grid ends with top
    // above bottom or left above right, so the loops do nothing and the result is 0.
    const int top = std::max(std::min(row1, row2), 0);
    const int bottom = std::min(std::max(row1, row2), rowCount() - 1);
    const int left = std::max(std::min(column1, column2), 0);
    const int right = std::min(std::max(column1, column2), columnCount() - 1);
    int toggled = 0;
    // setData refuses cells beyond the stored words, so those are not counted.
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (setData(index(r, c), !cell(r, c), RegionRole))
                ++toggled;
    return toggled;
}

void AlarmMotionRegionModel::setRegion(int32_t rows, int32_t columns,
                                       const uint32_t (&words)[ZSDK_MOTION_REGION_WORDS])
{
    // The dimensions may change along with the bits, so views have to read the whole grid again.
    beginResetModel();
    m_rows = rows;
    m_columns = columns;
    std::copy(std::begin(words), std::end(words), m_words.begin());
    endResetModel();
}

void AlarmMotionRegionModel::copyRegion(int32_t& rows, int32_t& columns,
                                        uint32_t (&words)[ZSDK_MOTION_REGION_WORDS]) const
{
    // The dimensions go back together with the words, since a bit number maps to a row and column
    // only through the column count.
    rows = m_rows;
    columns = m_columns;
    std::copy(m_words.begin(), m_words.end(), std::begin(words));
}

// AlarmMotionScheduleModel

int AlarmMotionScheduleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AlarmMotionScheduleModel::listIndex(int row) const
{
    // With seven rows, row 0 gives 1, row 5 gives 6 and row 6 gives 0. A valid row always yields a
    // valid list index.
    return row == rowCount() - 1 ? 0 : row + 1;
}

QVariant AlarmMotionScheduleModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const int list = listIndex(index.row());
    qCDebug(scheduleLog) << "model index" << index.row() << "vector index" << list;
    const ZSDK_SchedulePeriod& period = m_rows[static_cast<std::size_t>(list)];
    switch (role) {
    case ScheduleNumberRole:
        // This is the index in the stored list, not the model row: the first of seven rows reports
        // 1 and the last reports 0.
        return list;
    case BeginHourRole:
        return int(period.begin.hour);
    case BeginMinuteRole:
        return int(period.begin.minute);
    case EndHourRole:
        return int(period.end.hour);
    case EndMinuteRole:
        return int(period.end.minute);
    case AlarmCheckRole:
        return bool(period.alarm);
    default:
        return {};
    }
}

bool AlarmMotionScheduleModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return false;
    const int list = listIndex(index.row());
    qCDebug(scheduleLog) << "model index" << index.row() << "vector index" << list;
    ZSDK_SchedulePeriod& period = m_rows[static_cast<std::size_t>(list)];
    // Only the low 8 bits are kept, so 256 would be stored as 0. Hours up to 24 and minutes up to
    // 59 fit.
    const auto byte = static_cast<uint8_t>(value.toInt());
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
        qDebug() << "EndHourRole " << value.toInt();
        period.end.hour = byte;
        emit endHourChanged();
        break;
    case EndMinuteRole:
        period.end.minute = byte;
        emit endMinuteChanged();
        break;
    default:
        break;
    }
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> AlarmMotionScheduleModel::roleNames() const
{
    return {{ScheduleNumberRole, "scheduleNum"},
            {BeginHourRole, "beginHour"},
            {BeginMinuteRole, "beginMinute"},
            {EndHourRole, "endHour"},
            {EndMinuteRole, "endMinute"}};
}

int AlarmMotionScheduleModel::minuteAt(qreal x, qreal width)
{
    // The negated comparison also catches a NaN width, which "width <= 0" would let through. Past
    // this point the division and the clamp bounds are valid.
    if (!(width > 0))
        return 0;
    const qreal cut = std::clamp(x, qreal(0), width);
    // On a bar 720 pixels wide, x = 100 gives minute 200 and x = 720 gives 1440, the end of the
    // day rather than 0.
    return static_cast<int>(std::lround(cut * kMinutesPerDay / width));
}

bool AlarmMotionScheduleModel::setPeriodFromPositions(int row, qreal x1, qreal x2, qreal width)
{
    if (row < 0 || row >= rowCount() || !(width > 0))
        return false;
    // On a bar 720 pixels wide, positions 300 and 100 give begin 200 and end 600, stored as 3:20
    // and 10:00.
    const int begin = minuteAt(std::min(x1, x2), width);
    const int end = minuteAt(std::max(x1, x2), width);
    const QModelIndex at = index(row);
    // Each call emits its own signals, so a listener that reads the row in between sees new values
    // mixed with old ones.
    setData(at, begin / 60, BeginHourRole);
    setData(at, begin % 60, BeginMinuteRole);
    setData(at, end / 60, EndHourRole);
    setData(at, end % 60, EndMinuteRole);
    return true;
}

int AlarmMotionScheduleModel::beginMinutes(int row) const
{
    // Reading through data applies the weekday mapping of listIndex. A row out of range gives an
    // invalid index, whose empty values count as 0.
    const QModelIndex at = index(row);
    return data(at, BeginHourRole).toInt() * 60 + data(at, BeginMinuteRole).toInt();
}

int AlarmMotionScheduleModel::endMinutes(int row) const
{
    const QModelIndex at = index(row);
    // An end of 24:00 gives 1440, so a period can be drawn up to the right edge of the bar.
    return data(at, EndHourRole).toInt() * 60 + data(at, EndMinuteRole).toInt();
}

bool AlarmMotionScheduleModel::clearPeriod(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    const QModelIndex at = index(row);
    // Going through setData emits the change signals for each value; the period's alarm field
    // keeps its value.
    for (int role : {BeginHourRole, BeginMinuteRole, EndHourRole, EndMinuteRole})
        setData(at, 0, role);
    return true;
}

void AlarmMotionScheduleModel::setRows(std::vector<ZSDK_SchedulePeriod> rows)
{
    beginResetModel();
    // The rows arrive by value, so the model edits its own copy until setAlarmMotionSchedule
    // stores rows() in a camera.
    m_rows = std::move(rows);
    endResetModel();
}

// AlarmMotionActivePtzModel

int AlarmMotionActivePtzModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant AlarmMotionActivePtzModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const ZSDK_MotionPTZAction& action = m_rows[static_cast<std::size_t>(index.row())];
    if (role == PTZValueRole)
        return int(action.number);
    if (role == PTZTypeRole)
        return int(action.type);
    return {};
}

bool AlarmMotionActivePtzModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return false;
    ZSDK_MotionPTZAction& action = m_rows[static_cast<std::size_t>(index.row())];
    if (role == PTZValueRole) {
        qDebug() << "PTZValueRole set " << value.toInt();
        action.number = value.toInt();
        emit ptzValueChanged();
    } else if (role == PTZTypeRole) {
        qDebug() << "PTZTypeRole set " << value.toInt();
        action.type = value.toInt();
        emit ptzTypeChanged();
    }
    // The specific signal above carries no row; this one tells views which action to read again.
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> AlarmMotionActivePtzModel::roleNames() const
{
    return {{PTZValueRole, "ptzValue"}, {PTZTypeRole, "ptzType"}};
}

void AlarmMotionActivePtzModel::setRows(std::vector<ZSDK_MotionPTZAction> rows)
{
    // The new list may have a different length, which dataChanged could not announce.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// AlarmRecordModel

int AlarmRecordModel::rowCount(const QModelIndex& parent) const
{
    // Without bytes the model is empty, so the row checks in data and setData also guard the null
    // pointer.
    return parent.isValid() || !m_bytes ? 0 : m_count;
}

QVariant AlarmRecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    if (role == ChannelNumberRole)
        return index.row() + 1;
    // Any non-zero byte reads as true, while setData writes just 0 or 1.
    if (role == RecordEnebledRole)
        return bool(m_bytes[index.row()]);
    return {};
}

bool AlarmRecordModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return false;
    if (role == RecordEnebledRole) {
        qDebug() << "RecordEnebledRole " << value.toBool();
        // This changes the camera's settings at once, as m_bytes points into them.
        m_bytes[index.row()] = value.toBool() ? 1 : 0;
        emit recordEnebledChanged();
    }
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> AlarmRecordModel::roleNames() const
{
    return {{ChannelNumberRole, "channelNumber"}, {RecordEnebledRole, "recordEnabled"}};
}

void AlarmRecordModel::setBytes(uint8_t* bytes, int count)
{
    beginResetModel();
    m_bytes = bytes;
    // The clamp keeps every row inside the record array when the device has more cameras than it
    // holds, and a null pointer always gives no rows.
    m_count = bytes ? std::clamp(count, 0, int(ZSDK_MOTION_RECORD_CHANNELS)) : 0;
    endResetModel();
}

// AlarmMotionSettingsModel

int AlarmMotionSettingsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_list ? 0 : static_cast<int>(m_list->size());
}

ZSDK_VideoMotionSettings* AlarmMotionSettingsModel::camera(uint index) const
{
    // A negative number passed as uint becomes very large and fails this test as well.
    if (!m_list || index >= m_list->size())
        return nullptr;
    // The pointer is valid only until the vector reallocates, so callers fetch it anew each time
    // instead of storing it.
    return &(*m_list)[index];
}

QVariant AlarmMotionSettingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // camera() cannot return null here: without a list rowCount is 0 and the check above has
    // already returned.
    const ZSDK_VideoMotionSettings& s = *camera(static_cast<uint>(index.row()));
    switch (role) {
    case ChannelNumberRole:
        return index.row() + 1;
    case MotionEnabledRole:
        // Flags are normalised to 0 or 1 whatever non-zero value is stored, while the sensitivity
        // passes through as it is.
        return int(s.motionDetection != 0);
    case RegionEnabledRole:
        return int(s.regionEnabled != 0);
    case SensitivityRole:
        return int(s.sensitivity);
    case AlarmScheduleRole:
        return int(s.alarmSchedule != 0);
    case ActivePTZSettingsRole:
        return int(s.ptzSettings != 0);
    case SendEmailEnableRole:
        return int(s.sendEmail != 0);
    default:
        return {};
    }
}

bool AlarmMotionSettingsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return false;
    ZSDK_VideoMotionSettings& s = *camera(static_cast<uint>(index.row()));
    switch (role) {
    case MotionEnabledRole:
        s.motionDetection = value.toBool() ? 1 : 0;
        emit motionEnabledChanged();
        break;
    case SensitivityRole:
        s.sensitivity = value.toInt();
        emit sensitivityChanged();
        break;
    case AlarmScheduleRole:
        // Switching this off makes the schedule get and set methods skip the camera, but its
        // stored periods stay. The PTZ flag below works the same way for the actions.
        s.alarmSchedule = value.toBool() ? 1 : 0;
        emit alarmScheduleChanged();
        break;
    case ActivePTZSettingsRole:
        s.ptzSettings = value.toBool() ? 1 : 0;
        emit activePTZSettingsChanged();
        break;
    case SendEmailEnableRole:
        s.sendEmail = value.toBool() ? 1 : 0;
        emit sendEmailEnableChanged();
        break;
    default:
        break;
    }
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> AlarmMotionSettingsModel::roleNames() const
{
    return {{ChannelNumberRole, "channelNumber"},    {MotionEnabledRole, "motionEnabled"},
            {RegionEnabledRole, "regionEnabled"},    {SensitivityRole, "sensitivity"},
            {AlarmScheduleRole, "alarmSchedule"},    {ActivePTZSettingsRole, "activePTZSettings"},
            {SendEmailEnableRole, "sendEmailEnable"}};
}

// The region follows the region flag (the page offers the editor only with it), not the stored
// motion flag: a camera whose motion the operator has just switched on edits its own grid.
void AlarmMotionSettingsModel::getAlarmMotionRegion(uint index)
{
    // With the flag off or an index out of range nothing is loaded, and m_region keeps the grid it
    // had.
    if (ZSDK_VideoMotionSettings* s = camera(index); s && s->regionEnabled)
        m_region.setRegion(s->regionRows, s->regionColumns, s->region);
}

void AlarmMotionSettingsModel::setAlarmMotionRegion(uint index)
{
    // This stores whatever m_region holds, so the index must be that of the camera loaded last;
    // another camera would receive this grid, dimensions included.
    if (ZSDK_VideoMotionSettings* s = camera(index); s && s->regionEnabled)
        m_region.copyRegion(s->regionRows, s->regionColumns, s->region);
}

void AlarmMotionSettingsModel::getAlarmMotionPTZ(uint index)
{
    // The actions are copied, so edits in m_ptz leave the camera alone until setAlarmMotionPTZ.
    if (ZSDK_VideoMotionSettings* s = camera(index); s && s->ptzSettings)
        m_ptz.setRows(s->ptzActions);
}

void AlarmMotionSettingsModel::setAlarmMotionPTZ(uint index)
{
    // The camera's whole action list is replaced, its length included.
    if (ZSDK_VideoMotionSettings* s = camera(index); s && s->ptzSettings)
        s->ptzActions = m_ptz.rows();
}

void AlarmMotionSettingsModel::getAlarmMotionSchedule(uint index)
{
    // A camera with its schedule off loads nothing, so m_schedule still shows the periods loaded
    // before.
    if (ZSDK_VideoMotionSettings* s = camera(index); s && s->alarmSchedule)
        m_schedule.setRows(s->schedule);
}

void AlarmMotionSettingsModel::setAlarmMotionSchedule(uint index)
{
    // The periods go back in list order, because m_schedule reorders rows only when they are read
    // or written by model index.
    if (ZSDK_VideoMotionSettings* s = camera(index); s && s->alarmSchedule)
        s->schedule = m_schedule.rows();
}

void AlarmMotionSettingsModel::getAlarmMotionRecord(uint index)
{
    // No flag is needed here. rowCount() is the number of cameras, so the record model offers one
    // row for each, up to the size of the array.
    if (ZSDK_VideoMotionSettings* s = camera(index))
        m_record.setBytes(s->recordChannels, rowCount());
}

void AlarmMotionSettingsModel::beginListChange()
{
    // The record model must let go before the list changes, since its pointer leads into an
    // element that may move or be freed. Its own reset is complete before this model's reset
    // begins.
    m_record.setBytes(nullptr, 0);
    beginResetModel();
    // Until endListChange, rowCount is 0 and camera() returns null, so get and set calls made in
    // between do nothing. The region, schedule and PTZ models hold copies and need no detaching.
    m_list = nullptr;
}

void AlarmMotionSettingsModel::endListChange(std::vector<ZSDK_VideoMotionSettings>* list)
{
    // Only the pointer is kept, so the list must outlive its use here. It has to be set before
    // endResetModel, when views read the row count again; null gives an empty model.
    m_list = list;
    endResetModel();
}
