/*
 * Turns start and stop requests into camera movement calls for one remembered target, a login and
 * a device channel. A start first re-reads the target from the manager, while a stop uses the
 * target last stored, so a release needs no new lookup. Both go through send(), which queues the
 * device call and reports its answer later with commandSent.
 */
#include "PTZController.h"

#include "DeviceCallQueue.h"
#include "FFmpegCameraManager.h"

#include <QDebug>
#include <QMetaEnum>
#include <zsdk/lifecycle.h>
#include <zsdk/settings.h>

PTZController::PTZController(FFmpegCameraManager* manager, DeviceCallQueue* calls, QObject* parent)
    : QObject(parent), m_manager(manager), m_calls(calls)
{
    qRegisterMetaType<PTZController::Command>();
    if (m_manager) {
        init(m_manager->currentChannel());
        connect(m_manager, &FFmpegCameraManager::currentChannelChanged, this,
                qOverload<int>(&PTZController::init));
    }
}

void PTZController::setSpeed(uchar speed)
{
    // Without this check a property binding that writes the same value back would raise
    // speedChanged again.
    if (speed == m_speed)
        return;
    m_speed = speed;
    emit speedChanged(speed);
}

void PTZController::init(int position)
{
    // A view mixes channels of several devices: the position's own device channel, not the position.
    m_login = m_manager ? m_manager->getLoginID(position) : nullptr;
    m_channel = m_manager ? m_manager->getChannel(position) : -1;
}

void PTZController::init()
{
    init(m_manager ? m_manager->currentChannel() : -1);
}

bool PTZController::startCommand(Command command)
{
    qDebug() << "StartCommand() " << QMetaEnum::fromType<Command>().valueToKey(command);
    // The position that is current now (a connection makes its first camera current silently).
    init();
    return send(command, false);
}

bool PTZController::stopCommand(Command command)
{
    qDebug() << "StopCommand() " << QMetaEnum::fromType<Command>().valueToKey(command);
    return send(command, true);
}

bool PTZController::send(Command command, bool stop)
{
    // Channel 0 is a valid target; -1 stands for none.
    if (!m_login || m_channel < 0 || !m_calls)
        return false;
    ZSDK_PTZControlInfo control;
    control.channel = m_channel;
    control.command = int32_t(command);
    control.speed = m_speed;
    control.stop = stop ? 1 : 0;
    const ZSDK_LoginId login = m_login;
    // Login and control are copied into the task, so a later change of speed or position does not
    // alter a queued command. The answer is posted back, so commandSent is emitted on this
    // object's thread.
    m_calls->post([this, login, control, command, stop] {
        const bool success = ZSDK_PTZControl(login, &control, nullptr);
        QMetaObject::invokeMethod(
            this, [this, command, stop, success] { emit commandSent(command, stop, success); },
            Qt::QueuedConnection);
    });
    return true;
}
