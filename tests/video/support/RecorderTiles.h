#pragma once

#include "SiteFamilies.h"
#include "SiteFixture.h"

#include <ostream>
#include <string>

// A table row of a window of the recorder's first `tiles` channels, in one family.
struct TilesCase
{
    Family family;
    int tiles;
    // One more tile, of a channel the recorder refuses, plays (tries to) from the window's opening.
    bool refusedChannel = false;
};

// The row as its test is named.
inline std::string nameOf(const TilesCase& c)
{
    return std::string(c.family.name) + "_" + std::to_string(c.tiles) + "Tiles" +
           (c.refusedChannel ? "AndARefusedChannel" : "");
}

inline void PrintTo(const TilesCase& c, std::ostream* out)
{
    *out << nameOf(c);
}

// A site of one recorder, "nvr", whose `channels` channels all have recordings.
inline nlohmann::json recorderSite(int protocol, int channels)
{
    auto recorder = zsim::testing::smallDevice("nvr", protocol, "recorder", channels);
    nlohmann::json recorded = nlohmann::json::array();
    for (int channel = 0; channel < channels; ++channel)
        recorded.push_back(channel);
    recorder["archive"] = {{"plan", nlohmann::json::array({{{"channels", recorded}}})}};
    return {{"devices", nlohmann::json::array({recorder})}};
}
