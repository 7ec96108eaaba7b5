#pragma once

#include "DeviceTree/AccountLookup.h"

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
    // A device's account changed: every window that shows the device logs in with it from now on.
    void takeAccount(const DeviceTree::Device& device);
    // Where every window's logins read their device's account (FFmpegCameraManager::setAccountLookup),
    // the windows made later included; none: the sources' own.
    void setAccountLookup(DeviceTree::AccountLookup lookup);
    // Shutdown: every window's cameras stop and its logins end while the device layer still runs.
    void cleanAll();
    // Every window's cameras stop; their logouts, and the logins already under way, end on the
    // windows' workers (waitForAll).
    void cleanWindows();
    // Waits until every window's device calls have run, at most `timeoutMs` in all (no limit when
    // negative); false when a window's worker is still busy then.
    bool waitForAll(int timeoutMs = -1);

private:
    FFmpegCameraManagerWindowsList() = default;
    QList<std::shared_ptr<FFmpegCameraManager>> managers() const;

    QQmlEngine* m_engine = nullptr;
    mutable std::mutex m_mutex;
    QMap<int, std::shared_ptr<FFmpegCameraManager>> m_managers;
    DeviceTree::AccountLookup m_accounts; // under m_mutex
};
