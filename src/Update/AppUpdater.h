#pragma once

#include "AppUpdateChecker.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class Config;

// The update check on its schedule: at most once per start, and only when the stored date of
// the next check has come. What the server publishes goes into the configuration (saved with
// the next save); a different version is offered to the user.
class AppUpdater : public QObject
{
    Q_OBJECT

public:
    AppUpdater(Config* config, QString appVersion, QObject* parent = nullptr);
    ~AppUpdater() override;

    void setInfoUrl(const QUrl& url) { m_infoUrl = url; }
    QUrl infoUrl() const { return m_infoUrl; }
    // Replaces the system's answer whether a network can be reached (tests).
    void setNetworkAccessible(std::function<bool()> probe) { m_accessible = std::move(probe); }

    // Starts a check when one is due. True when the caller should look at the stored version at
    // once (every case but an unreachable network); `checkFinished` asks again after a check.
    bool scheduleCheck(const QDate& today);
    bool isChecking() const { return !m_checker.isNull(); }
    // Drops a check still out (its answer is not waited for).
    void cancelCheck();
    // A version different from this build's is published (an empty stored version means none was
    // ever read, not a newer one).
    bool newerVersionStored() const;
    // The download address of the stored offer, when it may be opened.
    QUrl trustedDownloadUrl() const;

signals:
    void updateOffered(const QString& downloadUrl);
    void checkFinished();

private:
    void apply(const UpdateInfo& info, const QDate& today);

    Config* m_config;
    QString m_appVersion;
    QUrl m_infoUrl;
    std::function<bool()> m_accessible;
    QPointer<AppUpdateChecker> m_checker;
};
