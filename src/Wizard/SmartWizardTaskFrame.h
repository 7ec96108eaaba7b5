#pragma once

#include "SmartWizardDeviceModelItem.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// What a stage of the setup wizard may ask of the wizard that runs it: tasks per checked row,
// posts of changed rows back to the table, what the stage page shows, and the wizard's way of
// logging in to a row. The controller provides it; the stages know nothing else of it, so they
// stand below the controller and a test can give them a frame of its own.
//
// Every search (and every close) starts a new generation of the table: a post made for an earlier
// one is dropped, so a late task never brings back a row of a table that was cleared.
class SmartWizardTaskFrame
{
public:
    using Credentials = QPair<QString, QString>; // user, password
    using RowWork = std::function<void(SmartWizardDeviceModelItem row, quint64 generation)>;

    // --- row tasks ---
    // The generation of the current table; a task keeps the one it started with.
    virtual quint64 generation() const = 0;
    // From the start of the close until its end: no dialog opens any more.
    virtual bool closing() const = 0;
    // Any thread: runs the work beside the other row tasks, off the GUI thread; the frame outlives it.
    virtual void runTask(std::function<void()> work) = 0;
    // One task per checked row, in table order, each with its own copy of the row.
    virtual void startRowTasks(const RowWork& work) = 0;

    // --- row posts ---
    // GUI thread: merges the row into the table now.
    virtual void updateItem(const SmartWizardDeviceModelItem& row) = 0;
    // Any thread: merges the row on the GUI thread, unless the table was cleared since `generation`.
    virtual void postUpdate(const SmartWizardDeviceModelItem& row, quint64 generation) = 0;
    // GUI thread: every checked row takes the status.
    virtual void setItemStatus(int status) = 0;

    // --- the stage page ---
    // GUI thread: the page names the stage now in progress.
    virtual void stageStarted(const QString& stage) = 0;
    // Any thread: the operating-mode dialog opens on the GUI thread, unless the table was cleared
    // since `generation` or the wizard is closing.
    virtual void postOperatingModeDialog(quint64 generation) = 0;
    // Any thread: how far a firmware download has come.
    virtual void postDownloadProgress(qint64 bytesReceived, qint64 bytesTotal) = 0;

    // --- row logins ---
    // The pairs a login to a device tries, in order and without repeats: the pair typed for the
    // last search when a user name was typed, then the factory pairs.
    virtual QList<Credentials> loginPairs() const = 0;
    // Any thread: logs in with the row's address and credentials; on success reads the DHCP flag
    // and the firmware identity, logs out, and sets the status. Returns the login's result code.
    virtual int checkConnection(SmartWizardDeviceModelItem& row) const = 0;

protected:
    ~SmartWizardTaskFrame() = default;
};
