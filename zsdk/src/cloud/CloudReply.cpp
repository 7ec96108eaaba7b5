/*
 * Judges, encodes and masks the text exchanged with the cloud services. A reply passes from
 * extractJsonObject through json::parse to mapCloudErrorCode, and each step that fails ends in
 * kCloudUnreadable, so a damaged reply cannot pass for code 0. The resulting internal code is then
 * translated by loginErrorFor or relayErrorFor, depending on the operation. The functions keep no
 * state between calls.
 */
#include "cloud/CloudReply.h"

#include <algorithm>
#include <vector>

namespace zsdk::cloud {

namespace {

// Takes the full 64-bit value so that the test comes before narrowing: 4294967296 would otherwise
// become 0 and read as success. The codes here are the same ones loginErrorFor has cases for; one
// added only here would report 69 at login.
bool isKnownCode(int64_t code)
{
    switch (code) {
    case 0:
    case 2:
    case 3:
    case 202:
    case 204:
    case 205:
    case 208:
    case 209:
    case 210:
    case 1001:
    case 2000:
    case 2001:
    case 4000:
    case 4001:
    case 4002:
        return true;
    default:
        return false;
    }
}

// Walks with a list of its own, not by recursion: a faulty service may nest a reply deeper than
// the stack allows, and every reply passes through here before it is traced.
void blankPasswords(json::Value& value)
{
    // The pointers lead into the tree itself. They stay valid because only the values of
    // "device_password" members are replaced, and those are never put on the list.
    std::vector<json::Value*> pending{&value};
    while (!pending.empty()) {
        json::Value& next = *pending.back();
        pending.pop_back();
        if (next.is_object()) {
            for (auto it = next.begin(); it != next.end(); ++it) {
                if (it.key() == "device_password")
                    it.value() = "";
                else
                    pending.push_back(&it.value());
            }
        } else if (next.is_array()) {
            for (auto& element : next)
                pending.push_back(&element);
        }
    }
}

} // namespace

std::string extractJsonObject(std::string_view reply)
{
    size_t lineStart = 0;
    while (lineStart < reply.size()) {
        // Either character ends a line, so "\r\n" produces an empty line between the two, which
        // has no braces and is skipped.
        size_t lineEnd = reply.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = reply.size();
        const std::string_view line = reply.substr(lineStart, lineEnd - lineStart);
        const size_t open = line.find('{');
        const size_t close = line.rfind('}');
        // From the line ok {"a":{"b":1}} end this returns {"a":{"b":1}}. A line such as "} {"
        // fails the order test and the search goes on.
        if (open != std::string_view::npos && close != std::string_view::npos && close > open)
            return std::string(line.substr(open, close - open + 1));
        lineStart = lineEnd + 1;
    }
    return {};
}

std::optional<int32_t> mapCloudErrorCode(const json::Value& object)
{
    const json::Value* member = json::member(object, "error_code");
    if (!member)
        return std::nullopt;
    const std::optional<int64_t> code = json::toInteger(*member, json::TextIntegers::Allowed);
    if (!code)
        return std::nullopt;
    // An integer outside the list, such as 999, becomes 8, while a missing or non-integer member
    // was left empty above so that a caller can tell the two apart.
    return isKnownCode(*code) ? static_cast<int32_t>(*code) : kCloudUnreadable;
}

int32_t parseCloudReply(std::string_view reply)
{
    const std::string object = extractJsonObject(reply);
    if (object.empty())
        return kCloudUnreadable;
    const std::optional<json::Value> decoded = json::parse(object);
    if (!decoded)
        return kCloudUnreadable;
    return mapCloudErrorCode(*decoded).value_or(kCloudUnreadable);
}

std::string urlEncode(std::string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string encoded;
    // Room for the worst case, three characters for each byte, so the loop never has to grow the
    // string.
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        // Where char is signed, a byte of 0x80 or more would be negative and index digits out of
        // range.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '_' || byte == '.' ||
                                byte == '~';
        if (unreserved) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            // High half first: "{" is 0x7b and becomes %7b. A space becomes %20, not "+".
            encoded.push_back(digits[byte >> 4]);
            encoded.push_back(digits[byte & 0x0f]);
        }
    }
    return encoded;
}

ZSDK_Error loginErrorFor(int32_t internalCode)
{
    switch (internalCode) {
    case 0:
        return 0;
    case 202:
        return 61;
    case 204:
        return 62;
    case 205:
        return 63;
    case 208:
        return 64;
    case 209:
        return 65;
    case 210:
        return 66;
    case 2:
        return 67;
    case 3:
        return 68;
    case 1001:
        return 70;
    case 2000:
        return 72;
    case 2001:
        return 71;
    case 4000:
        return 73;
    case 4001:
        return 74;
    case 4002:
        return 75;
    // kCloudUnreadable has no case of its own and lands here, so unreadable replies and transport
    // failures both report 69.
    default:
        return 69;
    }
}

ZSDK_Error relayErrorFor(int32_t internalCode)
{
    switch (internalCode) {
    case 0:
        return ZSDK_OK;
    case 2:
    case 4000:
        return ZSDK_ERR_RELAY_OFFLINE;
    case 3:
    case 4001:
        return ZSDK_ERR_RELAY_OFFLINE_2;
    // Account codes such as 202 end here together with kCloudUnreadable; the relay lookup tells
    // only the two offline pairs apart.
    default:
        return ZSDK_ERR_RELAY_FAILED;
    }
}

std::string redactedReply(std::string_view reply)
{
    // Works on the extracted object, so text around the braces is left out of the trace as well.
    std::optional<json::Value> decoded = json::parse(extractJsonObject(reply));
    if (!decoded)
        return "<" + std::to_string(reply.size()) + " bytes>";
    blankPasswords(*decoded);
    return json::dumpCompact(*decoded);
}

} // namespace zsdk::cloud
