#include "ArchivePicture.h"
#include "CameraErrors.h"
#include "ConnectionInfo.h"
#include "DeviceTree/Items.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "FakeDevice.h"
#include "FixtureEncoder.h"
#include "LockedSpy.h"
#include "RecordingView.h"
#include "ToldMessages.h"
#include "WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

ConnectionInfo source(const QString& address, int channel, int udid = 1, int type = 1, int port = 0)
{
    ConnectionInfo c;
    c.address = address;
    c.channel = channel;
    c.udid = udid;
    c.connectionType = type;
    c.mediaPort = port;
    c.login = "admin";
    c.password = "secret";
    return c;
}

struct OrderCase
{
    const char* name;
    ConnectionInfo a;
    ConnectionInfo b;
    bool aBeforeB;
    bool bBeforeA;
};

class ConnectionOrdering : public testing::TestWithParam<OrderCase>
{};

TEST_P(ConnectionOrdering, SharesOneKeyPerDevice)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(c.a < c.b, c.aBeforeB) << c.name;
    EXPECT_EQ(c.b < c.a, c.bBeforeA) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionOrdering,
    testing::Values(
        OrderCase{"channels of one device are equal", source("192.168.1.10", 0), source("192.168.1.10", 5),
                  false, false},
        OrderCase{"media port 0 before 80", source("192.168.1.10", 0), source("192.168.1.10", 0, 1, 1, 80),
                  true, false},
        OrderCase{"udid first", source("192.168.1.200", 0, 1), source("192.168.1.10", 0, 3), true, false},
        OrderCase{"IP before MAC", source("9.9.9.9", 0, 1, 1), source("00:11:22:33:44:55", 0, 1, 2), true,
                  false},
        OrderCase{"last octet weighs most", source("192.168.1.10", 0), source("10.0.0.11", 0), true, false},
        OrderCase{"MAC by value", source("00:00:00:00:00:01", 0, 1, 2), source("01:00:00:00:00:00", 0, 1, 2),
                  false, true},
        OrderCase{"a host name is not the number 0", source("a.b.c.d", 0), source("0.0.0.0", 0), false, true},
        OrderCase{"two host names differ", source("cam-a.local", 0), source("cam-b.local", 0), true, false},
        OrderCase{"one host name, two channels", source("Cam-A.local", 0), source("cam-a.local", 3), false,
                  false},
        OrderCase{"host name ports differ", source("cam.local", 0), source("cam.local", 0, 1, 1, 80), true,
                  false},
        OrderCase{"MACs with '-' sharing a first byte differ", source("00-11-22-33-44-55", 0, 1, 2),
                  source("00-aa-bb-cc-dd-ee", 0, 1, 2), true, false},
        OrderCase{"trailing text is not ignored", source("10.0.0.1x", 0), source("10.0.0.1", 0), false, true},
        OrderCase{"other kinds compare their texts", source("x", 0, 1, 3), source("y", 0, 1, 3), true,
                  false}),
    [](const auto& info) { return std::to_string(info.index); });

ZentravoH264Decoder::AudioOutput noAudio()
{
    return {[] { return std::unique_ptr<AudioSink>(); }, [] { return false; }};
}

class ManagerTest : public testing::Test
{
protected:
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    FFmpegCameraManager manager{device, noAudio()};

    void TearDown() override { manager.clean(); }
};

TEST_F(ManagerTest, OneLoginPerDeviceAcrossCameras)
{
    manager.createCameras({source("192.168.1.10", 0), source("192.168.1.10", 1), source("192.168.1.11", 0)},
                          {}, true);
    EXPECT_EQ(manager.getChannelsCount(), 3);
    EXPECT_EQ(device->count("login"), 2);
    EXPECT_EQ(manager.getLoginID(0), manager.getLoginID(1));
    EXPECT_NE(manager.getLoginID(0), manager.getLoginID(2));
    EXPECT_NE(manager.getLoginID(0), nullptr);
    EXPECT_EQ(manager.getChannel(1), 1);
    EXPECT_EQ(manager.currentChannel(), 0);
    manager.clean();
    manager.waitForWorker();
    EXPECT_EQ(device->count("logout"), 2);
    EXPECT_EQ(manager.getChannelsCount(), 0);
}

TEST_F(ManagerTest, AKnownLoginIsNotLoggedInAgain)
{
    LoginMap known;
    known.insert(source("192.168.1.10", 0), reinterpret_cast<ZSDK_LoginId>(0x77));
    manager.createCameras({source("192.168.1.10", 3)}, known, true);
    EXPECT_EQ(device->count("login"), 0);
    EXPECT_EQ(manager.getLoginID(0), reinterpret_cast<ZSDK_LoginId>(0x77));
    manager.clean();
    manager.waitForWorker();
    EXPECT_EQ(device->calls(), QStringList{"logout 77"});
}

TEST_F(ManagerTest, AFailedLoginStillGivesTheWindowItsCameras)
{
    manager.createCameras({source("10.0.0.99", 0), source("10.0.0.99", 1)}, {}, true);
    EXPECT_EQ(manager.getChannelsCount(), 2);
    EXPECT_EQ(manager.getLoginID(0), nullptr);
    LockedSpy message(&manager, &FFmpegCameraManager::message);
    manager.playLive(1, false);
    ASSERT_TRUE(waitUntil([&] { return message.count() == 2; }));
    EXPECT_EQ(message[1].at(0).toInt(), 1);
}

// The code a tile reported last (the cameras report from their own threads).
int lastCode(const LockedSpy& message, int position)
{
    int code = -1;
    for (int i = 0; i < message.count(); ++i)
        if (message[i].at(0).toInt() == position)
            code = message[i].at(1).toInt();
    return code;
}

