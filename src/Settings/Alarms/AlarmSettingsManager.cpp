#include "AlarmSettingsManager.h"

#include "DeviceCallQueue.h"

#include <QDebug>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <zsdk/result.h>

AlarmSettingsManager::AlarmSettingsManager(QObject* parent)
    : QObject(parent), m_tasks(std::make_unique<DeviceCallQueue>())
{}

AlarmSettingsManager::~AlarmSettingsManager()
{
    m_tasks.reset(); // the queued tasks run now; their results find no manager
}

void AlarmSettingsManager::waitForTasks()
{
    m_tasks->waitForIdle();
}

bool AlarmSettingsManager::getSettings(ZSDK_LoginId login)
{
    emit showWait(QString());
    QPointer<AlarmSettingsManager> self(this);
    m_tasks->post([this, self, login] {
        auto list = std::make_unique<List>();
        ZSDK_Result result{};
        if (!ZSDK_getVideoMotionSettings(login, list.get(), &result)) {
            qDebug() << "ZSDK_getVideoMotionSettings() error:" << result.code << result.vendorCode;
            QMetaObject::invokeMethod(
                this,
                [self, login] {
                    if (!self)
                        return;
                    self->forgetUnless(login);
                    emit self->closeWait();
                    emit self->showMessage(qtTrId("devices.settings.config.read_config_error"));
                },
                Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [self, login, list = std::shared_ptr<List>(std::move(list))]() mutable {
                if (!self)
                    return;
                self->adopt(login, std::make_unique<List>(std::move(*list)));
                emit self->closeWait();
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool AlarmSettingsManager::setSettings()
{
    emit showWait(QString());
    // The task writes a copy taken now, with the login it was read with.
    const ZSDK_LoginId login = m_login;
    std::shared_ptr<const List> list = m_list ? std::make_shared<const List>(*m_list) : nullptr;
    m_tasks->post([this, login, list] {
        ZSDK_Result result{};
        const bool written = list && ZSDK_setVideoMotionSettings(login, list.get(), &result);
        if (!written)
            qDebug() << "ZSDK_setVideoMotionSettings() error:" << result.code << result.vendorCode;
        emit closeWait();
        emit showMessage(qtTrId(written ? "devices.settings.config.write_config_success"
                                        : "devices.settings.config.write_config_error"));
    });
    return true;
}

void AlarmSettingsManager::adopt(ZSDK_LoginId login, std::unique_ptr<List> list)
{
    // The models let go of the old list before it is freed.
    m_model.beginListChange();
    m_list = std::move(list);
    m_login = login;
    m_model.endListChange(m_list.get());
}

void AlarmSettingsManager::forgetUnless(ZSDK_LoginId login)
{
    if (login == m_login)
        return;
    m_model.beginListChange();
    m_list.reset();
    m_login = nullptr;
    m_model.endListChange(nullptr);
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
    if (!engine)
        return;
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("alarmMotionSettingsModel"), &m_model);
    context->setContextProperty(QStringLiteral("alarmMotionRegionModel"), m_model.regionModel());
    context->setContextProperty(QStringLiteral("alarmMotionActivePTZModel"), m_model.ptzModel());
    context->setContextProperty(QStringLiteral("alarmMotionScheduleModel"), m_model.scheduleModel());
    context->setContextProperty(QStringLiteral("alarmMotionRecordModel"), m_model.recordModel());
}
