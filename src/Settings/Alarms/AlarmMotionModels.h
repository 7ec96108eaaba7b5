#pragma once

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QObject>
#include <array>
#include <vector>
#include <zsdk/settings.h>

// The detection grid of one camera: rows x columns cells, cell n is bit n % 32 of word n / 32.
class AlarmMotionRegionModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum AlarmMotionRegionRoles
    {
        RegionRole = Qt::UserRole + 1
    };
    Q_ENUM(AlarmMotionRegionRoles)

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    Q_INVOKABLE bool cell(int row, int column) const;
    // Toggles every cell whose row and column lie between the two corners (inclusive, either
    // order, cut to the grid); returns how many were toggled.
    Q_INVOKABLE int toggleCells(int row1, int column1, int row2, int column2);

    void setRegion(int32_t rows, int32_t columns, const uint32_t (&words)[ZSDK_MOTION_REGION_WORDS]);
    void copyRegion(int32_t& rows, int32_t& columns, uint32_t (&words)[ZSDK_MOTION_REGION_WORDS]) const;

signals:
    void regionChanged();

private:
    bool inGrid(int row, int column) const;
    void setAll(bool on);

    int32_t m_rows = 0;
    int32_t m_columns = 0;
    std::array<uint32_t, ZSDK_MOTION_REGION_WORDS> m_words{};
};

// The seven daily detection periods of one camera, Monday first: row r is list index r + 1, the
// last row list index 0 (Sunday).
class AlarmMotionScheduleModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum AlarmMotionScheduleRoles
    {
        ScheduleNumberRole = Qt::UserRole + 1,
        BeginHourRole,
        BeginMinuteRole,
        EndHourRole,
        EndMinuteRole,
        AlarmCheckRole
    };
    Q_ENUM(AlarmMotionScheduleRoles)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // A period the operator drew on the time bar from x1 to x2 (either order) of a bar `width`
    // pixels wide standing for the whole day: stored to the nearest minute, the bar's end as 24:00.
    Q_INVOKABLE bool setPeriodFromPositions(int row, qreal x1, qreal x2, qreal width);
    // The minute of the day a position of the bar stands for.
    Q_INVOKABLE static int minuteAt(qreal x, qreal width);
    // Begin and end of a row in minutes of the day (for drawing).
    Q_INVOKABLE int beginMinutes(int row) const;
    Q_INVOKABLE int endMinutes(int row) const;
    // No period on that row: the four values become 0.
    Q_INVOKABLE bool clearPeriod(int row);

    void setRows(std::vector<ZSDK_SchedulePeriod> rows);
    const std::vector<ZSDK_SchedulePeriod>& rows() const { return m_rows; }
    int listIndex(int row) const;

signals:
    void beginHourChanged();
    void beginMinuteChanged();
    void endHourChanged();
    void endMinuteChanged();

private:
    std::vector<ZSDK_SchedulePeriod> m_rows;
};

// The PTZ actions that motion on one camera starts: pairs of type and value.
class AlarmMotionActivePtzModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum AlarmMotionPTZRoles
    {
        PTZValueRole = Qt::UserRole + 1,
        PTZTypeRole
    };
    Q_ENUM(AlarmMotionPTZRoles)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<ZSDK_MotionPTZAction> rows);
    const std::vector<ZSDK_MotionPTZAction>& rows() const { return m_rows; }

signals:
    void ptzValueChanged();
    void ptzTypeChanged();

private:
    std::vector<ZSDK_MotionPTZAction> m_rows;
};

// Which cameras motion on one camera records: a view into that camera's 64 record bytes.
class AlarmRecordModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum AlarmRecordRoles
    {
        ChannelNumberRole = Qt::UserRole + 1,
        RecordEnebledRole
    };
    Q_ENUM(AlarmRecordRoles)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // The bytes of one camera (none: detached) and how many cameras the device has; model reset.
    void setBytes(uint8_t* bytes, int count);

signals:
    void recordEnebledChanged();

private:
    uint8_t* m_bytes = nullptr;
    int m_count = 0;
};

// One row per camera of the motion settings; copies one camera's region, schedule and PTZ actions
// between the settings and the sub-pages' models.
class AlarmMotionSettingsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum AlarmMotionRoles
    {
        ChannelNumberRole = Qt::UserRole + 1,
        MotionEnabledRole,
        RegionEnabledRole,
        SensitivityRole,
        AlarmScheduleRole,
        ActivePTZSettingsRole,
        SendEmailEnableRole
    };
    Q_ENUM(AlarmMotionRoles)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void getAlarmMotionRegion(uint camera);
    Q_INVOKABLE void setAlarmMotionRegion(uint camera);
    Q_INVOKABLE void getAlarmMotionPTZ(uint camera);
    Q_INVOKABLE void setAlarmMotionPTZ(uint camera);
    Q_INVOKABLE void getAlarmMotionSchedule(uint camera);
    Q_INVOKABLE void setAlarmMotionSchedule(uint camera);
    Q_INVOKABLE void getAlarmMotionRecord(uint camera);

    // Around a change of the list the models show: every model lets go of the old list first.
    void beginListChange();
    void endListChange(std::vector<ZSDK_VideoMotionSettings>* list);

    AlarmMotionRegionModel* regionModel() { return &m_region; }
    AlarmMotionScheduleModel* scheduleModel() { return &m_schedule; }
    AlarmMotionActivePtzModel* ptzModel() { return &m_ptz; }
    AlarmRecordModel* recordModel() { return &m_record; }

signals:
    void motionEnabledChanged();
    void sensitivityChanged();
    void alarmScheduleChanged();
    void activePTZSettingsChanged();
    void sendEmailEnableChanged();

private:
    ZSDK_VideoMotionSettings* camera(uint index) const;

    std::vector<ZSDK_VideoMotionSettings>* m_list = nullptr;
    AlarmMotionRegionModel m_region;
    AlarmMotionScheduleModel m_schedule;
    AlarmMotionActivePtzModel m_ptz;
    AlarmRecordModel m_record;
};
