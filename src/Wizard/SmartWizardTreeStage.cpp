#include "SmartWizardTreeStage.h"

#include "DeviceTree/Manager.h"
#include "DeviceTree/Model.h"
#include "DeviceTree/TreeProxies.h"

namespace SmartWizardTreeStage {

namespace {

// Gives every entry of the tree for the same device the login the wizard set it up with; true when
// the tree holds the device.
bool updateLogins(DeviceTree::Model& model, const DeviceTree::Device& device)
{
    bool held = false;
    model.forEach(
        [&](const QModelIndex& index) {
            const auto* entry = dynamic_cast<const DeviceTree::Device*>(model.itemFromIndex(index));
            if (!entry || entry->getType() != DeviceTree::ItemType::Device || !entry->isSame(device))
                return true;
            held = true;
            if (entry->login != device.login || entry->password != device.password) {
                DeviceTree::Device updated = *entry;
                updated.login = device.login;
                updated.password = device.password;
                model.setDevice(updated, index); // saved with the tree
            }
            return true;
        },
        QModelIndex());
    return held;
}

} // namespace

QVector<SmartWizardDeviceModelItem> devicesToAdd(const QVector<SmartWizardDeviceModelItem>& rows)
{
    QVector<SmartWizardDeviceModelItem> checked;
    for (const SmartWizardDeviceModelItem& row : rows) {
        if (!row.checked)
            continue;
        if (row.deviceType == 1)
            return {row};
        checked << row;
    }
    return checked;
}

DeviceTree::Device treeDevice(const SmartWizardDeviceModelItem& row)
{
    DeviceTree::Device device;
    device.udid = static_cast<DeviceTree::UDID::Enum>(row.protocol);
    if (row.deviceType == 1)
        device.deviceType = DeviceTree::DeviceType::DVR;
    else if (row.deviceType >= 2 && row.deviceType <= 4)
        device.deviceType = DeviceTree::DeviceType::IPC;
    else
        device.deviceType = DeviceTree::DeviceType::Unknown;
    device.connectionType = DeviceTree::ConnectionType::IP;
    device.address = row.ip;
    device.mediaPort = row.port;
    device.login = row.login;
    device.password = row.password;
    device.modified = false;
    return device;
}

QList<QModelIndex> addToTree(DeviceTree::Manager& manager, const QVector<SmartWizardDeviceModelItem>& rows)
{
    QList<QModelIndex> added;
    for (const SmartWizardDeviceModelItem& row : rows) {
        const DeviceTree::Device device = treeDevice(row);
        // Running the wizard again over a device does not list it twice; the entry takes the login
        // the device has now (a password stage may have changed it).
        if (updateLogins(*manager.model(), device))
            continue;
        const QModelIndex index = manager.filterProxyModel()->appendDevice(device, QModelIndex());
        if (index.isValid())
            added << index;
    }
    return added;
}

} // namespace SmartWizardTreeStage
