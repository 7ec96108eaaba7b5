#pragma once

#include "Items.h"

#include <QThread>
#include <condition_variable>
#include <mutex>
#include <zsdk/search.h>

// Runs one LAN search through the device-control layer and turns every device found into a
// tree device. Made for one job, started by its owner and deleted when its thread finishes; its
// signals come from the layer's search threads and reach the owner queued.
class SearchWorker : public QThread
{
    Q_OBJECT

public:
    // searchTimeMs: the search library's scan time (time-out kind 4).
    SearchWorker(const QString& login, const QString& password, int searchTimeMs, QObject* parent = nullptr);
    ~SearchWorker() override;

    // The tree device of a search record.
    static DeviceTree::Device deviceFromRecord(const ZSDK_Search_DeviceInfo& info);
    // The newest search asked for so far (its worker's number).
    static quint64 newestSearch();
    // Stops the layer's running search, unless a search newer than `search` was asked for since (the
    // stop is not its own). Waits for the layer: never on the GUI thread.
    static void stopSearch(quint64 search);

signals:
    void deviceFound(const DeviceTree::Device& device, int deviceCount);
    void searchFinished(bool complete, int deviceCount);

protected:
    void run() override;

private:
    static void scanCallback(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* info, void* worker);
    void onEvent(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* info);

    // Order of creation across all workers: the layer runs one search at a time, and only the
    // newest worker may start one, whichever thread gets there first.
    const quint64 m_sequence;
    const QString m_login;
    const QString m_password;
    const int m_searchTimeMs;
    int m_deviceCount = 0;
    std::mutex m_mutex;
    std::condition_variable m_finishedCondition;
    bool m_finished = false;
};
