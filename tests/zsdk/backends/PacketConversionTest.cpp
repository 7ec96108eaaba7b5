// The NetSDK backend's record conversions: frames into media packets with the play clock, and the
// login's device record into the device information.
#include "Families.h"
#include "netsdk/NetsdkRecords.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using zsdk::PacketClock;
using zsdk::backends::netsdk::deviceInfoFromRecord;
using zsdk::backends::netsdk::fillMediaPacket;

// The first five bytes are set and the other eleven are zero. The test compares packet.data with
// this array as a pointer, so the packet must point at the record's own bytes; a copy with the
// same content would fail.
const uint8_t kBytes[16] = {0, 0, 0, 1, 0x67};

// Takes the three fields the table varies and fixes the rest, so the test body can check size,
// time and picture size against constants.
NetsdkFrameRecord frame(int32_t type, int32_t coding, uint32_t rate)
{
    NetsdkFrameRecord f{};
    f.frameType = type;
    f.data = kBytes;
    f.size = sizeof kBytes;
    f.coding = coding;
    f.year = 2024;
    f.month = 3;
    f.day = 31;
    f.hour = 23;
    f.minute = 59;
    f.second = 58;
    // The top bit is set on purpose: widened through a signed 32-bit value it would become
    // 0xFFFFFFFFFEDCBA98 in the 64-bit packet field.
    f.frameTime = 0xFEDCBA98u;
    f.frameRate = rate;
    f.width = 640;
    f.height = 360;
    return f;
}

struct Expected
{
    uint8_t audio;
    // Clock after this frame: a video frame adds 1000 divided by its scaled rate before it is
    // stamped, so the first frame at 25 carries 40, not 0.
    uint64_t timestamp;
    int32_t frameRate; // scaled; audio packets carry 0
    // Coding 2 gives 27, 3 gives 7 and 5 gives 173; the codings 0 and 9 in the table give 0.
    int32_t codec;
    // Video keeps the record's frame type, even an unusual one such as 7; audio, which is frame
    // type 10, carries 0.
    int32_t kind;
};

struct ConversionCase
{
    const char* name;
    int32_t speedLevel;
    // The frames of a case run through one clock in this order, so adding or moving a frame
    // changes the expected timestamps after it.
    std::vector<NetsdkFrameRecord> frames;
    std::vector<Expected> packets;
};

class PacketConversion : public ::testing::TestWithParam<ConversionCase>
{};

TEST_P(PacketConversion, FollowsTheClockAndMappingRules)
{
    const ConversionCase& c = GetParam();
    // Has to stop the test on a mismatch, because the loop uses the frame index to read the
    // packets.
    ASSERT_EQ(c.frames.size(), c.packets.size());
    // Lives outside the loop since it carries the running timestamp and the last known rate from
    // frame to frame.
    PacketClock clock;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ZSDK_MediaPacket packet;
        packet.audioParam1 = 77; // the fill starts from a zeroed packet
        fillMediaPacket(c.frames[i], *zsdk::backends::findFamilyDescriptor(1), c.speedLevel, clock, packet);
        const Expected& e = c.packets[i];
        EXPECT_EQ(packet.audio, e.audio);
        EXPECT_EQ(packet.playTimestamp, e.timestamp);
        EXPECT_EQ(packet.frameRate, e.frameRate);
        EXPECT_EQ(packet.codec, e.codec);
        EXPECT_EQ(packet.frameKind, e.kind);
        EXPECT_EQ(packet.data, kBytes);
        EXPECT_EQ(packet.size, sizeof kBytes);
        EXPECT_EQ(packet.vendorTime, 0xFEDCBA98u) << "zero-extended, not sign-extended";
        EXPECT_EQ(packet.audioParam1, 0);
        // The audio records also hold 640x360, so zero here shows that the size is left out for
        // audio and not merely missing from the input.
        EXPECT_EQ(packet.width, e.audio ? 0 : 640);
        EXPECT_EQ(packet.height, e.audio ? 0 : 360);
        EXPECT_EQ(packet.dateTime.year, 2024);
        EXPECT_EQ(packet.dateTime.month, 3);
        EXPECT_EQ(packet.dateTime.day, 31);
        EXPECT_EQ(packet.dateTime.reserved, 0);
        EXPECT_EQ(packet.dateTime.hour, 23);
        EXPECT_EQ(packet.dateTime.minute, 59);
        EXPECT_EQ(packet.dateTime.second, 58);
        EXPECT_EQ(packet.dateTime.lastByte, 0);
    }
}

