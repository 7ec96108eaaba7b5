// The stand-ins' shared firmware upload against a simulated device: what a stop waits for.
#include "zstandin/FirmwareUpload.h"

#include "PackageFile.h"
#include "Poll.h"
#include "SiteFixture.h"
#include "zstandin/LibraryCore.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

using zstandin::FirmwareUpload;
using zwire::Millis;

constexpr std::size_t kPackageBytes = 4096;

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
    const vendortest::PackageFile package(kPackageBytes);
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

// A device that went away in the middle of a message: it took the upload and its first chunk,
// then sent the first bytes of an event and nothing more, without closing. The upload's thread
// waits for the rest of that message. A stop still returns within its bound, not when the wait
// for the rest of the message runs out.
TEST(FirmwareUploadCutOff, AStopWhileAMessageIsCutOffReturnsWithinItsBound)
{
    const vendortest::PackageFile package(kPackageBytes);
    ASSERT_FALSE(package.path.empty());
    const zwire::Socket listener = zwire::Socket::listenLoopback("127.0.0.1", 0);
    std::atomic<bool> cutOff{false};
    std::atomic<bool> testOver{false};
    std::thread device([&] {
        const zwire::Socket client = listener.accept(Millis(10000));
        zwire::Message message;
        if (!client.valid() || zwire::readMessage(client, message, Millis(10000)) != zwire::IoResult::Ok)
            return;
        client.sendAll(
            zwire::encodeJson(zwire::Kind::Reply, message.header.id, {{"ok", true}, {"chunkBytes", 1024}}),
            Millis(10000));
        if (zwire::readMessage(client, message, Millis(10000)) != zwire::IoResult::Ok)
            return;
        const auto event = zwire::encodeJson(zwire::Kind::Event, 0, {{"state", "uploading"}});
        client.sendAll(event.data(), event.size() / 2, Millis(10000));
        cutOff = true;
        while (!testOver)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    struct EndDevice
    {
        std::atomic<bool>& over;
        std::thread& thread;
        ~EndDevice()
        {
            over = true;
            thread.join();
        }
    } endDevice{testOver, device};

    zstandin::LibraryCore core{{-1, -2, -3, -4}, {}};
    zstandin::Session session;
    session.host = "127.0.0.1";
    session.port = listener.localPort();
    session.session = "s";
    auto opened = FirmwareUpload::open(core, session, package.path, -5);
    ASSERT_TRUE(opened.upload) << "error " << opened.error;
    ASSERT_TRUE(opened.upload->start([](std::int32_t, std::int32_t) {}));
    ASSERT_TRUE(testsupport::waitFor([&] { return cutOff.load(); }));

    // The stop's own bound is 2 s; the rest of a message is waited for 10 s.
    const auto began = std::chrono::steady_clock::now();
    opened.upload->stop();
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
            .count();
    EXPECT_LT(tookMs, 6000) << "the stop waited for the rest of the cut-off message";
}

} // namespace
