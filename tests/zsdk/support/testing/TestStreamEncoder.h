#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zsdk::testing {

// Codec numbers as the media packets carry them.
enum class TestCodec : int32_t
{
    H264 = 27,
    Hevc = 173
};

struct TestStreamSpec
{
    TestCodec codec = TestCodec::H264;
    int width = 160;
    int height = 120;
    int framesPerSecond = 25;
    int seconds = 10;
    int keyFrameInterval = 25; // one key frame per second at 25 fps
};

// One coded picture (an Annex B access unit with its parameter sets in band on key frames).
struct EncodedFrame
{
    std::vector<uint8_t> bytes;
    bool keyFrame = false;
};

struct EncodedStream
{
    TestStreamSpec spec;
    std::vector<EncodedFrame> frames;

    bool empty() const { return frames.empty(); }
    size_t keyFrameCount() const;
};

// Encodes a moving test picture with libavcodec. Returns an empty stream when no encoder is available.
EncodedStream encodeTestStream(const TestStreamSpec& spec);

// The stream of the given spec, encoded once per process and shared by every caller.
const EncodedStream& cachedTestStream(const TestStreamSpec& spec);

// Writes the frames back to back, as a raw elementary stream file. True when every byte was written.
bool writeElementaryStream(const EncodedStream& stream, const std::string& path);

} // namespace zsdk::testing
