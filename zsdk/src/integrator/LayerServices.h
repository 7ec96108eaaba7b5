// The services the integrator drives besides the backends: the cloud client, the LAN
// search manager and the firmware package unpacker. Each is built in its own folder and
// installs its factory here; while none is installed the integrator answers that the
// service is missing (see SdkIntegrator).
#pragma once

#include "backend/LoginInfoInternal.h"
#include "core/InternalApi.h"
#include "zsdk/zsdk.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zsdk {

// The cloud client: cloud account, device probe, relay address and firmware information.
class ZSDK_INTERNAL CloudClient
{
public:
    virtual ~CloudClient() = default;

    // Signs in; writes the service's error as a ZSDK_Error into code (0 when none).
    virtual bool login(ZSDK_CloudUserInfo& user, const ZSDK_CloudLoginInfo& request, ZSDK_Error& code) = 0;
    // The content of the folder folder.groupId.
    virtual bool getUserDeviceList(ZSDK_CloudUserDeviceList& list, const ZSDK_CloudUserInfo& folder) = 0;
    // Ends the session of the last login: later folder requests are no account's.
    virtual void logout() = 0;
    // What the cloud service knows of the device with this MAC address; the record's
    // defaults when it gave no usable answer.
    virtual ZSDK_GeneralDeviceInfo probeDevice(const std::string& mac) = 0;
    // Asks the relay for the address of a cloud device and writes it into login.host and
    // login.port; answers 0, or 12, 13, 14.
    virtual ZSDK_Error requestRelayAddress(ZSDK_LoginInfoInternal& login, int32_t timeoutMs) = 0;
    // The relay address of another port of a cloud device (a protocol-4 device's person database):
    // false when the service gave none.
    virtual bool requestRelayFor(uint64_t hardwareId, uint16_t port, int32_t timeoutMs, std::string& host,
                                 uint16_t& relayPort)
    {
        (void)hardwareId, (void)port, (void)timeoutMs, (void)host, (void)relayPort;
        return false;
    }
    // The newest firmware for a firmware code.
    virtual bool getLastFirmwareVersion(const std::string& firmwareCode, ZSDK_FirmwareVersionInfo& info) = 0;
    // Ends the requests under way as failures, and every later one at once; called from another
    // thread than theirs (the close).
    virtual void abortRequests() {}
};

// The LAN search manager and the search library's commands.
class ZSDK_INTERNAL SearchManager
{
public:
    virtual ~SearchManager() = default;

    virtual bool start(const ZSDK_Search_ScanInfo& info, ZSDK_Result& result) = 0;
    // Stops a running search and waits for its threads.
    virtual void stop() = 0;
    virtual bool startScanByMAC(ZSDK_Search_ScanByMacInfo& info, int32_t timeoutMs, ZSDK_Result& result) = 0;
    virtual bool setNetworkConfig(const ZSDK_Search_DeviceAuth& auth, const ZSDK_Search_NetworkConfig& config,
                                  ZSDK_Result& result) = 0;
    virtual bool enableDHCP(const ZSDK_Search_DeviceAuth& auth, ZSDK_Result& result) = 0;
    virtual bool reboot(const ZSDK_Search_DeviceAuth& auth, ZSDK_Result& result) = 0;
};

using CloudClientFactory = std::function<std::unique_ptr<CloudClient>()>;
using SearchManagerFactory = std::function<std::unique_ptr<SearchManager>()>;
// Unpacks a firmware package in the work folder; the path of the first firmware file, or
// empty when unpacking failed or the package named no firmware file.
using FirmwareUnpacker =
    std::function<std::optional<std::string>(const std::string& workFolder, const std::string& packagePath)>;

// Installs a service (an empty function removes it). Thread-safe.
ZSDK_INTERNAL void setCloudClientFactory(CloudClientFactory factory);
ZSDK_INTERNAL void setSearchManagerFactory(SearchManagerFactory factory);
ZSDK_INTERNAL void setFirmwareUnpacker(FirmwareUnpacker unpacker);

ZSDK_INTERNAL CloudClientFactory cloudClientFactory();

// The close: the service requests under way (cloud account, firmware information) end now as
// failures, and later ones fail at once, until the next ZSDK_init. Needs none of the layer's locks
// that such a request holds.
ZSDK_INTERNAL void abortServiceRequests();
// The close: the vendor libraries are cleaned up now, without the layer's lock, so that the
// connects and reads they have under way end at once instead of at their time-outs; a login so
// ended, and every later one until the next ZSDK_init, answers ZSDK_ERR_CANCELLED. The other
// device calls fail at once from then on. ZSDK_cleanup begins with this step itself.
ZSDK_INTERNAL void abortDeviceCalls();
ZSDK_INTERNAL SearchManagerFactory searchManagerFactory();
ZSDK_INTERNAL FirmwareUnpacker firmwareUnpacker();

} // namespace zsdk
