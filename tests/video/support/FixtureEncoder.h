#pragma once

#include <QByteArray>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

// Encodes short test streams with libavcodec at test time. Every picture has a red top half and a
// blue bottom half (BT.601 limited range), a moving white square, and its frame number written as
// 8 black/white blocks of 16x16 in the top-left corner.
namespace FixtureEncoder {

struct Packet
{
    QByteArray data;
    bool keyFrame = false;
};

struct Spec
{
    std::string name;
    std::string encoder; // libx264, libx265, mjpeg
    AVCodecID codec;
    int width;
    int height;
    int frames;
    int bFrames; // -1: the encoder's default
};

std::vector<Packet> encode(const Spec& spec);

// Frame number read back from a luma plane; -1 when the blocks are not readable.
int readFrameNumber(const unsigned char* luma, int stride);

constexpr int kRedY = 81, kRedU = 90, kRedV = 240;
constexpr int kBlueY = 41, kBlueU = 240, kBlueV = 110;

} // namespace FixtureEncoder
