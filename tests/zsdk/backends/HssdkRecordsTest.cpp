// The protocol-9 backend's frame converter (a frame described by its own header, stamped by the
// play's clock), its PTZ speed and its family row's tables.
#include "hssdk/HssdkRecords.h"

#include "Families.h"

#include <gtest/gtest.h>

namespace {

using zsdk::PacketClock;
namespace hssdk = zsdk::backends::hssdk;

// Payload for the converter tests, which compare only its address and size.
const uint8_t kBytes[6] = {0, 0, 0, 1, 0x65, 0x88};

// Looks up the row of protocol 9. The pointer is dereferenced unchecked, so these tests need the
// family to be registered.
const zsdk::backends::FamilyDescriptor& family()
{
    return *zsdk::backends::findFamilyDescriptor(9);
}

// Builds a video header with all other fields zero. The time stamp lies above 2147483647, the
// largest signed 32-bit value, so a conversion through a signed type would change it on the way to
// vendorTime.
HssdkStreamHeader video(uint8_t coding, uint8_t kind, uint8_t rate)
{
    HssdkStreamHeader h{};
    h.frameClass = IPCNET_CLASS_VIDEO;
    h.coding = coding;
    h.frameKind = kind;
    h.frameRate = rate;
    h.width = 1280;
    h.height = 720;
    h.timeStamp = 0xF0000000u;
    return h;
}

// Header values as the device sends them, followed by the values the layer should give for them.
struct VideoCase
{
    uint8_t coding;
    uint8_t kind;
    int32_t codec;
    int32_t frameKind;
};

class HssdkVideoFrames : public ::testing::TestWithParam<VideoCase>
{};

// Converts one header and checks every description field. The data pointer must equal the input's
// address: the packet refers to the caller's bytes and is usable only as long as they are.
TEST_P(HssdkVideoFrames, TakeCodecKindAndSizeFromTheirHeader)
{
    const VideoCase& c = GetParam();
    const HssdkStreamHeader header = video(c.coding, c.kind, 25);
    PacketClock clock;
    ZSDK_MediaPacket packet;
    hssdk::fillMediaPacket({&header, kBytes, sizeof kBytes}, family(), clock, packet);
    EXPECT_EQ(packet.audio, 0);
    EXPECT_EQ(packet.codec, c.codec);
    EXPECT_EQ(packet.frameKind, c.frameKind);
    EXPECT_EQ(packet.width, 1280);
    EXPECT_EQ(packet.height, 720);
    EXPECT_EQ(packet.data, kBytes);
    EXPECT_EQ(packet.size, sizeof kBytes);
    EXPECT_EQ(packet.vendorTime, 0xF0000000u);
    EXPECT_EQ(packet.dateTime.year, 0) << "the header carries no date-time";
}

// Codec and frame kind are mapped separately. Coding 3 has no codec but keeps its frame kind, and
// kind 7 gives no frame kind while the codec is still H.264.
INSTANTIATE_TEST_SUITE_P(
    Codings, HssdkVideoFrames,
    ::testing::Values(VideoCase{IPCNET_CODING_H264, IPCNET_KIND_KEY, ZSDK_CODEC_H264, ZSDK_FRAME_KEY},
                      VideoCase{IPCNET_CODING_MJPEG, IPCNET_KIND_OTHER, ZSDK_CODEC_MJPEG, ZSDK_FRAME_OTHER},
                      VideoCase{IPCNET_CODING_HEVC, IPCNET_KIND_KEY, ZSDK_CODEC_HEVC, ZSDK_FRAME_KEY},
                      VideoCase{3, IPCNET_KIND_OTHER, ZSDK_CODEC_NONE, ZSDK_FRAME_OTHER},
                      VideoCase{IPCNET_CODING_H264, 7, ZSDK_CODEC_H264, ZSDK_FRAME_NONE}));

// The clock advances by one picture's duration, taken from the header's rate: 1000 / 25 = 40 ms
// for the first, then 1000 / 10 = 100 ms more, which makes 140. The audio frame between them adds
// nothing. The headers' own stamps play no part in it.
TEST(HssdkFrames, ThePlayClockNotTheDeviceStampTimesThePackets)
{
    PacketClock clock;
    ZSDK_MediaPacket packet;
    const HssdkStreamHeader first = video(IPCNET_CODING_H264, IPCNET_KIND_KEY, 25);
    hssdk::fillMediaPacket({&first, kBytes, sizeof kBytes}, family(), clock, packet);
    EXPECT_EQ(packet.playTimestamp, 40u);
    EXPECT_EQ(packet.frameRate, 25u);

    // The same packet object is filled again, so codec and width being 0 afterwards shows that the
    // converter clears what the previous picture left.
    HssdkStreamHeader audio{};
    audio.frameClass = IPCNET_CLASS_AUDIO;
    audio.audioParam1 = 8000;
    audio.audioParam2 = 8;
    audio.audioParam3 = 1;
    audio.timeStamp = 123;
    hssdk::fillMediaPacket({&audio, kBytes, sizeof kBytes}, family(), clock, packet);
    EXPECT_EQ(packet.audio, 1);
    EXPECT_EQ(packet.playTimestamp, 40u) << "audio keeps the clock of the last picture";
    EXPECT_EQ(packet.audioParam1, 8000);
    EXPECT_EQ(packet.audioParam2, 8);
    EXPECT_EQ(packet.audioParam3, 1);
    EXPECT_EQ(packet.codec, 0);
    EXPECT_EQ(packet.width, 0);

    const HssdkStreamHeader second = video(IPCNET_CODING_H264, IPCNET_KIND_OTHER, 10);
    hssdk::fillMediaPacket({&second, kBytes, sizeof kBytes}, family(), clock, packet);
    EXPECT_EQ(packet.playTimestamp, 140u);
}

// The header is otherwise a valid key frame, so the class alone decides that nothing of it is
// used. The clock does not move either, and a null header is accepted in the same way.
TEST(HssdkFrames, AFrameWithoutDescriptionCarriesItsBytesOnly)
{
    for (const uint8_t frameClass : {0, 3, 255}) {
        SCOPED_TRACE(frameClass);
        HssdkStreamHeader header = video(IPCNET_CODING_H264, IPCNET_KIND_KEY, 25);
        header.frameClass = frameClass;
        PacketClock clock;
        ZSDK_MediaPacket packet;
        hssdk::fillMediaPacket({&header, kBytes, sizeof kBytes}, family(), clock, packet);
        EXPECT_EQ(packet.size, sizeof kBytes);
        EXPECT_EQ(packet.codec, 0);
        EXPECT_EQ(packet.width, 0);
        EXPECT_EQ(packet.playTimestamp, 0u);
    }
    PacketClock clock;
    ZSDK_MediaPacket packet;
    hssdk::fillMediaPacket({nullptr, kBytes, sizeof kBytes}, family(), clock, packet);
    EXPECT_EQ(packet.size, sizeof kBytes);
}

// Integer division by two with a floor of one: 3 gives 1 and 255 gives 127, while 0 and 1 would
// give 0 and are raised to 1.
TEST(HssdkPtz, SpeedIsHalvedAndNeverZero)
{
    const struct
    {
        uint8_t layer;
        int32_t vendor;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {8, 4}, {200, 100}, {255, 127}};
    for (const auto& c : cases)
        EXPECT_EQ(hssdk::ptzSpeed(c.layer), c.vendor) << int(c.layer);
}

// Vendor numbers 5 and 6 mean bad credentials, 12 and 13 the second login failure; the others
// tried, a negative one included, end in the general failure.
TEST(HssdkFamily, LoginErrorsAndDefaultPort)
{
    const struct
    {
        int32_t vendor;
        ZSDK_Error code;
    } cases[] = {{5, ZSDK_ERR_BAD_CREDENTIALS}, {6, ZSDK_ERR_BAD_CREDENTIALS}, {9, ZSDK_ERR_LOGIN_FAILED},
                 {12, ZSDK_ERR_LOGIN_FAILED_2}, {13, ZSDK_ERR_LOGIN_FAILED_2}, {7, ZSDK_ERR_LOGIN_FAILED},
                 {4, ZSDK_ERR_LOGIN_FAILED},    {14, ZSDK_ERR_LOGIN_FAILED},   {-1, ZSDK_ERR_LOGIN_FAILED}};
    for (const auto& c : cases)
        EXPECT_EQ(family().loginError(c.vendor), c.code) << c.vendor;
    EXPECT_EQ(family().defaultPort(), 91);
}

} // namespace
