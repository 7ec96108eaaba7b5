// zsdk-cli login HOST[:PORT] USER PASSWORD [--protocol N]: one login, then logout.
#include "CliSupport.h"

#include <cstdio>

namespace {

int runLogin(const cli::Arguments& args)
{
    const cli::Arguments rest = cli::positional(args, {"--protocol"});
    const std::optional<std::string> protocolText = cli::option(args, "--protocol");
    const std::optional<int32_t> protocol =
        protocolText ? cli::toInt(*protocolText) : std::optional<int32_t>(0);
    // Without --protocol the value is 0; an empty value means the option's text gave no number,
    // which ends here in the usage line before any session exists.
    if (rest.size() != 3 || !protocol) {
        std::fprintf(stderr, "usage: zsdk-cli login HOST[:PORT] USER PASSWORD [--protocol N]\n");
        return cli::UsageError;
    }
    cli::LayerSession session;
    ZSDK_LoginInfo info;
    info.connectString = rest[0];
    info.user = rest[1];
    info.password = rest[2];
    info.protocol = *protocol;
    ZSDK_Result result;
    const bool ok = ZSDK_login(&info, &result);
    std::printf("login=%s protocol=%d\n", ok ? "true" : "false", info.protocol);
    if (ok) {
        ZSDK_DeviceInfo device;
        // ZSDK_login has written loginId into info; a failed device query only drops the device
        // line, as the exit status depends on the login alone.
        if (ZSDK_getDeviceInfo(info.loginId, &device, nullptr)) {
            std::printf("device type=%d name=%s firmware=%s channels=%d\n", device.deviceType,
                        device.typeName.c_str(), device.firmwareStamp.c_str(), device.totalChannels);
        }
        // The null result pointer leaves result as the login filled it, so the last line printed
        // reports the login, not the logout.
        ZSDK_logout(info.loginId, nullptr);
    }
    session.finish();
    cli::printResult(result);
    return cli::statusOf(ok);
}

const cli::CommandRegistration kLogin{{"login", "HOST[:PORT] USER PASSWORD [--protocol N]", runLogin}};

} // namespace
