#include "SearchWorker.h"

#include "DeviceCalls.h"

#include <QDebug>
#include <atomic>
#include <chrono>
#include <zsdk/lifecycle.h>

namespace {

// A search that never reports its end is given up after this long beyond its own times.
constexpr int finishMarginMs = 60000;

std::atomic<quint64> newestWorker{0};
std::mutex startMutex;

} // namespace

SearchWorker::SearchWorker(const QString& login, const QString& password, int searchTimeMs, QObject* parent)
    : QThread(parent), m_sequence(++newestWorker), m_login(login), m_password(password),
      m_searchTimeMs(searchTimeMs)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

SearchWorker::~SearchWorker()
{
    wait();
}

DeviceTree::Device SearchWorker::deviceFromRecord(const ZSDK_Search_DeviceInfo& info)
{
    using namespace DeviceTree;
    Device device;
    device.udid = static_cast<UDID::Enum>(info.udid);
    device.deviceType = deviceTypeFromLayer(info.deviceType);
    device.connectionType = ConnectionType::IP;
    device.address = QString::fromStdString(info.ip);
    device.mediaPort = info.port;
    device.mask = QString::fromStdString(info.netmask);
    device.gateway = QString::fromStdString(info.gateway);
    device.dns1 = QString::fromStdString(info.dns1);
    device.dns2 = QString::fromStdString(info.dns2);
    device.isZentravoDevice = info.isZentravoDevice;
    device.mac = QString::fromStdString(info.mac);
    return device;
}

quint64 SearchWorker::newestSearch()
{
    return newestWorker.load();
}

void SearchWorker::stopSearch(quint64 search)
{
    // Under the start's lock: no newer search begins between the check and the stop.
    const std::lock_guard startLock(startMutex);
    if (search == newestWorker.load())
        ZSDK_search_stopScan(nullptr);
}

void SearchWorker::run()
{
    qDebug() << "started";
    {
        std::lock_guard lock(m_mutex);
        m_deviceCount = 0;
        m_finished = false;
    }
    ZSDK_setTimeout(ZSDK_TIMEOUT_LAN_SCAN, m_searchTimeMs, nullptr);
    ZSDK_Search_ScanInfo request;
    request.user = m_login.toStdString();
    request.password = m_password.toStdString();
    request.callback = &SearchWorker::scanCallback;
    request.userData = this;
    request.noLogin = true;
    ZSDK_Result result;
    bool started = false;
    {
        std::lock_guard startLock(startMutex);
        if (m_sequence != newestWorker.load()) {
            // A newer search was asked for before this one began: it would only stop this one.
            qDebug() << "superseded before it started";
            emit searchFinished(true, 0);
            return;
        }
        started = ZSDK_search_startScan(&request, &result);
    }
    qDebug() << "ZSDK_search_startScan() result:" << static_cast<int>(result.code) << result.vendorCode;
    if (!started) {
        // No event will come: the search is over before it began.
        emit searchFinished(true, 0);
        return;
    }
    int32_t vendorSearchMs = 0;
    ZSDK_getTimeout(ZSDK_TIMEOUT_VENDOR_SEARCH, &vendorSearchMs, nullptr);
    std::unique_lock lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(qint64(m_searchTimeMs) + vendorSearchMs + finishMarginMs);
    if (!m_finishedCondition.wait_until(lock, deadline, [this] { return m_finished; })) {
        qWarning() << "The LAN search did not end in time; stopping it.";
        lock.unlock();
        // Returns once no callback runs any more: this worker may then go.
        ZSDK_search_stopScan(nullptr);
        lock.lock();
        if (!m_finished)
            emit searchFinished(true, m_deviceCount);
    }
    qDebug() << "finished";
}

void SearchWorker::scanCallback(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* info, void* worker)
{
    static_cast<SearchWorker*>(worker)->onEvent(event, info);
}

void SearchWorker::onEvent(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* info)
{
    std::lock_guard lock(m_mutex);
    switch (event) {
    case SDK_SEARCH_STARTED:
        emit searchFinished(false, m_deviceCount);
        break;
    case DEVICE_FOUND: {
        if (!info)
            break;
        qDebug() << "deviceInfo->ip:" << QString::fromStdString(info->ip);
        qDebug() << "deviceInfo->udid:" << info->udid;
        qDebug() << "deviceInfo->fwVersion:" << QString::fromStdString(info->fwVersion);
        const DeviceTree::Device device = deviceFromRecord(*info);
        qDebug() << device.toString(QStringLiteral("; "));
        ++m_deviceCount;
        emit deviceFound(device, m_deviceCount);
        break;
    }
    case FINISHED:
        emit searchFinished(true, m_deviceCount);
        m_finished = true;
        m_finishedCondition.notify_all();
        break;
    default:
        break;
    }
}
