#include "DeviceWorker.h"

#include "ConnectionInfo.h"
#include "DeviceTree/DeviceCalls.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "LoginRecord.h"
#include "Utils.h"
#include "ZsdkErrorText.h"

#include <QDebug>
#include <QMetaEnum>
#include <QUrl>
#include <zsdk/lifecycle.h>

DeviceWorker::DeviceWorker(std::function<int()> channelLimit) : m_channelLimit(std::move(channelLimit))
{
    qDebug() << "DeviceWorker::DeviceWorker";
}

DeviceWorker::~DeviceWorker()
{
    // The GUI thread's cancel() reaches this thread through Qt's event queue, whose lock the thread
    // checker cannot see; taking the lock once more shows it that cancel() is over.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    qDebug() << "DeviceWorker::~DeviceWorker";
}

void DeviceWorker::applyChannelCount(int channelCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channelCount = channelCount;
    m_answered.notify_all();
}

void DeviceWorker::cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = true;
    m_answered.notify_all();
}

bool DeviceWorker::cancelled()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled;
}

int DeviceWorker::askChannelCount()
{
    // The lock is taken before the dialog shows, so its answer cannot come before the wait.
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_cancelled)
        return 0;
    m_channelCount = -1;
    emit showDialog(QUrl(QStringLiteral("qrc:/qml/DeviceTree/DialogChannelCount.qml")));
    m_answered.wait(lock, [this] { return m_cancelled || m_channelCount >= 0; });
    return m_cancelled ? 0 : m_channelCount;
}

namespace {

FFmpegCameraManager* managerOf(int windowID)
{
    return FFmpegCameraManagerWindowsList::instance().getManager(windowID);
}

// The window was disconnected or given another item after the connection was asked: nobody waits
// for this connection any more, and a report of it would answer the window's next one.
bool superseded(int windowID, int windowGeneration)
{
    if (managerOf(windowID)->generation() == windowGeneration)
        return false;
    qDebug() << "Window" << windowID << "changed since the connection was asked: connection dropped";
    return true;
}

} // namespace

void DeviceWorker::fail(int windowID, int windowGeneration, const DeviceTree::Device& device,
                        const QString& text)
{
    if (superseded(windowID, windowGeneration))
        return;
    emit showMessage(text);
    emit deviceConnected(false, windowID, nullptr, device, DeviceInfo(), windowGeneration);
}

void DeviceWorker::connectDevice(DeviceTree::Device device, int windowID, int windowGeneration)
{
    qDebug() << "DeviceWorker::connectDevice";
    if (cancelled()) {
        qDebug() << "Device worker cancelled: connection skipped";
        return;
    }
    if (superseded(windowID, windowGeneration))
        return;
    device.loginValid = true;
    const bool detect = device.udid == DeviceTree::UDID::UNDEFINED;
    const int relayConnections =
        device.deviceType == DeviceTree::DeviceType::DVR && m_channelLimit ? m_channelLimit() : 1;
    ZSDK_LoginInfo login =
        DeviceTasks::loginRecord(device, DeviceTasks::PortRule::MediaPort, relayConnections);
    qDebug() << "device.address.toStdString(); " << device.address;
    qDebug() << "device.connectionType "
             << QMetaEnum::fromType<DeviceTree::ConnectionType::Enum>().valueToKey(device.connectionType);
    qDebug() << "device.mediaPort; " << device.mediaPort;

    ZSDK_Result result;
    if (detect && Utils::validateMac(device.address)) {
        ZSDK_GeneralDeviceInfo general;
        ZSDK_getGeneralDeviceInfo(&login, &general, &result);
        qDebug() << "ZSDK_getGeneralDeviceInfo() res:" << result.code << result.vendorCode;
        if (result.code == ZSDK_OK) {
            login.protocol = general.udid;
            qDebug() << "ZSDK_getGeneralDeviceInfo() udid :" << general.udid;
        }
    }

    ZSDK_login(&login, &result);
    qDebug() << "ZSDK_login() res:" << result.code << result.vendorCode;
    if (result.code != ZSDK_OK) {
        if (result.code == ZSDK_ERR_BAD_CREDENTIALS)
            device.loginValid = false;
        device.udid = DeviceTree::UDID::UNDEFINED;
        fail(windowID, windowGeneration, device, zsdkErrorText(result.code));
        return;
    }
    qDebug() << "ZSDK_login() loginInfo.loginId:" << login.loginId;

    ZSDK_DeviceInfo info;
    if (!ZSDK_getDeviceInfo(login.loginId, &info, &result)) {
        qDebug() << "ZSDK_getDeviceInfo() error:" << result.code << result.vendorCode;
        // Nobody else holds this login: it ends here.
        ZSDK_logout(login.loginId, nullptr);
        fail(windowID, windowGeneration, DeviceTree::Device(), zsdkErrorText(result.code));
        return;
    }
    device.udid = DeviceTree::UDID::Enum(login.protocol);
    device.deviceType = DeviceTree::DeviceType::Enum(info.deviceType);

    int channelCount = info.totalChannels;
    if (detect && login.protocol == DeviceTree::UDID::WIFIKITSDK) {
        channelCount = askChannelCount();
        info.totalChannels = channelCount;
    }
    if (channelCount > DeviceTree::maxDeviceChannels) {
        // One camera and one thread per channel: a count no device has is refused, not obeyed.
        qDebug() << "Channel count refused:" << channelCount;
        ZSDK_logout(login.loginId, nullptr);
        fail(windowID, windowGeneration, device, DeviceTree::channelCountRefusal(channelCount));
        return;
    }
    if (channelCount <= 0) {
        // Dismissed question, shutdown, or a device without channels: no window of cameras.
        qDebug() << "No channels to connect";
        ZSDK_logout(login.loginId, nullptr);
        fail(windowID, windowGeneration, device, zsdkErrorText(ZSDK_ERR_FAILED));
        return;
    }
    device.channelCount = channelCount;

    QList<ConnectionInfo> sources;
    for (int i = 0; i < channelCount; ++i)
        sources.append(ConnectionInfo::fromDevice(device, i));
    LoginMap known;
    known.insert(sources.front(), login.loginId);
    // Only while the window is as it was when the connection was asked; else the login goes too.
    const std::optional<int> installed =
        managerOf(windowID)->createCamerasFor(windowGeneration, sources, known);
    if (!installed) {
        qDebug() << "Window" << windowID << "changed during the connection: connection dropped";
        return;
    }

    DeviceInfo deviceInfo;
    deviceInfo.deviceType = info.deviceType;
    deviceInfo.typeName = QString::fromStdString(info.typeName);
    deviceInfo.firmwareStamp = QString::fromStdString(info.firmwareStamp);
    deviceInfo.totalChannels = info.totalChannels;
    deviceInfo.analogChannels = info.analogChannels;
    deviceInfo.digitalChannels = info.digitalChannels;
    emit deviceConnected(true, windowID, login.loginId, device, deviceInfo, *installed);
}
