// zsdk-cli remux IN OUTDIR --kind K: the layer's conversion of a raw download into the container of
// export kind K (1 "h264", 2 "avi", 3 "mp4"), written as OUTDIR/<name of IN>.<extension>. The
// written file's path is the last line.
#include "CliSupport.h"
#include "core/Utils.h"
#include "export/ExportFileName.h"
#include "export/Remux.h"

#include <cstdio>
#include <filesystem>

namespace {

int runRemux(const cli::Arguments& args)
{
    const cli::Arguments rest = cli::positional(args, {"--kind"});
    const std::optional<std::string> kindText = cli::option(args, "--kind");
    const std::optional<int32_t> kind =
        kindText ? cli::toInt(*kindText) : std::optional<int32_t>(zsdk::kExportAvi);
    if (rest.size() != 2 || !kind || zsdk::exportFormatName(*kind).empty()) {
        std::fprintf(stderr, "usage: zsdk-cli remux IN OUTDIR --kind 1|2|3\n");
        return cli::UsageError;
    }
    const std::filesystem::path input(rest[0]);
    const std::string output =
        zsdk::fileInFolder(rest[1], input.stem().string() + "." + zsdk::exportFormatName(*kind));
    const zsdk::RemuxOutcome outcome = zsdk::remuxToFile(input.string(), output);
    if (!outcome.ok || zsdk::fileSize(output) <= 0) {
        std::fprintf(stderr, "\nzsdk-cli remux: %s not converted\n", input.string().c_str());
        cli::printResult(ZSDK_Result{ZSDK_ERR_EXPORT_CONVERT, 0, 0});
        return cli::Failure;
    }
    std::printf("\npackets=%lld\n%s\n", static_cast<long long>(outcome.packetsWritten), output.c_str());
    return cli::Success;
}

const cli::CommandRegistration kRemux{{"remux", "IN OUTDIR --kind 1|2|3", runRemux}};

} // namespace
