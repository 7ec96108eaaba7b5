// The orderly shutdown of the root: device calls still under way end before the device layer goes.
#include "DeviceTree/Manager.h"
#include "MainController.h"
#include "Poll.h"
#include "backend/BackendFactory.h"
#include "backend/BaseSdkInterface.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <zsdk/zsdk.h>

namespace {

constexpr int32_t scriptedProtocol = 4;

// What the scripted device saw, in order.
class Events
{
public:
    void add(const QString& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events << event;
    }
    // Answered under the lock: a copy handed out would share the list's block with the device
    // thread, which grows it in place once the copy is gone, ordered by a relaxed count only.
    bool contains(const QString& event) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.contains(event);
    }
    std::string joined() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.join(",").toStdString();
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
};

Events events;

// A recorder whose login answers late: later than any fixed wait a shutdown might give it, as a
// device does that answers just before the layer's login time-out.
class SlowBackend : public BaseSdkInterface
{
public:
    static constexpr int kLoginMs = 10500;

    ~SlowBackend() override { events.add("gone"); }
    bool login(std::shared_ptr<ZSDK_LoginInfoInternal>, ZSDK_Result* result) override
    {
        events.add("login");
        std::this_thread::sleep_for(std::chrono::milliseconds(kLoginMs));
        cachedDeviceInfo_.deviceType = 1;
        cachedDeviceInfo_.totalChannels = 2;
        if (result)
            *result = ZSDK_Result{};
        return true;
    }
    bool logout(ZSDK_Result* result) override
    {
        events.add("logout");
        if (result)
            *result = ZSDK_Result{};
        return true;
    }
    bool getSupported(int32_t) override { return false; }
    bool doLiveVideoStop(LivePlayInfo*, ZSDK_Result*) override { return false; }
    bool doArchiveVideoStop(ArchivePlayInfo*, ZSDK_Result*) override { return false; }
    bool doArchiveVideoStopExport(ExportInfo*, ZSDK_Result*) override { return false; }
    bool getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result) override
    {
        *names = {"Door", "Yard"};
        if (result)
            *result = ZSDK_Result{};
        return true;
    }
};

// A tree call (a recorder's channels) still logging in when the window closes: the shutdown waits for
// it, so the call ends its login before the layer is cleaned up.
TEST(Shutdown, ATreeDeviceCallEndsBeforeTheLayerGoes)
{
    MainController* root = MainController::instance();
    root->init();
    zsdk::setBackendFactory(scriptedProtocol,
                            [](const zsdk::BackendContext&) { return std::make_unique<SlowBackend>(); });
    DeviceTree::Device device;
    device.setName("rec");
    device.udid = static_cast<DeviceTree::UDID::Enum>(scriptedProtocol);
    device.connectionType = DeviceTree::ConnectionType::IP;
    device.address = "127.0.0.1";
    device.mediaPort = 1;
    device.login = "admin";
    device.password = "secret";
    DeviceTree::Model& model = *root->deviceTreeManager()->model();
    const QModelIndex index = model.appendDevice(device);
    ASSERT_TRUE(index.isValid());
    model.updateDeviceChannels(index);
    ASSERT_TRUE(testsupport::waitFor([&] { return events.contains("login"); }, std::chrono::seconds(5),
                                     std::chrono::milliseconds(5)));

    root->shutdown();
    EXPECT_EQ(events.joined(), "login,logout,gone");
    zsdk::setBackendFactory(scriptedProtocol, {});
}

} // namespace

int main(int argc, char** argv)
{
    // The root keeps its data in a folder of the test's own.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", data.filePath("config").toUtf8());
    qputenv("ZENTRAVO_UPDATE_URL", "http://127.0.0.1:9/Zentravo/Win/Zentravo.info");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
