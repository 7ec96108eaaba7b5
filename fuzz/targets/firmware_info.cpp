// The firmware information service's answer about the newest firmware of a device.
#include "FuzzSupport.h"
#include "cloud/ReplyReaders.h"
#include "core/Log.h"

// Runs once before the first input and swaps in sinks that drop their text, so malformed replies
// don't flood the fuzzer's output.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zsdk::setLogSink([](const std::string&) {});
    zsdk::setTraceSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZSDK_FirmwareVersionInfo info;
    // A marker unlike the 2 checked below: still 7 afterwards means the reader left the status
    // alone, which a successful read must do.
    info.status = 7;
    if (zsdk::cloud::readFirmwareInfoReply(fuzz::text(data, size), info))
        fuzz::require(info.status == 7, "a read answer leaves the caller's status");
    else
        fuzz::require(info.status == 7 || info.status == 2, "an unusable answer sets status 2 or nothing");
    return 0;
}
