/*
 * Encodes short video and audio loops and feeds them frame by frame to a decoder, which shows that
 * they are real streams and not merely well-formed containers. The video test runs once per codec
 * and picture shape, the audio test skips a prefix before decoding, and the library test compares
 * loops byte by byte across library instances that share one cache directory. Frames must reach a
 * decoder in loop order, as it carries state from one to the next.
 */
#include "Decode.h"
#include "zsim/Media.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using zwire::Codec;

struct LoopCase
{
    const char* codec;
    int width, height, fps, gop;
};

class MediaLoopDecodes : public ::testing::TestWithParam<LoopCase>
{};

bool contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

TEST_P(MediaLoopDecodes, EveryFrameWithoutErrorsAndKeyFramesCarryParameterSets)
{
    const LoopCase c = GetParam();
    const zsim::StreamProfile profile{c.codec, c.width, c.height, c.fps, c.gop};
    const zsim::MediaLoop loop = zsim::encodeVideoLoop(profile, "TEST CH1", 2);
    // The loop must hold whole GOPs, or the wrap would cut one short. With a gop of 6, a loop of
    // 24 frames ends on frame 23 and starts again on key frame 0.
    ASSERT_EQ(loop.frames.size() % c.gop, 0u);
    ASSERT_TRUE(loop.frames.front().key);
    // One decoder serves both rounds; a new one per round would not see the join.
    zsim::testing::FrameDecoder decoder(loop.codec);
    // Twice round the loop: the join from the last frame to the first must decode too.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < loop.frames.size(); ++i) {
            const auto& frame = loop.frames[i];
            // Every JPEG picture stands alone; the other codecs have one key frame per GOP.
            EXPECT_EQ(frame.key, loop.codec == Codec::MJPEG || i % c.gop == 0) << "frame " << i;
            ASSERT_TRUE(decoder.decode(frame.data.data(), frame.data.size())) << "frame " << i;
            if (frame.key && loop.codec != Codec::MJPEG) {
                const bool hevc = loop.codec == Codec::HEVC;
                const auto types = zsim::testing::nalTypes(frame.data.data(), frame.data.size(), hevc);
                if (hevc) {
                    // In HEVC the types 32, 33 and 34 are the VPS, SPS and PPS.
                    EXPECT_TRUE(contains(types, 32) && contains(types, 33) && contains(types, 34))
                        << "frame " << i;
                } else {
                    // In H.264 the types 7 and 8 are the SPS and PPS, and 5 is a slice of an IDR
                    // picture.
                    EXPECT_TRUE(contains(types, 7) && contains(types, 8) && contains(types, 5))
                        << "frame " << i;
                }
            }
        }
    }
    decoder.decode(nullptr, 0); // flush
    // Up to two pictures may be missing after the flush: a loop of 50 frames gives 100 inputs, so
    // at least 98 must come out.
    EXPECT_GE(decoder.framesDecoded(), static_cast<int>(2 * loop.frames.size()) - 2);
    EXPECT_EQ(decoder.width(), c.width);
    EXPECT_EQ(decoder.height(), c.height);
}

// The second case is the one where gop differs from fps, so an encoder that took one for the other
// would fail on it at frame 6.
INSTANTIATE_TEST_SUITE_P(Codecs, MediaLoopDecodes,
                         ::testing::Values(LoopCase{"h264", 320, 180, 25, 25},
                                           LoopCase{"h264", 160, 96, 12, 6},
                                           LoopCase{"hevc", 320, 180, 25, 25},
                                           LoopCase{"mjpeg", 160, 96, 10, 10}));

TEST(MediaLoop, AudioFramesAreFortyMillisecondsOfALawAfterAPrefix)
{
    const zsim::MediaLoop loop = zsim::encodeAudioLoop();
    ASSERT_EQ(loop.frames.size(), 25u);
    zsim::testing::FrameDecoder decoder(Codec::G711A);
    for (const auto& frame : loop.frames) {
        // A-law takes one byte per sample, so the sample count is also the byte count after the
        // prefix.
        ASSERT_EQ(frame.data.size(),
                  static_cast<std::size_t>(zsim::kAudioPrefixSize + zsim::kAudioSamplesPerFrame));
        EXPECT_TRUE(decoder.decode(frame.data.data() + zsim::kAudioPrefixSize, zsim::kAudioSamplesPerFrame));
    }
    // A tone, not silence: A-law silence is 0xD5/0x55 throughout.
    const auto& samples = loop.frames[3].data;
    // A tone still passes through the two quietest codes near its zero crossings, so the test asks
    // for more than 200 other bytes, not for all of them.
    EXPECT_GT(std::count_if(samples.begin() + zsim::kAudioPrefixSize, samples.end(),
                            [](std::uint8_t b) { return b != 0xD5 && b != 0x55; }),
              200);
}

TEST(MediaLibrary, CachesLoopsOnDiskAndReadsThemBack)
{
    // The process id keeps parallel runs apart. Leftovers are removed first because the directory
    // is later expected to hold exactly one entry.
    const auto dir = std::filesystem::temp_directory_path() / ("zsim-cache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const zsim::StreamProfile profile{"h264", 160, 96, 10, 10};
    // Declared outside the block so that the loop outlives the library that made it.
    std::shared_ptr<const zsim::MediaLoop> first;
    {
        zsim::MediaLibrary library(dir.string());
        first = library.video(profile, "CACHE");
        // This compares the pointers, so it must be the same object and not an equal copy.
        EXPECT_EQ(library.video(profile, "CACHE"), first); // kept in memory
    }
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    zsim::MediaLibrary again(dir.string());
    const auto second = again.video(profile, "CACHE");
    ASSERT_EQ(second->frames.size(), first->frames.size());
    for (std::size_t i = 0; i < first->frames.size(); ++i) {
        EXPECT_EQ(second->frames[i].data, first->frames[i].data);
        EXPECT_EQ(second->frames[i].key, first->frames[i].key);
    }
    EXPECT_EQ(second->width, 160);
    // A damaged cache file is encoded anew, not trusted.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        std::filesystem::resize_file(entry.path(), 100);
    // A third library is needed here: the one before it keeps the loop in memory and could answer
    // without opening the shortened file.
    zsim::MediaLibrary repaired(dir.string());
    EXPECT_EQ(repaired.video(profile, "CACHE")->frames.size(), first->frames.size());
    std::filesystem::remove_all(dir);
}

} // namespace
