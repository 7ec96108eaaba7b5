// A firmware package's manifest "Upgrade.json" read into the package description.
#include "FuzzSupport.h"
#include "WorkFolder.h"
#include "core/Log.h"
#include "firmware/UnpackFw.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zsdk::setLogSink([](const std::string&) {});
    zsdk::setTraceSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::WorkFolder work; // empty: the images the manifest names are not there
    zsdk::firmware::InputFile file;
    file.workFolder = work.path();
    zsdk::firmware::UpgradeConfigFw manifest(file, work.path() + "/Upgrade.json");
    if (manifest.parse(fuzz::text(data, size)))
        fuzz::require(!file.descriptor.empty() && file.firmwareFiles.empty(), "a read manifest is described");
    return 0;
}
