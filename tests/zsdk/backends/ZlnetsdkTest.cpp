// The backend of protocol 6: its frame converter in isolation, and the backend through the exported
// functions and libzlnetsdk against a simulated site started in-process.
#include "Families.h"
#include "LivePacketLog.h"
#include "SiteFixture.h"
#include "zlnetsdk/ZlnetsdkRecords.h"
#include "zsdk/zsdk.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using backendtest::PacketLog;
using backendtest::waitFor;
using zsdk::backends::zlnetsdk::fillMediaPacket;
using zsdk::backends::zlnetsdk::Frame;

// Checks the protocol-6 backend at two levels. The converter and record functions are called
// directly on vendor structs filled by hand, with this descriptor supplying the tables for frames.
// The ZlnetsdkLayer tests go through the exported functions to simulated devices, inject faults to
// provoke errors, and read the device's own state to see what was really stored. One site serves
// that whole suite while the library is started and cleaned up around each test, so changes to a
// device outlive the test that made them, and faults and the password have to be put back.
const zsdk::backends::FamilyDescriptor& family()
{
    return *zsdk::backends::findFamilyDescriptor(6);
}

// --- The frame converter ------------------------------------------------------------------------

struct VideoCase
{
    // The first two fields are the raw numbers put into the vendor's frame parameters; the other
    // two are what the converter must make of them.
    uint8_t encoding;
    uint8_t frameType;
    int32_t codec;
    int32_t frameKind;
};

// Holds no state; it only ties the parameterised test to its table of cases.
class ZlnetsdkVideoFrame : public ::testing::TestWithParam<VideoCase>
{};

TEST_P(ZlnetsdkVideoFrame, TakesCodecAndKindFromTheFamilysTables)
{
    const VideoCase& c = GetParam();
    ZLNET_VideoFrameParam param{};
    // Only the encoding and the frame type differ between cases; all other inputs are fixed, so a
    // failing case points at the table lookup.
    param.encoding = c.encoding;
    param.frameType = c.frameType;
    param.frameRate = 25;
    param.width = 704;
    param.height = 576;
    param.year = 2026, param.month = 12, param.day = 14, param.hour = 19, param.minute = 5, param.second = 59;
    param.frameTime = 123456;
    const uint8_t bytes[4] = {0, 0, 0, 1};
    zsdk::PacketClock clock;
    ZSDK_MediaPacket packet;
    ASSERT_TRUE(fillMediaPacket(Frame{ZLNET_DATA_VIDEO, bytes, 4, &param}, family(), 0, clock, packet));
    EXPECT_EQ(packet.codec, c.codec);
    EXPECT_EQ(packet.frameKind, c.frameKind);
    EXPECT_EQ(packet.audio, 0);
    // Compares pointers, not contents: the packet refers to the frame's own buffer, so it is valid
    // only as long as that buffer is.
    EXPECT_EQ(packet.data, bytes);
    EXPECT_EQ(packet.size, 4u);
    EXPECT_EQ(packet.width, 704);
    EXPECT_EQ(packet.height, 576);
    EXPECT_EQ(packet.vendorTime, 123456u);
    // A fresh clock stands at 0 and is advanced before the packet is stamped, so the first frame
    // at 25 frames a second gets 1000 / 25 = 40 ms.
    EXPECT_EQ(packet.playTimestamp, 40u);
    EXPECT_EQ(packet.dateTime.year, 2026);
    EXPECT_EQ(packet.dateTime.month, 12);
    EXPECT_EQ(packet.dateTime.day, 14);
    EXPECT_EQ(packet.dateTime.hour, 19);
    EXPECT_EQ(packet.dateTime.minute, 5);
    EXPECT_EQ(packet.dateTime.second, 59);
}

// Encodings 7, 8, 9, 10 and 12 all give H.264, and frame types 0, 1, 2 and 3 become kinds 1, 3, 2
// and 6, so neither number can be passed through as it is. The last two rows expect 0 for codec
// and kind, yet the conversion itself must still succeed.
INSTANTIATE_TEST_SUITE_P(
    Table, ZlnetsdkVideoFrame,
    ::testing::Values(VideoCase{5, 0, ZSDK_CODEC_MJPEG, ZSDK_FRAME_KEY}, VideoCase{7, 1, ZSDK_CODEC_H264, 3},
                      VideoCase{8, 2, ZSDK_CODEC_H264, 2}, VideoCase{9, 3, ZSDK_CODEC_H264, 6},
                      VideoCase{10, 0, ZSDK_CODEC_H264, 1}, VideoCase{12, 0, ZSDK_CODEC_H264, 1},
                      VideoCase{11, 1, ZSDK_CODEC_HEVC, 3}, VideoCase{6, 4, 0, 0}, VideoCase{0, 9, 0, 0}));

