#pragma once

#include "DevicePage.h"

#include <QAbstractListModel>
#include <QObject>
#include <map>
#include <optional>
#include <vector>
#include <zsdk/settings.h>
#include <zsdk/types.h>

// The recording periods of one camera, by day key (0 Sunday to 6 Saturday).
using RecordDays = std::map<int32_t, std::vector<ZSDK_SchedulePeriod>>;

// The periods of one weekday of the chosen camera (or of the all-cameras item), or of all weekdays
// at once, as the recording page's table shows them: at least four rows.
class RecordScheduleModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum RecordScheduleRoles
    {
        ScheduleNumberRole = Qt::UserRole + 1,
        BeginHourRole,
        BeginMinuteRole,
        EndHourRole,
        EndMinuteRole,
        RegularCheckRole,
        AlarmCheckRole,
        MotionCheckRole,
        ScheduleNumber
    };
    Q_ENUM(RecordScheduleRoles)

    // Day keys besides 0 to 6.
    static constexpr int NoDay = -1;
    static constexpr int AllDays = 7;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // The page's weekday index: 0 Monday to 6 Sunday, 7 all days.
    Q_INVOKABLE void setScheduleDay(uint index);

    // Binds the periods of one camera; for the all-cameras item, `cameras` are the days of every
    // camera, which receive what the operator edits. The combination of the previously bound days
    // is dropped.
    void bindDays(RecordDays* days, std::vector<RecordDays*> cameras = {});
    void unbind();
    // Puts the rows on screen back into their day (or, after an all-days edit, into every day).
    void storeBack();
    int dayKey() const { return m_dayKey; }
    const std::vector<ZSDK_SchedulePeriod>& rows() const { return m_rows; }
    const std::vector<ZSDK_SchedulePeriod>& combinedRows() const { return m_combined; }

    // Combining period p into c: a flag stays only when both have it; the earlier begin and end
    // are taken by the device's rule (hour greater and minute not less).
    static void combinePeriod(ZSDK_SchedulePeriod& c, const ZSDK_SchedulePeriod& p);
    static void combineList(std::vector<ZSDK_SchedulePeriod>& into,
                            const std::vector<ZSDK_SchedulePeriod>& from);

signals:
    void beginHourChanged();
    void beginMinuteChanged();
    void endHourChanged();
    void endMinuteChanged();
    void regularCheckChanged();
    void alarmCheckChanged();
    void motionCheckChanged();

private:
    void combineDays();
    // Writes rows into one day: the day's own positions always, the filler rows only when the
    // operator gave them a recording kind.
    static void storeDay(std::vector<ZSDK_SchedulePeriod>& day, const std::vector<ZSDK_SchedulePeriod>& rows);

    std::vector<ZSDK_SchedulePeriod> m_rows;
    RecordDays* m_days = nullptr;
    std::vector<RecordDays*> m_cameras; // only for the all-cameras item
    std::vector<ZSDK_SchedulePeriod> m_combined;
    int m_dayKey = NoDay;
    bool m_allDaysEdited = false;
    bool m_edited = false; // since the rows were loaded: only edits reach the cameras
};

// One row per camera and a last all-cameras row, which shows what every camera has and, edited,
// changes every camera.
class RecordSettingsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum RecordSettingsRoles
    {
        ChannelNumberRole = Qt::UserRole + 1,
        RedundancyRole,
        PreRecordRole,
        RecordModeRole
    };
    Q_ENUM(RecordSettingsRoles)

    explicit RecordSettingsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // Chooses the camera whose periods the schedule model shows (the last row: all cameras).
    Q_INVOKABLE void setRecordSchedule(uint channel);
    Q_INVOKABLE void initAllRecordItem();

    // The manager's cameras (none: detached); model reset.
    void setCameras(ZSDK_RecordSettingsMap* cameras);
    RecordScheduleModel* scheduleModel() { return &m_scheduleModel; }
    const ZSDK_RecordSettings& allCamerasItem() const { return m_allItem; }

public slots:
    void onScheduleModelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                    const QVector<int>& roles);
    void onScheduleModelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

signals:
    void redundancyChanged();
    void preRecordChanged();
    void recordModeChanged();

private:
    ZSDK_RecordSettings* camera(int row) const;
    int cameraCount() const { return m_cameras ? static_cast<int>(m_cameras->size()) : 0; }
    bool store(ZSDK_RecordSettings& settings, const QVariant& value, int role);

    ZSDK_RecordSettingsMap* m_cameras = nullptr;
    RecordScheduleModel m_scheduleModel;
    ZSDK_RecordSettings m_allItem;
};

// The recording page's object: the settings of every camera from the connected device's last
// successful read, and their write.
class RecordSettingsManager : public DevicePage
{
    Q_OBJECT

public:
    using DevicePage::DevicePage;

    void getSettings();
    bool setSettings();
    void registerQml(class QQmlEngine* engine);
    RecordSettingsModel* model() { return &m_model; }
    const ZSDK_RecordSettingsMap* cameras() const { return m_cameras ? &*m_cameras : nullptr; }

private:
    void forget() override { setCameras(std::nullopt); }
    void setCameras(std::optional<ZSDK_RecordSettingsMap> cameras);

    RecordSettingsModel m_model;
    std::optional<ZSDK_RecordSettingsMap> m_cameras;
};
