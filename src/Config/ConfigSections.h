#pragma once

#include <QJsonArray>

// What the configuration file carries for other subsystems besides the device tree: the cloud
// accounts and the layout of the video windows. Each subsystem implements its section; until it
// is present, the section read is kept as it was and written back unchanged.

class CloudAccountsSection
{
public:
    virtual ~CloudAccountsSection() = default;
    // True when the accounts were read (a non-empty list of account objects).
    virtual bool load(const QJsonArray& accounts) = 0;
    virtual QJsonArray save() const = 0;
    // Shows the tree of the cloud account at that index; false when it could not be built.
    virtual bool initCloudDeviceTree(int index) = 0;
};

class VideoWindowsSection
{
public:
    virtual ~VideoWindowsSection() = default;
    virtual void load(const QJsonArray& windows) = 0;
    virtual QJsonArray save() const = 0;
};

// Keeps the accounts of the file while no cloud subsystem reads them; shows no cloud tree.
class KeptCloudAccounts : public CloudAccountsSection
{
public:
    bool load(const QJsonArray& accounts) override;
    QJsonArray save() const override { return m_accounts; }
    bool initCloudDeviceTree(int) override { return false; }

private:
    QJsonArray m_accounts;
};

// Keeps the window layout of the file while no video subsystem reads it.
class KeptVideoWindows : public VideoWindowsSection
{
public:
    void load(const QJsonArray& windows) override { m_windows = windows; }
    QJsonArray save() const override { return m_windows; }

private:
    QJsonArray m_windows;
};
