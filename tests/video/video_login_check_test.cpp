// The question a tile asks when it loses its picture, through the real layer and a simulated site, in
// every family that connects: whether the device still takes the login. Only an answer that means the
// login is gone (the device no longer knows the session, it answers nothing on the login) leads to a
// new login; any other answer (a refused question, nothing recorded, a channel beyond the family's
// range, one answer later than its wait) leaves the login, the other tiles, an export and the settings
// alone and retries that tile only. And the tiles of one login ask one question at a time among them:
// a recorder that stops answering holds another device's calls for one device wait, whatever its
// number of tiles.
#include "CameraErrors.h"
#include "DeviceController.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "LayerSiteDevices.h"
#include "LockedSpy.h"
#include "SettingsController.h"
#include "SettingsRead.h"
#include "SiteFixture.h"
#include "SiteWindow.h"
#include "TilePictures.h"
#include "VideoNotifier.h"
#include "WaitUntil.h"
#include "zsim/Device.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <zsdk/zsdk.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSilenceLimitMs = 1000;
// The layer's device-request and login waits in these tests (the NetSDK search keeps its own 10 s).
constexpr int kDeviceWaitMs = 3000;
// The wait of the libraries that keep their own, and of the NetSDK search and VideoNet network read.
constexpr int kLibraryWaitMs = 10000;

int64_t millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void shortenWaits()
{
    ASSERT_TRUE(ZSDK_setTimeout(ZSDK_TIMEOUT_DEVICE_REQUEST, kDeviceWaitMs, nullptr));
    ASSERT_TRUE(ZSDK_setTimeout(ZSDK_TIMEOUT_LOGIN, kDeviceWaitMs, nullptr));
}

// The questions a recorder was asked about a login: a day search, or the network settings.
int questionsAsked(const zsim::Device& device)
{
    return device.requestsOf("archive.search") + device.requestsOf("settings.get");
}

// --- What an answer means ---

enum class Answer
{
    QuestionRefused,   // the device refuses the family's question with its own error number
    NothingRecorded,   // the channel has no recordings that day
    ChannelOutOfRange, // a tile of a channel beyond the family's range (40)
    SlowAnswer,        // the device answers the family's question once, a second after its wait
    SessionForgotten,  // the device no longer knows the login's session
    NoAnswer,          // the device answers nothing until a new login is asked for
    // The device answers the failing tile's next two play starts after their wait, its question at
    // once. Not for the family whose question cannot tell: there a second start left unanswered is
    // all that tells a login that is gone.
    SlowPlayStarts,
};

struct Family
{
    const char* name;
    int protocol;
    int ownRefusal;       // a refusal number of the family's library that is not about the login
    const char* question; // the request the family's question starts with
    int questionWaitMs;   // its wait
    bool exports;         // the family's devices record and export
    bool readsNetwork;    // the settings can read the network settings
    bool questionTells;   // the family's question can tell a kept login from a lost one
};

constexpr Family kFamilies[] = {
    {"Netsdk", 1, -11004, "archive.search", kLibraryWaitMs, true, true, true},  // busy
    {"P2p", 3, 1, "archive.search", kLibraryWaitMs, true, false, false},        // failed
    {"VideoNet", 4, -11000, "settings.get", kLibraryWaitMs, false, true, true}, // not for this account
    {"Zlnetsdk", 6, 21, "archive.search", kDeviceWaitMs, true, true, true},     // no disk
    {"RsNet", 7, 11, "archive.search", kLibraryWaitMs, true, true, true},       // busy
    {"IpcsdkNet", 9, 21, "archive.search", kLibraryWaitMs, true, false, true},  // not offered now
};

struct AnswerCase
{
    Answer answer;
    Family family;
};

const char* nameOf(Answer answer)
{
    switch (answer) {
    case Answer::QuestionRefused:
        return "QuestionRefused";
    case Answer::NothingRecorded:
        return "NothingRecorded";
    case Answer::ChannelOutOfRange:
        return "ChannelOutOfRange";
    case Answer::SlowAnswer:
        return "SlowAnswer";
    case Answer::SessionForgotten:
        return "SessionForgotten";
    case Answer::NoAnswer:
        return "NoAnswer";
    case Answer::SlowPlayStarts:
        return "SlowPlayStarts";
    }
    return "?";
}

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.family.name << "_" << nameOf(c.answer);
}

