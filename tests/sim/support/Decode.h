#pragma once
// Decodes encoded frames with libavcodec and inspects Annex B streams, for tests.

#include "zwire/Wire.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zsim::testing {

class FrameDecoder
{
public:
    explicit FrameDecoder(zwire::Codec codec);
    ~FrameDecoder();
    // Decodes one frame; false when the decoder reports an error.
    bool decode(const std::uint8_t* data, std::size_t size);
    int framesDecoded() const { return decoded_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    int decoded_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// The NAL unit types of an Annex B access unit, in order (H.264: 5 bits; HEVC: 6 bits).
std::vector<int> nalTypes(const std::uint8_t* data, std::size_t size, bool hevc);

} // namespace zsim::testing
