#include "SmartWizardTreeStage.h"

#include "DeviceTree/Manager.h"
#include "DeviceTree/Model.h"
#include "DeviceTree/TreeProxies.h"

namespace SmartWizardTreeStage {

namespace {

bool treeHolds(const DeviceTree::Item& item, const DeviceTree::Device& device)
{
    for (int i = 0; i < item.childCount(); ++i) {
        const DeviceTree::Item* child = item.child(i);
        if (child->getType() == DeviceTree::ItemType::Device &&
            static_cast<const DeviceTree::Device*>(child)->isSame(device))
            return true;
        if (treeHolds(*child, device))
            return true;
    }
    return false;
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
        if (treeHolds(*manager.model()->root(), device)) {
            manager.updateDeviceAccount(device);
            continue;
        }
        const QModelIndex index = manager.filterProxyModel()->appendDevice(device, QModelIndex());
        if (index.isValid())
            added << index;
    }
    return added;
}

} // namespace SmartWizardTreeStage
