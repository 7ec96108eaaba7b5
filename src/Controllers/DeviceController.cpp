#include "DeviceController.h"

#include "ApplyIpWorker.h"
#include "ConnectionInfo.h"
#include "DeviceWorker.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "FindFreeIpWorker.h"
#include "RouteGateway.h"
#include "SettingsController.h"
#include "Utils.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMetaEnum>
#include <QNetworkInterface>
#include <QQmlEngine>
#include <zsdk/play.h>

DeviceController::DeviceController(QObject* parent)
    : QObject(parent), m_ptz(FFmpegCameraManagerWindowsList::instance().getMainManager(), m_calls.get())
{
    qRegisterMetaType<DeviceTree::Device>();
    qRegisterMetaType<DeviceTree::ItemType::Enum>();
    qRegisterMetaType<DeviceInfo>();
    qRegisterMetaType<ZSDK_LoginId>("ZSDK_LoginId");
    connect(FFmpegCameraManagerWindowsList::instance().getMainManager(), &FFmpegCameraManager::loginReplaced,
            this, &DeviceController::onLoginReplaced);
}

void DeviceController::setSettingsController(SettingsController* settings)
{
    if (m_settings)
        disconnect(m_settings, &SettingsController::deviceAccountChanged, this, nullptr);
    m_settings = settings;
    if (settings)
        connect(settings, &SettingsController::deviceAccountChanged, this,
                [](const DeviceTree::Device& device) {
                    FFmpegCameraManagerWindowsList::instance().takeAccount(device);
                });
}

void DeviceController::onLoginReplaced(ZSDK_LoginId dropped, ZSDK_LoginId login)
{
    if (!dropped || dropped != m_currentLogin)
        return;
    qDebug() << "The main window's device takes its new login";
    m_currentLogin = login;
    if (m_settings)
        m_settings->replaceLogin(dropped, login);
}

DeviceController::~DeviceController()
{
    stopAll();
    m_calls.reset(); // runs what is queued while everything it answers to still exists
}

PTZController* DeviceController::ptzControllerOf(int windowID)
{
    // Handed to QML, which must never delete one: they are this controller's.
    if (windowID == 0) {
        QQmlEngine::setObjectOwnership(&m_ptz, QQmlEngine::CppOwnership);
        return &m_ptz;
    }
    std::unique_ptr<PTZController>& ptz = m_windowPtz[windowID];
    if (!ptz) {
        ptz = std::make_unique<PTZController>(FFmpegCameraManagerWindowsList::instance().getManager(windowID),
                                              m_calls.get());
        QQmlEngine::setObjectOwnership(ptz.get(), QQmlEngine::CppOwnership);
    }
    return ptz.get();
}

void DeviceController::registerQml()
{
    qmlRegisterUncreatableType<PTZController>("PTZController", 1, 0, "PTZController",
                                              QStringLiteral("Cannot create an instance of PTZController"));
}

void DeviceController::startWorker()
{
    if (m_worker)
        return;
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("zdevice-worker"));
    auto* worker = new DeviceWorker(m_channelLimit);
    worker->moveToThread(thread);
    m_worker = worker;
    m_workerThread = thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(this, &DeviceController::connectDeviceSignal, worker, &DeviceWorker::connectDevice);
    connect(worker, &DeviceWorker::deviceConnected, this, &DeviceController::onWorkerReport);
    connect(worker, &DeviceWorker::showMessage, this, &DeviceController::showMessage);
    connect(worker, &DeviceWorker::showDialog, this, &DeviceController::showDialog);
    thread->start(QThread::InheritPriority);
    connect(this, &DeviceController::initSettings, this, &DeviceController::onInitDeviceSettings,
            Qt::UniqueConnection);
}