bool loginLost(Answer answer)
{
    return answer == Answer::SessionForgotten || answer == Answer::NoAnswer;
}

constexpr int kTiles = 2;
constexpr int kFarChannel = 40;

nlohmann::json siteOf(const AnswerCase& c)
{
    auto recorder = zsim::testing::smallDevice("nvr", c.family.protocol, "recorder", kTiles);
    // Channel 1 has recorded nothing.
    recorder["archive"] = {{"plan", nlohmann::json::array({{{"channels", {0}}}})}};
    return {{"devices", nlohmann::json::array({recorder})}};
}

// The main window of the site's recorder (connected by the device controller, the settings working on
// its login), for a table of cases that each name their family and give their site (siteOf).
template <typename Case> class MainWindowTest : public testing::TestWithParam<Case>
{
protected:
    const Family& family() const { return this->GetParam().family; }

    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        shortenWaits();
        settings = std::make_unique<SettingsController>();
        controller = std::make_unique<DeviceController>();
        controller->setSettingsController(settings.get());
        controller->setChannelLimit([] { return 4; });
        controller->startWorker();
    }

    void TearDown() override
    {
        recorder().faults().clear();
        controller->stopAll();
        controller.reset();
        settings->stopThreads();
        FFmpegCameraManagerWindowsList::instance().cleanAll();
        settings.reset();
        ZSDK_cleanup(nullptr);
    }

    zsim::Device& recorder() { return site.device("nvr"); }
    DeviceTree::Device device() { return treeDevice(site, "nvr", family().protocol); }
    static FFmpegCameraManager& manager()
    {
        return *FFmpegCameraManagerWindowsList::instance().getManager(0);
    }

    void connectMainWindow(int wanted = kTiles)
    {
        QSignalSpy connected(controller.get(), &DeviceController::itemConnected);
        manager().setLiveSilenceLimit(kSilenceLimitMs);
        controller->connectDevice(device(), 0);
        ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));
        ASSERT_TRUE(connected[0][0].toBool());
        settings->waitForDeviceCalls();
        // A camera family's device shows one tile, whatever the site gives it.
        tiles = std::min(manager().getChannelsCount(), wanted);
        ASSERT_GE(tiles, 1);
    }

    // A tile of a channel the recorder has not, on the window's login.
    int appendFarTile()
    {
        DeviceTree::ViewChannel channel;
        channel.channelID = kFarChannel;
        channel.device = device();
        QSignalSpy appended(&manager(), &FFmpegCameraManager::cameraAppended);
        manager().appendCamera(QVariant::fromValue(channel));
        if (!waitUntil([&] { return appended.count() == 1; }, 15000))
            return -1;
        return appended.front().at(0).toInt();
    }

    static int count(const LockedSpy& messages, int tile, int state, int from)
    {
        int n = 0;
        for (int i = from; i < messages.count(); ++i)
            if (messages[i].value(0).toInt() == tile && messages[i].value(1).toInt() == state)
                ++n;
        return n;
    }
    static int lastState(const LockedSpy& messages, int tile)
    {
        int state = -1;
        for (int i = 0; i < messages.count(); ++i)
            if (messages[i].value(0).toInt() == tile)
                state = messages[i].value(1).toInt();
        return state;
    }

    int tiles = 0; // played tiles: the recorder's first channels
    QTemporaryDir exportFolder;
    zsim::testing::RunningSite site{siteOf(this->GetParam())};
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<DeviceController> controller;
};

class LoginAnswer : public MainWindowTest<AnswerCase>
{};

