// The firmware upgrade of the maintenance page against a simulated site: the firmware service's
// answers, the checked download into the cache, the upload's states as wait texts, and the manual
// upgrade of a chosen package file.
#include "Firmware/FirmwareUpgrade.h"

#include "FirmwareUpload.h"
#include "SiteFixture.h"
#include "WaitUntil.h"
#include "cloud/LayerCloudClient.h"
#include "integrator/LayerServices.h"
#include "zsim/services/FirmwareInfoService.h"
#include "zsim/services/FirmwarePackage.h"
#include "zsim/services/SimCloudService.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <Utils.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <zsdk/zsdk.h>

namespace {

using nlohmann::json;

json package(const std::string& stamp)
{
    return {{"udid", 1},
            {"deviceType", 1},
            {"model", "TEST-recorder"},
            {"board", "B1"},
            {"stamp", stamp},
            {"date", "2024-01-02"},
            {"modules", "M"},
            {"description", "test firmware"},
            {"aliases", json::array()},
            {"images", json::array({{{"name", "fw.bin"}, {"order", 1}, {"size", 4096}}})}};
}

json release(const std::string& code, const std::string& file, const std::string& fault = "")
{
    json entry = {
        {"code", code}, {"id", 1}, {"date", "2024-01-02"}, {"file", file}, {"package", package("S9")}};
    if (!fault.empty())
        entry["fault"] = fault;
    return entry;
}

json catalogue()
{
    return json::array({release("U.good..", "FW-good.zsdk.pkg.bin"),
                        // A stamp that does not start with "U": the layer builds the code around it.
                        release("U.1.B....C..S.", "FW-empty.zsdk.pkg.bin"),
                        release("U.gone..", "FW-gone.zsdk.pkg.bin", "notFound"),
                        release("U.badmd5..", "FW-badmd5.zsdk.pkg.bin", "wrongMd5"),
                        release("U.stall..", "FW-stall.zsdk.pkg.bin", "stall"),
                        release("U.cached..", "FW-cached.zsdk.pkg.bin", "stall")});
}

json site()
{
    auto nvr = zsim::testing::smallDevice("nvr", 1, "recorder", 2, 2);
    nvr["upgradeSeconds"] = 0.1;
    nvr["rebootSeconds"] = 0.1;
    return {{"devices", json::array({nvr})}, {"firmware", catalogue()}};
}

const QString downloading = qtTrId("devices.firmware.stages.downloading");
const QString upgrading = qtTrId("devices.firmware.stages.upgrading");
const QString uploading = qtTrId("devices.firmware.stages.uploading");
const QString rebooting = qtTrId("devices.firmware.stages.rebooting");
const QString complete = qtTrId("devices.firmware.stages.complete");
const QString failed = qtTrId("devices.firmware.errors.upgrade_failed");

class FirmwareUpgradeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", data.filePath("data").toLocal8Bit());
        const json state = sim.site().service("cloud")->stateJson();
        zsdk::cloud::CloudSettings settings;
        settings.firmwareInfoUrl = infoUrl.empty() ? state.value("firmwareInfoUrl", std::string()) : infoUrl;
        zsdk::setCloudClientFactory(
            [settings] { return std::make_unique<zsdk::cloud::LayerCloudClient>(settings); });
        ASSERT_TRUE(ZSDK_init(nullptr));
        ASSERT_TRUE(ZSDK_InitCloud("zentravo-cloud-local"));

        upgrade.setTemporaryFolder([this] { return unpackDir.path(); });
        upgrade.setTransferTimeout(500);
        const auto record = [this](const QString& what) { events << what; };
        // Received on this thread, in the order they were sent (the upload's come from the layer's).
        QObject::connect(
            &upgrade, &FirmwareUpgrade::showWait, &receiver,
            [record](const QString& t, const QString& colour) { record("wait " + t + " " + colour); });
        QObject::connect(&upgrade, &FirmwareUpgrade::setWaitMessage, &receiver,
                         [record](const QString& t) { record("text " + t); });
        QObject::connect(&upgrade, &FirmwareUpgrade::closeWait, &receiver, [record] { record("close"); });
        QObject::connect(&upgrade, &FirmwareUpgrade::showMessage, &receiver,
                         [record](const QString& t) { record("message " + t); });
        QObject::connect(&upgrade, &FirmwareUpgrade::disconnectDevice, &receiver,
                         [record] { record("disconnect"); });

