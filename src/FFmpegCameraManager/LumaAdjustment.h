#pragma once

#include <array>
#include <cstdint>

// Brightness and contrast of the operator's 0..100 scale (50 neutral), stored as a luma offset and a
// gain minus one, and the per-byte table that applies them to a luma plane.
namespace LumaAdjustment {

int brightnessFromPercent(int percent); // -127..128, 0 neutral
float contrastFromPercent(int percent); // -1.0..1.0, 0 neutral
int brightnessToPercent(int brightness);
int contrastToPercent(float contrast);

uint8_t adjust(uint8_t value, int brightness, float contrast);

using Table = std::array<uint8_t, 256>;
Table makeTable(int brightness, float contrast);

// Writes the adjusted copy of a plane (rows of `width` bytes) into dst; the source is never modified,
// since the decoder may still predict later pictures from it.
void applyTable(const Table& table, const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width,
                int height);

} // namespace LumaAdjustment
