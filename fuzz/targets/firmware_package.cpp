// A firmware package file: its header, the scrambled ZIP archive, the entries and the manifest.
#include "FuzzSupport.h"
#include "WorkFolder.h"
#include "core/Log.h"
#include "firmware/UnpackFw.h"

#include <filesystem>
#include <fstream>

namespace {

fuzz::WorkFolder& work()
{
    // The folder is made on the first call and shared by all inputs of the process, so every run
    // works with the same two path names.
    static fuzz::WorkFolder folder;
    return folder;
}

bool insideUnpackFolder(const std::string& path)
{
    // The closing slash is part of the comparison: with the work folder "/w", "/w/unpack/a" passes
    // while "/w/unpack2/a" does not. A path shorter than the prefix also compares unequal.
    const std::string prefix = work().path() + "/unpack/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zsdk::setLogSink([](const std::string&) {});
    zsdk::setTraceSink([](const std::string&) {});
    fuzz::require(!work().path().empty(), "a work folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string package = work().path() + "/package.bin";
    const std::string unpackFolder = work().path() + "/unpack";
    std::filesystem::create_directory(unpackFolder);
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the unpacker gets its path.
    std::ofstream(package, std::ios::binary).write(reinterpret_cast<const char*>(data), size);

    zsdk::firmware::UnpackFw unpacker(unpackFolder, package);
    if (unpacker.unpack()) {
        const auto file = unpacker.takeFile();
        fuzz::require(file != nullptr, "an unpacked package is described");
        for (const auto& path : file->firmwareFiles)
            fuzz::require(insideUnpackFolder(path), "every firmware file lies in the unpack folder");
    }
    work().empty();
    return 0;
}