TEST(ZlnetsdkFrame, AFrameWithoutARateTakesTheLastRateAndAudioKeepsTheClock)
{
    ZLNET_VideoFrameParam video{};
    video.encoding = 8;
    video.frameRate = 0;
    // One clock is used for the whole test, since it carries both the play time and the last known
    // rate from frame to frame.
    zsdk::PacketClock clock;
    ZSDK_MediaPacket packet;
    const uint8_t byte = 0;
    ASSERT_TRUE(fillMediaPacket(Frame{ZLNET_DATA_VIDEO, &byte, 1, &video}, family(), 0, clock, packet));
    EXPECT_EQ(packet.playTimestamp, 40u) << "25 frames a second before any rate";
    video.frameRate = 50;
    ASSERT_TRUE(fillMediaPacket(Frame{ZLNET_DATA_VIDEO, &byte, 1, &video}, family(), 0, clock, packet));
    // The new rate counts for this very frame: 40 + 1000 / 50 = 60.
    EXPECT_EQ(packet.playTimestamp, 60u);
    video.frameRate = 0;
    ASSERT_TRUE(fillMediaPacket(Frame{ZLNET_DATA_VIDEO, &byte, 1, &video}, family(), 0, clock, packet));
    // A rate of 0 must not fall back to 25, which would give 60 + 40 = 100 instead of 60 + 20 =
    // 80.
    EXPECT_EQ(packet.playTimestamp, 80u) << "the last rate, 50";

    ZLNET_AudioFrameParam audio{};
    audio.sampleRateIndex = 4;
    audio.channels = 1;
    audio.bitsPerSample = 8;
    ASSERT_TRUE(fillMediaPacket(Frame{ZLNET_DATA_AUDIO, &byte, 1, &audio}, family(), 0, clock, packet));
    EXPECT_EQ(packet.audio, 1);
    // Sound is stamped with the current play time and does not advance it; only video frames move
    // the clock.
    EXPECT_EQ(packet.playTimestamp, 80u);
    // The vendor sends an index, not a rate: index 4 stands for 32000 in the converter's table.
    EXPECT_EQ(packet.audioParam1, 32000);
    EXPECT_EQ(packet.audioParam2, 1);
    EXPECT_EQ(packet.audioParam3, 8);
    audio.sampleRateIndex = 7;
    ASSERT_TRUE(fillMediaPacket(Frame{ZLNET_DATA_AUDIO, &byte, 1, &audio}, family(), 0, clock, packet));
    // The packet is still delivered, with a rate of 0, so a consumer has to be ready for that
    // value.
    EXPECT_EQ(packet.audioParam1, 0) << "an index outside the table";
}

TEST(ZlnetsdkFrame, OtherDataTypesAreNotConverted)
{
    ZLNET_VideoFrameParam video{};
    zsdk::PacketClock clock;
    ZSDK_MediaPacket packet;
    // A marker value: if it is still there at the end, a refused frame has not touched the size in
    // the caller's packet.
    packet.size = 77;
    // Refused for its data type, although parameters are present.
    EXPECT_FALSE(fillMediaPacket(Frame{2, nullptr, 0, &video}, family(), 0, clock, packet));
    // The type is right here, but a video frame without its parameters is refused as well.
    EXPECT_FALSE(fillMediaPacket(Frame{ZLNET_DATA_VIDEO, nullptr, 0, nullptr}, family(), 0, clock, packet));
    EXPECT_EQ(packet.size, 77u);
    // A refused frame must not advance the clock, or later pictures would be stamped too late.
    EXPECT_EQ(clock.nowMs(), 0u);
}

TEST(ZlnetsdkRecords, DeviceInfoFromTheLoginRecord)
{
    ZLNET_DeviceInfo record{};
    std::strcpy(record.deviceType, "ZL_IPC");
    std::strcpy(record.board, "B9");
    record.totalChannels = 1;
    // The result is optional-like and has to be tested before it is dereferenced; the last step of
    // this test gets an empty one.
    auto info = zsdk::backends::zlnetsdk::deviceInfoFromRecord(record);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->deviceType, 2);
    // The board text of the record, B9, ends up as the last part of the stamp.
    EXPECT_EQ(info->firmwareStamp, "U.6.B.B9");
    EXPECT_EQ(info->analogChannels, 1) << "no counts: every channel is analog";
    EXPECT_EQ(info->digitalChannels, 0);

    // This text begins with the camera's type text, so a comparison by prefix would wrongly give
    // type 2.
    std::strcpy(record.deviceType, "ZL_IPC2");
    record.totalChannels = 8;
    record.analogChannels = 4;
    record.digitalChannels = 4;
    info = zsdk::backends::zlnetsdk::deviceInfoFromRecord(record);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->deviceType, 1) << "only the exact type text is a camera";
    EXPECT_EQ(info->analogChannels, 4);
    EXPECT_EQ(info->digitalChannels, 4);

    // A negative count makes the whole record invalid; it is not clamped to 0.
    record.digitalChannels = -1;
    EXPECT_FALSE(zsdk::backends::zlnetsdk::deviceInfoFromRecord(record));
}

// --- The backend against a simulated site ------------------------------------------------------