TEST_P(LoginAnswer, OnlyALostLoginIsReplacedAndOtherwiseOnlyTheTileIsRetried)
{
    const AnswerCase& c = GetParam();
    connectMainWindow();
    LockedSpy messages(&manager(), &FFmpegCameraManager::message);
    for (int tile = 0; tile < tiles; ++tile)
        manager().playLive(tile, false);
    ASSERT_TRUE(TilePictures(manager(), tiles).grow({}, 5, 15000)) << "no pictures before the answer";
    const ZSDK_LoginId before = manager().getLoginID(0);
    ASSERT_NE(before, nullptr);
    const int loginsBefore = recorder().loginsWith("secret");
    if (c.family.exports)
        ASSERT_TRUE(ExportWatch::start(before, exportFolder.path(), 6)) << "the export did not start";
    const int eventStart = messages.count();

    int failingTile = tiles - 1;
    zsim::StreamFault silentChannel;
    silentChannel.silentChannels = {failingTile};
    switch (c.answer) {
    case Answer::QuestionRefused: {
        zsim::OperationFault refusal;
        refusal.vendorError = c.family.ownRefusal;
        recorder().faults().setOperation(c.family.question, refusal);
        recorder().faults().setStream(silentChannel);
        break;
    }
    case Answer::SlowAnswer: {
        // A recorder busy with other work: this answer comes late, the next at once.
        zsim::OperationFault slow;
        slow.delayMs = c.family.questionWaitMs + 1000;
        slow.count = 1;
        recorder().faults().setOperation(c.family.question, slow);
        recorder().faults().setStream(silentChannel);
        break;
    }
    case Answer::NothingRecorded:
        recorder().faults().setStream(silentChannel);
        break;
    case Answer::SlowPlayStarts: {
        zsim::OperationFault slow;
        slow.delayMs = kLibraryWaitMs + 1000;
        slow.count = 2;
        recorder().faults().setOperation("stream.open", slow);
        recorder().faults().setStream(silentChannel);
        break;
    }
    case Answer::ChannelOutOfRange: {
        const int shown = manager().getChannelsCount();
        failingTile = appendFarTile();
        ASSERT_EQ(failingTile, shown) << "the tile of channel " << kFarChannel << " was not added";
        manager().playLive(failingTile, false);
        break;
    }
    case Answer::SessionForgotten:
        recorder().forgetSessions();
        recorder().faults().setStream(silentChannel);
        break;
    case Answer::NoAnswer: {
        const int logins = recorder().requestsOf("login");
        recorder().faults().setSilent(true);
        ASSERT_TRUE(waitUntil([&] { return recorder().requestsOf("login") > logins; }, 90000))
            << "no new login was asked of the silent device";
        // It answers again, but not the login it took: that one runs into its wait, the next one works.
        recorder().faults().setSilent(false);
        break;
    }
    }

    if (!loginLost(c.answer)) {
        // The failing tile is tried again on its pace, on the same login.
        EXPECT_TRUE(waitUntil(
            [&] { return count(messages, failingTile, CameraErrors::CONNECTING, eventStart) >= 3; }, 60000))
            << "the failing tile was not tried again; tries: "
            << count(messages, failingTile, CameraErrors::CONNECTING, eventStart);
        EXPECT_EQ(manager().getLoginID(0), before)
            << "the device kept the login, yet the window logged in again";
        EXPECT_EQ(manager().getLoginID(failingTile), before);
        EXPECT_EQ(recorder().loginsWith("secret"), loginsBefore) << "a login was made";
        if (failingTile != 0)
            EXPECT_EQ(count(messages, 0, CameraErrors::CONNECTING, eventStart), 0)
                << "the tile that kept playing was started again";
        EXPECT_EQ(controller->currentLogin(), before) << "the device worker's login is another one";
        EXPECT_EQ(settings->loginId(), before) << "the settings' login is another one";
        if (c.family.readsNetwork) {
            recorder().faults().setOperation(c.family.question, {}); // a refused read is refused again
            EXPECT_TRUE(settingsReadWorks(*settings)) << "a settings read failed";
        }
        if (c.family.exports)
            EXPECT_TRUE(ExportWatch::movesOnOrEndedWhole())
                << "the export on the kept login was cut; " << ExportWatch::describe();
        EXPECT_EQ(recorder().stateJson()["sessions"], 1);
        return;
    }

    // A new login, made once, that every holder moves to and on which every tile plays again.
    ASSERT_TRUE(waitUntil([&] { return manager().getLoginID(0) != before; }, 60000)) << "no new login";
    const ZSDK_LoginId login = manager().getLoginID(0);
    EXPECT_EQ(manager().getLoginID(tiles - 1), login);
    recorder().faults().setStream({});
    EXPECT_TRUE(TilePictures(manager(), tiles).grow(TilePictures(manager(), tiles).now(), 5, 15000))
        << "the tiles do not play again";
    for (int tile = 0; tile < tiles; ++tile)
        EXPECT_EQ(lastState(messages, tile), CameraErrors::OK) << "tile " << tile;
    EXPECT_TRUE(waitUntil([&] {
        return controller->currentLogin() == login && settings->loginId() == login;
    })) << "a holder stayed on the old login";
    if (c.family.readsNetwork)
        EXPECT_TRUE(settingsReadWorks(*settings)) << "a settings read on the new login failed";
    // The old login's logout waits for the export on it to end; on a slow machine the download may
    // have just come whole, and its conversion then runs to its end first.
    EXPECT_TRUE(waitUntil([&] { return recorder().stateJson()["sessions"] == 1; }, 60000))
        << recorder().stateJson()["sessions"].dump();
    EXPECT_EQ(recorder().loginsWith("secret") - loginsBefore, 1) << "logins made after the loss";
}

