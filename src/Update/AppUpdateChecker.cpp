/*
 * Fetches the update information once and reduces every outcome to signals. The constructor
 * connects the manager before check() can send the request, and the reply arrives in
 * onFileDownloaded. Network errors, unreadable content and refused addresses emit only finished;
 * an accepted offer emits received first. Both the reply's address, after any redirects, and the
 * download address it names are checked.
 */
#include "AppUpdateChecker.h"

#include <QDebug>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>

AppUpdateChecker::AppUpdateChecker(QUrl infoUrl, QObject* parent)
    : QObject(parent), m_infoUrl(std::move(infoUrl))
{
    qDebug() << "";
    connect(&m_manager, &QNetworkAccessManager::finished, this, &AppUpdateChecker::onFileDownloaded);
}

AppUpdateChecker::~AppUpdateChecker() = default;

void AppUpdateChecker::check()
{
    QNetworkRequest request(m_infoUrl);
    // A redirect may only lead to an address at least as safe (never from https to http).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // In milliseconds: a transfer that stalls for ten seconds is aborted and ends as an error, so
    // finished still comes.
    request.setTransferTimeout(10000);
    m_manager.get(request);
}

bool AppUpdateChecker::isNetworkAccessible() const
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return m_manager.networkAccessible() != QNetworkAccessManager::NotAccessible;
    QT_WARNING_POP
}

void AppUpdateChecker::onFileDownloaded(QNetworkReply* reply)
{
    // Deferred because the reply is still in use while its finished signal is being handled.
    reply->deleteLater();
    if (m_finished)
        return;
    // Set before any signal goes out and not reset here, so one checker serves one check.
    m_finished = true;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "reply error "
                           << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error())
                           << ": " << reply->errorString();
        emit finished();
        return;
    }
    const QByteArray body = reply->readAll();
    qDebug().noquote() << "dataAsString " << QString::fromUtf8(body);
    const std::optional<UpdateInfo> info = parseUpdateInfo(body);
    if (!info) {
        emit finished();
        return;
    }
    // The offer is only taken from a safe source: over https, or from the configured server.
    if (!isTrustedUpdateAddress(reply->url(), m_infoUrl) ||
        !isTrustedUpdateAddress(QUrl(info->downloadUrl), m_infoUrl)) {
        qWarning() << "Update information refused: untrusted address" << reply->url() << info->downloadUrl;
        emit finished();
        return;
    }
    emit received(*info);
    emit finished();
}