class ZlnetsdkLayer : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so both devices keep their state from one test
    // to the next.
    static void SetUpTestSuite()
    {
        using zsim::testing::smallDevice;
        auto camera = smallDevice("cam", 6, "camera", 1, 3);
        // LiveDeliversVideoAndSound waits for sound packets from this channel.
        camera["channels"][0]["audio"] = true;
        camera["channels"][0]["ptz"] = true;
        auto recorder = smallDevice("nvr", 6, "recorder", 2, 4);
        // An empty list makes the recorder the device without disks, which the archive and storage
        // tests rely on.
        recorder["disks"] = nlohmann::json::array();
        site = new zsim::testing::RunningSite(
            nlohmann::json{{"devices", nlohmann::json::array({camera, recorder})}});
    }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    // Each test gets a freshly initialised library, although the site behind it keeps running.
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    // Logs in with the site's password and returns the id that ZSDK_login wrote into the login
    // record. A fatal assertion cannot be used in a function that returns a value, so a failed
    // login is only recorded here and callers must check the id for null.
    static ZSDK_LoginId loginTo(const std::string& id)
    {
        ZSDK_LoginInfo info;
        info.connectString = site->host(id) + ":" + std::to_string(site->port(id));
        info.user = "admin";
        info.password = "secret";
        info.protocol = 6;
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_login(&info, &result)) << "code " << result.code << " vendor " << result.vendorCode;
        return info.loginId;
    }

    static zsim::testing::RunningSite* site;
};

zsim::testing::RunningSite* ZlnetsdkLayer::site = nullptr;

TEST_F(ZlnetsdkLayer, LoginGivesTheDevicesInformation)
{
    const ZSDK_LoginId cam = loginTo("cam");
    ASSERT_NE(cam, nullptr);
    ZSDK_DeviceInfo info;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getDeviceInfo(cam, &info, &result));
    EXPECT_EQ(info.deviceType, 2);
    EXPECT_EQ(info.typeName, "IP Camera");
    // rfind with position 0 is a test for the beginning of the text; what follows the prefix is
    // left open.
    EXPECT_EQ(info.firmwareStamp.rfind("U.6.B.", 0), 0u) << info.firmwareStamp;
    EXPECT_EQ(info.totalChannels, 1);
    const ZSDK_LoginId nvr = loginTo("nvr");
    ASSERT_NE(nvr, nullptr);
    ASSERT_TRUE(ZSDK_getDeviceInfo(nvr, &info, &result));
    EXPECT_EQ(info.deviceType, 1);
    EXPECT_EQ(info.typeName, "DVR");
    EXPECT_EQ(info.totalChannels, 2);
    EXPECT_EQ(info.analogChannels, 2);
    EXPECT_EQ(info.digitalChannels, 0);
    ZSDK_logout(cam, nullptr);
    ZSDK_logout(nvr, nullptr);
}

TEST_F(ZlnetsdkLayer, LiveDeliversVideoAndSound)
{
    const ZSDK_LoginId id = loginTo("cam");
    ASSERT_NE(id, nullptr);
    // The callback gets this log's address through userData, so it has to live until the play is
    // stopped.
    PacketLog log;
    ZSDK_LivePlayInfo play;
    play.channel = 0;
    play.packetCallback = &PacketLog::callback;
    play.userData = &log;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_liveVideoPlay(id, &play, &result)) << result.code << " " << result.vendorCode;
    // Sound is counted as all packets minus the video ones. Waiting for both counts avoids a fixed
    // delay and makes sure that the checks below have sound and video to look at.
    ASSERT_TRUE(waitFor(
        [&] { return log.videoCount.load() >= 10 && log.count.load() - log.videoCount.load() >= 5; }));
    EXPECT_TRUE(ZSDK_liveVideoStop(id, play.playHandle, &result));
    const auto packets = log.snapshot();
    const auto firstVideo =
        std::find_if(packets.begin(), packets.end(), [](const auto& p) { return !p.fields.audio; });
    ASSERT_NE(firstVideo, packets.end());
    // A decoder can start only at a key frame, so the first picture delivered has to be one.
    EXPECT_EQ(firstVideo->fields.frameKind, ZSDK_FRAME_KEY);
    int audio = 0;
    for (const auto& packet : packets) {
        if (packet.fields.audio) {
            ++audio;
            EXPECT_EQ(packet.fields.audioParam1, 8000);
            EXPECT_GT(packet.fields.size, 0u);
        } else {
            EXPECT_EQ(packet.fields.codec, ZSDK_CODEC_H264);
            // A loose lower bound is enough to show that the time was filled in from the frame and
            // not left at zero.
            EXPECT_GE(packet.fields.dateTime.year, 2020);
        }
    }
    EXPECT_GE(audio, 5);
    ZSDK_logout(id, nullptr);
}

