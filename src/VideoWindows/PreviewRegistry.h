#pragma once

#include "ConnectionInfo.h"
#include "DevicePort.h"

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class DeviceCallQueue;
class FFmpegCamera;

// The running previews of the video maps: one login and one camera per (window, channel), each
// feeding one QML video item. Lives on the GUI thread and its table is only touched there; the
// blocking login runs on the registry's device thread and hands its result back.
//
// A preview stopped while its login still runs never reaches its item: the login is handed back
// through a ticket that the stop cancels, and the item is held by a guarded pointer that is looked
// at on the GUI thread, where items are destroyed.
//
// A place may show several channels of one device through one login (play with a list of items:
// item i shows the source's channel + i). Every login, camera stop and logout runs on the registry's
// one device thread in the order asked, so a stop never waits on the GUI thread for a device call and
// a new login never overtakes the logout of the preview it replaces (the device layer runs one login
// at a time in any case). The work is handed to that thread through its own mutex, whose hand-over
// ThreadSanitizer sees, unlike a Qt thread pool's.
class PreviewRegistry : public QObject
{
    Q_OBJECT

public:
    explicit PreviewRegistry(std::shared_ptr<DevicePort> port = DevicePort::library(),
                             QObject* parent = nullptr);
    ~PreviewRegistry() override;

    // Logs in to the channel's device and plays its live sub stream into the item (a video item).
    // A preview running at that place is stopped first.
    void play(int windowID, int index, const ConnectionInfo& source, QObject* item);
    // One login for all items; item i plays channel source.channel + i.
    void play(int windowID, int index, const ConnectionInfo& source, const QList<QObject*>& items);
    // Stops the preview and ends its login; nothing when none runs there.
    void stop(int windowID, int index);
    void stopWindow(int windowID);
    void stopAll();
    // Waits until every login and logout started here has ended; false on time-out (none when negative).
    bool waitForDeviceWork(int timeoutMs);

    // A camera plays (or is being started) at that place.
    bool isPlaying(int windowID, int index) const;
    // The login of that place still runs.
    bool isStarting(int windowID, int index) const;
    int count() const { return int(m_entries.size()); }
    // The camera of a playing preview's item (null otherwise); for checks of what it decoded.
    const FFmpegCamera* camera(int windowID, int index, int view = 0) const;
    int cameraCount(int windowID, int index) const;

signals:
    // The camera of that place was made and asked to play.
    void started(int windowID, int index);
    // The login of that place ended, with or without success (not sent for a preview stopped first).
    void loginEnded(int windowID, int index, bool ok);

private:
    using Key = std::pair<int, int>;
    struct Ticket;
    struct Entry;

    void onLoggedIn(Key key, std::shared_ptr<Ticket> ticket);
    // Cuts the entry off its item and answers its device work (stop, logout), to run off the GUI thread.
    std::function<void()> release(Entry& entry);
    void runRelease(Entry& entry);
    void logoutLater(ZSDK_LoginId login);
    void runTask(std::function<void()> task);

    const std::shared_ptr<DevicePort> m_port;
    std::map<Key, Entry> m_entries;

    std::mutex m_tasksMutex;
    std::condition_variable m_tasksDone;
    int m_tasks = 0;
    // Last: its thread ends (running what is queued) before the members it reports to go.
    const std::unique_ptr<DeviceCallQueue> m_queue;
};
