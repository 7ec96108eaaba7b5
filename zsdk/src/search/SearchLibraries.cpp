/*
 * Fills the call table with the linked search library's global functions and the installed vendor
 * searches.
 */
#include "search/SearchLibraries.h"

namespace zsdk::search {

SearchLibraries SearchLibraries::linked()
{
    SearchLibraries libraries;
    libraries.startScan = ::start_scan;
    libraries.stopScan = ::stop_scan;
    libraries.startScanByMac = ::start_scan_by_mac;
    libraries.changeConfig = ::change_config;
    libraries.enableDhcp = ::enable_dhcp;
    libraries.reboot = [](const std::string& mac, const std::string& user, const std::string& password) {
        return ::reboot(mac, user, password);
    };
    // Without search:: the name would find the struct's own member, not the function.
    libraries.vendorSearches = search::vendorSearches();
    return libraries;
}

} // namespace zsdk::search