// A device that dropped a login (it went away and came back): its tiles' plays fail, the window logs
// in once for all its tiles of that device, plays them again on the new login and logs the dropped
// one out; another device's tile keeps its own.
TEST_F(ManagerTest, ADroppedLoginIsRenewedOnceForAllTheDevicesTiles)
{
    manager.createCameras({source("192.168.1.10", 0), source("192.168.1.10", 1), source("192.168.1.11", 0)},
                          {}, true);
    const ZSDK_LoginId dropped = manager.getLoginID(0);
    const ZSDK_LoginId other = manager.getLoginID(2);
    device->dropLogin(dropped);
    LockedSpy message(&manager, &FFmpegCameraManager::message);
    for (int position = 0; position < 3; ++position)
        manager.playLive(position, false);
    // Three plays, and the two refused ones again on the new login.
    ASSERT_TRUE(waitUntil([&] { return device->count("live play") == 5; }))
        << device->calls().join(" | ").toStdString();
    EXPECT_EQ(device->count("login"), 3) << "one login at the start per device, one for the drop";
    EXPECT_NE(manager.getLoginID(0), dropped);
    EXPECT_EQ(manager.getLoginID(1), manager.getLoginID(0));
    EXPECT_EQ(manager.getLoginID(2), other);
    const QString droppedLogout = QString("logout %1").arg(reinterpret_cast<intptr_t>(dropped), 0, 16);
    EXPECT_TRUE(waitUntil([&] { return device->calls().contains(droppedLogout); }));
    EXPECT_EQ(device->count("logout"), 1);
    ASSERT_TRUE(waitUntil([&] {
        return lastCode(message, 0) == CameraErrors::OK && lastCode(message, 1) == CameraErrors::OK;
    }));
    EXPECT_EQ(device->count("live play"), 5);
}

// While the device stays away the window tries again after pauses that grow, and only while a tile
// of it still wants a picture.
TEST_F(ManagerTest, LoginsForADeviceAwayBackOffAndEndWhenItsTileStops)
{
    manager.createCameras({source("192.168.1.10", 0)}, {}, true);
    device->dropLogin(manager.getLoginID(0));
    device->away = true;
    LockedSpy message(&manager, &FFmpegCameraManager::message);
    manager.playLive(0, false);
    // The start's login, then the operator's at once, then two after growing pauses.
    ASSERT_TRUE(waitUntil([&] { return device->loginTimes().size() == 4; }, 10000));
    const std::vector<int64_t> times = device->loginTimes();
    const int64_t first = times[2] - times[1];
    const int64_t second = times[3] - times[2];
    // A timer may fire a little early (coarse timers: 5 %).
    EXPECT_GE(first, FFmpegCameraManager::kReloginFirstPauseMs * 9 / 10);
    EXPECT_GE(second, 2 * FFmpegCameraManager::kReloginFirstPauseMs * 9 / 10);
    EXPECT_EQ(lastCode(message, 0), CameraErrors::NO_CONNECTION);
    manager.stopLive(0);
    // The next try was due 4 s after the last: the stopped tile wants no picture, and none comes.
    QTest::qWait(int(4 * FFmpegCameraManager::kReloginFirstPauseMs + 500));
    EXPECT_EQ(device->loginTimes().size(), 4u);
}

// A login refused for its credentials is not tried again by itself (an account may lock after a few
// such tries): the tile says why it stays dark; Play tries again, and so does a new account of the
// device.
TEST_F(ManagerTest, ALoginRefusedForItsCredentialsIsTriedAgainOnlyByPlayOrANewAccount)
{
    manager.createCameras({source("192.168.1.10", 0)}, {}, true);
    device->dropLogin(manager.getLoginID(0));
    device->awayCode = ZSDK_ERR_BAD_CREDENTIALS;
    device->away = true;
    LockedSpy message(&manager, &FFmpegCameraManager::message);
    manager.playLive(0, false);
    ASSERT_TRUE(waitUntil([&] { return device->loginTimes().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return lastCode(message, 0) == CameraErrors::BAD_CREDENTIALS; }));
    QTest::qWait(int(FFmpegCameraManager::kReloginFirstPauseMs + 500)); // past the next try's pause
    EXPECT_EQ(device->loginTimes().size(), 2u);
    manager.playLive(0, false);
    EXPECT_TRUE(waitUntil([&] { return device->loginTimes().size() == 3; }));

    // Another device's account leaves this one be; the device's own new account logs in at once.
    DeviceTree::Device other;
    other.connectionType = DeviceTree::ConnectionType::IP;
    other.address = "192.168.1.11";
    other.password = "other";
    manager.takeAccount(other);
    QTest::qWait(300);
    EXPECT_EQ(device->loginTimes().size(), 3u);
    DeviceTree::Device changed = other;
    changed.address = " 192.168.1.10";
    changed.udid = DeviceTree::UDID::Enum(1);
    changed.password = "n3w";
    device->away = false;
    manager.takeAccount(changed);
    EXPECT_TRUE(waitUntil([&] { return device->loginTimes().size() == 4; }));
    EXPECT_TRUE(waitUntil([&] { return lastCode(message, 0) == CameraErrors::OK; }));
}