void DeviceController::stopAll()
{
    FFmpegCameraManagerWindowsList::instance().getMainManager()->clean();
    clearCurrent();
    if (m_worker) {
        // A channel-count question still open ends unanswered, and the connections still queued
        // return at once.
        m_worker->cancel();
        m_worker = nullptr;
    }
    // The thread is quit directly (thread-safe), not through a signal of the worker: a stop queued to
    // the worker would wait behind every connection queued before it, and one emitted here would still
    // read the worker's connections while its thread, quitting, deletes it. A thread that outlasted an
    // earlier stop's limit is waited for again.
    if (QThread* thread = m_workerThread) {
        thread->quit();
        // Its connection under way ends within the layer's time-outs; the layer must not go before.
        if (!thread->wait(QDeadlineTimer(m_workerStopLimit)))
            qWarning() << "Device worker still busy after" << m_workerStopLimit.count()
                       << "ms at its stop; left to end by itself";
    }
}

void DeviceController::clearCurrent()
{
    if (m_settings)
        m_settings->clearDeviceInfo();
    m_currentLogin = nullptr;
    m_currentDevice = DeviceTree::Device();
    m_deviceInfo = DeviceInfo();
    setArchiveAvailable(false);
    emit currentDeviceChanged();
}

void DeviceController::setArchiveAvailable(bool available)
{
    if (available == m_archiveAvailable)
        return;
    m_archiveAvailable = available;
    emit archiveAvailableChanged(available);
}

void DeviceController::waitForDeviceCalls()
{
    m_calls->waitForIdle();
}

void DeviceController::disconnectWindow(int windowID)
{
    FFmpegCameraManagerWindowsList::instance().getManager(windowID)->clean();
    // Only the main window drives the settings device: other windows never clear it.
    if (windowID == 0)
        clearCurrent();
}

void DeviceController::setInitSlot(int windowID)
{
    FFmpegCameraManager* manager = FFmpegCameraManagerWindowsList::instance().getManager(windowID);
    auto* context = new QObject(this);
    connect(manager, &FFmpegCameraManager::initFinished, context, [this, context, windowID] {
        delete context; // ends this one-shot reaction
        onCameraManagerInitFinished(windowID);
    });
}

void DeviceController::onCameraManagerInitFinished(int windowID)
{
    emit itemConnected(true, DeviceTree::ItemType::View, windowID);
}

void DeviceController::connectView(const DeviceTree::View& view, int windowID)
{
    if (windowID == 0 && m_settings)
        m_settings->viewConnected();
    setInitSlot(windowID);
    QList<ConnectionInfo> sources;
    for (int i = 0; i < view.childCount(); ++i) {
        const auto* channel = dynamic_cast<const DeviceTree::ViewChannel*>(view.child(i));
        if (!channel) {
            qDebug() << "Invalid view channel." << i;
            continue;
        }
        const DeviceTree::Device& device = channel->device;
        if (device.connectionType != DeviceTree::ConnectionType::IP &&
            device.connectionType != DeviceTree::ConnectionType::MAC) {
            qDebug() << "Unsupported connection type:"
                     << QMetaEnum::fromType<DeviceTree::ConnectionType::Enum>().valueToKey(
                            device.connectionType);
            continue;
        }
        sources.append(ConnectionInfo::fromDevice(device, channel->channelID));
    }
    FFmpegCameraManagerWindowsList::instance().getManager(windowID)->startInit(sources, {}, true);
}

void DeviceController::connectDevice(const DeviceTree::Device& device, int windowID)
{
    // The worker answers with deviceConnected itself; no init reaction is armed for it, so that no
    // later view connection of the window answers twice. The manager is made on this (GUI) thread.
    FFmpegCameraManager* manager = FFmpegCameraManagerWindowsList::instance().getManager(windowID);
    emit connectDeviceSignal(device, windowID, manager->generation());
}

