#pragma once
// Short media loops, encoded once with libavcodec and cached on disk, replayed by every stream.

#include "zsim/SiteConfig.h"
#include "zwire/Wire.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zsim {

struct EncodedFrame
{
    std::vector<std::uint8_t> data;
    bool key = false;
};

struct MediaLoop
{
    zwire::Codec codec = zwire::Codec::None;
    int width = 0;
    int height = 0;
    int fps = 0;
    std::vector<EncodedFrame> frames; // begins with a key frame; its length is a whole number of GOPs
};

// Audio: G.711 A-law, 8000 samples/s, 40 ms (320 samples) a frame, each frame after an 8-byte prefix.
constexpr int kAudioFrameMs = 40;
constexpr int kAudioSamplesPerFrame = 320;
constexpr int kAudioPrefixSize = 8;

class MediaLibrary
{
public:
    // cacheDir empty: $XDG_CACHE_HOME/zentravo-sim (or ~/.cache/zentravo-sim).
    explicit MediaLibrary(std::string cacheDir = {});

    // The loop of one stream, labelled with its text; encoded on first use, then cached.
    // Throws std::runtime_error when the encoder is missing or fails.
    std::shared_ptr<const MediaLoop> video(const StreamProfile& profile, const std::string& label);
    std::shared_ptr<const MediaLoop> audio();

    const std::string& cacheDir() const { return cacheDir_; }

private:
    std::string cacheDir_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const MediaLoop>> loops_;
};

// Encodes a loop of `seconds` (rounded up to whole GOPs) of the moving test picture.
MediaLoop encodeVideoLoop(const StreamProfile& profile, const std::string& label, int seconds = 2);
MediaLoop encodeAudioLoop();

std::string defaultCacheDir();

} // namespace zsim