std::vector<AnswerCase> answerCases()
{
    std::vector<AnswerCase> cases;
    for (const Family& family : kFamilies)
        for (Answer answer :
             {Answer::QuestionRefused, Answer::NothingRecorded, Answer::ChannelOutOfRange, Answer::SlowAnswer,
              Answer::SessionForgotten, Answer::NoAnswer, Answer::SlowPlayStarts})
            if (answer != Answer::SlowPlayStarts || family.questionTells)
                cases.push_back({answer, family});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Answers, LoginAnswer, testing::ValuesIn(answerCases()), [](const auto& info) {
    return std::string(info.param.family.name) + "_" + nameOf(info.param.answer);
});

// --- What the login delivers while its device answers late ---

enum class Late
{
    Questions,  // both requests of the login's next question come after their wait, then all at once
    PlayStarts, // the silent tile's next two play starts come after their wait, then all at once
};

struct ExportCase
{
    Family family;
    Late late;
};

const char* nameOf(Late late)
{
    return late == Late::Questions ? "QuestionsLate" : "PlayStartsLate";
}

void PrintTo(const ExportCase& c, std::ostream* out)
{
    *out << c.family.name << "_" << nameOf(c.late);
}

constexpr int kExportTiles = 3;

nlohmann::json siteOf(const ExportCase& c)
{
    auto recorder = zsim::testing::smallDevice("nvr", c.family.protocol, "recorder", kExportTiles);
    recorder["archive"] = {{"plan", nlohmann::json::array({{{"channels", {0}}}})}};
    return {{"devices", nlohmann::json::array({recorder})}};
}

class ExportKept : public MainWindowTest<ExportCase>
{};

