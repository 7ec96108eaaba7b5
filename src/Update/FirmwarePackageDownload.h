#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

// What became of one request for a firmware package.
struct FirmwarePackageResult
{
    enum class Outcome
    {
        Cached,         // a file with the expected digest was in the cache already
        Downloaded,     // fetched, checked and now in the cache
        BadAddress,     // the download address names no usable package file
        NetworkError,   // the transfer failed (refused, reset, cut short, ...)
        TimedOut,       // no data came for longer than the transfer time-out
        HttpError,      // the answer was not an HTTP 2xx
        EmptyPackage,   // the answer carried no bytes
        DigestMismatch, // the bytes do not have the expected MD5 digest
        WriteError,     // the cache file could not be written
        Aborted,        // ended by its abort (the close) before it was over
    };

    Outcome outcome = Outcome::BadAddress;
    QString folder;     // the cache folder, where the layer may unpack
    QString path;       // the package in the cache; holds it only when ok()
    int httpStatus = 0; // 0 when no HTTP answer came
    QString reason;     // why it failed, for the log; empty when ok()

    bool ok() const { return outcome == Outcome::Cached || outcome == Outcome::Downloaded; }
};

// Ends a package download from another thread (the close). Shared by the one who may abort and
// the download: an abort before the download starts ends it at its start.
class FirmwareDownloadAbort
{
public:
    void abort();
    bool aborted() const;

private:
    friend class FirmwarePackageDownload;
    // While a transfer runs: ends it on its own thread. Called under the lock, so the transfer
    // outlives the call.
    void setTransferAbort(std::function<void()> abortTransfer);

    mutable std::mutex m_mutex;
    bool m_aborted = false;
    std::function<void()> m_abortTransfer;
};

// Brings a firmware package into the firmware cache, for the wizard and the settings page alike.
// A cached file whose MD5 digest matches is used again; otherwise the package is downloaded and
// kept only after an HTTP 2xx answer without a network error, within the transfer time-out, with
// at least one byte and the expected MD5 digest (compared ignoring letter case). The bytes go to
// a temporary file that replaces the cache file only then: a failed download leaves nothing.
class FirmwarePackageDownload : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTransferTimeoutMs = 10000;

    explicit FirmwarePackageDownload(QObject* parent = nullptr);
    ~FirmwarePackageDownload() override;

    // The longest pause in the transfer before it counts as stalled.
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }
    // What may end the download before it is over (none: it runs to its end or its time-out).
    void setAbort(std::shared_ptr<FirmwareDownloadAbort> abort) { m_abort = std::move(abort); }

    // Blocks the calling thread, which runs an event loop of its own meanwhile: a pool task of the
    // wizard, or the GUI thread of the settings page under its wait popup.
    FirmwarePackageResult fetch(const QString& md5, const QString& downloadAddress);

signals:
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
    std::shared_ptr<FirmwareDownloadAbort> m_abort;
};
