#pragma once

#include "DeviceInfo.h"
#include "DeviceTree/Items.h"

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <zsdk/types.h>

// Connects one device to a video window on the worker thread: logs in (finding the protocol when the
// device has none), reads the device information, asks for the channel count when the device cannot
// tell it, and has the window's camera manager make one camera per channel on this login. A connection
// whose window changed after it was asked (a disconnect, another item) is dropped: no cameras, no
// report, no popup.
class DeviceWorker : public QObject
{
    Q_OBJECT

public:
    // channelLimit: the number of relay connections asked for a recorder (the page's channel limit).
    explicit DeviceWorker(std::function<int()> channelLimit);
    ~DeviceWorker() override;

    // Any thread: the operator's answer of the channel-count dialog (0 or less: dismissed).
    void applyChannelCount(int channelCount);
    // Any thread: an open channel-count question ends unanswered, no later one waits, and a connection
    // asked after it returns at once (the program is closing).
    void cancel();

signals:
    // windowGeneration: the window's state the report belongs to (FFmpegCameraManager::generation);
    // the receiver drops a report whose window has changed since.
    void deviceConnected(bool success, int windowID, ZSDK_LoginId loginId, DeviceTree::Device device,
                         DeviceInfo deviceInfo, int windowGeneration);
    void showMessage(QString text);
    void showDialog(QUrl source);

public slots:
    // windowGeneration: the window's generation when the connection was asked.
    void connectDevice(DeviceTree::Device device, int windowID, int windowGeneration);

private:
    int askChannelCount();
    bool cancelled();
    void fail(int windowID, int windowGeneration, const DeviceTree::Device& device, const QString& text);

    const std::function<int()> m_channelLimit;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    int m_channelCount = -1; // -1: no answer yet
    bool m_cancelled = false;
};
