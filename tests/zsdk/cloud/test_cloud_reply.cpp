/*
 * Tests the helpers behind the cloud client on fixed input, without any service: finding the JSON
 * object and error code in a reply, mapping codes to layer errors, URL encoding, blanking
 * passwords and reading a version from a download address. The first two form a chain, in which
 * parseCloudReply gives 8 for a reply it cannot use and loginErrorFor and relayErrorFor turn such
 * codes into layer errors.
 */
#include "cloud/ApiCloud.h"
#include "cloud/CloudReply.h"

#include <gtest/gtest.h>

using namespace zsdk::cloud;

namespace {

struct ReplyCase
{
    // Becomes part of the test's name, so it must be unique and consist of letters, digits and
    // underscores.
    const char* name;
    std::string reply;
    int32_t code;
};

class CloudReplyTable : public ::testing::TestWithParam<ReplyCase>
{};

TEST_P(CloudReplyTable, InternalCode)
{
    EXPECT_EQ(parseCloudReply(GetParam().reply), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CloudReplyTable,
    ::testing::Values(
        ReplyCase{"plain", R"({"error_code":0})", 0}, ReplyCase{"surrounded", R"(xx {"error_code":0} yy)", 0},
        ReplyCase{"second_line", "header\r\n{\"error_code\":4000}\r\n", 4000},
        ReplyCase{"several_lines", "{\n\"error_code\":0\n}", 8}, ReplyCase{"empty", "", 8},
        ReplyCase{"two_objects", R"({"a":1} {"b":2})", 8},
        ReplyCase{"no_error_code", R"({"x":1,"root_group_id":17})", 8},
        ReplyCase{"text_integer", R"({"error_code":"2"})", 2},
        ReplyCase{"fraction", R"({"error_code":2.9})", 2}, ReplyCase{"boolean", R"({"error_code":true})", 8},
        ReplyCase{"negative", R"({"error_code":-1})", 8}, ReplyCase{"206", R"({"error_code":206})", 8},
        ReplyCase{"207", R"({"error_code":207})", 8}, ReplyCase{"5000", R"({"error_code":5000})", 8},
        ReplyCase{"null", R"({"error_code":null})", 8}, ReplyCase{"array", R"({"error_code":[]})", 8},
        ReplyCase{"text_word", R"({"error_code":"two"})", 8},
        ReplyCase{"known_2001", R"({"error_code":2001})", 2001},
        ReplyCase{"known_210", R"({"error_code":210})", 210}, ReplyCase{"not_json", "<html>502</html>", 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CloudReply, ExtractsFromFirstLineWithAnObject)
{
    // The first line has no closing brace and is passed over. On the second the cut runs from the
    // first opening to the last closing brace without matching pairs, which is why the stray "y }"
    // is kept.
    EXPECT_EQ(extractJsonObject("a { b\n x {\"k\":1} y } z\n{\"q\":2}"), "{\"k\":1} y }");
    EXPECT_EQ(extractJsonObject("} {"), "");
    EXPECT_EQ(extractJsonObject("no braces"), "");
}

TEST(CloudReply, MegabyteOnOneLineDoesNotCrash)
{
    std::string reply = R"({"error_code":0,"pad":")" + std::string(1 << 20, 'x') + "\"}";
    EXPECT_EQ(parseCloudReply(reply), 0);
    // There is no closing brace at all, so no object is found.
    std::string unbalanced = "{" + std::string(1 << 20, '{');
    EXPECT_EQ(parseCloudReply(unbalanced), 8);
}

TEST(CloudReply, UrlEncodeTable)
{
    // Encoding goes byte by byte, so the two UTF-8 bytes of one accented letter give two escapes.
    // The zero byte needs an explicit length, since a plain literal would end there.
    const std::pair<std::string, std::string> cases[] = {
        {" ", "%20"},
        {"\"", "%22"},
        {":", "%3a"},
        {"{", "%7b"},
        {"\xC3\xA9", "%c3%a9"},
        {"+&=%", "%2b%26%3d%25"},
        {"AZaz09-_.~", "AZaz09-_.~"},
        {std::string("\0", 1), "%00"},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(urlEncode(text), encoded) << text;
}

TEST(CloudReply, LoginErrorTable)
{
    // 206 is listed although parseCloudReply already turns it into 8; both lead to 69.
    const std::pair<int32_t, ZSDK_Error> cases[] = {
        {0, 0},  {202, 61},  {204, 62},  {205, 63},  {208, 64},  {209, 65},  {210, 66},  {2, 67},  {3, 68},
        {8, 69}, {1001, 70}, {2000, 72}, {2001, 71}, {4000, 73}, {4001, 74}, {4002, 75}, {206, 69}};
    for (const auto& [internal, expected] : cases)
        EXPECT_EQ(loginErrorFor(internal), expected) << internal;
}

TEST(CloudReply, RelayErrorTable)
{
    // 2 and 4000 share 12, 3 and 4001 share 13, and the other failures listed give 14.
    const std::pair<int32_t, ZSDK_Error> cases[] = {{0, 0},     {2, 12}, {4000, 12}, {3, 13},
                                                    {4001, 13}, {8, 14}, {1001, 14}, {4002, 14}};
    for (const auto& [internal, expected] : cases)
        EXPECT_EQ(relayErrorFor(internal), expected) << internal;
}

TEST(CloudReply, RedactionBlanksEveryDevicePassword)
{
    const std::string reply =
        R"({"error_code":0,"user_devices":[{"device_password":"pw1","nested":{"device_password":5}},)"
        R"({"device_password":["pw2"]}]})";
    const std::string traced = redactedReply(reply);
    EXPECT_EQ(traced.find("pw1"), std::string::npos);
    EXPECT_EQ(traced.find("pw2"), std::string::npos);
    // A password is blanked whatever its JSON type, so the number 5 must go as well as the text
    // and the array.
    EXPECT_EQ(traced.find(":5"), std::string::npos);
    EXPECT_NE(traced.find("\"device_password\":\"\""), std::string::npos);
    // Undecodable replies are shown by their length only.
    const std::string undecodable = R"({"device_password":"pw3",})";
    EXPECT_EQ(redactedReply(undecodable), "<" + std::to_string(undecodable.size()) + " bytes>");
}

TEST(CloudReply, RedactionOfADeeplyNestedReply)
{
    // Every reply is redacted before it is traced: a faulty service must not crash the client.
    constexpr size_t depth = 100000;
    // Walking 100000 nested arrays by recursion could exhaust the stack.
    const std::string reply = "{\"error_code\":0,\"x\":" + std::string(depth, '[') +
                              "{\"device_password\":\"pw\"}" + std::string(depth, ']') + "}";
    const std::string traced = redactedReply(reply);
    EXPECT_EQ(traced.find("pw\""), std::string::npos);
    // Just the two letters of the password are gone; the rest is written back at the same length.
    EXPECT_EQ(traced.size(), reply.size() - 2);
    EXPECT_EQ(parseCloudReply(reply), 0);
}

TEST(FirmwareVersion, FromUrlTable)
{
    // The version is the last path part without its first 14 characters and its last three dotted
    // parts. ABCDEFGHIJKLMNOP.x.y.z thus leaves OP, while a.b.c.d is too short and gives an empty
    // text. A slash at the end is ignored.
    const std::pair<std::string, std::string> cases[] = {
        {"http://h/fw.bin", ""},
        {"http://h/a.b.c.d", ""},
        {"http://h/files/ABCDEFGHIJKLMN1.2.3.x.y.z", "1.2.3"},
        {"http://h/files/ABCDEFGHIJKLMN1.2.3.x.y.z/", "1.2.3"},
        {"", ""},
        {"ABCDEFGHIJKLMNOP.x.y.z", "OP"},
    };
    for (const auto& [url, version] : cases)
        EXPECT_EQ(firmwareVersionFromUrl(url), version) << url;
}

} // namespace
