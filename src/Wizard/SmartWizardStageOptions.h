#pragma once

#include "FirmwarePackageDownload.h"

#include <QString>
#include <functional>
#include <memory>

class SmartWizardOperatingMode;
class SmartWizardStagePort;
namespace platform {
class NetworkSource;
class Pinger;
} // namespace platform

// How long the restart-type stages wait. The defaults are the product's; tests and the development
// settings shorten them.
struct SmartWizardWaits
{
    int rebootPauseMs = 60000;     // after a restart, before the first lookup by MAC address
    int reconnectLimitMs = 120000; // lookups and logins after that pause
    int lookupPauseMs = 1000;      // between two lookups, so that waits do not starve each other
    int downloadStallMs = FirmwarePackageDownload::kDefaultTransferTimeoutMs; // a download without data
    int uploadWatchdogMs = 15 * 60 * 1000; // an upload without a final state counts as failed then
};

// What the wizard's firmware, reset, operating-mode and address stages are built with.
struct SmartWizardStageOptions
{
    using Fetch = std::function<FirmwarePackageResult(const QString& md5, const QString& address, int stallMs,
                                                      const std::function<void(qint64, qint64)>& progress)>;

    std::shared_ptr<SmartWizardStagePort> port;             // null: the layer's
    std::shared_ptr<const platform::Pinger> pinger;         // null: the system's ICMP echo
    std::shared_ptr<const platform::NetworkSource> network; // null: the PC's own settings
    Fetch fetch;                                            // null: FirmwarePackageDownload
    SmartWizardOperatingMode* operatingMode = nullptr;      // null: one of the stages' own
    SmartWizardWaits waits;

    // The development settings (off unless set in the environment):
    // ZENTRAVO_DEV_LOOPBACK_NETWORK=127.a.b.c offers that /24 as the PC network and treats an address
    // as taken while a TCP socket listens on it; ZENTRAVO_WIZARD_REBOOT_PAUSE_MS and
    // ZENTRAVO_WIZARD_RECONNECT_LIMIT_MS shorten the reconnect wait.
    static SmartWizardStageOptions fromEnvironment();
};