// A play that the device refuses on a login it still takes fails for a reason of its own: no other
// login is asked for, and that tile's play alone is tried again after growing pauses while it is
// wanted.
TEST_F(ManagerTest, APlayRefusedOnALoginTheDeviceTakesIsTriedAgainAlone)
{
    manager.createCameras({source("192.168.1.10", 0), source("192.168.1.10", 1)}, {}, true);
    manager.playLive(1, false);
    ASSERT_TRUE(
        waitUntil([&] { return device->count("live play ch=1") == 1 && manager.camera(1)->isIdle(); }));
    device->failLive = true;
    LockedSpy message(&manager, &FFmpegCameraManager::message);
    manager.playLive(0, false);
    // The operator's play, one try at once, one after the first pause.
    ASSERT_TRUE(waitUntil(
        [&] {
            return device->count("live play ch=0") == 3 &&
                   lastCode(message, 0) == CameraErrors::NO_CONNECTION;
        },
        5000))
        << device->calls().join(" | ").toStdString();
    EXPECT_EQ(device->count("login"), 1);
    EXPECT_EQ(device->count("logout"), 0);
    EXPECT_EQ(device->count("live play ch=1"), 1) << "the other tile was started again";
    device->failLive = false;
    // The next try, after the doubled pause, plays.
    ASSERT_TRUE(waitUntil([&] { return lastCode(message, 0) == CameraErrors::OK; }, 5000));
    EXPECT_EQ(device->count("live play ch=0"), 4);
    EXPECT_EQ(device->count("login"), 1);
    // A tile stopped while its retry waits is not played again.
    device->failLive = true;
    manager.playLive(0, false);
    ASSERT_TRUE(waitUntil([&] { return device->count("live play ch=0") == 6; }, 8000));
    manager.stopLive(0);
    QTest::qWait(int(4 * FFmpegCameraManager::kReloginFirstPauseMs + 500));
    EXPECT_EQ(device->count("live play ch=0"), 6);
}

TEST_F(ManagerTest, QueriesOutsideTheListsAnswerTheirDefaults)
{
    EXPECT_TRUE(manager.isDeviseDVR()); // no camera
    EXPECT_EQ(manager.getBrightness(), 50);
    EXPECT_EQ(manager.getContrast(), 50);
    manager.createCameras({source("192.168.1.10", 0)}, {}, true);
    EXPECT_FALSE(manager.isDeviseDVR());
    EXPECT_EQ(manager.getChannel(5), -1);
    EXPECT_EQ(manager.getLoginID(5), nullptr);
    EXPECT_FALSE(manager.getSnapshot(5, "/tmp", false));
    manager.setCurrentChannel(-1);
    manager.setBrightness(80); // no current camera: nothing happens
    EXPECT_EQ(manager.getBrightness(), 50);
    manager.setCurrentChannel(0);
    manager.setBrightness(80);
    EXPECT_EQ(manager.getBrightness(), 80);
}

// A position without a camera has no picture: the press says so to the operator of its window.
TEST_F(ManagerTest, ASnapshotOfAPositionWithoutACameraSaysItHasNoPicture)
{
    manager.setWindowId(2);
    manager.createCameras({source("192.168.1.10", 0)}, {}, true);
    QTemporaryDir dir;
    ToldMessages told;
    EXPECT_FALSE(manager.getSnapshot(5, dir.path()));
    const auto messages = told.entries();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 2);
    EXPECT_EQ(messages[0].second, "common.messages.photos.make_snapshot.failed\n\n"
                                  "common.messages.photos.make_snapshot.no_picture");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ManagerTest, CleanOnAnEmptyManagerStillAnnouncesNoChannel)
{
    QSignalSpy channel(&manager, &FFmpegCameraManager::currentChannelChanged);
    manager.clean();
    ASSERT_EQ(channel.count(), 1);
    EXPECT_EQ(channel.front().at(0).toInt(), -1);
}

TEST_F(ManagerTest, RemovingACameraKeepsTheOthersIndexes)
{
    manager.createCameras({source("192.168.1.10", 0), source("192.168.1.10", 1), source("192.168.1.10", 2)},
                          {}, true);
    manager.removeCamera(0);
    EXPECT_EQ(manager.getChannelsCount(), 2);
    EXPECT_EQ(manager.getChannel(0), 1); // the removed position's connection went with it
    EXPECT_EQ(manager.getChannel(2), -1);
    LockedSpy message(&manager, &FFmpegCameraManager::message);
    manager.playLive(0, false); // the old camera 1, which goes on naming itself 1
    ASSERT_TRUE(waitUntil([&] { return message.count() >= 1; }));
    EXPECT_EQ(message[0].at(0).toInt(), 1);
}

TEST_F(ManagerTest, AppendedCameraReusesTheDevicesLogin)
{
    manager.createCameras({source("192.168.1.10", 0)}, {}, true);
    DeviceTree::ViewChannel channel;
    channel.channelID = 4;
    channel.device.address = "192.168.1.10";
    channel.device.connectionType = DeviceTree::ConnectionType::IP;
    channel.device.udid = DeviceTree::UDID::NETSDK;
    QSignalSpy appended(&manager, &FFmpegCameraManager::cameraAppended);
    manager.appendCamera(QVariant::fromValue(channel));
    ASSERT_TRUE(waitUntil([&] { return appended.count() == 1; }));
    EXPECT_EQ(appended.front().at(0).toInt(), 1);
    EXPECT_EQ(manager.getChannelsCount(), 2);
    EXPECT_EQ(manager.getChannel(1), 4); // the connection list grows with the cameras
    EXPECT_EQ(device->count("login"), 1);
}

