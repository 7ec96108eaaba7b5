/*
 * Carries the motion settings of all cameras as one list between the connected device and the QML
 * models. The models get a pointer into the list held here, so a read and forget() both swap it
 * through setList, and a write sends the list as it stands at that moment.
 */
#include "AlarmSettingsManager.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <zsdk/result.h>

void AlarmSettingsManager::getSettings()
{
    read<List>("ZSDK_getVideoMotionSettings()", &ZSDK_getVideoMotionSettings,
               [this](const List& list) { setList(list); });
}

bool AlarmSettingsManager::setSettings()
{
    // The optional must be tested before it is dereferenced below. During a new read the old list
    // is still here, and then write() does the refusing.
    if (!m_list) {
        emit device().showMessage(qtTrId("devices.settings.config.write_config_error"));
        return false;
    }
    return write<List>("ZSDK_setVideoMotionSettings()", &ZSDK_setVideoMotionSettings, *m_list);
}

void AlarmSettingsManager::setList(std::optional<List> list)
{
    // The models let go of the old list before it is freed.
    m_model.beginListChange();
    m_list = std::move(list);
    // A device that reports no cameras gives an empty list and a non-null pointer; null means
    // nothing is loaded.
    m_model.endListChange(m_list ? &*m_list : nullptr);
}

void AlarmSettingsManager::registerQml(QQmlEngine* engine)
{
    qRegisterMetaType<AlarmMotionSettingsModel*>();
    qRegisterMetaType<AlarmMotionRegionModel*>();
    qRegisterMetaType<AlarmMotionScheduleModel*>();
    qRegisterMetaType<AlarmRecordModel*>();
    qmlRegisterUncreatableType<AlarmMotionSettingsModel>(
        "AlarmMotion", 1, 0, "AlarmMotionRoles",
        QStringLiteral("Cannot create an instance of AlarmMotion.AlarmMotionRoles"));
    qmlRegisterUncreatableType<AlarmMotionRegionModel>(
        "AlarmMotion", 1, 0, "AlarmMotionRegionRoles",
        QStringLiteral("Cannot create an instance of AlarmMotion.AlarmMotionRegionRoles"));
    qmlRegisterUncreatableType<AlarmMotionScheduleModel>(
        "AlarmMotion", 1, 0, "AlarmMotionScheduleRoles",
        QStringLiteral("Cannot create an instance of AlarmMotion.AlarmMotionScheduleRoles"));
    qmlRegisterUncreatableType<AlarmRecordModel>(
        "AlarmMotion", 1, 0, "AlarmRecordRoles",
        QStringLiteral("Cannot create an instance of AlarmMotion.AlarmRecordRoles"));
    // Without an engine the types are still registered; just the context properties are left out.
    if (!engine)
        return;
    QQmlContext* context = engine->rootContext();
    // The context does not own these models, so this object must outlive the QML that uses them.
    context->setContextProperty(QStringLiteral("alarmMotionSettingsModel"), &m_model);
    context->setContextProperty(QStringLiteral("alarmMotionRegionModel"), m_model.regionModel());
    context->setContextProperty(QStringLiteral("alarmMotionActivePTZModel"), m_model.ptzModel());
    context->setContextProperty(QStringLiteral("alarmMotionScheduleModel"), m_model.scheduleModel());
    context->setContextProperty(QStringLiteral("alarmMotionRecordModel"), m_model.recordModel());
}
