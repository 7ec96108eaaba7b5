#pragma once

#include <cstddef>
#include <cstdint>

// G.711 A-law to 16-bit linear PCM.
namespace ALaw {

int16_t toLinear(uint8_t alaw);

// Expands count bytes into count samples.
void decode(const uint8_t* alaw, size_t count, int16_t* pcm);

} // namespace ALaw
