/*
 * Turns the JSON text that describes a device into a search record. parseDeviceJSON repairs stray
 * commas, parses the text and reads the keys through small lookups that throw on a missing key or
 * a value of the wrong kind; its handlers turn the exception into an error code. The long firmware
 * stamp is built with the same throwing lookups, so a gap there fails the whole description too.
 * Result numbers of the search library are mapped to error codes separately.
 */
#include "search/DeviceDescription.h"

#include "core/Log.h"
#include "core/Utils.h"

#include <stdexcept>

namespace zsdk::search {

namespace {

using json::Value;

// Lookups that fail with the reason, ended by parseDeviceJSON as code 42.
const Value& required(const Value& object, const char* key)
{
    const Value* value = json::member(object, key);
    if (!value) {
        throw std::runtime_error(std::string("Key not found: '") + key + "'");
    }
    // The reference lies inside the parsed document, so it is good only while that document lives.
    return *value;
}

std::string textAt(const Value& object, const char* key)
{
    return json::toText(required(object, key));
}

int64_t integerAt(const Value& object, const char* key)
{
    const std::optional<int64_t> value = json::toInteger(required(object, key), json::TextIntegers::Allowed);
    if (!value) {
        throw std::runtime_error("Not an integer");
    }
    return *value;
}

bool boolAt(const Value& object, const char* key)
{
    const std::optional<bool> value = json::toBool(required(object, key));
    if (!value) {
        throw std::runtime_error("Not a bool");
    }
    return *value;
}

// The port of the first "SUPPORTED_SDK" entry for the device's kind; 0 when none matches.
int32_t portOf(const Value& sdks, int32_t udid)
{
    if (!sdks.is_array()) {
        throw std::runtime_error("Not an array");
    }
    for (const Value& entry : sdks) {
        // An entry for another kind is passed over before its "DATA" is read, so only the matching
        // entry needs a port. Each entry reached must have a "UDID", though, or the lookup throws
        // and the description is refused.
        if (integerAt(entry, "UDID") != static_cast<int64_t>(udid)) {
            continue;
        }
        // A "PORT" of 8000 is returned as 8000, one of 80 as 10000.
        const int32_t port = static_cast<int32_t>(integerAt(required(entry, "DATA"), "PORT"));
        // Port 80 is announced for the web page; protocol 3 is reached on its own default port.
        return port == 80 ? 10000 : port;
    }
    // No match is not an error: the description is still accepted, with port 0.
    return 0;
}

bool fail(ZSDK_Result* result, ZSDK_Error code)
{
    if (result) {
        *result = ZSDK_Result{code, 0, 0};
    }
    return false;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::string repairTrailingCommas(const std::string& text)
{
    // One pass, no recursion: a description can come from any device on the LAN and be as long as
    // it likes. Texts inside strings are copied as they are.
    std::string out;
    // The output is never longer than the input, so this one allocation is enough.
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            out.push_back(c);
            // The character after a backslash is copied along with it, so an escaped quote does
            // not end the string and commas after it still count as text. The length check covers
            // a text that breaks off at the backslash.
            if (c == '\\' && i + 1 < text.size()) {
                out.push_back(text[++i]);
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == ',') {
            // In "[1, ]" the comma is at 2 and next moves from 3 to the bracket at 4, so the comma
            // is dropped and "[1 ]" remains. In "[1,]" next stays at i + 1, and the comma is
            // copied.
            std::size_t next = i + 1;
            while (next < text.size() && isBlank(text[next])) {
                ++next;
            }
            // The comma goes when white space and then a closing brace or bracket follow it.
            if (next > i + 1 && next < text.size() && (text[next] == '}' || text[next] == ']')) {
                // Only the comma is left out; the white space after it is copied by the next
                // rounds of the loop.
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

bool parseDeviceJSON(const std::string& text, ZSDK_Search_DeviceInfo& record, ZSDK_Result* result)
{
    try {
        logLine(text);
        const Value document = Value::parse(repairTrailingCommas(text));
        const Value& deviceConfig = required(document, "DEVICE_CONFIG");
        const Value& sdks = required(document, "SUPPORTED_SDK");
        const std::string mac = textAt(document, "DEVICE_MAC_ADDR");
        const std::string ip = textAt(document, "DEVICE_IP_ADDR");
        // Only empty texts get this code: a missing address key has already thrown above and ends
        // as ZSDK_ERR_SEARCH_DESCRIPTION.
        if (mac.empty() || ip.empty()) {
            logLine("SearchWorker::parseDeviceJSON() Invalid device info: \"" + mac + "\" \"" + ip + "\"");
            return fail(result, ZSDK_ERR_SEARCH_NO_ADDRESS);
        }
        // Filled apart from record, because a lookup below can throw halfway and record must then
        // be as it was.
        ZSDK_Search_DeviceInfo device;
        device.udid = static_cast<int32_t>(integerAt(document, "UDID"));
        device.deviceType = static_cast<int32_t>(integerAt(deviceConfig, "DEVICE_TYPE"));
        device.model = textAt(deviceConfig, "DEVICE_MODEL");
        device.fwVersion = buildFirmwareStamp(device.udid, deviceConfig);
        device.fwDate = textAt(deviceConfig, "FIRMWARE_DATE");
        device.wiredIface = boolAt(document, "WIRED_IFACE");
        device.mac = toUpper(mac);
        device.ip = ip;
        device.port = portOf(sdks, device.udid);
        device.netmask = textAt(document, "DEVICE_IP_MASK");
        device.gateway = textAt(document, "DEVICE_IP_GW");
        device.dns1 = textAt(document, "DEVICE_DNS1");
        device.dns2 = textAt(document, "DEVICE_DNS2");
        device.isZentravoDevice = true;
        record = device;
        if (result) {
            *result = ZSDK_Result{};
        }
        return true;
    } catch (const std::exception& error) {
        logLine(std::string("SearchWorker::parseDeviceJSON() JSON parse error: ") + error.what());
    } catch (...) {
        logLine("SearchWorker::parseDeviceJSON() JSON parse error: unknown");
    }
    return fail(result, ZSDK_ERR_SEARCH_DESCRIPTION);
}

std::string buildFirmwareStamp(int32_t kind, const json::Value& deviceConfig)
{
    const std::string board = textAt(deviceConfig, "FIRMWARE_BOARD");
    const std::string modules = textAt(deviceConfig, "FIRMWARE_MODULES");
    const std::string stamp = textAt(deviceConfig, "FIRMWARE_STAMP");
    // Kind 3 with board "1", modules "2" and stamp "5" gives "U.3.B.1.C.2.S.5".
    return buildFirmwareStamp(kind) + ".B." + board + ".C." + modules + ".S." + stamp;
}

std::string buildFirmwareStamp(int32_t kind)
{
    return "U." + std::to_string(kind);
}

ZSDK_Result searchResultToError(int32_t number)
{
    ZSDK_Result result;
    if (number == 0) {
        result.code = ZSDK_OK;
    } else if (number >= 1 && number <= 5) {
        // The codes run in step with the numbers: 1 gives ZSDK_ERR_SEARCH_LIBRARY_1 itself and 3
        // the code two above it.
        result.code = static_cast<ZSDK_Error>(ZSDK_ERR_SEARCH_LIBRARY_1 + number - 1);
    } else {
        result.code = ZSDK_ERR_FAILED;
    }
    // Kept for unknown numbers too, so a caller can still tell 6 from 7 when both give
    // ZSDK_ERR_FAILED.
    result.vendorCode = number;
    return result;
}

} // namespace zsdk::search
