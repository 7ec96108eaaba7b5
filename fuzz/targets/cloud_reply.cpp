// The cloud services' replies: the error code, the redaction before tracing, and the readers of
// the account login, a folder's content, the device probe and the relay address.
#include "FuzzSupport.h"
#include "cloud/CloudReply.h"
#include "cloud/ReplyReaders.h"
#include "core/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zsdk::setLogSink([](const std::string&) {});
    zsdk::setTraceSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zsdk::cloud;
    const std::string reply = fuzz::text(data, size);
    const int32_t code = parseCloudReply(reply);
    fuzz::require(code >= 0, "an internal code is never negative");
    (void)loginErrorFor(code);
    (void)relayErrorFor(code);
    (void)redactedReply(reply);

    ZSDK_CloudUserInfo user;
    (void)readLoginReply(reply, user);
    ZSDK_CloudUserDeviceList list;
    (void)readFolderReply(reply, list);
    ZSDK_GeneralDeviceInfo info;
    (void)readProbeReply(reply, info);
    CloudRelayAddress address;
    if (readRelayReply(reply, address))
        fuzz::require(address.serverPort >= 1, "a relay port is 1..65535");
    else
        fuzz::require(address.serverAddress.empty() && address.serverPort == 0,
                      "a failed relay reply clears");
    return 0;
}