// A camera appended right after an init joins the init's cameras; the init no longer cleans the
// window on its worker, which dropped it.
TEST_F(ManagerTest, ACameraAppendedRightAfterAnInitJoinsItsCameras)
{
    device->holdLogins();
    QSignalSpy finished(&manager, &FFmpegCameraManager::initFinished);
    QSignalSpy appended(&manager, &FFmpegCameraManager::cameraAppended);
    manager.startInit({source("192.168.1.10", 0)}, {}, true);
    ASSERT_TRUE(waitUntil([&] { return device->count("login") == 1; })); // the init's login runs
    DeviceTree::ViewChannel channel;
    channel.channelID = 3;
    channel.device.address = "192.168.1.11";
    channel.device.connectionType = DeviceTree::ConnectionType::IP;
    channel.device.udid = DeviceTree::UDID::NETSDK;
    manager.appendCamera(QVariant::fromValue(channel));
    device->releaseLogins();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1 && appended.count() == 1; }));
    EXPECT_EQ(manager.getChannelsCount(), 2);
    EXPECT_EQ(manager.getChannel(1), 3);
    EXPECT_EQ(device->count("logout"), 0);
}

TEST_F(ManagerTest, QmlInitTakesIpAndMacChannelsOnly)
{
    DeviceTree::ViewChannel ip;
    ip.channelID = 2;
    ip.device.address = "192.168.1.20";
    ip.device.connectionType = DeviceTree::ConnectionType::IP;
    ip.device.udid = DeviceTree::UDID::NETSDK;
    ip.device.login = "admin";
    ip.device.password = QString::fromUtf8("pässwörd");
    DeviceTree::ViewChannel unknown = ip;
    unknown.device.connectionType = DeviceTree::ConnectionType::Unknown;
    QSignalSpy finished(&manager, &FFmpegCameraManager::initFinished);
    manager.qmlInit({QVariant::fromValue(ip), QVariant::fromValue(unknown), QVariant(42)});
    // The login runs on the manager's worker, not on the calling (GUI) thread.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(manager.getChannelsCount(), 1);
    EXPECT_EQ(manager.getChannel(0), 2);
    EXPECT_EQ(device->calls().value(0), "login 192.168.1.20 1");
}

// A device reached on its own media port: the view channel's camera logs in there, whether it
// comes with the whole view or joins it later.
TEST_F(ManagerTest, ViewChannelsLogInOnTheirDevicesMediaPort)
{
    DeviceTree::ViewChannel channel;
    channel.channelID = 1;
    channel.device.address = "192.168.1.30";
    channel.device.mediaPort = 8123;
    channel.device.connectionType = DeviceTree::ConnectionType::IP;
    channel.device.udid = DeviceTree::UDID::NETSDK;
    QSignalSpy finished(&manager, &FFmpegCameraManager::initFinished);
    manager.qmlInit({QVariant::fromValue(channel)});
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(device->calls().value(0), "login 192.168.1.30:8123 1");

    DeviceTree::ViewChannel other = channel;
    other.device.address = "192.168.1.31";
    other.device.mediaPort = 9000;
    QSignalSpy appended(&manager, &FFmpegCameraManager::cameraAppended);
    manager.appendCamera(QVariant::fromValue(other));
    ASSERT_TRUE(waitUntil([&] { return appended.count() == 1; }));
    EXPECT_TRUE(device->calls().contains("login 192.168.1.31:9000 1"))
        << device->calls().join(", ").toStdString();
}

TEST_F(ManagerTest, SoundIsOnForOneCameraAtMost)
{
    manager.createCameras({source("192.168.1.10", 0), source("192.168.1.10", 1), source("192.168.1.10", 2)},
                          {}, true);
    auto soundOn = [&] {
        std::vector<bool> on;
        for (int i = 0; i < 3; ++i)
            on.push_back(manager.camera(i)->decoder().soundOn());
        return on;
    };
    manager.switchSound(1, true);
    EXPECT_EQ(soundOn(), (std::vector<bool>{false, true, false}));
    manager.switchSound(2, true);
    EXPECT_EQ(soundOn(), (std::vector<bool>{false, false, true}));
    manager.switchSound(7, true); // not a position: every camera silent
    EXPECT_EQ(soundOn(), (std::vector<bool>{false, false, false}));
}

TEST_F(ManagerTest, InitOnItsOwnThreadEndsWithInitFinished)
{
    QSignalSpy finished(&manager, &FFmpegCameraManager::initFinished);
    manager.startInit({source("192.168.1.10", 0), source("192.168.1.10", 1)}, {}, true);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(manager.getChannelsCount(), 2);
    EXPECT_EQ(manager.currentChannel(), 0);
}

// A window cleaned while its logins still run: the cameras and logins that arrive afterwards are
// released, never installed.
TEST_F(ManagerTest, LoginsArrivingAfterACleanAreReleased)
{
    device->holdLogins();
    QSignalSpy finished(&manager, &FFmpegCameraManager::initFinished);
    manager.startInit({source("192.168.1.10", 0), source("192.168.1.11", 0)}, {}, true);
    ASSERT_TRUE(waitUntil([&] { return device->count("login") == 1; })); // the first login runs
    manager.clean();
    device->releaseLogins();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(manager.getChannelsCount(), 0);
    // The second device's login had not begun: nobody waits for it, so it never does.
    EXPECT_EQ(device->count("login"), 1);
    EXPECT_EQ(device->count("logout"), 1);
}

// A window given another view while the old view's logins still run: the old view's logins not
// begun yet are dropped (the layer runs one login at a time, each would come before the new view's),
// so the new view is ready after the login under way and its own.
TEST_F(ManagerTest, AReplacedViewIsReadyAfterTheLoginUnderWay)
{
    device->holdLogins();
    QSignalSpy finished(&manager, &FFmpegCameraManager::initFinished);
    manager.startInit({source("192.168.1.10", 0), source("192.168.1.11", 0), source("192.168.1.12", 0),
                       source("192.168.1.13", 0)},
                      {}, true);
    ASSERT_TRUE(waitUntil([&] { return device->count("login") == 1; }));
    manager.startInit({source("192.168.1.20", 0)}, {}, true);
    device->releaseLogins();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    EXPECT_EQ(manager.getChannelsCount(), 1);
    EXPECT_EQ(device->calls().filter("login ").join(", ").toStdString(),
              "login 192.168.1.10 1, login 192.168.1.20 1");
}

