// Part of every test program. A program run by hand, outside CTest, has no address set for the
// client's remote services, and the layer and the client would fall back to their defaults, where the
// demo site of scripts/run listens. Before main, each of those addresses that is not set yet goes to
// a loopback port this process holds closed: CTest's own setting, and any a test or its fixture makes
// later, still win.

#include "ClosedPort.h"

#include <cstdlib>
#include <string>

namespace {

class ClosedServices
{
public:
    ClosedServices()
    {
        keep("ZSDK_CLOUD_LOGIN_URL", m_port.url());
        keep("ZSDK_DEVICE_MANAGEMENT_URL", m_port.url());
        keep("ZSDK_FIRMWARE_INFO_URL", m_port.url("/api/firmwares/public/info/latest"));
        keep("ZENTRAVO_UPDATE_URL", m_port.url("/Zentravo/Win/Zentravo.info"));
        keep("ZENTRAVO_DISCOVERY", m_port.endpoint());
    }

private:
    static void keep(const char* variable, const std::string& value) { ::setenv(variable, value.c_str(), 0); }

    testsupport::ClosedPort m_port;
};

// Held for the life of the program: the addresses stay closed until it ends.
const ClosedServices closedServices;

} // namespace