TEST_F(ZlnetsdkLayer, ArchiveAvailableByTheDisks)
{
    const ZSDK_LoginId cam = loginTo("cam");
    const ZSDK_LoginId nvr = loginTo("nvr");
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(nvr, nullptr);
    bool available = false;
    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_getArchiveAvailable(cam, &available, &result));
    EXPECT_TRUE(available);
    EXPECT_EQ(result.code, ZSDK_OK);
    // Set to true first, so that the false expected below can only have been written by the call.
    available = true;
    EXPECT_TRUE(ZSDK_getArchiveAvailable(nvr, &available, &result)) << "no disk is an answer";
    EXPECT_FALSE(available);
    EXPECT_EQ(result.code, ZSDK_OK);
    // The call succeeds with ZSDK_OK and still passes on the vendor's code 21, so a nonzero vendor
    // code alone does not mean failure.
    EXPECT_EQ(result.vendorCode, 21);
    site->device("nvr").faults().setOperation("settings.get", {0, 555, 1});
    // With any other vendor error, here 555, the question stays unanswered and the call fails,
    // unlike the answer "no disk" above.
    EXPECT_FALSE(ZSDK_getArchiveAvailable(nvr, &available, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_ARCHIVE_AVAILABLE);
    EXPECT_EQ(result.vendorCode, 555);
    site->device("nvr").faults().clear();
    ZSDK_logout(cam, nullptr);
    ZSDK_logout(nvr, nullptr);
}

// --- Settings --------------------------------------------------------------------------------------

TEST(ZlnetsdkRecords, DisksInGigabytesWithoutEmptyEntries)
{
    ZLNET_DiskState state{};
    state.count = 3;
    // Sizes are divided by 1024: 2048 becomes 2.0 and 1024 becomes 1.0.
    state.entries[0] = {2048, 1024, 1, 0, 0, 0};
    state.entries[1] = {0, 0, 1, 1, 0, 0}; // no capacity: skipped
    state.entries[2] = {4096, 0, 2, 1, 1, 0};
    const ZSDK_StorageList list = zsdk::backends::zlnetsdk::storageFromDiskState(state);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].diskNumber, 1);
    EXPECT_EQ(list[0].partitionNumber, 1);
    EXPECT_DOUBLE_EQ(list[0].totalSize, 2.0);
    EXPECT_DOUBLE_EQ(list[0].freeSize, 1.0);
    EXPECT_EQ(list[0].error, 0);
    // The skipped entry leaves no gap: the third entry of the record is the second of the list and
    // keeps its own disk number.
    EXPECT_EQ(list[1].diskNumber, 2);
    EXPECT_EQ(list[1].partitionNumber, 2);
    EXPECT_EQ(list[1].error, 1);
    state.count = 100000; // more than the record holds
    // The count comes from the device and must be limited to the size of the array. The remaining
    // entries are zero and are skipped for having no capacity, so the result is the same two
    // disks.
    EXPECT_EQ(zsdk::backends::zlnetsdk::storageFromDiskState(state).size(), 2u);
}

TEST(ZlnetsdkRecords, RecordingKindsReadAndWrittenTheSameWay)
{
    ZLNET_RecordConfig record{};
    // The extra bit 0x100 is no recording kind; it must not disturb reading and must still be
    // there after writing.
    record.periods[1][0] = {ZLNET_RECORD_REGULAR | 0x100u, 8, 0, 0, 23, 59, 59};
    record.periods[1][1] = {ZLNET_RECORD_MOTION, 1, 30, 0, 2, 0, 0};
    record.periods[1][2] = {ZLNET_RECORD_ALARM, 3, 0, 0, 4, 0, 0};
    // Slot 5 lies beyond the four periods that are converted, so it must be missing from the
    // settings and survive the write.
    record.periods[1][5] = {ZLNET_RECORD_MOTION, 20, 0, 0, 21, 0, 0};
    const ZSDK_RecordSettings settings = zsdk::backends::zlnetsdk::recordSettingsFromConfig(record);
    const auto& monday = settings.schedule.at(1);
    ASSERT_EQ(monday.size(), 4u) << "four periods a day";
    EXPECT_EQ(monday[0].regular, 1);
    EXPECT_EQ(monday[0].motion, 0);
    EXPECT_EQ(monday[0].alarm, 0);
    EXPECT_EQ(monday[0].end.hour, 24) << "23:59 is the end of the day";
    EXPECT_EQ(monday[0].end.minute, 0);
    EXPECT_EQ(monday[1].motion, 1);
    EXPECT_EQ(monday[1].regular, 0);
    EXPECT_EQ(monday[2].alarm, 1);

    // Written back unchanged, the record keeps its kinds, other bits and the slots beyond.
    ZLNET_RecordConfig written = record;
    zsdk::backends::zlnetsdk::recordSettingsToConfig(settings, written);
    EXPECT_EQ(written.periods[1][0].flags, ZLNET_RECORD_REGULAR | 0x100u);
    EXPECT_EQ(written.periods[1][0].endHour, 23);
    EXPECT_EQ(written.periods[1][0].endMinute, 59);
    // The seconds are not kept: 23:59:59 was read as 24:00, which is written as 23:59:00.
    EXPECT_EQ(written.periods[1][0].endSecond, 0);
    EXPECT_EQ(written.periods[1][1].flags, ZLNET_RECORD_MOTION);
    EXPECT_EQ(written.periods[1][2].flags, ZLNET_RECORD_ALARM);
    EXPECT_EQ(written.periods[1][5].flags, ZLNET_RECORD_MOTION);
    EXPECT_EQ(written.periods[1][5].beginHour, 20);
}

