/*
 * Decides when to ask for updates and stores the answer in the configuration. scheduleCheck
 * creates a checker, whose received signal leads to apply and whose finished signal ends the
 * check.
 */
#include "AppUpdater.h"

#include "Config.h"

#include <QDebug>

AppUpdater::AppUpdater(Config* config, QString appVersion, QObject* parent)
    : QObject(parent), m_config(config), m_appVersion(std::move(appVersion))
{}

AppUpdater::~AppUpdater()
{
    cancelCheck();
}

void AppUpdater::cancelCheck()
{
    // Deleting also drops its connections, so a cancelled check emits no checkFinished; with no
    // checker this does nothing.
    delete m_checker.data();
}

bool AppUpdater::scheduleCheck(const QDate& today)
{
    const QDate due = m_config->nextUpdate();
    // Without a valid stored date the check is due at once, as it is on the due day itself.
    if (due.isValid() && today < due)
        return true;
    auto* checker = new AppUpdateChecker(m_infoUrl, this);
    const bool accessible = m_accessible ? m_accessible() : checker->isNetworkAccessible();
    if (!accessible) {
        delete checker;
        return false;
    }
    delete m_checker.data();
    m_checker = checker;
    connect(checker, &AppUpdateChecker::received, this,
            [this, today](const UpdateInfo& info) { apply(info, today); });
    connect(checker, &AppUpdateChecker::finished, this, [this, checker] {
        // Deferred as the checker is still emitting; isChecking() stays true until it is really
        // deleted.
        checker->deleteLater();
        emit checkFinished();
    });
    checker->check();
    return true;
}

void AppUpdater::apply(const UpdateInfo& info, const QDate& today)
{
    m_config->setServerVersion(info.version);
    // Only an equal version moves the date, from 1 March to 8 March for example. A different one
    // leaves it unchanged, so the next call finds the check due again.
    if (info.version == m_appVersion) {
        m_config->setNextUpdate(today.addDays(7));
        return;
    }
    m_config->setUrlUpdate(info.downloadUrl);
    emit updateOffered(info.downloadUrl);
}

bool AppUpdater::newerVersionStored() const
{
    const QString stored = m_config->serverVersion();
    return !stored.isEmpty() && stored != m_appVersion;
}

QUrl AppUpdater::trustedDownloadUrl() const
{
    const QUrl url(m_config->urlUpdate());
    return isTrustedUpdateAddress(url, m_infoUrl) ? url : QUrl();
}