// clean() logs out with the manager's lists unlocked: a reader on another thread is not held up
// behind a slow device.
TEST_F(ManagerTest, ReadersAreNotHeldUpWhileCleanLogsOut)
{
    manager.createCameras({source("192.168.1.10", 0), source("192.168.1.11", 0)}, {}, true);
    device->holdLogouts();
    std::thread cleaner([&] { manager.clean(); });
    EXPECT_TRUE(waitUntil([&] { return device->count("logout") >= 1; }));
    // The first logout is held until the readers have their answers; held up, they never would.
    std::atomic<bool> answered{false};
    int channels = -1;
    decltype(manager.getLoginID(0)) login{};
    std::thread reader([&] {
        channels = manager.getChannelsCount();
        login = manager.getLoginID(0);
        answered = true;
    });
    const bool answeredWhileHeld = waitUntil([&] { return answered.load(); }, 10000);
    device->releaseLogouts();
    reader.join();
    cleaner.join();
    EXPECT_TRUE(answeredWhileHeld);
    EXPECT_EQ(channels, 0);
    EXPECT_EQ(login, nullptr);
    manager.waitForWorker();
    EXPECT_EQ(device->count("logout"), 2);
}

// A window's clean waits for no device: the layer runs one login at a time, and the stops and logouts
// behind another window's login would freeze the window. They run on the worker, in their order, and
// before a connection asked afterwards.
TEST_F(ManagerTest, CleanLeavesTheDeviceCallsToTheWorkerInTheirOrder)
{
    manager.createCameras({source("192.168.1.10", 0), source("192.168.1.11", 0)}, {}, true);
    manager.playLive(0, false);
    ASSERT_TRUE(waitUntil([&] { return device->count("live play") == 1; }));
    // The device holds its logouts and stops until the window has got past its clean.
    device->holdLogouts();
    device->holdLiveStops();
    {
        ReleaseAfter releaseLate(*device, std::chrono::seconds(10));
        manager.clean();
        EXPECT_FALSE(releaseLate.fired()) << "the clean waited for the device";
        EXPECT_EQ(manager.getChannelsCount(), 0);
        manager.startInit({source("192.168.1.12", 0)}, {}, true);
        EXPECT_FALSE(releaseLate.fired()) << "the init waited for the device";
    }
    manager.waitForWorker();
    const QStringList calls = device->calls();
    const int lastLogout = calls.lastIndexOf(QRegularExpression("logout .*"));
    EXPECT_EQ(device->count("logout"), 2);
    EXPECT_LT(lastLogout, calls.indexOf("live stop")) << "logouts, then the cameras' stops";
    EXPECT_LT(calls.indexOf("live stop"), calls.indexOf("login 192.168.1.12 1"));
}

// A window closed during an export logs its device out, which ends the export without its final
// stage: the export is stopped first and reported ended, so the next export of the program may start,
// and the Export buttons, which follow the manager's property, come back.
TEST_F(ManagerTest, ALogoutEndsItsLoginsExportAndTheNextMayStart)
{
    device->exportRunsUntilStopped = true;
    manager.createCameras({source("192.168.1.10", 0)}, {}, true);
    QSignalSpy changed(&manager, &FFmpegCameraManager::exportRunningChanged);
    manager.exportArchive("10:00", "10:05");
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    EXPECT_TRUE(manager.property("exportRunning").toBool());

    manager.clean();
    manager.waitForWorker();
    const QStringList calls = device->calls();
    const int stop = calls.indexOf(QRegularExpression("export stop .*"));
    ASSERT_GE(stop, 0) << calls.join(", ").toStdString();
    EXPECT_LT(stop, calls.indexOf(QRegularExpression("logout .*")));
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));
    EXPECT_FALSE(manager.property("exportRunning").toBool());

    manager.createCameras({source("192.168.1.10", 0)}, {}, true);
    manager.exportArchive("11:00", "11:05");
    EXPECT_TRUE(waitUntil([&] { return device->count("export 11") == 1; }));
    EXPECT_TRUE(waitUntil([&] { return changed.count() == 3; }));
    manager.stopExport();
    EXPECT_FALSE(manager.property("exportRunning").toBool());
}