        device.udid = DeviceTree::UDID::Enum(1);
        device.address = QString::fromStdString(sim.host("nvr"));
        device.mediaPort = sim.port("nvr");
        device.login = "admin";
        device.password = "secret";
        ZSDK_LoginInfo info;
        info.protocol = 1;
        info.connectString = (device.address + ':' + QString::number(device.mediaPort)).toStdString();
        info.user = "admin";
        info.password = "secret";
        ASSERT_TRUE(ZSDK_login(&info, nullptr));
        login = info.loginId;
    }

    void TearDown() override
    {
        ZSDK_logout(login, nullptr);
        ZSDK_cleanup(nullptr);
        zsdk::setCloudClientFactory([] { return std::make_unique<zsdk::cloud::LayerCloudClient>(); });
    }

    // Waits for the upgrade to be over (its message shown) and for anything that follows at once.
    bool waitForEnd(int timeoutMs = 15000)
    {
        const bool ended = waitUntil([this] { return !upgrade.running(); }, timeoutMs);
        QCoreApplication::processEvents();
        return ended;
    }

    std::string deviceFirmware() { return sim.device("nvr").firmware(); }
    int deviceRestarts() { return sim.device("nvr").stateJson()["restarts"].get<int>(); }

    // A new login once the device is back from the restart that ends an upgrade. The device says
    // "rebooting" before it goes away: a login in between would be dropped by the restart, so with
    // the count of restarts from before the upgrade, the login waits until the device came back.
    bool relogin(int restartsBefore = -1)
    {
        ZSDK_logout(login, nullptr);
        login = nullptr;
        if (restartsBefore >= 0 && !waitUntil([&] { return deviceRestarts() > restartsBefore; }, 10000))
            return false;
        return waitUntil(
            [this] {
                ZSDK_LoginInfo info;
                info.protocol = 1;
                info.connectString = (device.address + ':' + QString::number(device.mediaPort)).toStdString();
                info.user = "admin";
                info.password = "secret";
                if (!ZSDK_login(&info, nullptr))
                    return false;
                login = info.loginId;
                return true;
            },
            10000);
    }

    QString cachedPackage(const char* file)
    {
        QString folder, path;
        Utils::checkFirmwareFile(QString(), QStringLiteral("http://x/files/") + file, folder, path);
        return path;
    }

    std::string infoUrl; // the site's own firmware service unless a test says otherwise
    // Starts a test's own firmware information service on loopback and asks the upgrade there.
    void serveInfoFrom(zsim::services::HttpServer& service)
    {
        ASSERT_TRUE(service.start("127.0.0.1", 0));
        infoUrl = "http://127.0.0.1:" + std::to_string(service.port()) +
                  zsim::services::FirmwareInfoService::kInfoPath;
    }
    QTemporaryDir data;
    QTemporaryDir unpackDir;
    zsim::testing::RunningSite sim{site(), {zsim::services::makeCloudService}};
    DeviceTree::Device device;
    ZSDK_LoginId login = nullptr;
    QObject receiver;
    FirmwareUpgrade upgrade;
    QStringList events;
};

