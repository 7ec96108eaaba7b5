// The protocol-1 library's reading of device replies: whatever kinds the members have, nothing
// throws out of the library's C functions and the records get their fallbacks.
#include "DeviceReplies.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using nlohmann::json;

// A device reply and what the record must hold after it is read; firmware, digitalChannels and
// kind are the expected values, fallbacks included.
struct DeviceCase
{
    const char* name;
    json device;
    const char* firmware;
    std::int32_t digitalChannels;
    std::int32_t kind;
};

class NetSdkLoginReply : public ::testing::TestWithParam<DeviceCase>
{};

TEST_P(NetSdkLoginReply, ReadsWithFallbacks)
{
    const DeviceCase& c = GetParam();
    NetsdkDeviceRecord record;
    // Fills the record with a non-zero pattern, so a fallback such as 0 or an empty text passes
    // only if it was written.
    std::memset(&record, 0x5a, sizeof record);
    netsdk::fillDeviceRecord(c.device, record);
    EXPECT_STREQ(record.firmware, c.firmware);
    EXPECT_EQ(record.digitalChannels, c.digitalChannels);
    EXPECT_EQ(record.deviceKind, c.kind);
}

const std::string kLongFirmware(400, 'f');

// Text is not converted: "8" gives 0 channels, not 8. A number too large for the field is held at
// its limit, so 99999999999 becomes 2147483647. The analogChannels value of 1e30 has no check of
// its own, but reading it must not throw.
INSTANTIATE_TEST_SUITE_P(
    Table, NetSdkLoginReply,
    ::testing::Values(DeviceCase{"complete",
                                 {{"firmware", "V4"}, {"digitalChannels", 8}, {"kind", "camera"}},
                                 "V4",
                                 8,
                                 NETSDK_KIND_IP_CAMERA},
                      DeviceCase{"wrong_kinds",
                                 {{"firmware", 1}, {"digitalChannels", "8"}, {"kind", nullptr}},
                                 "",
                                 0,
                                 NETSDK_KIND_RECORDER},
                      DeviceCase{"not_an_object", json::array({1, 2}), "", 0, NETSDK_KIND_RECORDER},
                      DeviceCase{"huge_numbers",
                                 {{"digitalChannels", 99999999999}, {"analogChannels", 1e30}},
                                 "",
                                 INT32_MAX,
                                 NETSDK_KIND_RECORDER}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetSdkLoginReply, FirmwareIsCutToItsField)
{
    NetsdkDeviceRecord record;
    netsdk::fillDeviceRecord({{"firmware", kLongFirmware}}, record);
    // One byte of the field is kept for the terminator.
    EXPECT_EQ(std::string(record.firmware), kLongFirmware.substr(0, sizeof record.firmware - 1));
}

TEST(NetSdkStorageRecord, OddSectionsFillWhatTheyCan)
{
    // Each disk is broken in its own way: no object at all, members of the wrong kind, and a
    // partition list with one bad and one usable entry.
    const json section = json::parse(R"([
        "not a disk",
        {"number": "2", "partitions": "not a list"},
        {"number": 3, "partitions": [7, {"totalMB": -5, "freeMB": "x", "status": 1, "logical": 9}]}
    ])");
    // Prefilled so that the zeros expected below must have been written.
    std::vector<std::uint8_t> record(NETSDK_STORAGE_SIZE, 0xee);
    netsdk::fillStorageRecord(section, record.data());
    const auto int32At = [&](std::size_t offset) {
        std::int32_t value = 0;
        std::memcpy(&value, record.data() + offset, 4);
        return value;
    };
    EXPECT_EQ(int32At(0), 3);           // disks
    EXPECT_EQ(int32At(4), 0);           // first disk: its number falls back to 1
    EXPECT_EQ(int32At(8), 0);           // no partitions
    // Disks lie 648 bytes apart after the count, so disk n, counted from 0, starts at 4 + 648 * n.
    // The stored number is one less than the device's.
    EXPECT_EQ(int32At(4 + 648), 1);     // "2" is no number: the fallback 2, less one
    EXPECT_EQ(int32At(4 + 648 * 2), 2); // third disk
    // The bad entry 7 still takes its place in the count and in the layout.
    EXPECT_EQ(int32At(8 + 648 * 2), 2); // two partitions
    // The third disk starts at 1300; 8 bytes for its own numbers and 160 for the first partition
    // put the second at 1468.
    const std::size_t second = 4 + 648 * 2 + 8 + 160;
    EXPECT_EQ(int32At(second + 8), 0);  // a negative size reads as 0
    EXPECT_EQ(int32At(second + 12), 0); // a text size reads as 0
    EXPECT_EQ(int32At(second + 16), 1);
    EXPECT_EQ(int32At(second + 20), 9);

    std::vector<std::uint8_t> abilities(NETSDK_ABILITY_SIZE, 0);
    netsdk::fillAbilityRecord(json{{"wifi", "yes"}}, abilities.data());
    // The text "yes" does not count as true; only the boolean below sets the byte.
    EXPECT_EQ(abilities[54], 0);
    netsdk::fillAbilityRecord(json{{"wifi", true}}, abilities.data());
    EXPECT_EQ(abilities[54], 1);
}

} // namespace
