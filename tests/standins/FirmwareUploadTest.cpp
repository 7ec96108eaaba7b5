// The stand-ins' shared firmware upload against a simulated device: what a stop waits for.
#include "zstandin/FirmwareUpload.h"

#include "Poll.h"
#include "SiteFixture.h"
#include "zstandin/LibraryCore.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using zstandin::FirmwareUpload;
using zwire::Millis;

constexpr std::size_t kPackageBytes = 4096;

// A package file of its own, removed with the test.
struct PackageFile
{
    PackageFile()
    {
        char name[] = "/tmp/firmware_upload_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) {
            ::close(fd);
            path = name;
            std::ofstream(path, std::ios::binary) << std::string(kPackageBytes, 'f');
        }
    }
    ~PackageFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
    std::string path;
};

class FirmwareUploadSite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto device = zsim::testing::smallDevice("nvr", 1, "recorder", 1);
        // Shorter than a stop's longest wait for the device, so that a stop which waits for the end
        // of the installation is seen doing so, and long against a stop that does not.
        device["upgradeSeconds"] = 1.5;
        site = std::make_unique<zsim::testing::RunningSite>(
            nlohmann::json{{"devices", nlohmann::json::array({device})}});
        const auto login =
            core.login(site->host("nvr"), site->port("nvr"), "admin", "secret", Millis(5000), 1);
        ASSERT_TRUE(login);
        session = core.logins.find(login->first);
        ASSERT_TRUE(session);
    }
    void TearDown() override
    {
        for (const auto& login : core.logins.removeAll())
            login->connection->close();
    }

    bool deviceUpgrading() { return site->device("nvr").stateJson()["upgrading"].get<bool>(); }

    zstandin::LibraryCore core{{-1, -2, -3, -4}, {}};
    std::unique_ptr<zsim::testing::RunningSite> site;
    std::shared_ptr<zstandin::Session> session;
};

// A stop from the report of the package's last bytes: the device has all of it and installs
// whatever the client does, so the stop has nothing to wait for. The upload's thread must not read
// on to the end of the installation (it holds a later stop, a logout, the cleanup that long).
TEST_F(FirmwareUploadSite, AStopOnceTheDeviceHasThePackageDoesNotWaitForItsInstallation)
{
    const PackageFile package;
    ASSERT_FALSE(package.path.empty());
    auto opened = FirmwareUpload::open(core, *session, package.path, -5);
    ASSERT_TRUE(opened.upload) << "error " << opened.error;
    FirmwareUpload& upload = *opened.upload;
    std::atomic<bool> stoppedInside{false};
    std::atomic<int> reportsAfterStop{0};
    ASSERT_TRUE(upload.start([&](std::int32_t total, std::int32_t sent) {
        if (stoppedInside) {
            ++reportsAfterStop;
            return;
        }
        if (total == static_cast<std::int32_t>(kPackageBytes) && sent == total) {
            stoppedInside = true;
            upload.stop();
        }
    }));
    ASSERT_TRUE(testsupport::waitFor([&] { return stoppedInside.load(); }));

    // Waits for the upload's thread.
    upload.stop();
    EXPECT_TRUE(deviceUpgrading()) << "the stop waited for the device to end its installation";
    EXPECT_EQ(reportsAfterStop, 0);
}

} // namespace