TEST_F(FirmwareUpgradeTest, AutomaticUpgradeShowsEveryStageAndEndsWithTheDisconnection)
{
    const std::string before = deviceFirmware();
    const int restarts = deviceRestarts();
    ASSERT_TRUE(upgrade.startAutomatic(login, device, QStringLiteral("U.good")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_NE(upgrade.handle(), 0);
    EXPECT_NE(deviceFirmware(), before);

    // Download wait, then the upload wait that follows the layer's states, then the message.
    ASSERT_GE(events.size(), 6) << events.join("\n").toStdString();
    EXPECT_EQ(events.first(), "wait " + downloading + " 0% #4e5f68");
    const int uploadWait = events.indexOf("wait " + upgrading + " 0% white");
    ASSERT_GT(uploadWait, 0);
    EXPECT_EQ(events.at(uploadWait - 1), "close");
    for (int i = 1; i < uploadWait - 1; ++i)
        EXPECT_TRUE(events.at(i).startsWith("text " + downloading + " ")) << events.at(i).toStdString();
    const QStringList upload = events.mid(uploadWait + 1);
    EXPECT_TRUE(upload.contains("text " + uploading + " 100%")) << upload.join("\n").toStdString();
    EXPECT_TRUE(upload.contains("text " + upgrading + " 100%"));
    EXPECT_TRUE(upload.contains("text " + rebooting)); // without a percentage
    EXPECT_EQ(upload.mid(upload.size() - 3), (QStringList{"close", "message " + complete, "disconnect"}));
    QStringList distinct = upload;
    EXPECT_EQ(distinct.removeDuplicates(), 0); // a repeated (state, progress) changes no text

    // The same press again: the package is in the cache, the upgrade starts once more.
    ASSERT_TRUE(relogin(restarts));
    events.clear();
    ASSERT_TRUE(upgrade.startAutomatic(login, device, QStringLiteral("U.good")));
    ASSERT_TRUE(waitForEnd());
}

TEST_F(FirmwareUpgradeTest, ServiceAnswersAndBadDownloadsEndBeforeTheUpload)
{
    const struct
    {
        const char* stamp;
        const char* message;
    } cases[] = {
        {"U.unknown", "devices.firmware.errors.firmware_not_found"}, // refused: status 2, no address
        {"U.gone", "devices.firmware.errors.upgrade_failed"},        // 404 with a page
        {"U.badmd5", "devices.firmware.errors.upgrade_failed"},      // not the announced digest
        {"U.stall", "devices.firmware.errors.upgrade_failed"},       // nothing comes: the time-out
    };
    const std::string before = deviceFirmware();
    for (const auto& c : cases) {
        events.clear();
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(upgrade.startAutomatic(login, device, QString::fromLatin1(c.stamp))) << c.stamp;
        EXPECT_TRUE(waitForEnd(10000)) << c.stamp;
        EXPECT_LT(timer.elapsed(), 10000) << c.stamp;
        EXPECT_EQ(upgrade.handle(), 0) << c.stamp; // no upload started
        ASSERT_GE(events.size(), 3) << c.stamp;
        EXPECT_EQ(events.first(), "wait " + downloading + " 0% #4e5f68") << c.stamp;
        EXPECT_EQ(events.mid(events.size() - 2), (QStringList{"close", "message " + qtTrId(c.message)}))
            << c.stamp << events.join("\n").toStdString();
    }
    // Nothing refused was kept in the cache, nothing reached the device.
    EXPECT_FALSE(QFile::exists(cachedPackage("FW-gone.zsdk.pkg.bin")));
    EXPECT_FALSE(QFile::exists(cachedPackage("FW-badmd5.zsdk.pkg.bin")));
    EXPECT_FALSE(QFile::exists(cachedPackage("FW-stall.zsdk.pkg.bin")));
    EXPECT_EQ(deviceFirmware(), before);
}

TEST_F(FirmwareUpgradeTest, ACachedPackageIsNotDownloadedAgain)
{
    // Its link stalls: only a package taken from the cache can start the upload.
    const auto releases = zsim::services::firmwareCatalogueFromJson(catalogue());
    const auto cached =
        std::find_if(releases.begin(), releases.end(), [](const auto& r) { return r.code == "U.cached.."; });
    ASSERT_NE(cached, releases.end());
    const QString path = cachedPackage("FW-cached.zsdk.pkg.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cached->package.data(), qint64(cached->package.size()));
    file.close();

    ASSERT_TRUE(upgrade.startAutomatic(login, device, QStringLiteral("U.cached")));
    ASSERT_TRUE(waitForEnd());
    // The download wait at 0% is replaced at once: no download text in between.
    EXPECT_EQ(events.mid(0, 3), (QStringList{"wait " + downloading + " 0% #4e5f68", "close",
                                             "wait " + upgrading + " 0% white"}));
    EXPECT_EQ(events.last(), "disconnect");
}

TEST_F(FirmwareUpgradeTest, TheQueryIsTheStampAndTwoDotsAlsoWhenTheStampIsEmpty)
{
    ASSERT_TRUE(upgrade.startAutomatic(login, device, QString()));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events.mid(events.size() - 2), (QStringList{"message " + complete, "disconnect"}));
}

class UnreachableService : public FirmwareUpgradeTest
{
protected:
    void SetUp() override
    {
        infoUrl = "http://127.0.0.1:9/api/firmwares/public/info/latest"; // nothing listens there
        FirmwareUpgradeTest::SetUp();
    }
};

TEST_F(UnreachableService, SaysSoAndUploadsNothing)
{
    EXPECT_TRUE(upgrade.startAutomatic(login, device, QStringLiteral("U.good")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(upgrade.handle(), 0);
    EXPECT_EQ(events, (QStringList{"wait " + downloading + " 0% #4e5f68", "close",
                                   "message " + qtTrId("devices.firmware.errors.service_is_not_reachable")}));
}

// A service whose entry has an address but no checksum: the layer's reader refuses it (status 2),
// though it has filled in the address by then.
class RefusedEntry : public FirmwareUpgradeTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(serveInfoFrom(service));
        FirmwareUpgradeTest::SetUp();
    }
    zsim::services::HttpServer service{[](const zsim::services::HttpRequest&) {
        return zsim::services::HttpReply::json(R"([{"id":0,"date":0,"url":0}])");
    }};
};

TEST_F(RefusedEntry, TheSettingsJudgeTheAnswerAsTheWizardDoes)
{
    EXPECT_TRUE(upgrade.startAutomatic(login, device, QStringLiteral("U.good")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, (QStringList{"wait " + downloading + " 0% #4e5f68", "close",
                                   "message " + qtTrId("devices.firmware.errors.firmware_not_found")}))
        << events.join("\n").toStdString();

    // The wizard's verdict on the same answer: its firmware stage judges the query's bool and record
    // with the same rule and ends the row as "not found".
    ZSDK_GeneralDeviceInfo query;
    query.udid = 1;
    query.firmwareBoard = "U.good..";
    ZSDK_FirmwareVersionInfo latest;
    latest.status = kFirmwareQueryPreset;
    ZSDK_Result result{};
    const bool answered = ZSDK_getLastFirmwareVersion(&query, &latest, &result);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(latest.url.empty()); // what made the settings try a download before
    EXPECT_EQ(firmwareCatalogueAnswer(latest, answered), FirmwareCatalogueAnswer::NotFound);
}

// A firmware service that answers only once the test lets it (the refused entry above).
class HeldService : public FirmwareUpgradeTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(serveInfoFrom(service));
        FirmwareUpgradeTest::SetUp();
    }
    void TearDown() override
    {
        release();
        FirmwareUpgradeTest::TearDown();
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        letGo.notify_all();
    }
    std::mutex mutex;
    std::condition_variable letGo;
    bool released = false;
    std::atomic<bool> answered{false};
    zsim::services::HttpServer service{[this](const zsim::services::HttpRequest&) {
        std::unique_lock<std::mutex> lock(mutex);
        letGo.wait_for(lock, std::chrono::seconds(10), [this] { return released; });
        answered = true;
        return zsim::services::HttpReply::json(R"([{"id":0,"date":0,"url":0}])");
    }};
};

// The press returns at once: the service is asked off the GUI thread, not under an event loop of its
// own, and its answer ends the upgrade later.
TEST_F(HeldService, ThePressReturnsBeforeTheServiceAnswers)
{
    EXPECT_TRUE(upgrade.startAutomatic(login, device, QStringLiteral("U.good")));
    EXPECT_FALSE(answered) << "the press waited for the firmware service";
    EXPECT_TRUE(upgrade.running());
    release();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, (QStringList{"wait " + downloading + " 0% #4e5f68", "close",
                                   "message " + qtTrId("devices.firmware.errors.firmware_not_found")}))
        << events.join("\n").toStdString();
}

