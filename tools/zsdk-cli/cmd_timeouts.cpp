// zsdk-cli timeouts: the layer's time-out table by kind.
#include "CliSupport.h"

#include <cstdio>

namespace {

int runTimeouts(const cli::Arguments&)
{
    ZSDK_Result result;
    bool ok = true;
    // Walks the kinds by number, both ends included; the first failed query ends the loop, so
    // result keeps its error and ok gives the failing exit status.
    for (int32_t kind = ZSDK_TIMEOUT_DEVICE_REQUEST; kind <= ZSDK_TIMEOUT_SCAN_BY_MAC && ok; ++kind) {
        int32_t valueMs = 0;
        ok = ZSDK_getTimeout(kind, &valueMs, &result);
        if (ok) {
            std::printf("kind=%d ms=%d\n", kind, valueMs);
        }
    }
    cli::printResult(result);
    return cli::statusOf(ok);
}

const cli::CommandRegistration kTimeouts{{"timeouts", "", runTimeouts}};

} // namespace
