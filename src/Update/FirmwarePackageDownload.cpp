/*
 * Brings one firmware package into the cache and blocks until the result is known. fetch() first
 * asks Utils::checkFirmwareFile for a cached copy, which also names the target file. If there is
 * none, the reply is streamed into a QSaveFile and hashed on the way, while a local event loop
 * runs. Once the loop ends, a chain of checks picks the outcome, and its last link commits the
 * file. FirmwareDownloadAbort lets another thread end the transfer by posting to the reply instead
 * of touching it.
 */
#include "FirmwarePackageDownload.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <Utils.h>

namespace {

using Outcome = FirmwarePackageResult::Outcome;

// Hands back the same result, so an early exit can set outcome and reason and return in one
// statement. Folder, path and HTTP status keep what was filled in before.
FirmwarePackageResult& fail(FirmwarePackageResult& result, Outcome outcome, const QString& reason)
{
    result.outcome = outcome;
    result.reason = reason;
    return result;
}

} // namespace

void FirmwareDownloadAbort::abort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted = true;
    if (m_abortTransfer)
        m_abortTransfer();
}

bool FirmwareDownloadAbort::aborted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aborted;
}

void FirmwareDownloadAbort::setTransferAbort(std::function<void()> abortTransfer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_abortTransfer = std::move(abortTransfer);
    // An abort may arrive after fetch() tested the flag but before this function is installed. It
    // found nothing to call then, so it is carried out here.
    if (m_aborted && m_abortTransfer)
        m_abortTransfer();
}

FirmwarePackageDownload::FirmwarePackageDownload(QObject* parent) : QObject(parent) {}

FirmwarePackageDownload::~FirmwarePackageDownload() = default;

FirmwarePackageResult FirmwarePackageDownload::fetch(const QString& md5, const QString& downloadAddress)
{
    FirmwarePackageResult result;
    // The cache compares lower-case digests; the service may send either case.
    const QString expected = md5.trimmed().toLower();
    // Folder and path are filled in even when this answers false, unless the address yields no
    // file name. The empty path then leads to BadAddress below. A cache hit is returned before the
    // abort is looked at.
    if (Utils::checkFirmwareFile(expected, downloadAddress, result.folder, result.path)) {
        result.outcome = Outcome::Cached;
        return result;
    }
    if (m_abort && m_abort->aborted())
        return fail(result, Outcome::Aborted, QStringLiteral("aborted before it began"));
    const QUrl url(downloadAddress, QUrl::TolerantMode);
    if (result.path.isEmpty() || !url.isValid())
        return fail(result, Outcome::BadAddress, QStringLiteral("no package file in the download address"));

    QSaveFile file(result.path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(result, Outcome::WriteError, file.errorString());

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply = manager.get(request); // owned by the manager

    QCryptographicHash hash(QCryptographicHash::Md5);
    qint64 received = 0;
    bool writeFailed = false;
    const auto takeBytes = [&] {
        if (!reply->isOpen()) // an aborted reply is closed
            return;
        const QByteArray chunk = reply->readAll();
        hash.addData(chunk);
        received += chunk.size();
        // After a failed write the transfer still runs on and is hashed, but nothing more is
        // written. The failure is reported once the transfer itself turns out to be good.
        if (!writeFailed && file.write(chunk) != chunk.size())
            writeFailed = true;
    };
    QEventLoop loop;
    // The loop is the context object and is destroyed before the hash and the reply, so no late
    // signal can run takeBytes on dead locals.
    connect(reply, &QNetworkReply::readyRead, &loop, takeBytes);
    connect(reply, &QNetworkReply::downloadProgress, this, &FirmwarePackageDownload::downloadProgress);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool aborted = false;
    if (m_abort) {
        // Asked from another thread: the reply is ended on its own, from its event loop below.
        m_abort->setTransferAbort([reply, &aborted] {
            QMetaObject::invokeMethod(
                reply,
                [reply, &aborted] {
                    aborted = true;
                    reply->abort();
                },
                Qt::QueuedConnection);
        });
    }
    // A quit has no effect on a loop that is not running, so entering it after the reply has
    // finished would wait forever.
    if (!reply->isFinished())
        loop.exec();
    // Taking the lock here waits for a running abort() and lets no later one reach the reply. An
    // abort already posted but not yet run is dropped with the reply, and the outcome then follows
    // from the transfer.
    if (m_abort)
        m_abort->setTransferAbort({});
    // Collects what is still buffered after the last readyRead; without it the digest could miss
    // the tail.
    takeBytes();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.httpStatus = status.isValid() ? status.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    // Tested first because reply->abort() also reports OperationCanceledError, which would
    // otherwise count as a time-out.
    if (aborted) {
        fail(result, Outcome::Aborted, QStringLiteral("aborted after %1 bytes").arg(received));
    } else if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        // Otherwise only a transfer time-out aborts the reply.
        fail(result, Outcome::TimedOut,
             QStringLiteral("no data for %1 ms after %2 bytes").arg(m_transferTimeoutMs).arg(received));
    } else if (result.httpStatus != 0 && (result.httpStatus < 200 || result.httpStatus > 299)) {
        // Comes before the general error test, since a 404 sets a network error as well and would
        // lose its status.
        fail(result, Outcome::HttpError, QStringLiteral("HTTP status %1").arg(result.httpStatus));
    } else if (error != QNetworkReply::NoError) {
        fail(result, Outcome::NetworkError, reply->errorString());
    } else if (result.httpStatus == 0) {
        // A transfer without error or status did not go over HTTP, as with a file: address.
        fail(result, Outcome::HttpError, QStringLiteral("no HTTP answer"));
    } else if (writeFailed) {
        fail(result, Outcome::WriteError, file.errorString());
    } else if (received == 0) {
        fail(result, Outcome::EmptyPackage, QStringLiteral("the package is empty"));
    } else if (QString::fromLatin1(hash.result().toHex()) != expected) {
        // toHex() gives lower-case digits, which is why the expected digest was lowered at the
        // start.
        fail(
            result, Outcome::DigestMismatch,
            QStringLiteral("MD5 %1 instead of %2").arg(QString::fromLatin1(hash.result().toHex()), expected));
    } else if (!file.commit()) {
        fail(result, Outcome::WriteError, file.errorString());
    } else {
        result.outcome = Outcome::Downloaded;
        return result;
    }
    file.cancelWriting(); // the temporary file goes with the QSaveFile
    qWarning().noquote() << "Firmware download failed:" << result.reason;
    return result;
}
