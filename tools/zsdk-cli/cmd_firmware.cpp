// Firmware commands:
//   zsdk-cli fw-latest [--udid N] [--board B] [--module M] [--stamp S]  the newest published firmware
//   zsdk-cli unpack PACKAGE FOLDER                                      unpacks a package into FOLDER
#include "CliSupport.h"
#include "firmware/UnpackFw.h"

#include <cstdio>

namespace {

int runFwLatest(const cli::Arguments& args)
{
    // This command takes options only, so anything left over is a mistake, including a misspelt
    // option name.
    const cli::Arguments rest = cli::positional(args, {"--udid", "--board", "--module", "--stamp"});
    const auto udidText = cli::option(args, "--udid");
    const std::optional<int32_t> udid = udidText ? cli::toInt(*udidText) : std::optional<int32_t>(0);
    if (!rest.empty() || !udid) {
        std::fprintf(stderr, "usage: zsdk-cli fw-latest [--udid N] [--board B] [--module M] [--stamp S]\n");
        return cli::UsageError;
    }
    cli::LayerSession session;
    ZSDK_GeneralDeviceInfo device;
    device.udid = *udid;
    // Filters that were not given are sent as empty strings, and the udid defaults to 0.
    device.firmwareBoard = cli::option(args, "--board").value_or("");
    device.cloudModuleName = cli::option(args, "--module").value_or("");
    device.firmwareStamp = cli::option(args, "--stamp").value_or("");
    ZSDK_FirmwareVersionInfo info;
    info.status = 8; // stays 8 when the service gave no usable answer
    ZSDK_Result result;
    const bool ok = ZSDK_getLastFirmwareVersion(&device, &info, &result);
    // Printed even when the call failed, so that the status set above is visible to the caller.
    std::printf("firmware status=%d id=%d date=%s version=%s url=%s hash=%s\n", info.status, info.id,
                info.date.c_str(), info.version.c_str(), info.url.c_str(), info.hash.c_str());
    session.finish();
    cli::printResult(result);
    return cli::statusOf(ok);
}

// Works on local files alone, which is why it opens no LayerSession and builds its own result
// record at the end.
int runUnpack(const cli::Arguments& args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: zsdk-cli unpack PACKAGE FOLDER\n");
        return cli::UsageError;
    }
    // The constructor takes the folder first and the package second, the reverse of the command
    // line. Both are strings, so swapping them would still compile.
    zsdk::firmware::UnpackFw unpacker(args[1], args[0]);
    const bool ok = unpacker.unpack();
    if (ok) {
        // takeFile hands over ownership, so package must stay alive while its file names are
        // printed. It is called only after a successful unpack.
        const std::unique_ptr<zsdk::firmware::InputFile> package = unpacker.takeFile();
        for (const auto& file : package->firmwareFiles)
            std::printf("file=%s\n", file.c_str());
    }
    cli::printResult(ZSDK_Result{ok ? ZSDK_OK : ZSDK_ERR_FIRMWARE, 0, 0});
    return cli::statusOf(ok);
}

const cli::CommandRegistration kFwLatest{
    {"fw-latest", "[--udid N] [--board B] [--module M] [--stamp S]", runFwLatest}};
const cli::CommandRegistration kUnpack{{"unpack", "PACKAGE FOLDER", runUnpack}};

} // namespace
