#include "Families.h"

#include "hhsdk/HhsdkTables.h"
#include "hssdk/HssdkTables.h"
#include "kp2p/Kp2pTables.h"
#include "netsdk/NetsdkTables.h"
#include "rssdk/RssdkTables.h"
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
        tableOf(netsdk::kLostLoginErrors),
        netsdk::kNoAnswerError,
    },
    FamilyDescriptor{
        identity(3),
        {}, // the library takes no waits from the layer
        tableOf(kp2p::kLoginErrors),
        ZSDK_ERR_LOGIN_FAILED,
        tableOf(kp2p::kCodecs),
        tableOf(kp2p::kFrameKinds),
        {}, // no PTZ
        tableOf(kp2p::kFeatures),
        tableOf(kp2p::kLostLoginErrors),
        kp2p::kNoAnswerError,
    },
    FamilyDescriptor{
        identity(4),
        tableOf(hhsdk::kTimeouts),
        tableOf(hhsdk::kLoginErrors),
        ZSDK_ERR_LOGIN_FAILED,
        tableOf(hhsdk::kCodecs),
        {}, // frame types are passed on as the frame kind (1 key frame, 3 other frame)
        {}, // no PTZ
        tableOf(hhsdk::kFeatures),
        tableOf(hhsdk::kLostLoginErrors),
        hhsdk::kNoAnswerError,
    },
    FamilyDescriptor{
        identity(6),
        tableOf(zlnetsdk::kTimeouts),
        tableOf(zlnetsdk::kLoginErrors),
        ZSDK_ERR_LOGIN_FAILED,
        tableOf(zlnetsdk::kCodecs),
        tableOf(zlnetsdk::kFrameKinds),
        tableOf(zlnetsdk::kPtzCommands),
        tableOf(zlnetsdk::kFeatures),
        tableOf(zlnetsdk::kLostLoginErrors),
        zlnetsdk::kNoAnswerError,
    },
    FamilyDescriptor{
        identity(7),
        tableOf(rssdk::kTimeouts),
        tableOf(rssdk::kLoginErrors),
        ZSDK_ERR_LOGIN_FAILED,
        tableOf(rssdk::kCodecs),
        tableOf(rssdk::kFrameKinds),
        {}, // no PTZ
        tableOf(rssdk::kFeatures),
        tableOf(rssdk::kLostLoginErrors),
        rssdk::kNoAnswerError,
    },
    FamilyDescriptor{
        identity(9),
        {}, // the library's calls use its own waits
        tableOf(hssdk::kLoginErrors),
        ZSDK_ERR_LOGIN_FAILED,
        tableOf(hssdk::kCodecs),
        tableOf(hssdk::kFrameKinds),
        tableOf(hssdk::kPtzCommands),
        tableOf(hssdk::kFeatures),
        tableOf(hssdk::kLostLoginErrors),
        hssdk::kNoAnswerError,
    },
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
