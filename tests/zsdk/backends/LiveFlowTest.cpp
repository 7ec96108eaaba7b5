// The live flow every backend runs its vendor's live calls through: which failing call gives which
// code with which library number, that a stream whose callback could not be set is stopped again, and
// that no frame of a play reaches the layer after its stop, whatever the library answered.
#include "common/LiveFlow.h"

#include "Families.h"
#include "backend/BaseSdkInterface.h"
#include "common/LiveStreams.h"
#include "playback/LivePlayInfo.h"
#include "playback/PlayRegistries.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using zsdk::backends::LiveFlow;
using zsdk::backends::LiveOperations;
using zsdk::backends::LiveStreams;

// What the scripted library answers, and what it was asked. A failing call sets the last error to
// its own number.
struct Library
{
    bool startFails = false;
    bool callbackFails = false;
    bool removeFails = false;
    bool stopFails = false;

    int32_t lastError = 0;
    uintptr_t key = 0;
    std::vector<std::string> calls;
};
Library library;

constexpr int32_t kVendorPlay = 41;
constexpr int32_t kStartError = 11, kCallbackError = 12, kRemoveError = 13, kStopError = 14;

bool answer(const char* call, bool fails, int32_t error)
{
    library.calls.emplace_back(call);
    if (fails)
        library.lastError = error;
    return !fails;
}

constexpr LiveOperations kOperations{
    [](uintptr_t, const ZSDK_LivePlayInfo&, uintptr_t, int32_t* vendorPlay) {
        *vendorPlay = kVendorPlay;
        return answer("start", library.startFails, kStartError);
    },
    [](uintptr_t, int32_t, uintptr_t key) {
        library.key = key;
        return answer("callback", library.callbackFails, kCallbackError);
    },
    [](uintptr_t, int32_t) { return answer("remove", library.removeFails, kRemoveError); },
    [](uintptr_t, int32_t) { return answer("stop", library.stopFails, kStopError); },
    [] { return library.lastError; },
};

// A backend only as the owner of the plays.
class Owner : public BaseSdkInterface
{
public:
    bool login(std::shared_ptr<ZSDK_LoginInfoInternal>, ZSDK_Result*) override { return false; }
    bool getSupported(int32_t) override { return false; }
    bool doLiveVideoStop(LivePlayInfo*, ZSDK_Result*) override { return false; }
    bool doArchiveVideoStop(ArchivePlayInfo*, ZSDK_Result*) override { return false; }
    bool doArchiveVideoStopExport(ExportInfo*, ZSDK_Result*) override { return false; }
};

// A play of the owner, registered as the layer does before the backend starts it.
LivePlayInfo& registered(Owner& owner, int32_t handle)
{
    auto play = std::make_shared<LivePlayInfo>(ZSDK_LivePlayInfo{}, &owner, handle);
    owner.livePlays().insert(handle, play);
    return *play;
}

// One frame handed to the flow as the library's callback would, with the play's key.
int32_t deliverFrame(const LiveFlow& flow, uintptr_t key)
{
    const int frame = 0;
    return flow.deliver(key, kVendorPlay, frame,
                        [](int, const zsdk::backends::FamilyDescriptor&, zsdk::PacketClock&,
                           ZSDK_MediaPacket& packet) { packet.audio = 1; });
}

struct FlowCase
{
    const char* name;
    bool startFails, callbackFails, removeFails, stopFails;
    bool plays;                     // the play's start answers true
    ZSDK_Error code;                // of the start, or else of the stop
    int32_t vendor;                 // the library's number with it
    std::vector<std::string> calls; // in this order, the stop's included
};

class LiveFlowAnswers : public ::testing::TestWithParam<FlowCase>
{};

TEST_P(LiveFlowAnswers, GiveTheFailingCallsCodeAndNumber)
{
    const FlowCase& c = GetParam();
    library = Library{};
    library.startFails = c.startFails;
    library.callbackFails = c.callbackFails;
    library.removeFails = c.removeFails;
    library.stopFails = c.stopFails;
    const LiveFlow flow(*zsdk::backends::findFamilyDescriptor(1), kOperations);
    Owner owner;
    static int32_t nextHandle = 0x5000;
    LivePlayInfo& play = registered(owner, ++nextHandle);
    const std::size_t openBefore = LiveStreams::openCount();

    ZSDK_Result result{ZSDK_ERR_BAD_ARGUMENT, 99, 0};
    ASSERT_EQ(flow.play(owner, 0, play, &result), c.plays);
    if (!c.plays) {
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.vendorCode, c.vendor);
        EXPECT_EQ(library.calls, c.calls);
        EXPECT_EQ(LiveStreams::openCount(), openBefore) << "a play that did not start keeps no entry";
        return;
    }
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_EQ(play.vendorHandle(), kVendorPlay);
    EXPECT_EQ(LiveStreams::openCount(), openBefore + 1);

    result = ZSDK_Result{};
    const bool stopped = flow.stop(0, play, &result);
    EXPECT_EQ(stopped, c.code == ZSDK_OK);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.vendorCode, c.vendor);
    EXPECT_EQ(library.calls, c.calls);
    EXPECT_EQ(LiveStreams::openCount(), openBefore) << "the play's entry ends with any stop";
    EXPECT_EQ(deliverFrame(flow, library.key), 0) << "a frame after the stop reaches no play";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LiveFlowAnswers,
    ::testing::Values(
        FlowCase{
            "Stops", false, false, false, false, true, ZSDK_OK, 0, {"start", "callback", "remove", "stop"}},
        FlowCase{
            "StartRefused", true, false, false, false, false, ZSDK_ERR_LIVE_START, kStartError, {"start"}},
        // The stream already runs: it is stopped again.
        FlowCase{"CallbackRefused",
                 false,
                 true,
                 false,
                 false,
                 false,
                 ZSDK_ERR_LIVE_DELIVERY,
                 kCallbackError,
                 {"start", "callback", "stop"}},
        FlowCase{"CallbackNotRemoved",
                 false,
                 false,
                 true,
                 false,
                 true,
                 ZSDK_ERR_LIVE_STOP_2,
                 kRemoveError,
                 {"start", "callback", "remove", "stop"}},
        FlowCase{"StopRefused",
                 false,
                 false,
                 false,
                 true,
                 true,
                 ZSDK_ERR_LIVE_STOP,
                 kStopError,
                 {"start", "callback", "remove", "stop"}},
        // Both stop calls fail: the stop's own failure is the answer.
        FlowCase{"BothRefused",
                 false,
                 false,
                 true,
                 true,
                 true,
                 ZSDK_ERR_LIVE_STOP,
                 kStopError,
                 {"start", "callback", "remove", "stop"}}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

TEST(LiveFlow, FramesReachAPlayOnlyBetweenItsCallbackAndItsStop)
{
    library = Library{};
    const LiveFlow flow(*zsdk::backends::findFamilyDescriptor(1), kOperations);
    Owner owner;
    LivePlayInfo& play = registered(owner, 0x6001);
    ASSERT_TRUE(flow.play(owner, 0, play, nullptr));
    EXPECT_EQ(deliverFrame(flow, library.key), 1);
    EXPECT_EQ(flow.deliver(
                  library.key, kVendorPlay + 1, 0,
                  [](int, const zsdk::backends::FamilyDescriptor&, zsdk::PacketClock&, ZSDK_MediaPacket&) {}),
              0)
        << "a frame of another vendor stream";
    EXPECT_TRUE(flow.stop(0, play, nullptr));
    EXPECT_EQ(deliverFrame(flow, library.key), 0);
}

} // namespace
