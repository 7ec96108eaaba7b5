#pragma once

#include "DeviceTaskRunner.h"
#include "DeviceTree/Items.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <zsdk/types.h>

// The device the settings configure (the one connected to the main video window): its tree entry,
// its login, the generation that ties a page's values to it, and the one way the settings call it.
// Every call runs off the GUI thread; its answer reaches the page only while this device is still
// the connected one. The pages depend on this object alone for their device.
class ConnectedDevice : public QObject
{
    Q_OBJECT

public:
    explicit ConnectedDevice(QObject* parent = nullptr);

    // The tree entry of the device that is connecting (its login follows).
    void setDevice(const DeviceTree::Device& device);
    // A new login (or none): a new generation; what the pages read of the previous one goes.
    void setLogin(ZSDK_LoginId login);
    // The video window replaced a login the device no longer took: the same device goes on with the
    // new one, and what the pages read stays theirs. The calls queued meanwhile run on the new one.
    void replaceLogin(ZSDK_LoginId dropped, ZSDK_LoginId login)
    {
        m_login->compare_exchange_strong(dropped, login);
    }
    // The device's account changed on the device (a new password, a factory reset).
    void setAccount(const QString& user, const QString& password)
    {
        m_device.login = user;
        m_device.password = password;
    }
    const DeviceTree::Device& device() const { return m_device; }
    // The main window took a saved view (after letting go of its device): no device of the settings
    // is shown, and whatever waited to come back into the window lets it be.
    void viewConnected() { emit viewShown(); }
    ZSDK_LoginId login() const { return *m_login; }
    // Which connection this is: an answer that comes by another way than call() (a maintenance
    // thread's) is for this device only while the generation is unchanged.
    quint64 generation() const { return m_tasks.generation(); }

    // Runs `call` off the GUI thread with this device's login as it is when the call runs (a login
    // replaced meanwhile gives its successor; another device's connection never does), and `apply`
    // with its answer on the GUI thread unless another device came meanwhile. Ordered calls keep
    // their order.
    template <typename Answer>
    void call(std::function<Answer(ZSDK_LoginId)> call, std::function<void(const Answer&)> apply,
              DeviceTasks::TaskOptions options = {});
    // Returns once the calls started so far have run (their answers may still be queued).
    void waitForCalls() { m_tasks.waitForIdle(); }
    bool waitForCalls(int timeoutMs) { return m_tasks.waitForIdle(timeoutMs); }

signals:
    // Another device (or none): every page forgets what it read.
    void changed();
    void viewShown();
    void showWait(const QString& text);
    void closeWait();
    void showMessage(const QString& text);

private:
    // The login of one connection, shared with the calls started on it: a replacement reaches the
    // calls still queued, and a new connection (setLogin) gets a cell of its own, so that a call
    // asked for the previous device never runs on the next one's login.
    using LoginCell = std::atomic<ZSDK_LoginId>;
    DeviceTree::Device m_device;
    std::shared_ptr<LoginCell> m_login = std::make_shared<LoginCell>(nullptr);
    DeviceTasks::DeviceTaskRunner m_tasks; // last: it waits for the calls before the rest goes
};

template <typename Answer>
void ConnectedDevice::call(std::function<Answer(ZSDK_LoginId)> call, std::function<void(const Answer&)> apply,
                           DeviceTasks::TaskOptions options)
{
    m_tasks.run<Answer>([login = m_login, call = std::move(call)] { return call(login->load()); },
                        std::move(apply), std::move(options));
}
