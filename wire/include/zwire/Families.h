#pragma once
// The device protocol families: one identity row each (protocol number, the family's library name
// and its default port). The simulator, the stand-ins and the layer all read these rows; the layer's
// family descriptors (zsdk/backends/Families.h) point at them, so no other table of default ports
// exists.

#include <array>
#include <cstdint>

namespace zwire {

struct Family
{
    std::int32_t protocol;
    const char* name; // the family's device library, also its name in the discovery service
    std::uint16_t defaultPort;
};

inline constexpr std::array<Family, 6> kFamilies{{
    {1, "NetSDK", 34567},
    {3, "P2P", 10000},
    {4, "VideoNetAPI", 36123},
    {6, "zlnetsdk", 8000},
    {7, "RSNet", 9988},
    {9, "IPCSDK_Net", 91},
}};

// nullptr for a protocol number without a row.
constexpr const Family* findFamily(std::int32_t protocol)
{
    for (const Family& family : kFamilies) {
        if (family.protocol == protocol)
            return &family;
    }
    return nullptr;
}

} // namespace zwire
