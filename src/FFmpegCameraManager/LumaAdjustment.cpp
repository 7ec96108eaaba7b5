/*
 * Turns the operator's percent scale into a luma offset and gain and back, and bakes both into a
 * table. makeTable() runs adjust() once per possible byte value, so applyTable() needs one lookup
 * per pixel and no arithmetic.
 */
#include "LumaAdjustment.h"

#include <algorithm>
#include <cstddef>

namespace LumaAdjustment {

int brightnessFromPercent(int percent)
{
    if (percent == 50)
        return 0;
    return int(percent * 255.0 / 100.0 - 127.0);
}

float contrastFromPercent(int percent)
{
    if (percent == 50)
        return 0.0f;
    return float(2 * percent / 100.0 - 1.0);
}

int brightnessToPercent(int brightness)
{
    // Without this case neutral would come back as 49: 127 / 255 * 100 is 49.8, and the cast
    // truncates.
    if (brightness == 0)
        return 50;
    return int((brightness + 127) / 255.0 * 100.0);
}

int contrastToPercent(float contrast)
{
    if (contrast == 0.0f)
        return 50;
    return int((double(contrast) + 1.0) * 0.5 * 100.0);
}

uint8_t adjust(uint8_t value, int brightness, float contrast)
{
    const float v = value;
    // Clamped before the offset is added: 200 at contrast 1 and brightness -100 gives 255, then
    // 155.
    const float stretched = std::clamp(v + v * contrast, 0.0f, 255.0f);
    return uint8_t(std::clamp(stretched + float(brightness), 0.0f, 255.0f));
}

Table makeTable(int brightness, float contrast)
{
    Table table{};
    for (int v = 0; v < 256; ++v)
        table[size_t(v)] = adjust(uint8_t(v), brightness, contrast);
    return table;
}

void applyTable(const Table& table, const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width,
                int height)
{
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = src + std::ptrdiff_t(row) * srcStride;
        uint8_t* out = dst + std::ptrdiff_t(row) * dstStride;
        for (int x = 0; x < width; ++x)
            out[x] = table[in[x]];
    }
}

} // namespace LumaAdjustment
