#pragma once

#include <QObject>
#include <QPointer>
#include <zsdk/types.h>

class DeviceCallQueue;
class FFmpegCameraManager;

// Steers the camera at the main window's current position: start and stop of one movement at a time,
// sent to the device channel behind that position. The device calls run on the call queue, in the
// order asked, so a press and its release reach the camera in order without holding up the window.
class PTZController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uchar speed READ speed WRITE setSpeed NOTIFY speedChanged)

public:
    enum Command
    {
        UP = 0,
        DOWN = 1,
        LEFT = 2,
        RIGHT = 3,
        LEFT_TOP = 4,
        LEFT_DOWN = 5,
        RIGHT_TOP = 6,
        RIGHT_DOWN = 7,
        ZOOM_IN = 8,
        ZOOM_OUT = 9,
        FOCUS_NEAR = 10,
        FOCUS_FAR = 11,
    };
    Q_ENUM(Command)

    PTZController(FFmpegCameraManager* manager, DeviceCallQueue* calls, QObject* parent = nullptr);

    uchar speed() const { return m_speed; }
    void setSpeed(uchar speed);
    int channel() const { return m_channel; }

    // Whether the command was sent off (a position with a device channel); commandSent tells how
    // the device answered.
    Q_INVOKABLE bool startCommand(PTZController::Command command);
    Q_INVOKABLE bool stopCommand(PTZController::Command command);

public slots:
    // Follows the manager's current position.
    void init(int position);
    void init();

signals:
    void speedChanged(uchar speed);
    void commandSent(PTZController::Command command, bool stop, bool success);

private:
    bool send(Command command, bool stop);

    QPointer<FFmpegCameraManager> m_manager;
    DeviceCallQueue* m_calls; // the device controller's; outlives this object's calls
    ZSDK_LoginId m_login = nullptr;
    int m_channel = -1; // the device channel of the current position
    uchar m_speed = 4;
};
