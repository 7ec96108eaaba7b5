#pragma once

#include <QMap>
#include <QObject>
#include <memory>
#include <mutex>

class FFmpegCameraManager;
class QQmlEngine;

// The one map from video window id to its camera manager (window 0 is the main window).
class FFmpegCameraManagerWindowsList : public QObject
{
    Q_OBJECT

public:
    static FFmpegCameraManagerWindowsList& instance();

    void setEngine(QQmlEngine* engine) { m_engine = engine; }

    Q_INVOKABLE FFmpegCameraManager* getManager(int windowIndex);
    Q_INVOKABLE FFmpegCameraManager* getMainManager();
    Q_INVOKABLE int getWindowsIDByManager(FFmpegCameraManager* manager) const;
    // Shutdown: every window's cameras stop and its logins end while the device layer still runs.
    void cleanAll();

private:
    FFmpegCameraManagerWindowsList() = default;

    QQmlEngine* m_engine = nullptr;
    mutable std::mutex m_mutex;
    QMap<int, std::shared_ptr<FFmpegCameraManager>> m_managers;
};
