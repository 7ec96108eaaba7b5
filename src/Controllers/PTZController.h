#pragma once

#include <QObject>
#include <QPointer>
#include <zsdk/types.h>

class FFmpegCameraManager;

// Steers the camera at the main window's current position: start and stop of one movement at a time,
// sent to the device channel behind that position.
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

    explicit PTZController(FFmpegCameraManager* manager, QObject* parent = nullptr);

    uchar speed() const { return m_speed; }
    void setSpeed(uchar speed);
    int channel() const { return m_channel; }

    Q_INVOKABLE bool startCommand(PTZController::Command command);
    Q_INVOKABLE bool stopCommand(PTZController::Command command);

public slots:
    // Follows the manager's current position.
    void init(int position);
    void init();

signals:
    void speedChanged(uchar speed);

private:
    bool send(Command command, bool stop);

    QPointer<FFmpegCameraManager> m_manager;
    ZSDK_LoginId m_login = nullptr;
    int m_channel = -1; // the device channel of the current position
    uchar m_speed = 4;
};
