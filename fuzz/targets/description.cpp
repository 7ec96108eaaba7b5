// The LAN search answer: a device description text read into a search record.
#include "FuzzSupport.h"
#include "core/Json.h"
#include "core/Log.h"
#include "search/DeviceDescription.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zsdk::setLogSink([](const std::string&) {});
    zsdk::setTraceSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZSDK_Search_DeviceInfo record;
    record.model = "untouched";
    ZSDK_Result result{ZSDK_ERR_FAILED, 0, 0};
    const std::string text = fuzz::text(data, size);
    // Valid JSON has no trailing comma: the repair must leave it alone, strings above all. (The
    // JSON library ends its input at a NUL byte, so only texts without one are whole JSON.)
    if (text.find('\0') == std::string::npos && zsdk::json::parse(text))
        fuzz::require(zsdk::search::repairTrailingCommas(text) == text,
                      "the repair leaves valid JSON as it is");
    const bool read = zsdk::search::parseDeviceJSON(text, record, &result);
    fuzz::require(read == (result.code == ZSDK_OK), "success and code agree");
    if (read) {
        fuzz::require(!record.mac.empty() && !record.ip.empty(), "a read device has its addresses");
        fuzz::require(record.isZentravoDevice, "a read description marks the device");
    } else {
        fuzz::require(result.code == ZSDK_ERR_SEARCH_DESCRIPTION || result.code == ZSDK_ERR_SEARCH_NO_ADDRESS,
                      "a failure is code 42 or 43");
        fuzz::require(record.model == "untouched", "a failure leaves the record as it was");
    }
    return 0;
}