// The snapshot folder set while a window's logins run reaches the cameras they make: an export uses
// the folder set last.
TEST_F(ManagerTest, TheFolderSetWhileCamerasAreMadeReachesThem)
{
    device->loginDelayMs = 50;
    QSignalSpy finished(&manager, &FFmpegCameraManager::initFinished);
    manager.startInit({source("192.168.1.10", 0), source("192.168.1.11", 0), source("192.168.1.12", 0)}, {},
                      true);
    QTemporaryDir top;
    QString last;
    for (int i = 0; finished.count() == 0 && i < 2000; ++i) {
        last = top.filePath(QString::number(i));
        manager.setSavedPath(last);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    manager.setCurrentChannel(2);
    manager.exportArchive("10:00", "10:05");
    ASSERT_TRUE(waitUntil([&] { return device->count("export") == 1; }));
    EXPECT_EQ(QString::fromStdString(device->lastExport().targetFolder), last);
    ASSERT_TRUE(waitUntil([&] { return !manager.isExportRunning(); }));
}

// --- Archive: the timeline follows the current camera ---------------------------------------------

const QDate kDay(2026, 3, 4);

class ArchiveManagerTest : public ManagerTest
{
public:
    using ManagerTest::manager;

protected:
    void SetUp() override
    {
        device->intervals = {{0, 1000, 1}}; // an archive opened at the day's end starts at minute 995
        manager.createCameras({source("192.168.1.10", 0), source("192.168.1.10", 1)}, {}, true);
        ASSERT_EQ(manager.currentChannel(), 0);
    }

    FFmpegCamera& camera(int pos) { return const_cast<FFmpegCamera&>(*manager.camera(pos)); }

public:
    // Every command has run and what it posted to the manager has been received.
    void waitIdle()
    {
        ASSERT_TRUE(waitUntil([&] { return camera(0).isIdle() && camera(1).isIdle(); }));
        QCoreApplication::processEvents();
    }

    // A picture of the archive at minute:second reaching a camera on the calling thread.
    void deliver(int pos, int minute, int second)
    {
        ZSDK_MediaPacket packet = archivePicture(minute, second);
        FFmpegCamera::streamDataCallback(1, &packet, &camera(pos));
    }
    // The same from a delivery thread of the layer: its report is posted to the manager.
    void deliverFromLayer(int pos, int minute, int second)
    {
        std::thread([&] { deliver(pos, minute, second); }).join();
    }

    // Both tiles' archives open at the day's end; camera 0, the current one, sets the time (995).
    // From then on pictures before that minute are not reported (they are of a play before it).
    void openArchive()
    {
        manager.initPlayback(0, kDay, 0);
        manager.initPlayback(1, kDay, 0);
        waitIdle();
        ASSERT_EQ(manager.currentMinutes(), 995);
    }
};

// Only the current camera moves the time, with the reports of its play asked for last: not another
// tile's start, nor a report the camera current a moment ago posted before the operator chose another.
struct ReportCase
{
    const char* name;
    std::function<void(ArchiveManagerTest&)> act;
    int minutesAfter;
};

class TimeReportsTest : public ArchiveManagerTest, public testing::WithParamInterface<ReportCase>
{};

TEST_P(TimeReportsTest, MoveTheTimeOnlyFromTheCurrentCamera)
{
    const ReportCase& c = GetParam();
    manager.setCurrentMinutes(100);
    c.act(*this);
    waitIdle();
    EXPECT_EQ(manager.currentMinutes(), c.minutesAfter) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeReportsTest,
    testing::Values(ReportCase{"another tile's start",
                               [](ArchiveManagerTest& t) { t.manager.initPlayback(1, kDay, 0); }, 100},
                    ReportCase{"the current camera's start",
                               [](ArchiveManagerTest& t) { t.manager.initPlayback(0, kDay, 0); }, 995},
                    ReportCase{"a picture of the current camera",
                               [](ArchiveManagerTest& t) {
                                   t.openArchive();
                                   t.deliverFromLayer(0, 996, 30);
                               },
                               996},
                    ReportCase{"a picture posted by the camera current a moment ago",
                               [](ArchiveManagerTest& t) {
                                   t.openArchive();
                                   t.deliverFromLayer(0, 996, 30);
                                   t.manager.setCurrentChannel(1);
                               },
                               995},
                    ReportCase{"a picture of the newly chosen camera's play",
                               [](ArchiveManagerTest& t) {
                                   t.openArchive();
                                   t.manager.setCurrentChannel(1);
                                   t.waitIdle();
                                   t.deliverFromLayer(1, 997, 5);
                               },
                               997}),
    [](const auto& info) { return std::to_string(info.index); });

// A tile plays one minute at a time, given by the timeline's sync each minute; chosen as the current
// camera it plays on from the time shown to the day's end (the timeline follows it), paused if it was.
// Live or without an archive there is nothing to reopen.
struct ChoiceCase
{
    const char* name;
    std::function<void(FFmpegCameraManager&)> before; // done to tile 1 before it is chosen
    QStringList callsAfter;                           // its archive calls once chosen
};

// A failed case names itself, not its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChosenTile : public ArchiveManagerTest, public testing::WithParamInterface<ChoiceCase>
{};

TEST_P(ChosenTile, PlaysOnFromTheShownTimeToTheDaysEnd)
{
    const ChoiceCase& c = GetParam();
    openArchive();
    deliverFromLayer(0, 996, 40); // the current camera's picture: the time shown is 16:36:40
    manager.setPositionPlayback(1, 996, false);
    waitIdle();
    ASSERT_EQ(device->lastArchivePlay().end.minute, 37) << "the sync asks tile 1 for one minute";
    c.before(manager);
    waitIdle();
    const int before = device->calls().size();
    manager.setCurrentChannel(1);
    waitIdle();
    const QStringList after =
        device->calls().mid(before).filter(QRegularExpression("^(archive play|control)"));
    EXPECT_EQ(after.join(" | ").toStdString(), c.callsAfter.join(" | ").toStdString()) << c.name;
    manager.stopLive(1);
    waitIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenTile,
    testing::Values(ChoiceCase{"playing", [](FFmpegCameraManager&) {}, {"archive play 16:36:40-23:59:0"}},
                    ChoiceCase{"paused",
                               [](FFmpegCameraManager& m) { m.pausePlayback(1); },
                               {"archive play 16:36:40-23:59:0", "control 1"}},
                    ChoiceCase{"stopped", [](FFmpegCameraManager& m) { m.stopPlayback(1); }, {}},
                    ChoiceCase{"live", [](FFmpegCameraManager& m) { m.playLive(1, false); }, {}}),
    [](const auto& info) { return std::to_string(info.index); });

// A snapshot saves the picture its tile shows. The page paused at once (its first picture shown) or
// after three seconds of pictures; a tile chosen then reopens its play from the time shown, paused: it
// shows no new picture and goes on showing the one it had, which is the one saved.
struct PausedShotCase
{
    const char* name;
    bool chosen;       // tile 1 is chosen before the snapshot (tile 0 was the current one)
    int secondsPlayed; // of pictures before the pause
};

void PrintTo(const PausedShotCase& c, std::ostream* os)
{
    *os << c.name;
}

class PausedSnapshot : public ArchiveManagerTest, public testing::WithParamInterface<PausedShotCase>
{
protected:
    void TearDown() override
    {
        for (int pos = 0; pos < 2; ++pos)
            camera(pos).setVideoOutput(nullptr);
        ArchiveManagerTest::TearDown();
    }

    // The clip's pictures in a loop, 25 a second of the archive from minute:00, as the layer delivers them.
    void play(int pos, int minute, int pictures)
    {
        const auto& clip = cifH264();
        for (int i = 0; i < pictures; ++i) {
            const FixtureEncoder::Packet& picture = clip[size_t(i) % clip.size()];
            ZSDK_MediaPacket packet = archivePicture(minute, i / 25);
            packet.data = reinterpret_cast<const uint8_t*>(picture.data.constData());
            packet.size = uint32_t(picture.data.size());
            packet.frameKind = picture.keyFrame ? 1 : 3;
            FFmpegCamera::streamDataCallback(1, &packet, &camera(pos));
        }
    }

    RecordingView views[2];
};

TEST_P(PausedSnapshot, SavesThePictureTheTileShows)
{
    const PausedShotCase& c = GetParam();
    for (int pos = 0; pos < 2; ++pos)
        camera(pos).setVideoOutput(&views[pos]);
    openArchive();
    const int pictures = c.secondsPlayed * 25 + 1;
    for (int pos = 0; pos < 2; ++pos) {
        play(pos, 996, pictures);
        ASSERT_TRUE(views[pos].waitFor(size_t(pictures)))
            << "tile " << pos << " shows " << views[pos].count();
    }
    manager.pausePlayback(0);
    manager.pausePlayback(1);
    waitIdle();
    if (c.chosen) {
        manager.setCurrentChannel(1);
        waitIdle();
        ASSERT_EQ(device->calls().filter("archive play").size(), 3) << "tile 1 reopened as the current one";
    }
    ToldMessages told;
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.jpg");
    EXPECT_TRUE(manager.getSnapshot(1, path, true))
        << (told.entries().empty() ? std::string() : told.entries().back().second.toStdString());
    QImage shot;
    ASSERT_TRUE(shot.load(path, "JPG")) << "no file";
    const QImage grey = shot.convertToFormat(QImage::Format_Grayscale8);
    EXPECT_EQ(FixtureEncoder::readFrameNumber(grey.constBits(), grey.bytesPerLine()),
              views[1].pictures().back().frameNumber);
}

INSTANTIATE_TEST_SUITE_P(Cases, PausedSnapshot,
                         testing::Values(PausedShotCase{"ChosenPausedAtOnce", true, 0},
                                         PausedShotCase{"ChosenPausedAfter3s", true, 3},
                                         PausedShotCase{"NotChosenPausedAtOnce", false, 0},
                                         PausedShotCase{"NotChosenPausedAfter3s", false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The archive's pace is one for the whole page: Faster and Slower step it, and every archive play the
// page opens or reopens takes it (the minute's sync, a chosen tile, a page change, the return after an
// export), as does the play it already has.
struct PaceCase
{
    const char* name;
    std::vector<const char*> presses; // the page's buttons, called as its QML calls them
    int level;
};

struct ReopenCase
{
    const char* name;
    std::function<void(FFmpegCameraManager&)> reopen;
};

void PrintTo(const PaceCase& c, std::ostream* os)
{
    *os << c.name;
}

void PrintTo(const ReopenCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each play the device served, one line each: "ch1 16:36:40-16:37:40 speed 2 (paused, stopped)".
std::string describe(const std::vector<FakeDevice::ArchivePlay>& plays, size_t from = 0)
{
    std::string text;
    for (size_t i = from; i < plays.size(); ++i) {
        const FakeDevice::ArchivePlay& play = plays[i];
        text += "\n  ch" + std::to_string(play.channel) + " " + play.range.toStdString() + " speed " +
                std::to_string(play.speed) + (play.paused ? " paused" : "") + (play.open ? "" : " stopped");
    }
    return text;
}

class PagePace : public ArchiveManagerTest,
                 public testing::WithParamInterface<std::tuple<PaceCase, ReopenCase>>
{};

TEST_P(PagePace, EveryPlayThePageOpensTakesIt)
{
    const PaceCase& pace = std::get<0>(GetParam());
    const ReopenCase& reopen = std::get<1>(GetParam());
    const std::string name = std::string(pace.name) + ", " + reopen.name;
    openArchive();
    deliverFromLayer(0, 996, 40); // the time shown is 16:36:40
    for (const char* button : pace.presses)
        EXPECT_TRUE(QMetaObject::invokeMethod(&manager, button)) << name << ": no " << button << "()";
    waitIdle();
    const size_t before = device->archivePlays().size();
    reopen.reopen(manager);
    waitIdle();
    const std::vector<FakeDevice::ArchivePlay> plays = device->archivePlays();
    ASSERT_GT(plays.size(), before) << name << ": nothing reopened; the plays:" << describe(plays);
    for (const FakeDevice::ArchivePlay& play : plays) {
        if (!play.open)
            continue;
        EXPECT_EQ(play.speed, pace.level) << name << ": ch" << play.channel << " " << play.range.toStdString()
                                          << "; the plays:" << describe(plays);
    }
}

void resumeAfterExport(FFmpegCameraManager& m)
{
    m.stopAll(); // the export dialog's first step
    for (int pos = 0; pos < 2; ++pos)
        QMetaObject::invokeMethod(&m, "resumeArchive", Q_ARG(int, pos));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagePace,
    testing::Combine(
        testing::Values(PaceCase{"Faster x2", {"fastUpPlayback", "fastUpPlayback"}, 2},
                        PaceCase{"Slower x1", {"slowDownPlayback"}, -1}),
        testing::Values(ReopenCase{"minute sync",
                                   [](FFmpegCameraManager& m) { m.setPositionPlayback(1, 996, false); }},
                        ReopenCase{"tile chosen", [](FFmpegCameraManager& m) { m.setCurrentChannel(1); }},
                        ReopenCase{"page change",
                                   [](FFmpegCameraManager& m) {
                                       // The new page's tiles as the grid opens them.
                                       for (int pos = 0; pos < 2; ++pos) {
                                           m.initPlayback(pos, kDay, 0);
                                           m.pausePlayback(pos);
                                           m.setPositionPlayback(pos, 996, true);
                                       }
                                   }},
                        ReopenCase{"resume after export", resumeAfterExport})),
    [](const auto& info) { return std::to_string(info.index); });

// The layer refuses a speed change while a play is paused: a pace chosen then reaches the plays as
// they play again.
TEST_F(ArchiveManagerTest, APaceChosenWhilePausedHoldsOnceThePagePlays)
{
    openArchive();
    for (int pos = 0; pos < 2; ++pos)
        manager.pausePlayback(pos);
    EXPECT_TRUE(QMetaObject::invokeMethod(&manager, "fastUpPlayback"));
    EXPECT_TRUE(QMetaObject::invokeMethod(&manager, "fastUpPlayback"));
    for (int pos = 0; pos < 2; ++pos)
        manager.continuePlayback(pos);
    waitIdle();
    const std::vector<FakeDevice::ArchivePlay> plays = device->archivePlays();
    for (const FakeDevice::ArchivePlay& play : plays) {
        if (!play.open)
            continue;
        EXPECT_EQ(play.speed, 2) << "ch" << play.channel << "; the plays:" << describe(plays);
    }
}

// After an export the page is where it was: the same second, paused or playing as before, the same
// pace; the current tile plays to the day's end, the other one the minute from there.
class ExportReturn : public ArchiveManagerTest, public testing::WithParamInterface<bool>
{};

TEST_P(ExportReturn, LeavesThePageWhereItWas)
{
    const bool paused = GetParam();
    openArchive();
    deliverFromLayer(0, 996, 39);
    EXPECT_TRUE(QMetaObject::invokeMethod(&manager, "fastUpPlayback"));
    if (paused) {
        manager.pausePlayback(0);
        manager.pausePlayback(1);
    }
    waitIdle();
    const size_t before = device->archivePlays().size();
    resumeAfterExport(manager);
    waitIdle();
    const std::vector<FakeDevice::ArchivePlay> plays = device->archivePlays();
    std::vector<FakeDevice::ArchivePlay> open;
    std::copy_if(plays.begin(), plays.end(), std::back_inserter(open),
                 [](const FakeDevice::ArchivePlay& play) { return play.open; });
    // The tiles reopen each on its own thread: in the order of their channels.
    std::sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a.channel < b.channel; });
    const std::string all =
        (paused ? "paused" : "playing") + std::string(" before; the plays:") + describe(plays);
    ASSERT_EQ(open.size(), 2u) << all;
    EXPECT_GE(plays.size(), before + 2) << "reopened at the time shown; " << all;
    EXPECT_EQ(open[0].range.toStdString() + " | " + open[1].range.toStdString(),
              "16:36:39-23:59:0 | 16:36:39-16:37:39")
        << all;
    for (const FakeDevice::ArchivePlay& play : open) {
        EXPECT_EQ(play.paused, paused) << all;
        EXPECT_EQ(play.speed, 1) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportReturn, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "paused" : "playing"; });

// Ends the program with a message when a call does not return in time (a lock-up cannot fail a test
// any other way).
class Watchdog
{
public:
    Watchdog(std::chrono::seconds limit, const char* what)
        : m_thread([this, limit, what] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                  std::fprintf(stderr, "Locked up: %s\n", what);
                  std::abort();
              }
          })
    {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// A layer may call back on the thread that asked (here the manager's): the camera's report then
// reaches the manager directly, which calls back into the camera.
TEST_F(ArchiveManagerTest, APictureDeliveredOnTheManagersThreadMovesTheTime)
{
    openArchive();
    {
        Watchdog watchdog(std::chrono::seconds(10), "a report delivered directly, under the camera's lock");
        deliver(0, 996, 30);
    }
    EXPECT_EQ(manager.currentMinutes(), 996);
}

TEST(WindowsList, OneManagerPerWindow)
{
    auto& list = FFmpegCameraManagerWindowsList::instance();
    FFmpegCameraManager* three = list.getManager(3);
    EXPECT_EQ(list.getManager(3), three);
    EXPECT_EQ(list.getWindowsIDByManager(three), 3);
    EXPECT_EQ(three->windowId(), 3);
    EXPECT_EQ(list.getMainManager(), list.getManager(0));
    FFmpegCameraManager stranger;
    EXPECT_EQ(list.getWindowsIDByManager(&stranger), -1);
}

} // namespace
