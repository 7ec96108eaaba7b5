/*
 * Runs one LAN scan and turns its events into signals. run() starts the scan with itself as user
 * data and then sleeps; the layer's events come in through scanCallback() and onEvent(), which
 * count and convert devices until FINISHED wakes run(). The mutex guards the count and the
 * finished flag, which both sides use.
 */
#include "SearchWorker.h"

#include <QDebug>
#include <zsdk/lifecycle.h>

SearchWorker::SearchWorker(QString login, QString password, int searchTimeSeconds, QObject* parent)
    : QThread(parent), m_login(std::move(login)), m_password(std::move(password)),
      m_searchTimeSeconds(searchTimeSeconds)
{
    qDebug() << "SearchWorker::SearchWorker";
    // The object deletes itself after the thread ends, so it must be created with new and not be
    // touched afterwards.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

SearchWorker::~SearchWorker()
{
    qDebug() << "SearchWorker::~SearchWorker";
}

void SearchWorker::run()
{
    qDebug() << "started";
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deviceCount = 0;
        m_finished = false;
    }
    ZSDK_setTimeout(ZSDK_TIMEOUT_LAN_SCAN, m_searchTimeSeconds * 500, nullptr);
    ZSDK_Search_ScanInfo request;
    request.user = m_login.toStdString();
    request.password = m_password.toStdString();
    // The callback is a plain function pointer, so the worker travels as userData and
    // scanCallback() casts it back. The worker must therefore stay alive until the last event.
    request.callback = &SearchWorker::scanCallback;
    request.userData = this;
    request.noLogin = true;
    ZSDK_Result result;
    const bool started = ZSDK_search_startScan(&request, &result);
    qDebug() << "ZSDK_search_startScan() result:" << result.code << result.vendorCode;
    if (!started) {
        // No event follows a search that did not start: end it here rather than wait for ever.
        emit searchFinished(true, 0);
        return;
    }
    // The lock is taken only after the start call, so an event delivered during that call can take
    // the mutex. If FINISHED has already come, the predicate is true and the wait returns at once.
    std::unique_lock<std::mutex> lock(m_mutex);
    // There is no time limit: only FINISHED ends the wait, and with it the thread.
    m_finishedChanged.wait(lock, [this] { return m_finished; });
    qDebug() << "finished";
}

void SearchWorker::scanCallback(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* info, void* worker)
{
    if (worker)
        static_cast<SearchWorker*>(worker)->onEvent(event, info);
}

void SearchWorker::onEvent(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* info)
{
    // Signals below are emitted with the mutex held, so a directly connected slot runs under the
    // lock and must not wait for another event.
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (event) {
    case ZENTRAVO_SEARCH_STARTED:
        break;
    case SDK_SEARCH_STARTED:
        // Tells receivers that the search is running: complete is false and the count is the one
        // so far.
        emit searchFinished(false, m_deviceCount);
        break;
    case DEVICE_FOUND: {
        if (!info)
            break;
        qDebug() << "deviceInfo->ip:" << QString::fromStdString(info->ip);
        qDebug() << "deviceInfo->udid:" << info->udid;
        qDebug() << "deviceInfo->fwVersion:" << QString::fromStdString(info->fwVersion);
        const DeviceTree::Device device = toDevice(*info);
        qDebug() << device.toString("; ");
        // Raised before the signal, so the first device is reported with count 1.
        ++m_deviceCount;
        emit deviceFound(device, m_deviceCount);
        break;
    }
    case FINISHED:
        // The last signal and the flag share one lock, so run() cannot return before the signal
        // has been emitted.
        emit searchFinished(true, m_deviceCount);
        m_finished = true;
        m_finishedChanged.notify_all();
        break;
    }
}

DeviceTree::Device SearchWorker::toDevice(const ZSDK_Search_DeviceInfo& info)
{
    DeviceTree::Device device;
    device.udid = DeviceTree::UDID::Enum(info.udid);
    // Three layer types fold into IPC, so the tree device no longer tells 2, 3 and 4 apart; an
    // unlisted number becomes Unknown.
    switch (info.deviceType) {
    case 1:
        device.deviceType = DeviceTree::DeviceType::DVR;
        break;
    case 2:
    case 3:
    case 4:
        device.deviceType = DeviceTree::DeviceType::IPC;
        break;
    default:
        device.deviceType = DeviceTree::DeviceType::Unknown;
        break;
    }
    device.connectionType = DeviceTree::ConnectionType::IP;
    // The layer's texts are UTF-8.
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