TEST_F(ZlnetsdkLayer, StorageListAndFormat)
{
    const ZSDK_LoginId cam = loginTo("cam");
    const ZSDK_LoginId nvr = loginTo("nvr");
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(nvr, nullptr);
    ZSDK_StorageList list;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getStorageInfo(cam, &list, &result)) << result.code << " " << result.vendorCode;
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].diskNumber, 1);
    EXPECT_GT(list[0].totalSize, 0.0);
    ZSDK_StorageList none;
    // As with the archive question, vendor code 21 is taken as an answer: success with an empty
    // list.
    EXPECT_TRUE(ZSDK_getStorageInfo(nvr, &none, &result)) << "a device without disks";
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(result.vendorCode, 21);

    // The third argument is an index into the list passed in, not a disk number, so the list has
    // to be read first.
    EXPECT_TRUE(ZSDK_formatStorage(cam, &list, 0, &result)) << result.code << " " << result.vendorCode;
    ZSDK_StorageList after;
    ASSERT_TRUE(ZSDK_getStorageInfo(cam, &after, &result));
    ASSERT_FALSE(after.empty());
    // Free space equal to the total in a newly read list shows that the device itself was
    // formatted.
    EXPECT_DOUBLE_EQ(after[0].freeSize, after[0].totalSize) << "a formatted disk is empty";
    EXPECT_FALSE(ZSDK_formatStorage(cam, &list, 5, &result)) << "an index outside the list";
    EXPECT_EQ(result.code, ZSDK_ERR_STORAGE);
    site->device("cam").faults().setOperation("storage.format", {0, 777, 1});
    EXPECT_FALSE(ZSDK_formatStorage(cam, &list, 0, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_STORAGE);
    EXPECT_EQ(result.vendorCode, 777);
    site->device("cam").faults().clear();
    ZSDK_logout(cam, nullptr);
    ZSDK_logout(nvr, nullptr);
}

