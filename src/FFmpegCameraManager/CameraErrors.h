#pragma once

#include <QObject>

// The state a camera reports for its grid position in `message`(position, code).
class CameraErrors : public QObject
{
    Q_OBJECT

public:
    enum CameraError
    {
        NO_CONNECTION = 0,
        OK = 1,
        NO_PLAYBACK = 3001,
        CONNECTING = 3002,
        // The device refused the window's login for its user name or password.
        BAD_CREDENTIALS = 3003,
    };
    Q_ENUM(CameraError)

    using QObject::QObject;
};
