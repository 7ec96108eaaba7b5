#include "Families.h"

#include "netsdk/NetsdkTables.h"
#include "zlnetsdk/ZlnetsdkTables.h"

namespace zsdk::backends {
namespace {

// The identity row of a protocol; the table below refuses to compile without one.
constexpr const zwire::Family* identity(int32_t protocol)
{
    // A loop of its own, without comparing pointers: sanitizer builds cannot evaluate that at
    // compile time.
    for (const zwire::Family& family : zwire::kFamilies) {
        if (family.protocol == protocol)
            return &family;
    }
    throw "no identity row for this protocol";
}

// A family whose backend is still to come: its identity and nothing more.
constexpr FamilyDescriptor identityOnly(int32_t protocol)
{
    return FamilyDescriptor{identity(protocol), {}, {}, ZSDK_ERR_LOGIN_FAILED, {}, {}, {}, {}};
}

constexpr std::array<FamilyDescriptor, 6> kFamilies{{
    FamilyDescriptor{
        identity(1),
        tableOf(netsdk::kTimeouts),
        tableOf(netsdk::kLoginErrors),
        ZSDK_ERR_LOGIN_FAILED,
        tableOf(netsdk::kCodecs),
        {}, // frame types are passed on as the frame kind (1 key frame, 3 other frame)
        tableOf(netsdk::kPtzCommands),
        tableOf(netsdk::kFeatures),
    },
    identityOnly(3),
    identityOnly(4),
    FamilyDescriptor{
        identity(6),
        tableOf(zlnetsdk::kTimeouts),
        tableOf(zlnetsdk::kLoginErrors),
        ZSDK_ERR_LOGIN_FAILED,
        tableOf(zlnetsdk::kCodecs),
        tableOf(zlnetsdk::kFrameKinds),
        tableOf(zlnetsdk::kPtzCommands),
        tableOf(zlnetsdk::kFeatures),
    },
    identityOnly(7),
    identityOnly(9),
}};

static_assert(kFamilies.size() == zwire::kFamilies.size(), "one descriptor per family");

} // namespace

const FamilyDescriptor* findFamilyDescriptor(int32_t protocol)
{
    for (const FamilyDescriptor& family : kFamilies) {
        if (family.protocol() == protocol)
            return &family;
    }
    return nullptr;
}

} // namespace zsdk::backends