// Tile 0 exports a day of its archive, the other tiles play live, the last tile's channel is silent;
// the device answers the login's next requests late, then at once. The pictures and the export's
// progress that still come on the login show that it works: nothing of it is replaced or stopped,
// and only the silent tile is tried again. (A camera family's one tile is the exporting and the
// silent one.)
TEST_P(ExportKept, WhatTheLoginStillDeliversKeepsItAndItsExport)
{
    const ExportCase& c = GetParam();
    connectMainWindow(kExportTiles);
    LockedSpy messages(&manager(), &FFmpegCameraManager::message);
    LockedSpy ended(&VideoNotifier::instance(), &VideoNotifier::showMessage);
    manager().setSavedPath(exportFolder.path());
    manager().initPlayback(0, QDate::currentDate().addDays(-1), 0);
    ASSERT_TRUE(waitUntil([&] { return lastState(messages, 0) == CameraErrors::OK; }, 15000))
        << "the archive of tile 0 does not play";
    manager().exportArchive("00:00", "23:59");
    ASSERT_TRUE(waitUntil([&] { return manager().isExportRunning(); }, 15000)) << "the export did not start";
    for (int tile = 0; tile < tiles; ++tile)
        manager().playLive(tile, false);
    ASSERT_TRUE(TilePictures(manager(), tiles).grow({}, 5, 15000)) << "no pictures before the late answers";
    const ZSDK_LoginId before = manager().getLoginID(0);
    ASSERT_NE(before, nullptr);
    const int loginsBefore = recorder().loginsWith("secret");
    const int eventStart = messages.count();

    const int silentTile = tiles - 1;
    zsim::OperationFault late;
    late.delayMs = std::max(c.family.questionWaitMs, kLibraryWaitMs) + 1000;
    if (c.late == Late::Questions) {
        // A question is a day search and a network read, or a second search where there is none.
        late.count = 2;
        recorder().faults().setOperation("archive.search", late);
        late.count = 1;
        recorder().faults().setOperation("settings.get", late);
    } else {
        late.count = 2;
        recorder().faults().setOperation("stream.open", late);
        // Where the question tells only when the device answers it, it is late too: the starts decide.
        if (!c.family.questionTells)
            recorder().faults().setOperation("archive.search", late);
    }
    zsim::StreamFault silentChannel;
    silentChannel.silentChannels = {silentTile};
    recorder().faults().setStream(silentChannel);

    // Past both late answers: the silent tile was started again after them.
    EXPECT_TRUE(waitUntil(
        [&] {
            return count(messages, silentTile, CameraErrors::CONNECTING, eventStart) >= 3 ||
                   manager().getLoginID(0) != before;
        },
        90000))
        << "the silent tile was not tried again; tries: "
        << count(messages, silentTile, CameraErrors::CONNECTING, eventStart);
    EXPECT_EQ(manager().getLoginID(0), before) << "the device kept the login, yet the window logged in again";
    EXPECT_EQ(manager().getLoginID(silentTile), before);
    EXPECT_EQ(recorder().loginsWith("secret"), loginsBefore) << "a login was made";
    EXPECT_EQ(controller->currentLogin(), before) << "the device worker's login is another one";
    EXPECT_EQ(settings->loginId(), before) << "the settings' login is another one";
    for (int tile = 0; tile < silentTile; ++tile)
        EXPECT_EQ(count(messages, tile, CameraErrors::CONNECTING, eventStart), 0)
            << "tile " << tile << ", which kept playing, was started again";
    // The export's end: finished whole, not cut by a logout.
    ASSERT_TRUE(waitUntil([&] { return ended.count() > 0; }, 180000)) << "the export did not end";
    EXPECT_EQ(ended[0].value(1).toString().toStdString(), "gui.elements.playback.download_stages.finished");
    EXPECT_EQ(manager().getLoginID(0), before) << "the login was replaced after the export's end";
}

std::vector<ExportCase> exportCases()
{
    std::vector<ExportCase> cases;
    for (const Family& family : kFamilies)
        if (family.exports)
            for (Late late : {Late::Questions, Late::PlayStarts})
                cases.push_back({family, late});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportKept, testing::ValuesIn(exportCases()), [](const auto& info) {
    return std::string(info.param.family.name) + "_" + nameOf(info.param.late);
});

// --- One question per login ---

// Calls another device every 100 ms and keeps each call's wait.
class OtherDeviceCalls
{
public:
    explicit OtherDeviceCalls(ZSDK_LoginId login) : m_login(login)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~OtherDeviceCalls() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // The longest wait of a call from now on, the one under way counted as far as it went.
    void restart()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_longestMs = 0;
    }
    int64_t longestMs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::max(m_longestMs, m_calling ? millisecondsSince(m_callStart) : 0);
    }

private:
    void run()
    {
        while (!m_stop) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_calling = true;
                m_callStart = Clock::now();
            }
            ZSDK_DeviceIpInfo info;
            ZSDK_Result result;
            ZSDK_getDeviceIpInfo(m_login, &info, &result);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_calling = false;
                m_longestMs = std::max(m_longestMs, millisecondsSince(m_callStart));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    const ZSDK_LoginId m_login;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    bool m_calling = false;
    Clock::time_point m_callStart;
    int64_t m_longestMs = 0;
    std::thread m_thread;
};

nlohmann::json recordersSite()
{
    // Recorders of the family whose device wait the layer sets (protocol 6), and another device.
    auto small = zsim::testing::smallDevice("nvr4", 6, "recorder", 4, 2);
    auto large = zsim::testing::smallDevice("nvr16", 6, "recorder", 16, 3);
    auto other = zsim::testing::smallDevice("other", 1, "camera", 1, 4);
    return {{"devices", nlohmann::json::array({small, large, other})}};
}

