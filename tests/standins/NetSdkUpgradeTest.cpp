// The library's firmware upload against the simulated recorder: what closing an upload leaves the
// device in.
#include "NetSdkFixture.h"
#include "PackageFile.h"
#include "Poll.h"

#include <atomic>
#include <chrono>
#include <vector>

namespace {

using vendortest::NetSdkSite;

std::atomic<int> reports{0};

void onUpgrade(std::int32_t, std::int32_t, std::int32_t total, std::int32_t sent, uintptr_t)
{
    if (total > 0 && sent > 0)
        ++reports;
}

// The device takes one upload at a time and holds it until it reads the end of its connection.
// An upload closed while the device still takes it must have been let go when the close returns:
// the client starts the next one at once, and a device still holding the old one refuses it as busy.
TEST_F(NetSdkSite, AnUploadClosedWhileTheDeviceTakesItIsLetGoWhenTheCloseReturns)
{
    const vendortest::PackageFile package;
    ASSERT_FALSE(package.path.empty());
    const std::int32_t login = this->login("nvr");
    ASSERT_GT(login, 0);

    zsim::FaultStage silent;
    silent.atState = "uploading"; // after its first chunk the device says nothing more
    silent.silent = true;
    // A device quick to see the client leave, and one that takes a while; each next upload is taken.
    for (const int letGoMs : {0, 300, 0}) {
        site->device("nvr").faults().setOperation("firmware.upload",
                                                  zsim::OperationFault{letGoMs, std::nullopt, 1}, silent);
        reports = 0;
        const std::int32_t upload = NetSdk_Upgrade(login, package.path.c_str(), 0, &onUpgrade, 0);
        ASSERT_GT(upload, 0) << "let-go " << letGoMs << " ms: error " << NetSdk_GetLastError();
        ASSERT_TRUE(testsupport::waitFor([] { return reports > 0; })) << letGoMs;
        ASSERT_TRUE(site->device("nvr").stateJson()["upgrading"].get<bool>());

        ASSERT_NE(NetSdk_CloseUpgradeHandle(upload), 0);
        EXPECT_FALSE(site->device("nvr").stateJson()["upgrading"].get<bool>())
            << "let-go " << letGoMs << " ms: the device still holds the closed upload";
    }
    NetSdk_Logout(login);
}

// Devices that went away without closing: each stop waits its bound for the device to let the
// upload go. A cleanup that ends uploads on several such devices waits for them side by side: one
// bound, not one per upload (the application's exit waits on it).
TEST_F(NetSdkSite, ACleanupWaitsForDevicesThatWentAwayTogetherNotOneAfterTheOther)
{
    const vendortest::PackageFile package;
    ASSERT_FALSE(package.path.empty());
    zsim::FaultStage silent;
    silent.atState = "uploading";
    silent.silent = true;
    // Longer than the stop waits: the device is gone as far as the stop can tell.
    const zsim::OperationFault gone{2500, std::nullopt, 1};
    const std::vector<std::string> devices{"nvr", "cam"};
    auto startOn = [&](const std::string& id) {
        EXPECT_TRUE(testsupport::waitFor([&] {
            return !site->device(id).stateJson()["upgrading"].get<bool>();
        })) << id
            << " still holds an earlier upload";
        site->device(id).faults().setOperation("firmware.upload", gone, silent);
        const std::int32_t login = this->login(id);
        EXPECT_GT(login, 0) << id;
        const std::int32_t before = reports;
        EXPECT_GT(NetSdk_Upgrade(login, package.path.c_str(), 0, &onUpgrade, 0), 0)
            << id << ": error " << NetSdk_GetLastError();
        EXPECT_TRUE(testsupport::waitFor([&] { return reports > before; })) << id;
        return login;
    };
    using Clock = std::chrono::steady_clock;
    auto msSince = [](Clock::time_point began) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
    };

    // One such upload: what one stop waits.
    startOn("nvr");
    auto began = Clock::now();
    NetSdk_Cleanup();
    const auto oneMs = msSince(began);
    ASSERT_GT(H264_DVR_Init(nullptr, 0), 0);

    for (const auto& id : devices)
        startOn(id);
    ASSERT_FALSE(HasFailure());
    began = Clock::now();
    NetSdk_Cleanup();
    const auto bothMs = msSince(began);
    EXPECT_LT(bothMs, oneMs * 3 / 2) << "one upload's stop took " << oneMs << " ms, two took " << bothMs
                                     << " ms";
    site->device("cam").faults().clear();
}

} // namespace
