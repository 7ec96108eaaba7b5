// Exported LAN search functions.
#include "core/Log.h"
#include "integrator/SdkIntegrator.h"

using zsdk::SdkIntegrator;

bool ZSDK_search_startScan(const ZSDK_Search_ScanInfo* info, ZSDK_Result* result)
{
    // Written before the call, so the trace shows the attempt even when the scan is refused.
    zsdk::traceLine("ZSDK_search_startScan ");
    return SdkIntegrator::instance().searchStartScan(info, result);
}

bool ZSDK_search_stopScan(ZSDK_Result* result)
{
    // Takes no handle or identifier, so a caller cannot choose between scans.
    return SdkIntegrator::instance().searchStopScan(result);
}

bool ZSDK_search_startScanByMAC(ZSDK_Search_ScanByMacInfo* info, ZSDK_Result* result)
{
    return SdkIntegrator::instance().searchStartScanByMAC(info, result);
}

bool ZSDK_search_setNetworkConfig(const ZSDK_Search_DeviceAuth* auth, const ZSDK_Search_NetworkConfig* config,
                                  ZSDK_Result* result)
{
    // The device is named by auth and not by a login identifier, so no login is needed. Both
    // pointers go on as given, and this layer reads neither.
    return SdkIntegrator::instance().searchSetNetworkConfig(auth, config, result);
}

bool ZSDK_search_enableDHCP(const ZSDK_Search_DeviceAuth* auth, ZSDK_Result* result)
{
    return SdkIntegrator::instance().searchEnableDHCP(auth, result);
}

bool ZSDK_search_reboot(const ZSDK_Search_DeviceAuth* auth, ZSDK_Result* result)
{
    return SdkIntegrator::instance().searchReboot(auth, result);
}
