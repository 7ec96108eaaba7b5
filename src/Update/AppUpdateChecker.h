#pragma once

#include "UpdateInfo.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <functional>

class QNetworkReply;

// One check of the update server: a GET of the information file. The access manager works
// asynchronously on the thread of the checker, so the answer is read there too; no thread of
// its own is needed.
class AppUpdateChecker : public QObject
{
    Q_OBJECT

public:
    explicit AppUpdateChecker(QUrl infoUrl, QObject* parent = nullptr);
    ~AppUpdateChecker() override;

    // Issues the request and returns at once.
    void check();
    // False when the system says no network can be reached (an undetermined state counts as
    // reachable: a machine without a network manager reports nothing).
    bool isNetworkAccessible() const;

signals:
    // A readable, trusted information file arrived; emitted before `finished`.
    void received(const UpdateInfo& info);
    // Exactly once per check, whatever the outcome.
    void finished();

private:
    void onFileDownloaded(QNetworkReply* reply);

    QUrl m_infoUrl;
    QNetworkAccessManager m_manager;
    bool m_finished = false;
};