TEST_F(ZlnetsdkLayer, RefusedResetAndRebootGiveCode55)
{
    const ZSDK_LoginId cam = loginTo("cam");
    ASSERT_NE(cam, nullptr);
    ZSDK_Result result;
    site->device("cam").faults().setOperation("control", {0, 4321, 2});
    EXPECT_FALSE(ZSDK_resetDevice(cam, &result)) << "a refused reset is not success";
    EXPECT_EQ(result.code, ZSDK_ERR_RESTART);
    EXPECT_EQ(result.vendorCode, 4321);
    // Reset and reboot share one error code, so a caller can tell them apart only by which
    // function it called.
    EXPECT_FALSE(ZSDK_rebootDevice(cam, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_RESTART);
    site->device("cam").faults().clear();
    // This reset really happens on the shared camera, so other tests cannot count on the camera's
    // initial settings.
    EXPECT_TRUE(ZSDK_resetDevice(cam, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    ZSDK_logout(cam, nullptr);
}

TEST_F(ZlnetsdkLayer, RecordingSettingsRoundTrip)
{
    const ZSDK_LoginId nvr = loginTo("nvr");
    ASSERT_NE(nvr, nullptr);
    ZSDK_RecordSettingsMap settings;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getRecordSettings(nvr, &settings, &result)) << result.code << " " << result.vendorCode;
    ASSERT_EQ(settings.size(), 2u);
    // Channel 1: Wednesday regular all day, then motion 06:30-07:15; redundancy on.
    ZSDK_RecordSettings& channel = settings[1];
    channel.redundancy = 1;
    auto& wednesday = channel.schedule[3];
    // Replaces all periods of the day with two blank ones, so nothing from the device's earlier
    // schedule is mixed in.
    wednesday.assign(2, ZSDK_SchedulePeriod{});
    wednesday[0].begin.hour = 0;
    // Hour 24 means the end of the day; the device then holds 24 * 3600 = 86400 seconds.
    wednesday[0].end.hour = 24;
    wednesday[0].regular = 1;
    wednesday[1].begin.hour = 6;
    wednesday[1].begin.minute = 30;
    wednesday[1].end.hour = 7;
    wednesday[1].end.minute = 15;
    wednesday[1].motion = 1;
    ASSERT_TRUE(ZSDK_setRecordSettings(nvr, &settings, &result)) << result.code << " " << result.vendorCode;

    // The device holds what was meant: a regular day and a motion period.
    const nlohmann::json schedule = site->device("nvr").stateJson()["sections"]["schedules"][1];
    // Fatal, since indexing a const JSON array beyond its end is undefined.
    ASSERT_GE(schedule["days"][3].size(), 2u) << schedule.dump();
    EXPECT_EQ(schedule["days"][3][0]["kinds"], 1) << schedule.dump();
    EXPECT_EQ(schedule["days"][3][0]["end"], 86400);
    EXPECT_EQ(schedule["days"][3][1]["kinds"], 2);
    // 06:30 in seconds since midnight is 23400.
    EXPECT_EQ(schedule["days"][3][1]["begin"], 6 * 3600 + 30 * 60);

    ZSDK_RecordSettingsMap again;
    ASSERT_TRUE(ZSDK_getRecordSettings(nvr, &again, &result));
    const auto& back = again.at(1).schedule.at(3);
    EXPECT_EQ(again.at(1).redundancy, 1);
    EXPECT_EQ(back[0].regular, 1);
    EXPECT_EQ(back[0].motion, 0);
    EXPECT_EQ(back[0].end.hour, 24);
    EXPECT_EQ(back[1].motion, 1);
    EXPECT_EQ(back[1].regular, 0);
    EXPECT_EQ(back[1].end.minute, 15);

    // A second round trip changes nothing.
    ASSERT_TRUE(ZSDK_setRecordSettings(nvr, &again, &result));
    // Compares the channel's whole schedule with the earlier copy, so a repeated read and write
    // cannot slowly shift times such as the 24:00 end.
    EXPECT_EQ(site->device("nvr").stateJson()["sections"]["schedules"][1], schedule);

    // Holds channel 0 only, while the recorder has two channels; the call must fail and not write
    // just a part.
    ZSDK_RecordSettingsMap partial{{0, again.at(0)}};
    EXPECT_FALSE(ZSDK_setRecordSettings(nvr, &partial, &result)) << "every channel needs its settings";
    EXPECT_EQ(result.code, ZSDK_ERR_RECORD_SETTINGS);
    ZSDK_logout(nvr, nullptr);
}

TEST(ZlnetsdkRecords, MotionGridBitsFollowTheCellsLastColumnFirst)
{
    ZLNET_MotionBlock block{};
    block.rows = 2;
    block.columns = 3;
    block.level = 2;
    // The bit number is row * columns + (columns - 1 - column). With 3 columns, row 0 column 2
    // gives 0, row 0 column 0 gives 2, and row 1 column 1 gives 3 + 1 = 4.
    block.grid[0][2] = 1; // bit 0: row 0, last column
    block.grid[0][0] = 1; // bit 2
    block.grid[1][1] = 1; // bit 4
    const ZSDK_VideoMotionSettings settings = zsdk::backends::zlnetsdk::motionSettingsFromBlock(block, 1);
    EXPECT_EQ(settings.regionRows, 2);
    EXPECT_EQ(settings.regionColumns, 3);
    EXPECT_EQ(settings.region[0], 0b10101u);
    // The scales run in opposite directions: level 2 reads as sensitivity 4, and sensitivity 5 is
    // stored as level 1 in the round-trip test below.
    EXPECT_EQ(settings.sensitivity, 4);

    block.rows = 0; // the whole grid of 32 × 32
    block.columns = 0;
    block.grid[31][0] = 1; // the last bit of all: 32 × 32 - 1
    const ZSDK_VideoMotionSettings whole = zsdk::backends::zlnetsdk::motionSettingsFromBlock(block, 1);
    EXPECT_EQ(whole.regionRows, 32);
    EXPECT_EQ(whole.regionColumns, 32);
    // Row 31, column 0 is bit 31 * 32 + 31 = 1023, which is bit 31 of word 1023 / 32 = 31.
    EXPECT_EQ(whole.region[31], 1u << 31);
    // The region has more words than a 32 × 32 grid fills; those past word 31 have to stay zero.
    EXPECT_EQ(whole.region[32], 0u);

    // A 32 x 32 grid edited in its last row is written back where it was read.
    ZSDK_VideoMotionSettings edited = whole;
    edited.region[31] |= 1u; // row 31, column 31
    // The copy still has 0 rows and 0 columns, so the writer has to read zero as 32 just as the
    // reader does, or the cells would land elsewhere.
    ZLNET_MotionBlock written = block;
    zsdk::backends::zlnetsdk::motionSettingsToBlock(edited, 1, written);
    EXPECT_EQ(written.grid[31][31], 1);
    EXPECT_EQ(written.grid[31][0], 1);
    EXPECT_EQ(std::memcmp(zsdk::backends::zlnetsdk::motionSettingsFromBlock(written, 1).region, edited.region,
                          sizeof edited.region),
              0);
}

TEST_F(ZlnetsdkLayer, MotionSettingsRoundTripBitExact)
{
    const ZSDK_LoginId nvr = loginTo("nvr");
    ASSERT_NE(nvr, nullptr);
    std::vector<ZSDK_VideoMotionSettings> settings;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getVideoMotionSettings(nvr, &settings, &result))
        << result.code << " " << result.vendorCode;
    ASSERT_EQ(settings.size(), 2u);
    // A checkerboard over the channel's grid, sensitivity 5, e-mail on.
    ZSDK_VideoMotionSettings& channel = settings[1];
    // The grid size is taken from the device's answer and not assumed, so the pattern fits
    // whatever the simulator reports.
    const int cells = channel.regionRows * channel.regionColumns;
    ASSERT_GT(cells, 0);
    std::fill(std::begin(channel.region), std::end(channel.region), 0u);
    // Sets every even bit, 32 to a word: cell 34, for example, is bit 2 of word 1.
    for (int i = 0; i < cells; i += 2)
        channel.region[i / 32] |= 1u << (i % 32);
    channel.motionDetection = 1;
    channel.sensitivity = 5;
    channel.sendEmail = 1;
    channel.schedule[2].begin.hour = 7;
    channel.schedule[2].end.hour = 19;
    channel.schedule[2].alarm = 1;
    ASSERT_TRUE(ZSDK_setVideoMotionSettings(nvr, &settings, &result))
        << result.code << " " << result.vendorCode;

    const nlohmann::json area = site->device("nvr").stateJson()["sections"]["motionAreas"][1];
    EXPECT_EQ(area["level"], 1);
    // The leftmost cell of row 0 has bit columns - 1. With an odd number of columns that bit is
    // even and set, giving "1010"; with an even number it is clear, giving "0101".
    EXPECT_EQ(area["grid"][0].get<std::string>().substr(0, 4), channel.regionColumns % 2 ? "1010" : "0101")
        << area["grid"].dump();

    std::vector<ZSDK_VideoMotionSettings> again;
    ASSERT_TRUE(ZSDK_getVideoMotionSettings(nvr, &again, &result));
    ASSERT_EQ(again.size(), 2u);
    // Compares the whole array, so stray bits beyond the grid would also be found.
    EXPECT_EQ(std::memcmp(again[1].region, channel.region, sizeof channel.region), 0) << "bit-exact";
    EXPECT_EQ(again[1].sensitivity, 5);
    EXPECT_EQ(again[1].motionDetection, 1);
    // Only zero or nonzero counts here, not the exact value 1 that was written.
    EXPECT_NE(again[1].sendEmail, 0);
    EXPECT_EQ(again[1].schedule[2].begin.hour, 7);
    EXPECT_EQ(again[1].schedule[2].end.hour, 19);
    EXPECT_EQ(again[1].schedule[2].alarm, 1);
    EXPECT_EQ(std::memcmp(again[0].region, settings[0].region, sizeof settings[0].region), 0)
        << "the other channel unchanged";

    std::vector<ZSDK_VideoMotionSettings> shorter{again[0]};
    EXPECT_FALSE(ZSDK_setVideoMotionSettings(nvr, &shorter, &result)) << "one record per channel";
    EXPECT_EQ(result.code, ZSDK_ERR_MOTION);
    site->device("nvr").faults().setOperation("motion.get", {0, 999, 1});
    EXPECT_FALSE(ZSDK_getVideoMotionSettings(nvr, &again, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_MOTION);
    EXPECT_EQ(result.vendorCode, 999);
    site->device("nvr").faults().clear();
    ZSDK_logout(nvr, nullptr);
}

TEST_F(ZlnetsdkLayer, ChannelNamesRoundTrip)
{
    const ZSDK_LoginId nvr = loginTo("nvr");
    ASSERT_NE(nvr, nullptr);
    std::vector<std::string> names;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getChannelsInfo(nvr, &names, &result)) << result.code << " " << result.vendorCode;
    ASSERT_EQ(names.size(), 2u);
    // The second name is too long on purpose: it must be cut to 63 characters without making the
    // call fail.
    const std::vector<std::string> wanted{"Front door", std::string(70, 'x')};
    ASSERT_TRUE(ZSDK_setChannelsInfo(nvr, &wanted, &result)) << result.code << " " << result.vendorCode;
    std::vector<std::string> back;
    ASSERT_TRUE(ZSDK_getChannelsInfo(nvr, &back, &result));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], "Front door");
    EXPECT_EQ(back[1], std::string(63, 'x')) << "a name has room for 63 characters";
    const std::vector<std::string> one{"only"};
    // A list of the wrong length is refused as a whole, even though its one name would fit channel
    // 0.
    EXPECT_FALSE(ZSDK_setChannelsInfo(nvr, &one, &result)) << "one name per channel";
    EXPECT_EQ(result.code, ZSDK_ERR_CHANNEL_NAMES);
    site->device("nvr").faults().setOperation("settings.get", {0, 4242, 1});
    EXPECT_FALSE(ZSDK_getChannelsInfo(nvr, &back, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_CHANNEL_NAMES);
    EXPECT_EQ(result.vendorCode, 4242);
    site->device("nvr").faults().clear();
    ZSDK_logout(nvr, nullptr);
}

