#pragma once

#include "AlarmMotionModels.h"

#include <QObject>
#include <memory>
#include <vector>
#include <zsdk/settings.h>
#include <zsdk/types.h>

class DeviceCallQueue;
class QQmlEngine;

// The motion pages' object: the motion settings of every camera from the last successful read,
// with the login they were read with. Reads and writes run off the GUI thread, one at a time in
// the order they were started, behind the wait popup.
class AlarmSettingsManager : public QObject
{
    Q_OBJECT

public:
    explicit AlarmSettingsManager(QObject* parent = nullptr);
    ~AlarmSettingsManager() override;

    // Both start a task and return true.
    bool getSettings(ZSDK_LoginId login);
    bool setSettings();
    void registerQml(QQmlEngine* engine);
    // Returns once the tasks started so far have run (their results may still be queued).
    void waitForTasks();

    AlarmMotionSettingsModel* model() { return &m_model; }
    ZSDK_LoginId login() const { return m_login; }
    bool hasSettings() const { return m_list != nullptr; }

signals:
    void showWait(const QString& text);
    void showMessage(const QString& text);
    void closeWait();

private:
    using List = std::vector<ZSDK_VideoMotionSettings>;
    // On the GUI thread: the list of a read and its login become the manager's together.
    void adopt(ZSDK_LoginId login, std::unique_ptr<List> list);
    // On the GUI thread after a failed read: another device's list is not kept for this one.
    void forgetUnless(ZSDK_LoginId login);

    AlarmMotionSettingsModel m_model;
    ZSDK_LoginId m_login = nullptr;
    std::unique_ptr<List> m_list;
    std::unique_ptr<DeviceCallQueue> m_tasks; // last: its thread ends before the members it uses
};
