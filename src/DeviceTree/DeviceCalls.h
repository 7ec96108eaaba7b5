#pragma once

#include "Items.h"

#include <QStringList>

// The device-control layer's calls that the tree models make. They block (a login may detect the
// protocol through several families), so the models run them on worker threads; each works on
// copies and touches no tree item.
namespace DeviceTree {

// The most channels any family of the device layer reports for one device; a larger count is no
// device's (a damaged or hostile answer) and is refused rather than shown.
constexpr int maxDeviceChannels = 1024;

// The text that refuses a device's channel count above maxDeviceChannels.
QString channelCountRefusal(qint64 reported);

// What a recorder tells about itself and its channels after a login.
struct ChannelProbe
{
    bool loggedIn = false;
    bool infoRead = false;
    int protocol = 0;   // the protocol the login used (the detected one for udid 0)
    int deviceType = 0; // as the layer reports it: 1 recorder, 2 camera
    int totalChannels = 0;
    QStringList names; // empty when they could not be read
};

ChannelProbe probeDeviceChannels(const Device& device);

// Logs in with the pair and logs out again: the login's result code, 0 when it went through.
int tryDeviceLogin(const Device& device, const QString& user, const QString& password);

// The tree's device type for a type number of the layer (search records and device info).
DeviceType::Enum deviceTypeFromLayer(int type);

} // namespace DeviceTree