TEST_F(FirmwareUpgradeTest, DownloadProgressWithAnUnknownTotalKeepsTheText)
{
    const struct
    {
        qint64 received, total;
        const char* text; // nullptr: no change
    } cases[] = {{50, 200, "25%"}, {199, 200, "99%"}, {200, 200, "100%"}, {50, -1, nullptr}, {0, 0, nullptr}};
    for (const auto& c : cases) {
        events.clear();
        upgrade.downloadProgress(c.received, c.total);
        QCoreApplication::processEvents();
        if (c.text)
            EXPECT_EQ(events, QStringList{"text " + downloading + " " + c.text});
        else
            EXPECT_TRUE(events.isEmpty()) << c.received << "/" << c.total;
    }
}

// An upload whose device falls silent after its first report stays open; the test then reports
// states through the upload's callback as the layer's thread would.
class ReportedStates : public FirmwareUpgradeTest
{
protected:
    void start()
    {
        zsim::FaultStage silent;
        silent.atState = "uploading";
        silent.silent = true;
        sim.device("nvr").faults().setOperation("firmware.upload", zsim::OperationFault{}, silent);
        ASSERT_TRUE(upgrade.startAutomatic(login, device, QStringLiteral("U.good")));
        ASSERT_TRUE(waitUntil([this] { return events.last().startsWith("text " + uploading); }));
        token = upgrade.uploadToken();
        ASSERT_NE(token, nullptr);
        events.clear();
    }
    void report(int state, int progress, ZSDK_Result* result = nullptr)
    {
        FirmwareUploadRegistry::callback(ZSDK_FirmwareStates(state), uint8_t(progress), result, token);
        QCoreApplication::processEvents();
    }
    void* token = nullptr;
};

