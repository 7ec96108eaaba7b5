// Push, control and stop of archive plays from three threads at once: a vendor thread pushes, one
// caller sends playback commands and another stops the play, both through the exported functions. Run it in
// the TSan build (-DZENTRAVO_TSAN=ON) to check for races and lock-order inversions; in every build it must
// end without a deadlock and without a packet after a play was destroyed.
#include "PacingFakes.h"
#include "backend/BackendFactory.h"
#include "backend/BaseSdkInterface.h"
#include "playback/PlayCallbacks.h"
#include "playback/PlayHandles.h"
#include "playback/PlayRegistries.h"
#include "zsdk/zsdk.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A backend whose pause and resume answer at once, like the stand-ins promise.
class QuietBackend final : public BaseSdkInterface
{
public:
    bool login(std::shared_ptr<ZSDK_LoginInfoInternal>, ZSDK_Result*) override { return true; }
    bool getSupported(int32_t) override { return false; }
    bool doLiveVideoStop(LivePlayInfo*, ZSDK_Result*) override { return true; }
    bool doArchiveVideoPlay(ArchivePlayInfo*, ZSDK_Result*) override { return true; }
    bool doArchiveVideoStop(ArchivePlayInfo*, ZSDK_Result*) override { return true; }
    bool doArchiveVideoStopExport(ExportInfo*, ZSDK_Result*) override { return true; }
    bool archiveVideoPause(ArchivePlayInfo*, ZSDK_Result*) override
    {
        ++pauses;
        return true;
    }
    bool archiveVideoResume(ArchivePlayInfo*, ZSDK_Result*) override
    {
        ++resumes;
        return true;
    }
    bool archiveVideoSlowDown(ArchivePlayInfo*) override { return true; }
    bool archiveVideoSpeedUp(ArchivePlayInfo*) override { return true; }
    std::atomic<int> pauses{0};
    std::atomic<int> resumes{0};
};

struct Receiver
{
    static void onPacket(int32_t, const ZSDK_MediaPacket*, void* userData)
    {
        auto* r = static_cast<Receiver*>(userData);
        if (r->closed.load())
            r->afterClose.fetch_add(1);
        r->received.fetch_add(1);
    }
    std::atomic<bool> closed{false};
    std::atomic<int> afterClose{0};
    std::atomic<int> received{0};
};

TEST(PacingStress, PushControlAndStopFromThreeThreads)
{
    ASSERT_TRUE(ZSDK_init(nullptr));
    zsdk::setBackendFactory(1, [](const zsdk::BackendContext&) { return std::make_unique<QuietBackend>(); });
    ZSDK_LoginInfo login;
    login.protocol = 1;
    login.connectString = "127.0.0.1:34567";
    ASSERT_TRUE(ZSDK_login(&login, nullptr));
    const ZSDK_LoginId id = login.loginId;
    for (int round = 0; round < 30; ++round) {
        Receiver receiver;
        ZSDK_ArchivePlayInfo request;
        request.packetCallback = &Receiver::onPacket;
        request.userData = &receiver;
        ASSERT_TRUE(ZSDK_archiveVideoPlay(id, &request, nullptr));
        const int32_t handle = request.playHandle;

        std::atomic<bool> stopped{false};
        std::thread vendor([&] {
            // Faster than real time, as vendors deliver recordings; audio in between.
            for (int i = 0; !stopped.load(); ++i) {
                ZSDK_MediaPacket p =
                    i % 5 == 4 ? zsdk::test::audioFrame() : zsdk::test::videoFrame(i % 25 == 0);
                zsdk::pushArchivePacket(handle, p);
                if (i % 200 == 0)
                    std::this_thread::yield();
            }
        });
        std::thread control([&] {
            const int32_t commands[] = {ZSDK_PLAY_PAUSE,  ZSDK_PLAY_FASTER, ZSDK_PLAY_RESUME,
                                        ZSDK_PLAY_SLOWER, ZSDK_PLAY_FASTER, ZSDK_PLAY_PAUSE,
                                        ZSDK_PLAY_RESUME};
            for (int i = 0; !stopped.load(); ++i) {
                const ZSDK_ArchivePlayControl c{commands[i % 7], 0};
                ZSDK_archiveVideoPlayControl(id, handle, &c, nullptr);
                // Paces the control thread of the stress run; nothing is decided by it.
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        std::thread stopper([&] {
            // Lets the play run a varying while before the stop; nothing is decided by it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + round % 7));
            ZSDK_Result result{};
            EXPECT_TRUE(ZSDK_archiveVideoStop(id, handle, &result));
            receiver.closed = true; // the stop has returned: nothing may follow
            stopped = true;
        });
        stopper.join();
        control.join();
        vendor.join();
        EXPECT_EQ(receiver.afterClose.load(), 0) << "round " << round;
    }
    EXPECT_EQ(zsdk::archivePlays().size(), 0u);
    ZSDK_cleanup(nullptr);
    zsdk::clearBackendFactories();
}

} // namespace
