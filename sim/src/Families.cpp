/*
 * Looks up a family by protocol number in a fixed table; the returned pointer stays valid for the
 * whole run, and an unknown number gives null.
 */
#include "zsim/Families.h"

#include <array>

namespace zsim {
namespace {

constexpr std::array kFamilies{
    Family{1, "NetSDK", 34567},  Family{3, "P2P", 10000},  Family{4, "VideoNetAPI", 36123},
    Family{6, "zlnetsdk", 8000}, Family{7, "RSNet", 9988}, Family{9, "IPCSDK_Net", 91},
};

} // namespace

const Family* findFamily(int protocol)
{
    for (const auto& family : kFamilies) {
        if (family.protocol == protocol)
            return &family;
    }
    return nullptr;
}

} // namespace zsim
