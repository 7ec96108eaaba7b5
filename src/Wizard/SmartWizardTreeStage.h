#pragma once

#include "DeviceTree/Items.h"
#include "SmartWizardDeviceModelItem.h"

#include <QList>
#include <QModelIndex>
#include <QVector>

namespace DeviceTree {
class Manager;
}

// The wizard's last step: the devices it set up go into the device tree and onto its final page.
namespace SmartWizardTreeStage {

// The checked rows, in order; a checked recorder (type 1) alone when there is one: its cameras are
// reached through it.
QVector<SmartWizardDeviceModelItem> devicesToAdd(const QVector<SmartWizardDeviceModelItem>& rows);

// The tree's device for a row: reached by address and port with the row's protocol and account.
DeviceTree::Device treeDevice(const SmartWizardDeviceModelItem& row);

// GUI thread: appends at the top of the shown tree (saved at once) every device it does not hold
// yet, and gives the entries it holds already the row's login and password; answers the filter
// proxy's indexes of the new ones.
QList<QModelIndex> addToTree(DeviceTree::Manager& manager, const QVector<SmartWizardDeviceModelItem>& rows);

} // namespace SmartWizardTreeStage
