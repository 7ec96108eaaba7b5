// The protocol-1 library's reading of device replies: whatever kinds the members have, nothing
// throws out of the library's C functions and the records get their fallbacks.
#include "ConfigCommands.h"
#include "DeviceReplies.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using nlohmann::json;

struct LoginCase
{
    const char* name;
    json reply;
    const char* firmware;
    std::int32_t digitalChannels;
    std::int32_t kind;
    const char* session;
    std::int32_t error;
};

class NetSdkLoginReply : public ::testing::TestWithParam<LoginCase>
{};

TEST_P(NetSdkLoginReply, ReadsWithFallbacks)
{
    const LoginCase& c = GetParam();
    NetsdkDeviceRecord record;
    std::memset(&record, 0x5a, sizeof record);
    netsdk::fillDeviceRecord(c.reply, record);
    EXPECT_STREQ(record.firmware, c.firmware);
    EXPECT_EQ(record.digitalChannels, c.digitalChannels);
    EXPECT_EQ(record.deviceKind, c.kind);
    EXPECT_EQ(netsdk::loginSession(c.reply), c.session);
    EXPECT_EQ(netsdk::refusalError(c.reply), c.error);
}

const std::string kLongFirmware(400, 'f');

INSTANTIATE_TEST_SUITE_P(
    Table, NetSdkLoginReply,
    ::testing::Values(
        LoginCase{"complete",
                  {{"ok", true},
                   {"session", "s1"},
                   {"device", {{"firmware", "V4"}, {"digitalChannels", 8}, {"kind", "camera"}}}},
                  "V4",
                  8,
                  NETSDK_KIND_IP_CAMERA,
                  "s1",
                  NETSDK_ERR_FAILED},
        LoginCase{"wrong_kinds",
                  {{"session", 5},
                   {"device", {{"firmware", 1}, {"digitalChannels", "8"}, {"kind", nullptr}}},
                   {"error", 3}},
                  "",
                  0,
                  NETSDK_KIND_RECORDER,
                  "",
                  NETSDK_ERR_FAILED},
        LoginCase{"device_not_an_object",
                  {{"device", json::array({1, 2})}, {"error", "bad_password"}},
                  "",
                  0,
                  NETSDK_KIND_RECORDER,
                  "",
                  NETSDK_ERR_PASSWORD},
        LoginCase{"huge_numbers",
                  {{"device", {{"digitalChannels", 1e30}, {"analogChannels", 99999999999}}},
                   {"vendorError", -99999999999}},
                  "",
                  0,
                  NETSDK_KIND_RECORDER,
                  "",
                  INT32_MIN},
        LoginCase{"vendor_error",
                  {{"device", json::object()}, {"vendorError", -11307}, {"error", "bad_password"}},
                  "",
                  0,
                  NETSDK_KIND_RECORDER,
                  "",
                  NETSDK_ERR_SESSIONS}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetSdkLoginReply, FirmwareIsCutToItsField)
{
    NetsdkDeviceRecord record;
    netsdk::fillDeviceRecord({{"device", {{"firmware", kLongFirmware}}}}, record);
    EXPECT_EQ(std::string(record.firmware), kLongFirmware.substr(0, sizeof record.firmware - 1));
}

TEST(NetSdkStorageRecord, OddSectionsFillWhatTheyCan)
{
    const netsdk::ConfigCommand* storage = netsdk::findConfigCommand(NETSDK_CONFIG_STORAGE);
    ASSERT_NE(storage, nullptr);
    const json section = json::parse(R"([
        "not a disk",
        {"number": "2", "partitions": "not a list"},
        {"number": 3, "partitions": [7, {"totalMB": -5, "freeMB": "x", "status": 1, "logical": 9}]}
    ])");
    std::vector<std::uint8_t> record(storage->size, 0xee);
    storage->read(section, record.data());
    const auto int32At = [&](std::size_t offset) {
        std::int32_t value = 0;
        std::memcpy(&value, record.data() + offset, 4);
        return value;
    };
    EXPECT_EQ(int32At(0), 3);           // disks
    EXPECT_EQ(int32At(4), 0);           // first disk: its number falls back to 1
    EXPECT_EQ(int32At(8), 0);           // no partitions
    EXPECT_EQ(int32At(4 + 648), 1);     // "2" is no number: the fallback 2, less one
    EXPECT_EQ(int32At(4 + 648 * 2), 2); // third disk
    EXPECT_EQ(int32At(8 + 648 * 2), 2); // two partitions
    const std::size_t second = 4 + 648 * 2 + 8 + 160;
    EXPECT_EQ(int32At(second + 8), 0);  // a negative size reads as 0
    EXPECT_EQ(int32At(second + 12), 0); // a text size reads as 0
    EXPECT_EQ(int32At(second + 16), 1);
    EXPECT_EQ(int32At(second + 20), 9);

    const netsdk::ConfigCommand* ability = netsdk::findConfigCommand(NETSDK_CONFIG_ABILITY);
    ASSERT_NE(ability, nullptr);
    std::vector<std::uint8_t> abilities(ability->size, 0);
    ability->read(json{{"wifi", "yes"}}, abilities.data());
    EXPECT_EQ(abilities[54], 0);
    ability->read(json{{"wifi", true}}, abilities.data());
    EXPECT_EQ(abilities[54], 1);
}

} // namespace