TEST_F(ReportedStates, ADeviceThatStopsReportingEndsTheUploadAndANewOneMayStart)
{
    upgrade.setSilenceLimit(300);
    start(); // the device has gone silent after its first report
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(waitForEnd(5000)) << events.join("\n").toStdString();
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_EQ(events, (QStringList{"close", "message " + qtTrId("devices.firmware.errors.device_silent")}))
        << events.join("\n").toStdString();
    report(UPGRADE_FINISHED, 100); // a late state of the upload given up: dropped
    EXPECT_EQ(events.size(), 2);

    // The next press starts an upgrade again, and a device that reports is not cut short.
    sim.device("nvr").faults().clear();
    ASSERT_TRUE(relogin());
    events.clear();
    ASSERT_TRUE(upgrade.startAutomatic(login, device, QStringLiteral("U.good")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events.mid(events.size() - 3), (QStringList{"close", "message " + complete, "disconnect"}));
}

// The device holds a given-up upload open until the client ends it: the upgrade stops it itself, so
// the next press uploads on the same login, with no reconnection in between.
TEST_F(ReportedStates, AGivenUpUploadIsStoppedSoThatTheNextOneRuns)
{
    upgrade.setSilenceLimit(300);
    start();
    ASSERT_TRUE(waitForEnd(5000)) << events.join("\n").toStdString();
    EXPECT_TRUE(waitUntil([this] { return !sim.device("nvr").stateJson()["upgrading"].get<bool>(); }, 5000))
        << "the device still holds the upload given up";
    sim.device("nvr").faults().clear();
    events.clear();
    const std::string before = deviceFirmware();
    ASSERT_TRUE(upgrade.startAutomatic(login, device, QStringLiteral("U.good")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events.mid(events.size() - 3), (QStringList{"close", "message " + complete, "disconnect"}))
        << events.join("\n").toStdString();
    EXPECT_NE(deviceFirmware(), before);
}

// The stop of a given-up upload may take its time in the layer; a new upload pressed right after the
// give-up still goes to the device only after it, since the device takes one upload at a time.
TEST_F(ReportedStates, ANewUploadPressedWhileTheStopIsHeldWaitsForIt)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool released = false;
    upgrade.setStopCall([&](ZSDK_LoginId id, const ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            stopping = true;
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        }
        return ZSDK_firmwareStopUpgrade(id, info, result);
    });
    const auto held = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    };
    upgrade.setSilenceLimit(300);
    start();
    ASSERT_TRUE(waitForEnd(5000)) << events.join("\n").toStdString();
    ASSERT_TRUE(waitUntil(held, 5000)) << "the given-up upload is being stopped";
    sim.device("nvr").faults().clear();
    events.clear();
    const std::string before = deviceFirmware();
    ASSERT_TRUE(upgrade.startAutomatic(login, device, QStringLiteral("U.good")));
    ASSERT_TRUE(waitUntil([&] { return events.contains("wait " + upgrading + " 0% white"); }))
        << "the new upload is asked to start";
    // While the stop is held, the new upload does not reach the device (it would be refused as busy).
    EXPECT_FALSE(waitUntil([&] { return !upgrade.running(); }, 1000))
        << "the new upload ran before the stop: " << events.join("\n").toStdString();
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events.mid(events.size() - 3), (QStringList{"close", "message " + complete, "disconnect"}))
        << events.join("\n").toStdString();
    EXPECT_NE(deviceFirmware(), before);
    upgrade.waitForSteps();
}

