/*
 * Runs the NetSDK part of a LAN search. The search call gets this worker as its user pointer, and
 * the static callback uses that pointer to turn each reported record into a device entry in
 * devices_. The base class's exec runs only after the search call has reported success.
 */
#include "netsdk/NetsdkSearchWorker.h"

#include "core/Log.h"
#include "core/Utils.h"

namespace zsdk::search {
namespace {

// Registration happens as a side effect of initialising this constant, so no explicit call is
// needed.
const bool kInstalled = installVendorSearch<NetsdkSearchWorker>(1);

} // namespace

NetsdkSearchCalls NetsdkSearchCalls::linked()
{
    return NetsdkSearchCalls{::H264_DVR_SearchDevice_V2, ::NetSdk_GetLastError};
}

ZSDK_Search_DeviceInfo NetsdkSearchWorker::deviceOf(const NetsdkSearchRecord& record)
{
    ZSDK_Search_DeviceInfo device = vendorDevice(1);
    device.ip = ipv4ToString(record.ip);
    device.netmask = ipv4ToString(record.netmask);
    device.gateway = ipv4ToString(record.gateway);
    device.port = record.port;
    device.mac = toUpper(fieldText(record.mac));
    return device;
}

void NetsdkSearchWorker::searchDeviceCallback(const NetsdkSearchRecord* record, void* user)
{
    traceLine("CALL_METHOD searchDeviceCallback ");
    if (record && user) {
        static_cast<NetsdkSearchWorker*>(user)->devices_.push_back(deviceOf(*record));
    }
}

void NetsdkSearchWorker::exec()
{
    traceLine("NetsdkSearchWorker::exec ");
    // An answer of 0 means failure; entries the callback has already added stay in devices_.
    if (!calls_.search(&NetsdkSearchWorker::searchDeviceCallback, this, searchTimeMs_)) {
        logLine("NetsdkSearchWorker::exec() H264_DVR_SearchDevice_V2() error: " +
                std::to_string(calls_.lastError()));
        return;
    }
    BaseSearchWorker::exec();
}

} // namespace zsdk::search