// Level 1 doubles 25 to 50, a step of 20. Level -1 halves it to 12.5, rounded up to 13, and 1000 /
// 13 cuts to 76. At level -4 the rates 1 and 2 both end at 1, which keeps the divisor above zero
// and steps by 1000. In the last case rate 10 is remembered unscaled and doubled again to 20,
// giving 50 then 100; remembering the 20 would double it to 40 and give 75.
INSTANTIATE_TEST_SUITE_P(
    Table, PacketConversion,
    ::testing::Values(
        ConversionCase{"H264At25",
                       0,
                       {frame(1, 2, 25), frame(3, 2, 25), frame(3, 2, 25)},
                       {{0, 40, 25, 27, 1}, {0, 80, 25, 27, 3}, {0, 120, 25, 27, 3}}},
        ConversionCase{"Codings",
                       0,
                       {frame(1, 3, 10), frame(1, 5, 10), frame(1, 0, 10), frame(1, 9, 10)},
                       {{0, 100, 10, 7, 1}, {0, 200, 10, 173, 1}, {0, 300, 10, 0, 1}, {0, 400, 10, 0, 1}}},
        ConversionCase{"FirstRateMissingCountsAs25ThenLastRateIsKept",
                       0,
                       {frame(1, 2, 0), frame(3, 2, 10), frame(3, 2, 0), frame(3, 2, 0)},
                       {{0, 40, 25, 27, 1}, {0, 140, 10, 27, 3}, {0, 240, 10, 27, 3}, {0, 340, 10, 27, 3}}},
        ConversionCase{
            "AudioCarriesTheClockOfTheVideoBeforeIt",
            0,
            {frame(10, 0, 0), frame(1, 2, 25), frame(10, 0, 0), frame(10, 0, 0), frame(3, 2, 25)},
            {{1, 0, 0, 0, 0}, {0, 40, 25, 27, 1}, {1, 40, 0, 0, 0}, {1, 40, 0, 0, 0}, {0, 80, 25, 27, 3}}},
        ConversionCase{"OtherFrameTypesAreVideoOfThatKind",
                       0,
                       {frame(0, 2, 25), frame(7, 2, 25)},
                       {{0, 40, 25, 27, 0}, {0, 80, 25, 27, 7}}},
        ConversionCase{"FasterLevelOne",
                       1,
                       {frame(1, 2, 25), frame(3, 2, 25)},
                       {{0, 20, 50, 27, 1}, {0, 40, 50, 27, 3}}},
        ConversionCase{"SlowerLevelOneRoundsHalvesUp",
                       -1,
                       {frame(1, 2, 25), frame(3, 2, 25)},
                       {{0, 76, 13, 27, 1}, {0, 152, 13, 27, 3}}},
        ConversionCase{"SlowestLevelNeverStopsTheClock",
                       -4,
                       {frame(1, 2, 1), frame(3, 2, 2)},
                       {{0, 1000, 1, 27, 1}, {0, 2000, 1, 27, 3}}},
        ConversionCase{"LastRateIsTheUnscaledOne",
                       1,
                       {frame(1, 2, 10), frame(3, 2, 0)},
                       {{0, 50, 20, 27, 1}, {0, 100, 20, 27, 3}}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

struct DeviceRecordCase
{
    const char* name;
    int32_t kind;
    int32_t analog;
    int32_t digital;
    // False means the conversion must return no value; the two expected fields after it are then
    // not looked at.
    bool readable;
    int32_t deviceType;
    const char* typeName;
};

class DeviceRecord : public ::testing::TestWithParam<DeviceRecordCase>
{};

TEST_P(DeviceRecord, GivesTypeStampAndCounts)
{
    const DeviceRecordCase& c = GetParam();
    NetsdkDeviceRecord record{};
    std::strcpy(record.firmware, "V4.02.R11");
    record.deviceKind = c.kind;
    record.analogChannels = c.analog;
    record.digitalChannels = c.digital;
    const auto info = deviceInfoFromRecord(record);
    // Must be fatal: the checks below dereference info, which holds a value just when the case is
    // readable.
    ASSERT_EQ(info.has_value(), c.readable);
    if (!c.readable)
        return;
    EXPECT_EQ(info->deviceType, c.deviceType);
    EXPECT_EQ(info->typeName, c.typeName);
    // The stamp is a fixed prefix followed by the record's firmware text.
    EXPECT_EQ(info->firmwareStamp, "U.1.B.V4.02.R11");
    EXPECT_EQ(info->analogChannels, c.analog);
    EXPECT_EQ(info->digitalChannels, c.digital);
    EXPECT_EQ(info->totalChannels, c.analog + c.digital);
}

// Kinds 0, 1, 3, 4 and 5 are recorders; 2, 7 and -1 come out as cameras. The channel limit applies
// to the sum: 32 + 32 = 64 passes, 40 + 25 = 65 is refused. Two counts of 0x7fffffff would wrap to
// -2 in 32-bit arithmetic and slip under an upper limit, so this case guards how the sum is
// checked.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceRecord,
    ::testing::Values(DeviceRecordCase{"Kind0Recorder", 0, 4, 8, true, 1, "DVR"},
                      DeviceRecordCase{"Kind1Recorder", 1, 4, 0, true, 1, "DVR"},
                      DeviceRecordCase{"Kind3Recorder", 3, 0, 16, true, 1, "DVR"},
                      DeviceRecordCase{"Kind4Recorder", 4, 8, 0, true, 1, "DVR"},
                      DeviceRecordCase{"Kind5Recorder", 5, 16, 0, true, 1, "DVR"},
                      DeviceRecordCase{"Kind2Camera", 2, 1, 0, true, 2, "IP Camera"},
                      DeviceRecordCase{"Kind7Camera", 7, 1, 0, true, 2, "IP Camera"},
                      DeviceRecordCase{"KindMinus1Camera", -1, 1, 0, true, 2, "IP Camera"},
                      DeviceRecordCase{"SixtyFourChannelsFit", 1, 32, 32, true, 1, "DVR"},
                      DeviceRecordCase{"NegativeAnalogCount", 1, -1, 4, false, 0, ""},
                      DeviceRecordCase{"NegativeDigitalCount", 1, 4, -4, false, 0, ""},
                      DeviceRecordCase{"MoreChannelsThanTheRecordsHold", 1, 40, 25, false, 0, ""},
                      DeviceRecordCase{"HugeCountsDoNotOverflow", 1, 0x7fffffff, 0x7fffffff, false, 0, ""}),
    [](const ::testing::TestParamInfo<DeviceRecordCase>& info) { return std::string(info.param.name); });

TEST(DeviceRecordText, AFirmwareTextWithoutItsEndStopsAtTheField)
{
    NetsdkDeviceRecord record{};
    // Fills the whole array and leaves no terminating zero, so the conversion has to stop by the
    // field's size.
    std::memset(record.firmware, 'A', sizeof record.firmware);
    record.analogChannels = 1; // an unbounded read would run on into this field's bytes
    const auto info = deviceInfoFromRecord(record);
    ASSERT_TRUE(info.has_value());
    // Exactly as many letters as the field has bytes: none lost at the end, nothing added from the
    // next field.
    EXPECT_EQ(info->firmwareStamp, "U.1.B." + std::string(sizeof record.firmware, 'A'));
}

} // namespace
