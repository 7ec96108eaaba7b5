#pragma once
// The moving test picture of the simulated cameras (planar YUV 4:2:0).

#include <cstdint>
#include <string>

namespace zsim {

struct PlaneView
{
    std::uint8_t* data;
    int stride;
};

// Draws frame `index` of a loop of `count` frames: colour bars that scroll, a box that moves across,
// and the label and frame number in block letters.
void drawTestPicture(PlaneView y, PlaneView u, PlaneView v, int width, int height, int index, int count,
                     const std::string& label);

} // namespace zsim