TEST_F(ReportedStates, TextsFollowStateAndProgressAndAnUnknownStateFails)
{
    start();
    report(UPGRADING, 0);
    report(UPGRADING, 0); // repeated: no change
    report(UPGRADING, 40);
    report(REBOOTING, 101);
    report(REBOOTING, 101);
    EXPECT_EQ(events,
              (QStringList{"text " + upgrading + " 0%", "text " + upgrading + " 40%", "text " + rebooting}));

    // A second upgrade is refused while this one runs, and shows nothing.
    events.clear();
    EXPECT_FALSE(upgrade.startAutomatic(login, device, QStringLiteral("U.good")));
    EXPECT_FALSE(upgrade.startManual(login, QStringLiteral("file:///tmp/x.pbi")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.isEmpty());

    report(7, 0); // a state the layer does not name as a stage
    EXPECT_EQ(events, (QStringList{"close", "message " + failed}));
    ASSERT_TRUE(waitForEnd());
    report(UPGRADE_FINISHED, 100); // after the end: dropped
    EXPECT_EQ(events, (QStringList{"close", "message " + failed}));
}

TEST_F(ReportedStates, TheLastStateTellsCompleteOrFailedByItsResult)
{
    const struct
    {
        int code; // -1: no result record
        QString message;
        bool disconnect;
    } cases[] = {{-1, complete, true}, {0, complete, true}, {12, failed, true}};
    for (const auto& c : cases) {
        start();
        ZSDK_Result result{};
        result.code = c.code;
        report(UPGRADE_FINISHED, 100, c.code < 0 ? nullptr : &result);
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(events,
                  (QStringList{"text " + complete + " 100%", "close", "message " + c.message, "disconnect"}))
            << c.code;
        sim.device("nvr").faults().clear();
        // The silent device still holds its upload; a new login gives the next case a fresh one.
        ASSERT_TRUE(relogin());
    }
}

TEST_F(ReportedStates, AnErrorStateFailsWithoutTheDisconnection)
{
    start();
    report(UPGRADE_ERROR, 0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, (QStringList{"close", "message " + failed}));
}

// A device that answers the upload's start only after the silence limit has taken the upload: the
// upgrade is not given up while its start is unanswered, and it ends as the device says (the device
// installs the package and restarts either way).
TEST_F(FirmwareUpgradeTest, AnUploadWhoseStartAnswersLateIsNotGivenUp)
{
    upgrade.setSilenceLimit(300);
    sim.device("nvr").faults().setOperation("firmware.upload", zsim::OperationFault{900, std::nullopt, 1});
    const std::string before = deviceFirmware();
    ASSERT_TRUE(upgrade.startAutomatic(login, device, QStringLiteral("U.good")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(events.contains("message " + qtTrId("devices.firmware.errors.device_silent")))
        << events.join("\n").toStdString();
    EXPECT_EQ(events.mid(events.size() - 3), (QStringList{"close", "message " + complete, "disconnect"}))
        << events.join("\n").toStdString();
    EXPECT_NE(deviceFirmware(), before);
}

TEST_F(FirmwareUpgradeTest, ManualUpgradeTakesAFileUrlOrAPath)
{
    // A package in a folder whose name needs escaping in a URL.
    QTemporaryDir packages;
    const QString folder = packages.filePath(QStringLiteral("chosen 100%"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/x.pbi");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    zsim::fwpkg::ManifestSpec spec;
    spec.images = {{"fw.bin", 1, std::string(2048, 'f')}};
    const std::string bytes = zsim::fwpkg::buildFirmwarePackage(spec);
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();

    const struct
    {
        QString argument;
        bool uploads;
        QStringList firstEvents;
    } cases[] = {
        {QString(), false, {"message " + failed}}, // no wait was open
        {QUrl::fromLocalFile(path).toString(), true, {"wait " + upgrading + " 0% white"}},
        {path, true, {"wait " + upgrading + " 0% white"}},
        {QStringLiteral("file:///nonexistent/x.pbi"),
         false,
         {"wait " + upgrading + " 0% white", "close", "message " + failed}},
    };
    for (const auto& c : cases) {
        events.clear();
        const std::string before = deviceFirmware();
        const int restarts = deviceRestarts();
        // Begun unless no file was chosen; whether it uploads, the end tells.
        EXPECT_EQ(upgrade.startManual(login, c.argument), !c.argument.isEmpty()) << c.argument.toStdString();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(events.mid(0, c.firstEvents.size()), c.firstEvents) << c.argument.toStdString();
        if (!c.uploads) {
            EXPECT_EQ(events.size(), c.firstEvents.size()) << c.argument.toStdString();
            continue;
        }
        EXPECT_EQ(events.last(), "disconnect");
        EXPECT_NE(deviceFirmware(), before);
        ASSERT_TRUE(relogin(restarts));
    }
    EXPECT_EQ(QUrl(QStringLiteral("file:///tmp/x.pbi")).toLocalFile(), QStringLiteral("/tmp/x.pbi"));
}

TEST_F(FirmwareUpgradeTest, AChosenPackageCannotWriteOutsideTheUnpackFolder)
{
    QTemporaryDir packages;
    const QString path = packages.filePath(QStringLiteral("evil.pbi"));
    const std::string zip = zsim::fwpkg::buildZip({{"../escaped.bin", "x"}, {"Upgrade.json", "{}"}});
    const std::string bytes = zsim::fwpkg::buildPackage(zip);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();

    EXPECT_TRUE(upgrade.startManual(login, QUrl::fromLocalFile(path).toString()));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, (QStringList{"wait " + upgrading + " 0% white", "close", "message " + failed}));
    // The unpacking's own files may be there; nothing went beside the folder.
    QDir parent(unpackDir.path());
    ASSERT_TRUE(parent.cdUp());
    EXPECT_FALSE(QFile::exists(parent.filePath(QStringLiteral("escaped.bin"))));
    QDirIterator walk(unpackDir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        EXPECT_FALSE(walk.next().endsWith(QLatin1String("escaped.bin")));
}

} // namespace