// The login of the site's other device, called while a recorder stays silent; null when refused.
ZSDK_LoginId logInOtherDevice(zsim::testing::RunningSite& site)
{
    ZSDK_LoginInfo info = ConnectionInfo::fromDevice(treeDevice(site, "other", 1), 0).loginRecord();
    return ZSDK_login(&info, nullptr) ? info.loginId : nullptr;
}

struct SilenceFigures
{
    int64_t newLoginAfterMs = -1;   // from the silence to the recorder's first new login; -1: none
    int64_t otherLongestWaitMs = 0; // the other device's longest call meanwhile
    int questions = 0;              // asked of the recorder meanwhile
};

class SharedQuestion : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        shortenWaits();
        other = logInOtherDevice(site);
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override
    {
        for (const char* id : {"nvr4", "nvr16"})
            site.device(id).faults().clear();
        ZSDK_cleanup(nullptr);
    }

    // The recorder's tiles play in a window; then it stops answering while another device is called.
    SilenceFigures silence(const std::string& id, int tiles)
    {
        SilenceFigures figures;
        zsim::Device& recorder = site.device(id);
        FFmpegCameraManager manager;
        EXPECT_TRUE(openSiteWindow(manager, site, id, 6, tiles, kSilenceLimitMs));
        for (int tile = 0; tile < tiles; ++tile)
            manager.playLive(tile, false);
        EXPECT_TRUE(TilePictures(manager, tiles).grow({}, 3, 20000)) << "no pictures before the silence";

        OtherDeviceCalls calls(other);
        const int questionsBefore = questionsAsked(recorder);
        const int loginsBefore = recorder.requestsOf("login");
        calls.restart();
        const Clock::time_point silent = Clock::now();
        recorder.faults().setSilent(true);
        // Bounded: with a question per tile the new login would come only after one wait per tile.
        constexpr int kLongestMs = kSilenceLimitMs + 3 * kDeviceWaitMs + 4000;
        if (waitUntil([&] { return recorder.requestsOf("login") > loginsBefore; }, kLongestMs))
            figures.newLoginAfterMs = millisecondsSince(silent);
        figures.otherLongestWaitMs = calls.longestMs();
        figures.questions = questionsAsked(recorder) - questionsBefore;
        recorder.faults().setSilent(false);
        calls.stop();
        manager.clean();
        manager.waitForWorker();
        return figures;
    }

    zsim::testing::RunningSite site{recordersSite()};
    ZSDK_LoginId other = nullptr;
};

TEST_F(SharedQuestion, ASilentRecorderHoldsOtherDevicesForOneWaitWhateverItsTiles)
{
    // Generous for loaded and sanitizer runs; a question per tile costs a whole wait each.
    constexpr int64_t kMarginMs = 2500;
    const SilenceFigures four = silence("nvr4", 4);
    const SilenceFigures sixteen = silence("nvr16", 16);
    for (const auto& [tiles, figures] : {std::pair{4, four}, std::pair{16, sixteen}}) {
        SCOPED_TRACE(testing::Message() << tiles << " tiles");
        // The question and, after its time-out, the one second request that decides; not one per tile.
        EXPECT_EQ(figures.questions, 2) << "requests asked of the silent recorder";
        ASSERT_GE(figures.newLoginAfterMs, 0) << "no new login began";
        EXPECT_LE(figures.newLoginAfterMs, kSilenceLimitMs + kDeviceWaitMs + 2 * kMarginMs);
        EXPECT_LE(figures.otherLongestWaitMs, kDeviceWaitMs + kMarginMs) << "the other device's longest wait";
    }
    EXPECT_LE(std::abs(sixteen.otherLongestWaitMs - four.otherLongestWaitMs), kMarginMs)
        << "4 tiles: " << four.otherLongestWaitMs << " ms, 16 tiles: " << sixteen.otherLongestWaitMs << " ms";
}

// --- A recorder that stops answering, in every family ---

struct SilentCase
{
    Family family;
    int tiles;
};

