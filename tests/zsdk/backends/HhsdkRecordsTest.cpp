// The protocol-4 backend's record conversions: frames into media packets with the play clock, the
// device record into the device information, and the password record's bounds.
#include "hhsdk/HhsdkRecords.h"

#include "Families.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using zsdk::PacketClock;
namespace hhsdk = zsdk::backends::hhsdk;

// Lives as long as the program, since the frame records only point to it.
const uint8_t kBytes[8] = {0, 0, 0, 1, 0x65};

// Every frame gets the same date and picture size, audio too, so the test can see that an audio
// packet does not take over the width.
HhsdkFrameRecord frame(int32_t type, int32_t coding, uint32_t rate)
{
    HhsdkFrameRecord f{};
    f.frameType = type;
    f.data = kBytes;
    f.size = sizeof kBytes;
    f.year = 2026;
    f.month = 1;
    f.day = 5;
    f.hour = 8;
    f.minute = 1;
    f.second = 2;
    // The top bit is set on purpose: widened as a signed number, the time would come out as a
    // different, much larger value.
    f.frameTime = 0x80000001u;
    f.frameRate = rate;
    f.width = 320;
    f.height = 180;
    f.coding = coding;
    return f;
}

const zsdk::backends::FamilyDescriptor& family()
{
    return *zsdk::backends::findFamilyDescriptor(4);
}

// All four frames go through one clock, so their order matters. A video frame moves it on by 1000
// / rate: 25 by default gives 40, the audio frame adds nothing, rate 10 adds 100 and gives 140,
// and the last frame, without a rate, uses 10 again and gives 240.
TEST(HhsdkFrames, AFrameWithoutRateTakesTheLastOrTwentyFive)
{
    PacketClock clock;
    ZSDK_MediaPacket packet;
    hhsdk::fillMediaPacket(frame(VIDEONET_FRAME_KEY, VIDEONET_CODING_H264, 0), family(), clock, packet);
    EXPECT_EQ(packet.frameRate, 25u);
    EXPECT_EQ(packet.playTimestamp, 40u);
    EXPECT_EQ(packet.codec, ZSDK_CODEC_H264);
    EXPECT_EQ(packet.frameKind, VIDEONET_FRAME_KEY);
    EXPECT_EQ(packet.vendorTime, 0x80000001u) << "zero-extended";
    EXPECT_EQ(packet.dateTime.year, 2026);
    EXPECT_EQ(packet.dateTime.second, 2);
    EXPECT_EQ(packet.dateTime.reserved, 0);

    hhsdk::fillMediaPacket(frame(VIDEONET_FRAME_AUDIO, 0, 0), family(), clock, packet);
    EXPECT_EQ(packet.audio, 1);
    EXPECT_EQ(packet.playTimestamp, 40u) << "audio keeps the clock";
    EXPECT_EQ(packet.codec, 0);
    EXPECT_EQ(packet.width, 0);

    hhsdk::fillMediaPacket(frame(VIDEONET_FRAME_OTHER, VIDEONET_CODING_MJPEG, 10), family(), clock, packet);
    EXPECT_EQ(packet.codec, ZSDK_CODEC_MJPEG);
    EXPECT_EQ(packet.frameKind, VIDEONET_FRAME_OTHER);
    EXPECT_EQ(packet.playTimestamp, 140u);
    hhsdk::fillMediaPacket(frame(VIDEONET_FRAME_OTHER, 5, 0), family(), clock, packet);
    EXPECT_EQ(packet.codec, 0) << "a coding without a row leaves no codec";
    EXPECT_EQ(packet.playTimestamp, 240u) << "the last rate, 10";
}

// One device record and what it must become: firmware text and kind go in, stamp and type come
// out.
struct DeviceCase
{
    const char* firmware;
    int32_t kind;
    const char* stamp;
    int32_t type;
};

class HhsdkDevice : public ::testing::TestWithParam<DeviceCase>
{};

TEST_P(HhsdkDevice, StampAndTypeComeFromTheRecord)
{
    HhsdkDeviceRecord record{};
    // The copy stops one byte before the end of the field; the record was zeroed, so the text
    // stays terminated whatever its length.
    std::strncpy(record.firmware, GetParam().firmware, sizeof record.firmware - 1);
    record.deviceKind = GetParam().kind;
    record.analogChannels = 4;
    record.digitalChannels = 2;
    const auto info = hhsdk::deviceInfoFromRecord(record);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->firmwareStamp, GetParam().stamp);
    EXPECT_EQ(info->deviceType, GetParam().type);
    // The total is the sum of the two counts, 4 analog and 2 digital channels.
    EXPECT_EQ(info->totalChannels, 6);
}

// The firmware texts cover more than four parts, where the rest is cut off, fewer, where all are
// kept, and none, where only the prefix remains. Kinds 0 and 5 become type 1, kinds 2 and 7 type
// 2.
INSTANTIATE_TEST_SUITE_P(Records, HhsdkDevice,
                         ::testing::Values(DeviceCase{"1.2.3.4.5.6", 0, "U.4.B.1.2.3.4", 1},
                                           DeviceCase{"1.2.3.4.5", 5, "U.4.B.1.2.3.4", 1},
                                           DeviceCase{"1.2", 2, "U.4.B.1.2", 2},
                                           DeviceCase{"", 7, "U.4.B.", 2}));

TEST(HhsdkDevice, ImpossibleChannelCountsAreRefused)
{
    HhsdkDeviceRecord record{};
    record.analogChannels = -1;
    EXPECT_FALSE(hhsdk::deviceInfoFromRecord(record));
    // Each count is possible by itself; it is their sum, 70, that is refused. The negative count
    // above is refused on its own.
    record.analogChannels = 60;
    record.digitalChannels = 10;
    EXPECT_FALSE(hhsdk::deviceInfoFromRecord(record));
}

TEST(HhsdkPassword, TextsMustFitTheirFields)
{
    // 31 characters is the longest new password that fits, as the field also holds the terminating
    // zero; with 32 there is no record at all instead of a shortened password. The user name is
    // held to its field in the same way.
    const auto record = hhsdk::passwordRecord("admin", "old", std::string(31, 'n'));
    ASSERT_TRUE(record);
    EXPECT_STREQ(record->user, "admin");
    EXPECT_EQ(std::string(record->newPassword), std::string(31, 'n'));
    EXPECT_FALSE(hhsdk::passwordRecord("admin", "old", std::string(32, 'n')));
    EXPECT_FALSE(hhsdk::passwordRecord(std::string(40, 'u'), "old", "new"));
}

} // namespace