TEST_F(ZlnetsdkLayer, PasswordChangeReachesTheDevice)
{
    ZSDK_LoginInfo info; // the recorder: the camera has had a factory reset in another test
    info.connectString = site->host("nvr") + ":" + std::to_string(site->port("nvr"));
    info.user = "admin";
    info.password = "secret";
    info.protocol = 6;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_login(&info, &result));
    // Refused with an error, not cut like a channel name: a silently shortened password would lock
    // the user out.
    EXPECT_FALSE(ZSDK_changePassword(&info, std::string(17, 'p'), &result)) << "longer than the record holds";
    EXPECT_EQ(result.code, ZSDK_ERR_PASSWORD);
    ASSERT_TRUE(ZSDK_changePassword(&info, "n3w-pass", &result)) << result.code << " " << result.vendorCode;
    ZSDK_logout(info.loginId, nullptr);

    // The copy still carries the old password; its login id is cleared because that session has
    // been logged out.
    ZSDK_LoginInfo old = info;
    old.loginId = nullptr;
    EXPECT_FALSE(ZSDK_login(&old, &result)) << "the old password no longer logs in";
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_CREDENTIALS);
    ZSDK_LoginInfo fresh = old;
    fresh.password = "n3w-pass";
    ASSERT_TRUE(ZSDK_login(&fresh, &result)) << result.code << " " << result.vendorCode;
    // Back to the site's password for the other tests; a wrong current password is refused.
    ZSDK_LoginInfo wrong = fresh;
    wrong.password = "not-it";
    EXPECT_FALSE(ZSDK_changePassword(&wrong, "secret", &result));
    EXPECT_EQ(result.code, ZSDK_ERR_PASSWORD);
    EXPECT_EQ(result.vendorCode, static_cast<int32_t>(ZLNET_ERR_PASSWORD));
    // Needed because the site is shared: loginTo uses this password, and later logins to the
    // recorder would fail without it.
    ASSERT_TRUE(ZSDK_changePassword(&fresh, "secret", &result));
    ZSDK_logout(fresh.loginId, nullptr);
}