void DeviceController::onWorkerReport(bool success, int windowID, ZSDK_LoginId loginId,
                                      const DeviceTree::Device& device, const DeviceInfo& deviceInfo,
                                      int windowGeneration)
{
    // Disconnected (or given another item) while the report was on its way: its cameras and login
    // went with that clean, and the window's next connection answers for itself.
    if (FFmpegCameraManagerWindowsList::instance().getManager(windowID)->generation() != windowGeneration) {
        qDebug() << "Report of a connection the window" << windowID << "no longer shows: dropped";
        return;
    }
    onDeviceConnected(success, windowID, loginId, device, deviceInfo);
}

void DeviceController::onDeviceConnected(bool success, int windowID, ZSDK_LoginId loginId,
                                         DeviceTree::Device device, DeviceInfo deviceInfo)
{
    if (windowID == 0) {
        if (success) {
            // The window's login of the device now: it may have replaced the one reported already.
            const ZSDK_LoginId shown =
                FFmpegCameraManagerWindowsList::instance().getMainManager()->getLoginID(0);
            m_currentLogin = shown ? shown : loginId;
            m_deviceInfo = deviceInfo;
            m_currentDevice = device;
            emit connectedDeviceUpdated(device);
            emit currentDeviceChanged();
            checkArchiveAvailable();
            if (m_settings)
                m_settings->setDevice(device);
            onInitDeviceSettings(true);
        } else {
            clearCurrent();
        }
    }
    emit itemConnected(success, DeviceTree::ItemType::Device, windowID);
}

void DeviceController::onInitDeviceSettings(bool success)
{
    qDebug() << "DeviceController::onInitDeviceSetting";
    if (!success)
        return;
    qDebug() << "DeviceController::onInitDeviceSetting " << m_currentLogin;
    if (m_settings) {
        m_settings->setLoginId(m_currentLogin);
        m_settings->buildSettingsTree();
    }
}

void DeviceController::checkArchiveAvailable()
{
    const ZSDK_LoginId login = m_currentLogin;
    if (!login)
        return;
    m_calls->post([this, login] {
        bool available = false;
        ZSDK_Result result;
        // A device that cannot tell keeps the Archive button: its archive may still play.
        if (!ZSDK_getArchiveAvailable(login, &available, &result))
            available = true;
        QMetaObject::invokeMethod(
            this,
            [this, login, available] {
                if (login == m_currentLogin) // not an answer about a device that has gone since
                    setArchiveAvailable(available);
            },
            Qt::QueuedConnection);
    });
}

void DeviceController::findFreeIp(const QString& hostName, bool isWiFi)
{
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLoopback() || ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            QString address = ip.toString();
            qDebug() << address;
            address = address.section('%', 0, 0);
            if (address.isEmpty())
                continue;
            const QString gateway = gatewayFromRouteTable(address);
            const int dot = address.lastIndexOf('.');
            const QString prefix = dot >= 0 ? address.left(dot + 1) : address;
            auto* worker = new FindFreeIpWorker(prefix, entry, gateway, hostName, isWiFi);
            connect(worker, &FindFreeIpWorker::foundFreeIp, this, &DeviceController::onFoundFreeIp);
            worker->start(QThread::InheritPriority);
            return;
        }
    }
    // No network of this PC to look in: the asker hears "none found" instead of waiting for ever.
    emit foundFreeIp({}, {}, {}, {}, {}, hostName, isWiFi);
}

void DeviceController::onFoundFreeIp(QString ip, QString netmask, QString gateway, QString hostName,
                                     bool isWiFi)
{
    const QStringList dns = Utils::getDnsServers(gateway).split(',');
    emit foundFreeIp(ip, netmask, gateway, dns.value(0), dns.value(1), hostName, isWiFi);
}

void DeviceController::applyIp(const DeviceTree::Device& device)
{
    auto* worker = new ApplyIpWorker(device);
    connect(worker, &ApplyIpWorker::applyIpFinished, this, &DeviceController::applyIpFinished);
    worker->start(QThread::InheritPriority);
}

void DeviceController::applyChannelCount(int channelCount)
{
    if (m_worker)
        m_worker->applyChannelCount(channelCount);
}
