#include "ALaw.h"

namespace ALaw {

int16_t toLinear(uint8_t alaw)
{
    const int x = alaw ^ 0x55;
    int t = ((x & 0x0F) << 4) + 8;
    const int e = (x >> 4) & 7;
    if (e != 0)
        t = (t + 0x100) << (e - 1);
    return int16_t((x & 0x80) ? t : -t);
}

void decode(const uint8_t* alaw, size_t count, int16_t* pcm)
{
    for (size_t i = 0; i < count; ++i)
        pcm[i] = toLinear(alaw[i]);
}

} // namespace ALaw