void PrintTo(const SilentCase& c, std::ostream* out)
{
    *out << c.family.name << "_" << c.tiles << "Tiles";
}

constexpr int kWatchMs = 60000;

class SilentRecorder : public testing::TestWithParam<SilentCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        shortenWaits();
        other = logInOtherDevice(site);
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override
    {
        site.device("nvr").faults().clear();
        ZSDK_cleanup(nullptr);
    }

    static nlohmann::json siteOf(const SilentCase& c)
    {
        auto recorder = zsim::testing::smallDevice("nvr", c.family.protocol, "recorder", c.tiles, 2);
        auto other = zsim::testing::smallDevice("other", 1, "camera", 1, 4);
        return {{"devices", nlohmann::json::array({recorder, other})}};
    }

    zsim::testing::RunningSite site{siteOf(GetParam())};
    ZSDK_LoginId other = nullptr;
};

// The recorder's tiles play; then it answers nothing while another device is called every 100 ms. The
// window judges the login once for all its tiles (where its question cannot tell, by two unanswered
// starts of whichever tiles) and logs in again once; the recorder answers again from that login on.
// Another device's call waits for about one of the recorder's waits at most, whatever its tiles.
TEST_P(SilentRecorder, HoldsOtherDevicesForAboutOneWaitAndIsLoggedInOnceAgain)
{
    const SilentCase& c = GetParam();
    zsim::Device& recorder = site.device("nvr");
    FFmpegCameraManager manager;
    ASSERT_TRUE(openSiteWindow(manager, site, "nvr", c.family.protocol, c.tiles, kSilenceLimitMs));
    for (int tile = 0; tile < c.tiles; ++tile)
        manager.playLive(tile, false);
    ASSERT_TRUE(TilePictures(manager, c.tiles).grow({}, 3, 20000)) << "no pictures before the silence";
    const ZSDK_LoginId before = manager.getLoginID(0);
    QSignalSpy replaced(&manager, &FFmpegCameraManager::loginReplaced);

    OtherDeviceCalls calls(other);
    const int loginsBefore = recorder.loginsWith("secret");
    const int loginRequestsBefore = recorder.requestsOf("login");
    calls.restart();
    const Clock::time_point silent = Clock::now();
    recorder.faults().setSilent(true);
    const bool loginAsked =
        waitUntil([&] { return recorder.requestsOf("login") > loginRequestsBefore; }, kWatchMs);
    // It answers again, but not the login it took: that one runs into its wait, the next one works.
    recorder.faults().setSilent(false);
    ASSERT_TRUE(loginAsked) << "no new login was asked of the silent recorder within " << kWatchMs << " ms";
    EXPECT_TRUE(waitUntil([&] { return replaced.count() >= 1; }, int(kWatchMs - millisecondsSince(silent))))
        << "the login was not replaced";
    // The rest of the watch: no second new login.
    waitUntil([&] { return replaced.count() > 1; },
              int(std::max<int64_t>(0, kWatchMs - millisecondsSince(silent))));
    const int64_t longestMs = calls.longestMs();
    calls.stop();

    EXPECT_LE(longestMs, c.family.questionWaitMs * 3 / 2) << "the other device's longest call";
    EXPECT_EQ(replaced.count(), 1) << "new logins that replaced the recorder's";
    EXPECT_EQ(recorder.loginsWith("secret") - loginsBefore, 1) << "logins the recorder took";
    const ZSDK_LoginId login = manager.getLoginID(0);
    EXPECT_NE(login, before);
    EXPECT_EQ(manager.getLoginID(c.tiles - 1), login);
    EXPECT_TRUE(TilePictures(manager, c.tiles).grow(TilePictures(manager, c.tiles).now(), 3, 20000))
        << "the tiles do not play again";
    manager.clean();
    manager.waitForWorker();
}

std::vector<SilentCase> silentCases()
{
    std::vector<SilentCase> cases;
    for (const Family& family : kFamilies)
        for (int tiles : {4, 16})
            cases.push_back({family, tiles});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, SilentRecorder, testing::ValuesIn(silentCases()), [](const auto& info) {
    return std::string(info.param.family.name) + "_" + std::to_string(info.param.tiles) + "Tiles";
});

} // namespace