TEST_F(ZlnetsdkLayer, AddressDnsDhcpAndMac)
{
    const ZSDK_LoginId nvr = loginTo("nvr");
    ASSERT_NE(nvr, nullptr);
    ZSDK_DeviceIpInfo info;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getDeviceIpInfo(nvr, &info, &result)) << result.code << " " << result.vendorCode;
    const std::string host = site->host("nvr");
    EXPECT_EQ(std::to_string(info.address.octets[0]) + "." + std::to_string(info.address.octets[1]) + "." +
                  std::to_string(info.address.octets[2]) + "." + std::to_string(info.address.octets[3]),
              host);
    // Only gateway and name servers change. The address stays as it was read, since the simulator
    // is reached under it.
    info.gateway = ZSDK_IPv4{{10, 1, 2, 254}};
    info.dns1 = ZSDK_IPv4{{10, 1, 2, 53}};
    info.dns2 = ZSDK_IPv4{}; // empty
    ASSERT_TRUE(ZSDK_setDeviceIpInfo(nvr, &info, &result)) << result.code << " " << result.vendorCode;
    const nlohmann::json network = site->device("nvr").stateJson()["sections"]["network"];
    EXPECT_EQ(network["gateway"], "10.1.2.254");
    EXPECT_EQ(network["dns1"], "10.1.2.53");
    EXPECT_EQ(network["dns2"], "");
    ZSDK_DeviceIpInfo back;
    ASSERT_TRUE(ZSDK_getDeviceIpInfo(nvr, &back, &result));
    EXPECT_EQ(back.gateway.octets[3], 254);
    EXPECT_EQ(back.dns1.octets[3], 53);
    EXPECT_EQ(back.dns2.octets[0], 0);

    bool dhcp = true;
    ASSERT_TRUE(ZSDK_getDhcpState(nvr, &dhcp, &result)) << result.code << " " << result.vendorCode;
    // The state is inverted from whatever was read, so the test does not depend on the initial
    // setting, and it is restored afterwards for the shared recorder.
    const bool before = dhcp;
    ASSERT_TRUE(ZSDK_setDhcpState(nvr, !before, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(site->device("nvr").stateJson()["sections"]["network"]["dhcp"], !before);
    ASSERT_TRUE(ZSDK_getDhcpState(nvr, &dhcp, &result));
    EXPECT_EQ(dhcp, !before);
    ASSERT_TRUE(ZSDK_setDhcpState(nvr, before, &result));

    std::string mac;
    ASSERT_TRUE(ZSDK_getAddressMAC(nvr, &mac, &result)) << result.code << " " << result.vendorCode;
    // The expected address comes from the simulator's state, so the text format must match as well
    // as the digits.
    EXPECT_EQ(mac, site->device("nvr").stateJson()["sections"]["network"]["mac"].get<std::string>());
    EXPECT_FALSE(mac.empty());
    ZSDK_logout(nvr, nullptr);
}

} // namespace
