/*
 * Builds the wizard's stage options from environment variables, leaving defaults wherever a
 * variable is unset or unusable; a loopback gateway replaces the network and the pinger together.
 */
#include "SmartWizardStageOptions.h"

#include "platform/DevLoopbackNetwork.h"

#include <QDebug>

namespace {

void readMilliseconds(const char* name, int& value)
{
    bool ok = false;
    const int configured = qEnvironmentVariableIntValue(name, &ok);
    // Unset or non-numeric text leaves `ok` false and keeps the default. Zero is accepted as no
    // wait, while -1 is ignored.
    if (ok && configured >= 0)
        value = configured;
}

} // namespace

SmartWizardStageOptions SmartWizardStageOptions::fromEnvironment()
{
    SmartWizardStageOptions options;
    const std::string gateway = qEnvironmentVariable("ZENTRAVO_DEV_LOOPBACK_NETWORK").toStdString();
    if (platform::LoopbackNetworkSource::isLoopbackAddress(gateway)) {
        qInfo().noquote() << "Development setting: the wizard's PC network is the /24 of"
                          << QString::fromStdString(gateway);
        options.network = std::make_shared<platform::LoopbackNetworkSource>(gateway);
        options.pinger = std::make_shared<platform::ListeningAddressPinger>();
    }
    readMilliseconds("ZENTRAVO_WIZARD_REBOOT_PAUSE_MS", options.waits.rebootPauseMs);
    readMilliseconds("ZENTRAVO_WIZARD_RECONNECT_LIMIT_MS", options.waits.reconnectLimitMs);
    return options;
}
