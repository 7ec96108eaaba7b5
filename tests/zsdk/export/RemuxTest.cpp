/*
 * Tests remuxing of raw H.264 and HEVC streams into AVI, MP4 and raw files, plus the export code's
 * helpers for file size, file names and folder paths. Remux tests write a generated stream into a
 * scratch folder, convert it, and check the outcome; the round trips also read the result back
 * through libavformat. Failing inputs come from small functions passed as test parameters. The
 * expected 250 packets and 10 key frames depend on the default test stream, so a change to its
 * length, frame rate or key frame spacing must be followed here.
 */
#include "export/Remux.h"

#include "MediaProbe.h"
#include "core/Utils.h"
#include "export/ExportFileName.h"
#include "testing/TestStreamEncoder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using zsdk::testing::TestCodec;

namespace {

// A fresh folder per test under the build's temporary area.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "zsdk-remux-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder()
    {
        // The error_code overload reports a failure without throwing, which matters in a
        // destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Returns an empty path when the stream can't be encoded or written, so callers assert on it
// before remuxing.
std::string writeFixture(const ScratchFolder& folder, TestCodec codec)
{
    zsdk::testing::TestStreamSpec spec;
    spec.codec = codec;
    const auto& stream = zsdk::testing::cachedTestStream(spec);
    const std::string path = folder.file(codec == TestCodec::H264 ? "in.h264" : "in.hevc");
    if (stream.empty() || !zsdk::testing::writeElementaryStream(stream, path))
        return {};
    return path;
}

struct RoundTrip
{
    const char* name;
    TestCodec codec;
    const char* extension;
    const char* container; // as libavformat names the demuxer
    const char* codecName;
};

class RemuxRoundTrip : public ::testing::TestWithParam<RoundTrip>
{};

TEST_P(RemuxRoundTrip, KeepsEveryFrameTheDurationAndTheKeyFrames)
{
    const RoundTrip& c = GetParam();
    ScratchFolder folder;
    const std::string input = writeFixture(folder, c.codec);
    ASSERT_FALSE(input.empty()) << "no encoder for the fixture";
    // The out folder doesn't exist yet, so the round trip also relies on remuxToFile creating it.
    const std::string output = folder.file(std::string("out/clip.") + c.extension);

    const zsdk::RemuxOutcome outcome = zsdk::remuxToFile(input, output);
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.packetsWritten, 250);

    const zsdk::test::MediaProbe probe = zsdk::test::probeMedia(output);
    ASSERT_TRUE(probe.opened);
    // A search, not an equality: libavformat names its MP4 demuxer with a comma-separated list
    // that contains mp4.
    EXPECT_NE(probe.container.find(c.container), std::string::npos) << probe.container;
    EXPECT_EQ(probe.codec, c.codecName);
    EXPECT_EQ(probe.videoPackets, 250);
    // The fixture holds one key frame per second: only those may be flagged.
    EXPECT_EQ(probe.keyPackets, 10);
    if (std::string(c.extension) != "h264") { // a raw stream carries no time
        // A frame at 25 fps lasts 0.04 s, so the result may be off by one frame; 1e-9 absorbs
        // floating-point rounding.
        EXPECT_NEAR(probe.durationSeconds, 10.0, 0.04 + 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, RemuxRoundTrip,
                         ::testing::Values(RoundTrip{"h264_to_avi", TestCodec::H264, "avi", "avi", "h264"},
                                           RoundTrip{"h264_to_mp4", TestCodec::H264, "mp4", "mp4", "h264"},
                                           RoundTrip{"h264_to_raw", TestCodec::H264, "h264", "h264", "h264"},
                                           RoundTrip{"hevc_to_avi", TestCodec::Hevc, "avi", "avi", "hevc"},
                                           RoundTrip{"hevc_to_mp4", TestCodec::Hevc, "mp4", "mp4", "hevc"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Failure
{
    const char* name;
    std::string (*makeInput)(const ScratchFolder&);
};

std::string missingInput(const ScratchFolder& folder)
{
    return folder.file("missing.h264");
}

std::string emptyInput(const ScratchFolder& folder)
{
    const std::string path = folder.file("empty.h264");
    std::ofstream(path).close();
    return path;
}

std::string headerOnlyInput(const ScratchFolder& folder)
{
    // The parameter sets of the fixture's first key frame and no picture.
    const auto& frame = zsdk::testing::cachedTestStream({}).frames.front();
    std::vector<uint8_t> bytes;
    const auto& b = frame.bytes;
    // A unit starts after the bytes 0 0 1, and the bound i + 4 keeps its type byte in range. The
    // low five bits give the H.264 type: 0x67 & 0x1f = 7 is a sequence parameter set, and 0x68
    // gives 8, a picture parameter set.
    for (size_t i = 0; i + 4 < b.size(); ++i) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
            const int type = b[i + 3] & 0x1f;
            // end moves on to the next start code. If that is the four-byte form 0 0 0 1, its
            // extra zero stays at the end of this unit, which H.264 allows.
            size_t end = i + 3;
            while (end + 3 <= b.size() && !(b[end] == 0 && b[end + 1] == 0 && b[end + 2] == 1))
                ++end;
            if (type == 7 || type == 8) {
                bytes.insert(bytes.end(), {0, 0, 1});
                bytes.insert(bytes.end(), b.begin() + static_cast<long>(i + 3),
                             b.begin() + static_cast<long>(std::min(end, b.size())));
            }
        }
    }
    const std::string path = folder.file("header.h264");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string garbageInput(const ScratchFolder& folder)
{
    const std::string path = folder.file("garbage.h264");
    std::ofstream out(path, std::ios::binary);
    // The pattern is the same on every run. 7919 is odd, so a zero byte comes up once in 256 and
    // two never meet: no 0 0 1 start code can appear.
    for (int i = 0; i < 4096; ++i)
        out.put(static_cast<char>((i * 7919) & 0xff));
    return path;
}

class RemuxFailure : public ::testing::TestWithParam<Failure>
{};

TEST_P(RemuxFailure, FailsAndLeavesNoOutput)
{
    ScratchFolder folder;
    const std::string input = GetParam().makeInput(folder);
    const std::string output = folder.file("out.avi");
    const zsdk::RemuxOutcome outcome = zsdk::remuxToFile(input, output);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.packetsWritten, 0);
    EXPECT_FALSE(fs::exists(output));
}

INSTANTIATE_TEST_SUITE_P(Inputs, RemuxFailure,
                         ::testing::Values(Failure{"missing", missingInput}, Failure{"empty", emptyInput},
                                           Failure{"header_only", headerOnlyInput},
                                           Failure{"garbage", garbageInput}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemuxFolders, CreatesAMissingOutputFolderButNotItsMissingParent)
{
    ScratchFolder folder;
    const std::string input = writeFixture(folder, TestCodec::H264);
    ASSERT_FALSE(input.empty());
    EXPECT_TRUE(zsdk::remuxToFile(input, folder.file("new/clip.avi")).ok);
    EXPECT_TRUE(fs::exists(folder.file("new/clip.avi")));
    // Here two folder levels are missing, so the call must fail, and it must not leave the upper
    // one behind.
    EXPECT_FALSE(zsdk::remuxToFile(input, folder.file("a/b/clip.avi")).ok);
    EXPECT_FALSE(fs::exists(folder.file("a")));
}

TEST(RemuxFolders, RefusesToWriteOverItsInput)
{
    ScratchFolder folder;
    const std::string input = writeFixture(folder, TestCodec::H264);
    ASSERT_FALSE(input.empty());
    // Opening the output for writing would normally truncate the input, so an unchanged size shows
    // that the refusal came first.
    const auto sizeBefore = fs::file_size(input);
    EXPECT_FALSE(zsdk::remuxToFile(input, input).ok);
    EXPECT_EQ(fs::file_size(input), sizeBefore);
}

TEST(ExportSizeCheck, FilesOver2GiBCountAsWritten)
{
    // The conversion's size check must not read a large export as empty or negative.
    ScratchFolder folder;
    const std::string path = folder.file("large.avi");
    std::ofstream(path).close();
    // 3 * 2^30 + 7 = 3221225479 is past the 32-bit signed limit of 2147483647 and would turn
    // negative there. int64_t{3} makes the shift itself 64-bit.
    const int64_t size = (int64_t{3} << 30) + 7;
    fs::resize_file(path, static_cast<uintmax_t>(size)); // sparse: takes no disk space
    EXPECT_EQ(zsdk::fileSize(path), size);
}

struct NameCase
{
    uint8_t channel;
    ZSDK_DateTime begin;
    ZSDK_DateTime end;
    int32_t kind;
    const char* expected;
};

ZSDK_DateTime at(uint16_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi)
{
    ZSDK_DateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    return t;
}

TEST(ExportFileName, FollowsTheChannelBeginAndEnd)
{
    // Channels count from 0 in the request and from 1 in the name. The end gives just hour and
    // minute, even past midnight: 23:50 to 00:10 the next day ends in 2350_0010. Kinds 1, 2 and 3
    // give h264, avi and mp4; 4 leaves nothing after the dot.
    const NameCase cases[] = {
        {0, at(2021, 3, 21, 9, 5), at(2021, 3, 21, 9, 35), 2, "1_202103210905_0935.avi"},
        {15, at(2020, 1, 5, 23, 50), at(2020, 1, 6, 0, 10), 1, "16_202001052350_0010.h264"},
        {3, at(2022, 12, 1, 0, 0), at(2022, 12, 1, 1, 2), 3, "4_202212010000_0102.mp4"},
        {0, at(2021, 3, 21, 9, 5), at(2021, 3, 21, 9, 35), 4, "1_202103210905_0935."},
    };
    for (const NameCase& c : cases) {
        ZSDK_ArchiveExportInfo request;
        request.channel = c.channel;
        request.begin = c.begin;
        request.end = c.end;
        EXPECT_EQ(zsdk::buildExportFileName(request, c.kind), c.expected);
    }
}

TEST(ExportFileName, PutsTheFileIntoItsFolder)
{
    // An empty folder gives the bare name, and a trailing slash isn't doubled. A backslash doesn't
    // count as a separator, so a slash still follows it.
    const struct
    {
        const char* folder;
        const char* expected;
    } cases[] = {{"", "f.avi"}, {"/x", "/x/f.avi"}, {"/x/", "/x/f.avi"}, {"x\\", "x\\/f.avi"}};
    for (const auto& c : cases)
        EXPECT_EQ(zsdk::fileInFolder(c.folder, "f.avi"), c.expected) << c.folder;
}

} // namespace
