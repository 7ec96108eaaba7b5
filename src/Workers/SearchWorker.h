#pragma once

#include "DeviceTree/Items.h"

#include <QThread>
#include <condition_variable>
#include <mutex>
#include <zsdk/search.h>

// One LAN search through the device-control layer: every found device becomes a tree device for the
// search model. Made for one search, started, and deleted when its thread ends.
class SearchWorker : public QThread
{
    Q_OBJECT

public:
    SearchWorker(QString login, QString password, int searchTimeSeconds, QObject* parent = nullptr);
    ~SearchWorker() override;

    static void scanCallback(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* info, void* worker);
    // The tree device of one found device (the MAC address kept for the address application).
    static DeviceTree::Device toDevice(const ZSDK_Search_DeviceInfo& info);

signals:
    void deviceFound(DeviceTree::Device device, int deviceCount);
    void searchFinished(bool complete, int deviceCount);

protected:
    void run() override;

private:
    void onEvent(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* info);

    const QString m_login;
    const QString m_password;
    const int m_searchTimeSeconds;
    int m_deviceCount = 0;
    std::mutex m_mutex;
    std::condition_variable m_finishedChanged;
    bool m_finished = false;
};
