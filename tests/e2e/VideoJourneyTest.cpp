// Journeys on the video page of the real main window against the demo site's first recorder (moved
// to a loopback address of its own): a click in the tree plays its four channels on a 2x2 page, each
// tile read back from the screen as its own channel; snapshot and PTZ; the archive of a past day with
// its recorded ranges on the timeline, play, pause and speed, a five-minute export whose file
// libavformat reads back, and an export the device breaks off, shown as a failure.
#include "CameraErrors.h"
#include "ChannelLabel.h"
#include "ClientSession.h"
#include "DeviceTree/Items.h"
#include "DeviceTree/Manager.h"
#include "FFmpegCamera.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "GuiThreadLayerCalls.h"
#include "Journey.h"
#include "MainController.h"
#include "SiteFixture.h"
#include "zsim/Device.h"

#include <QAccessible>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTranslator>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using e2e::Journey;
using nlohmann::json;

// The demo site's recorder alone, with the discovery service the journey harness wants.
json recorderSite()
{
    std::ifstream in(ZENTRAVO_SOURCE_DIR "/sim/sites/demo.json");
    const json demo = json::parse(in);
    json devices = json::array();
    for (const json& device : demo["devices"])
        if (device["id"] == "recorder1")
            devices.push_back(device);
    return {{"devices", devices}, {"discovery", {{"port", 0}}}};
}

// The same recorder with nine channels (three pages of four, the last with one), each its own picture.
json nineChannelSite()
{
    json site = recorderSite();
    json& recorder = site["devices"][0];
    json channels = json::array();
    for (int i = 0; i < 9; ++i)
        channels.push_back(recorder["channels"][size_t(i % 4)]);
    recorder["channels"] = channels;
    recorder["analogChannels"] = 9;
    recorder["archive"]["plan"][0]["channels"] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    return site;
}

constexpr char kDevice[] = "recorder1";

// The label of the device's streams, "<device id> CHn ...": the digit n follows the id and " CH".
constexpr int kDigitPosition = int(sizeof(kDevice) - 1) + 3;

// The picture's rectangle inside a cell (16:9, centred, inside the cell's border), in window pixels.
QRectF pictureRect(QQuickItem* cell)
{
    const QRectF box = cell->mapRectToScene(QRectF(2, 2, cell->width() - 4, cell->height() - 4));
    const double w = std::min(box.width(), box.height() * 16.0 / 9.0);
    const double h = w * 9.0 / 16.0;
    return QRectF(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
}

// The last working day before today, inside the recorder's week of archive: a whole day of
// recording with the first channel's morning motion range in it.
QDate pastWorkingDay()
{
    QDate day = QDate::currentDate().addDays(-1);
    while (day.dayOfWeek() > 5)
        day = day.addDays(-1);
    return day;
}

// Archive time (seconds of the day) the current camera reports, against wall time.
class ArchiveClock
{
public:
    // Each second is timed where its first picture arrives, on the thread that delivers it: the time
    // the report then takes to reach the GUI thread varies with the machine's load, the device's
    // pace does not. The samples outlive the clock as long as a report may still be running.
    explicit ArchiveClock(const FFmpegCamera* camera) : m_state(std::make_shared<State>())
    {
        m_state->wall.start();
        m_connection = QObject::connect(
            camera, &FFmpegCamera::positionReported, camera,
            [state = m_state](quint64, int minutes, int seconds) {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->samples.push_back({state->wall.elapsed(), minutes * 60 + seconds});
            },
            Qt::DirectConnection);
    }
    ~ArchiveClock() { QObject::disconnect(m_connection); }
    ArchiveClock(const ArchiveClock&) = delete;
    ArchiveClock& operator=(const ArchiveClock&) = delete;

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->samples.clear();
    }
    size_t count() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->samples.size();
    }
    // Archive seconds per wall second over the samples since the last clear, or over those of the
    // last `windowMs` only; -1 without enough.
    double rate(qint64 windowMs = -1) const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const std::vector<Sample>& samples = m_state->samples;
        if (samples.empty())
            return -1;
        auto first = samples.begin();
        if (windowMs >= 0)
            first = std::find_if(samples.begin(), samples.end(), [&](const Sample& sample) {
                return sample.wallMs >= samples.back().wallMs - windowMs;
            });
        if (samples.end() - first < 3 || samples.back().wallMs - first->wallMs < 1000)
            return -1;
        return double(samples.back().archiveSeconds - first->archiveSeconds) * 1000.0 /
               double(samples.back().wallMs - first->wallMs);
    }
    // Wall time between the first and the last sample since the last clear.
    qint64 spanMs() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const std::vector<Sample>& samples = m_state->samples;
        return samples.size() < 2 ? 0 : samples.back().wallMs - samples.front().wallMs;
    }

private:
    struct Sample
    {
        qint64 wallMs;
        int archiveSeconds;
    };
    struct State
    {
        QElapsedTimer wall; // started before any report can come
        std::mutex mutex;
        std::vector<Sample> samples;
    };
    std::shared_ptr<State> m_state;
    QMetaObject::Connection m_connection;
};

struct ExportedFile
{
    bool opened = false;
    int videoStreams = 0;
    AVCodecID codec = AV_CODEC_ID_NONE;
    double seconds = 0;
    int videoPackets = 0;
};

ExportedFile readExport(const QString& path)
{
    ExportedFile file;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return file;
    file.opened = avformat_find_stream_info(format, nullptr) >= 0;
    int video = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++file.videoStreams;
            video = int(i);
            file.codec = format->streams[i]->codecpar->codec_id;
        }
    }
    file.seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video)
            ++file.videoPackets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return file;
}

class VideoJourney : public testing::Test
{
protected:
    // The site the journey runs against, and its recorder's channel count.
    virtual json site() const { return recorderSite(); }
    virtual int channelCount() const { return 4; }

    void SetUp() override
    {
        m_journey = std::make_unique<Journey>(site(), "video");
        ASSERT_TRUE(m_journey->start());
        // No window manager under the virtual display: the window takes the size it is given.
        m_journey->window()->resize(1600, 1000);
        // The add assistant opens by itself on a first start; the tree is filled below instead.
        ASSERT_TRUE(m_journey->closeAssistant());
    }
    void TearDown() override
    {
        m_journey->stop();
        EXPECT_TRUE(m_journey->waitFor([&] { return recorder().stateJson()["sessions"] == 0; },
                                       "the recorder's sessions end with the client"));
        m_journey.reset();
    }

    zsim::Device& recorder() { return m_journey->site().device(kDevice); }
    FFmpegCameraManager* manager() { return FFmpegCameraManagerWindowsList::instance().getMainManager(); }
    Journey& journey() { return *m_journey; }

    void addRecorderToTree()
    {
        DeviceTree::Device device;
        device.setName(kDevice);
        device.udid = DeviceTree::UDID::Enum(1);
        device.deviceType = DeviceTree::DeviceType::DVR;
        device.connectionType = DeviceTree::ConnectionType::IP;
        device.address = QString::fromStdString(recorder().address());
        device.mediaPort = recorder().port();
        device.login = "admin";
        device.password = "demo1234";
        ASSERT_TRUE(MainController::instance()->deviceTreeManager()->model()->appendDevice(device).isValid());
    }
    // The recorder in the tree, then a click on it: the video page plays its first four channels.
    void connectRecorder()
    {
        addRecorderToTree();
        ASSERT_TRUE(journey().click(QStringLiteral("treeRow_") + kDevice));
        QQuickItem* pages = journey().item(QStringLiteral("pages"));
        ASSERT_NE(pages, nullptr);
        ASSERT_TRUE(journey().waitFor([&] { return pages->property("pageId").toInt() == 1; },
                                      "the video page", 15000));
        ASSERT_TRUE(journey().item(QStringLiteral("splitterCell3"), 15000));
        ASSERT_TRUE(journey().waitFor([&] { return picturesEverywhere(5); }, "four tiles play", 20000));
    }

    // Every camera of the first page has decoded at least `count` more pictures than in `since`.
    bool picturesEverywhere(uint64_t count, const std::vector<uint64_t>& since = {})
    {
        if (manager()->getChannelsCount() != channelCount())
            return false;
        for (int i = 0; i < 4; ++i) {
            const FFmpegCamera* camera = manager()->camera(i);
            if (!camera ||
                camera->decoder().video().decodedPictures() < count + (since.empty() ? 0 : since[i]))
                return false;
        }
        return true;
    }
    std::vector<uint64_t> pictures()
    {
        std::vector<uint64_t> counts;
        for (int i = 0; i < 4; ++i)
            counts.push_back(manager()->camera(i) ? manager()->camera(i)->decoder().video().decodedPictures()
                                                  : 0);
        return counts;
    }

    // The time of day (seconds) of each first-page tile's last picture.
    std::vector<int> tileTimes()
    {
        std::vector<int> times;
        for (int i = 0; i < 4; ++i)
            times.push_back(manager()->camera(i)->lastPictureSecond());
        return times;
    }
    bool camerasIdle()
    {
        for (int i = 0; i < channelCount(); ++i)
            if (!manager()->camera(i) || !manager()->camera(i)->isIdle())
                return false;
        return true;
    }
    // Waits until the first page's pictures in flight have ended: none for a second.
    bool picturesStop(const std::string& step)
    {
        QElapsedTimer still;
        std::vector<uint64_t> last = pictures();
        still.start();
        return journey().waitFor(
            [&] {
                if (pictures() != last) {
                    last = pictures();
                    still.restart();
                }
                return still.elapsed() > 1000;
            },
            step + ": the pictures stop", 15000);
    }

    // Each tile shows its own channel (read from the screen until the decoded pictures are drawn).
    void expectTilesShowTheirChannels(const QString& picture)
    {
        const std::vector<int> expected = {1, 2, 3, 4};
        std::vector<int> shown;
        QImage screen;
        journey().waitFor(
            [&] {
                screen = journey().window()->grabWindow();
                shown.clear();
                for (int i = 0; i < 4; ++i) {
                    QQuickItem* cell = journey().find(QStringLiteral("splitterCell%1").arg(i));
                    shown.push_back(
                        cell ? testsupport::channelShown(screen, pictureRect(cell), kDigitPosition) : -1);
                }
                return shown == expected;
            },
            "every tile shows its channel", 20000);
        QDir().mkpath(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR));
        screen.save(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/") + picture);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(shown[i], i + 1) << "tile " << i << " in " << picture.toStdString();
    }

    // The item keeps its place and size in the window over three looks 50 ms apart.
    bool standsStill(QQuickItem* item)
    {
        QRectF last;
        int same = 0;
        return journey().waitFor(
            [&] {
                const QRectF now = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                same = now == last ? same + 1 : 0;
                last = now;
                QTest::qWait(50);
                return same >= 3;
            },
            "the strip stands still");
    }

    // Clicks the timeline's strip at a minute of the day; the strip scrolls a part of the day into
    // view at a time, so a minute outside it is reached through the nearest one shown.
    bool clickMinute(int minute)
    {
        QQuickItem* strip = journey().item(QStringLiteral("timelineStrip"));
        QQuickItem* timeline = journey().item(QStringLiteral("timeline"));
        if (!strip || !timeline)
            return false;
        auto* gauge = qvariant_cast<QQuickItem*>(timeline->property("gauge"));
        if (!gauge)
            return false;
        for (int attempt = 0; attempt < 4; ++attempt) {
            // The point is read off the strip as it stands: a strip still scrolling or laid out
            // anew (a busy machine draws late) would take the click at another minute.
            if (!standsStill(gauge))
                return false;
            const QRectF view = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height()));
            const double x = minute * gauge->width() / 1440.0;
            QPointF point = gauge->mapToScene(QPointF(x, gauge->height() / 2));
            const bool inView = point.x() > view.left() + 2 && point.x() < view.right() - 2;
            if (!inView)
                point.setX(point.x() < view.left() ? view.left() + 3 : view.right() - 3);
            QTest::mouseClick(journey().window(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
            if (inView) {
                const bool shown =
                    journey().waitFor([&] { return timeline->property("currentMinutes").toInt() == minute; },
                                      "the timeline shows the minute clicked");
                if (!shown)
                    ADD_FAILURE() << "clicked minute " << minute << " at x " << point.x() << ", shown "
                                  << timeline->property("currentMinutes").toInt();
                return shown;
            }
            // The strip scrolls to the minute clicked at its edge before the next look.
            if (!journey().waitSettled(gauge, "the strip scrolls"))
                return false;
        }
        return false;
    }

    // The recorded ranges on the timeline's strip: colour name and first and last minute.
    struct Range
    {
        QString color;
        int begin;
        int end;
        bool operator==(const Range& o) const { return color == o.color && begin == o.begin && end == o.end; }
    };
    std::vector<Range> timelineRanges()
    {
        std::vector<Range> ranges;
        QQuickItem* timeline = journey().find(QStringLiteral("timeline"));
        if (!timeline)
            return ranges;
        auto* gauge = qvariant_cast<QQuickItem*>(timeline->property("gauge"));
        const double perMinute = gauge->width() / 1440.0;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (child->objectName() == QLatin1String("range")) {
                    const QColor color = child->property("color").value<QColor>();
                    const QString name = color == QColor("blue")    ? "blue"
                                         : color == QColor("green") ? "green"
                                                                    : color.name();
                    ranges.push_back({name, int(std::lround(child->x() / perMinute)),
                                      int(std::lround((child->x() + child->width() - 1) / perMinute))});
                }
                walk(child);
            }
        };
        walk(gauge);
        std::sort(ranges.begin(), ranges.end(),
                  [](const Range& a, const Range& b) { return a.begin < b.begin; });
        return ranges;
    }

    QString messageShown()
    {
        QQuickItem* text = journey().find(QStringLiteral("dialogMessage"));
        return text ? text->property("text").toString() : QString();
    }
    // Clicks the item once its popup has opened (one that is still opening may miss the click),
    // and waits until it goes.
    bool clickAway(const QString& name, const std::string& step)
    {
        QQuickItem* item = journey().item(name);
        if (!item || !journey().waitSettled(item, step + ": its popup has opened"))
            return false;
        journey().click(item);
        return journey().waitFor([&] { return !journey().find(name); }, step);
    }
    bool closeMessage() { return clickAway(QStringLiteral("choice_1"), "the message closes"); }

    // Asks for an export of the range through the dialog; answers the message that ends it.
    QString exportRange(const QString& from, const QString& to, bool* sawProgress)
    {
        if (!journey().click(QStringLiteral("exportButton")) ||
            !journey().item(QStringLiteral("dialogTimeRange")))
            return {};
        journey().typeInto(QStringLiteral("timeFrom"), from);
        journey().typeInto(QStringLiteral("timeTo"), to);
        journey().window()->grabWindow().save(
            QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/video_page_export_dialog.png"));
        // The wait layer shows the stage and its percentage while the export runs. A short export
        // may show and end it between two looks at the screen: its changes are counted too.
        auto* wait = journey().window()->findChild<QQuickItem*>(QStringLiteral("wait"));
        if (!wait)
            return {};
        QSignalSpy shown(wait, SIGNAL(visibleChanged()));
        QSignalSpy texts(wait, SIGNAL(messageChanged()));
        if (!journey().click(QStringLiteral("saveButton")))
            return {};
        bool seen = false;
        journey().waitFor(
            [&] {
                if (wait->isVisible() && wait->property("message").toString().contains('%'))
                    seen = true;
                return !messageShown().isEmpty();
            },
            "the export ends with a message", 60000);
        *sawProgress = (seen || (shown.count() >= 2 && texts.count() >= 2)) && !wait->isVisible();
        return messageShown();
    }

    std::unique_ptr<Journey> m_journey;
};

TEST_F(VideoJourney, ARecorderPlaysOnA2x2PageWithSnapshotAndPtz)
{
    connectRecorder();
    EXPECT_EQ(recorder().stateJson()["sessions"], 1);
    expectTilesShowTheirChannels(QStringLiteral("video_page_2x2.png"));
    // The grid plays sub streams.
    EXPECT_EQ(recorder().activeStreams(), 4);

    // Snapshot of the current camera into the snapshots folder, named by date and time.
    const QDir snapshots(MainController::instance()->config()->snapshotsPath());
    const QStringList before = snapshots.entryList({"*.jpg"}, QDir::Files);
    ASSERT_TRUE(journey().click(QStringLiteral("snapshotButton")));
    ASSERT_TRUE(journey().waitFor(
        [&] { return snapshots.entryList({"*.jpg"}, QDir::Files).size() == before.size() + 1; },
        "snapshot file"));
    for (const QString& name : snapshots.entryList({"*.jpg"}, QDir::Files)) {
        if (!before.contains(name)) {
            EXPECT_TRUE(QRegularExpression("^\\d{4}\\.\\d{2}\\.\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.jpg$")
                            .match(name)
                            .hasMatch())
                << name.toStdString();
        }
    }
    // The popup that names the file is modal: it goes first.
    ASSERT_TRUE(closeMessage());

    // PTZ: the panel's "up" button moves the camera of the current position while it is held.
    ASSERT_TRUE(journey().click(QStringLiteral("ptzButton")));
    QQuickItem* up = journey().item(QStringLiteral("ptzUp"));
    ASSERT_NE(up, nullptr);
    ASSERT_TRUE(journey().waitSettled(up, "the PTZ panel has opened"));
    journey().window()->grabWindow().save(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/video_page_ptz.png"));
    const QPoint at = up->mapToScene(QPointF(up->width() / 2, up->height() / 2)).toPoint();
    QTest::mousePress(journey().window(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(100); // the button held a moment, as a hand holds it
    QTest::mouseRelease(journey().window(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(journey().waitFor([&] { return recorder().ptzLog().size() == 2; }, "PTZ start and stop"));
    EXPECT_EQ(recorder().ptzLog()[0].channel, 0);
    EXPECT_FALSE(recorder().ptzLog()[0].stop);
    EXPECT_TRUE(recorder().ptzLog()[1].stop);
}

// The recorder restarts by itself (it goes off the network and comes back, dropping every login):
// its tiles say No connection while it is away and play their own channels again once it is back,
// with no hand on the client, on one new login.
TEST_F(VideoJourney, TilesOfARecorderThatCameBackPlayAgainByThemselves)
{
    connectRecorder();
    const auto tilesSay = [&](int code) {
        for (int i = 0; i < 4; ++i) {
            QQuickItem* cell = journey().find(QStringLiteral("splitterCell%1").arg(i));
            if (!cell || cell->property("errorCode").toInt() != code)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(recorder().setOnline(false));
    // The live watch's limit (10 s) is the time the tiles take to say so.
    ASSERT_TRUE(journey().waitFor([&] { return tilesSay(CameraErrors::NO_CONNECTION); },
                                  "the tiles say No connection", 20000));
    ASSERT_TRUE(recorder().setOnline(true)) << recorder().listenError();
    const std::vector<uint64_t> atReturn = pictures();
    ASSERT_TRUE(journey().waitFor([&] { return picturesEverywhere(5, atReturn); },
                                  "the tiles play again after the recorder's return", 15000));
    EXPECT_TRUE(journey().waitFor([&] { return tilesSay(CameraErrors::OK); }, "the tiles say they play"));
    expectTilesShowTheirChannels(QStringLiteral("video_page_after_return.png"));
    EXPECT_EQ(recorder().stateJson()["sessions"], 1);
}

// The recorder's password is changed elsewhere (another client), then the recorder restarts: the
// tiles cannot log in again and say why in words, to the eye and to assistive tools, instead of a bare
// No connection; the device is not asked again and again with the old password.
TEST_F(VideoJourney, TilesOfARecorderWhosePasswordChangedElsewhereSayWhy)
{
    connectRecorder();
    ZSDK_LoginInfo account;
    account.protocol = 1;
    account.connectString = recorder().address() + ":" + std::to_string(recorder().port());
    account.user = "admin";
    account.password = "demo1234";
    ZSDK_Result result;
    {
        // Another client's calls, not this client's.
        const GuiThreadLayerCalls::TestOwnCalls elsewhere;
        ASSERT_TRUE(ZSDK_login(&account, &result)) << result.code;
        ASSERT_TRUE(ZSDK_changePassword(&account, "elsewhere-5521", &result)) << result.code;
        ZSDK_logout(account.loginId, nullptr);
    }
    ASSERT_TRUE(recorder().setOnline(false));
    ASSERT_TRUE(journey().waitFor(
        [&] {
            return journey().find(QStringLiteral("splitterCell0"))->property("errorCode").toInt() ==
                   CameraErrors::NO_CONNECTION;
        },
        "the tiles say No connection", 20000));
    const int loginsBefore = recorder().loginsWith("demo1234");
    ASSERT_TRUE(recorder().setOnline(true)) << recorder().listenError();
    QQuickItem* words = nullptr;
    ASSERT_TRUE(journey().waitFor(
        [&] {
            QQuickItem* cell = journey().find(QStringLiteral("splitterCell0"));
            words = cell ? Journey::findIn(cell, QStringLiteral("credentialsText")) : nullptr;
            return words && words->isVisible();
        },
        "the tiles say the login was refused for its password", 20000));
    EXPECT_EQ(words->property("text").toString(), qtTrId("connection.errors.bad_credentials"));
    QAccessibleInterface* tile =
        QAccessible::queryAccessibleInterface(journey().find(QStringLiteral("splitterCell0")));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->text(QAccessible::Description), qtTrId("connection.errors.bad_credentials"));
    Journey::save(journey().find(QStringLiteral("splitterCell0"))->window(),
                  QStringLiteral("video_page_password_refused.png"));
    // One refused login for the window, not one per tile nor a loop of them.
    QTest::qWait(int(2 * FFmpegCameraManager::kReloginFirstPauseMs));
    EXPECT_EQ(recorder().loginsWith("demo1234"), loginsBefore + 1);
}

// Every checkable control of the video page and the main window runs its logic when assistive
// technology toggles it (the accessible toggle action a screen reader runs, which Qt alone answers
// by changing the mark only), and its mark follows what the control does.
TEST_F(VideoJourney, EveryCheckableControlRunsItsLogicOnItsAccessibleToggle)
{
    connectRecorder();
    QQuickItem* page = journey().item(QStringLiteral("pageVideo"));
    ASSERT_NE(page, nullptr);
    auto pageFlag = [page](const char* name) {
        return [page, name] { return page->property(name).toBool(); };
    };
    const struct
    {
        const char* control;
        std::function<bool()> effect; // what the control switches on
    } cases[] = {
        {"ptzButton", pageFlag("showPTZ")},
        {"brightnessButton", pageFlag("showBrightContrast")},
        {"soundButton", pageFlag("soundOn")},
        {"micButton", pageFlag("micOn")},
        {"archiveButton", [page] { return !page->property("liveMode").toBool(); }},
        {"archiveSoundButton", pageFlag("soundOn")},
        {"liveButton", pageFlag("liveMode")},
        // The main window's search panel (it ends the video page: last).
        {"searchDeviceButton",
         [this] {
             QQuickItem* button = journey().find(QStringLiteral("searchDeviceButton"));
             return button && button->property("state").toString() == QLatin1String("Active");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        const QString name = QString::fromLatin1(c.control);
        if (name == "searchDeviceButton" && !journey().find(name)) {
            ASSERT_TRUE(journey().click(QStringLiteral("mainMenuTitle")));
        }
        QQuickItem* control = journey().item(name);
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(c.effect(), false) << "off before the toggle";
        ASSERT_TRUE(e2e::accessibleAction(control, QAccessibleActionInterface::toggleAction()));
        EXPECT_TRUE(journey().waitFor(c.effect, std::string(c.control) + " switches on"));
        EXPECT_TRUE(e2e::accessibleState(control).checked) << "the mark follows";
        if (name == "archiveButton") {
            EXPECT_FALSE(e2e::accessibleState(journey().item(QStringLiteral("liveButton"))).checked);
            continue; // live mode comes back through its own button
        }
        if (name == "liveButton") {
            EXPECT_FALSE(e2e::accessibleState(journey().item(QStringLiteral("archiveButton"))).checked);
            continue;
        }
        // Toggled again, it switches off.
        control = journey().item(name);
        ASSERT_TRUE(e2e::accessibleAction(control, QAccessibleActionInterface::toggleAction()));
        EXPECT_TRUE(journey().waitFor([&] { return !c.effect(); }, std::string(c.control) + " switches off"));
        EXPECT_FALSE(e2e::accessibleState(control).checked) << "the mark follows";
        while (!messageShown().isEmpty())
            ASSERT_TRUE(closeMessage());
    }
}

// The view builder of the add assistant shows the channels chosen so far live, each in its place,
// and lets them go when it closes.
TEST_F(VideoJourney, TheViewBuilderPreviewPlaysTheChosenChannels)
{
    addRecorderToTree();
    ASSERT_TRUE(journey().click(QStringLiteral("addButton")));
    ASSERT_TRUE(journey().click(QStringLiteral("createViewChoice")));
    QQuickItem* builderTree = journey().item(QStringLiteral("viewBuilderTree"));
    ASSERT_NE(builderTree, nullptr);
    QQuickItem* recorderRow = nullptr;
    ASSERT_TRUE(journey().waitFor(
        [&] {
            return (recorderRow = Journey::findIn(builderTree, QStringLiteral("treeRow_") + kDevice)) !=
                   nullptr;
        },
        "the recorder in the builder"));
    journey().click(recorderRow); // reads its channels
    // The channel rows: every row of the builder's tree but the recorder's.
    std::vector<QQuickItem*> channelRows;
    ASSERT_TRUE(journey().waitFor(
        [&] {
            channelRows.clear();
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                for (QQuickItem* child : item->childItems()) {
                    if (child->objectName().startsWith("treeRow_") && child != recorderRow &&
                        child->objectName() != "treeRow_" && Journey::findIn(child, child->objectName()))
                        channelRows.push_back(child);
                    walk(child);
                }
            };
            walk(builderTree);
            std::sort(channelRows.begin(), channelRows.end(), [](QQuickItem* a, QQuickItem* b) {
                return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
            });
            return channelRows.size() == 4;
        },
        "the recorder's four channels"));
    // The third and the second channel, in that order: the preview's places follow the choice.
    journey().click(channelRows[2]);
    journey().click(channelRows[1]);
    QQuickItem* preview = journey().item(QStringLiteral("viewPreview"));
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(journey().waitFor(
        [&] {
            if (manager()->getChannelsCount() != 2)
                return false;
            for (int i = 0; i < 2; ++i)
                if (!manager()->camera(i) || manager()->camera(i)->decoder().video().decodedPictures() < 5)
                    return false;
            return Journey::findIn(preview, QStringLiteral("splitterCell1")) != nullptr;
        },
        "two previews play", 20000));
    ASSERT_TRUE(journey().waitSettled(Journey::findIn(preview, QStringLiteral("splitterCell1")),
                                      "the previews are drawn"));
    const QImage screen = journey().window()->grabWindow();
    screen.save(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/view_builder_preview.png"));
    // (The places are too small to read the pictures' labels back: the cameras tell their channels.)
    EXPECT_EQ(manager()->getChannel(0), 2);
    EXPECT_EQ(manager()->getChannel(1), 1);
    EXPECT_EQ(recorder().activeStreams(), 2);

    // Unchosen again: its preview goes, the other keeps its picture.
    journey().click(channelRows[2]);
    ASSERT_TRUE(journey().waitFor(
        [&] { return manager()->getChannelsCount() == 1 && recorder().activeStreams() == 1; },
        "one preview left"));

    // On to the name page and back: the preview shows the choice again.
    ASSERT_TRUE(journey().click(QStringLiteral("nextButton")));
    ASSERT_TRUE(journey().item(QStringLiteral("pageItemProp")));
    ASSERT_TRUE(journey().click(QStringLiteral("prevButton")));
    preview = journey().item(QStringLiteral("viewPreview"));
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(journey().waitFor(
        [&] {
            return manager()->getChannelsCount() == 1 && manager()->getChannel(0) == 1 &&
                   recorder().activeStreams() == 1 &&
                   Journey::findIn(preview, QStringLiteral("splitterCell0"));
        },
        "the preview is back", 20000));

    // The assistant closes: the player lets its cameras and their logins go.
    ASSERT_TRUE(clickAway(QStringLiteral("popupCloseButton"), "the add assistant closes"));
    ASSERT_TRUE(journey().waitFor(
        [&] { return manager()->getChannelsCount() == 0 && recorder().stateJson()["sessions"] == 0; },
        "the previews end"));
}

TEST_F(VideoJourney, ArchiveOfAPastDayPlaysPausesChangesSpeedAndExports)
{
    connectRecorder();

    // Archive mode: the timeline and the playback controls replace the live controls.
    ASSERT_TRUE(journey().click(QStringLiteral("archiveButton")));
    ASSERT_TRUE(journey().item(QStringLiteral("playbackControls")));
    EXPECT_FALSE(journey().find(QStringLiteral("liveControls")));

    // A past working day from the calendar.
    const QDate day = pastWorkingDay();
    ASSERT_TRUE(journey().click(QStringLiteral("calendarButton")));
    if (day.month() != QDate::currentDate().month()) {
        ASSERT_TRUE(journey().click(QStringLiteral("previousMonth")));
    }
    ASSERT_TRUE(journey().click(QStringLiteral("calendarDay_") + day.toString("yyyy-MM-dd")));
    QQuickItem* timeline = journey().item(QStringLiteral("timeline"));
    ASSERT_NE(timeline, nullptr);
    ASSERT_TRUE(journey().waitFor(
        [&] { return timeline->property("dateText").toString() == day.toString("dd.MM.yyyy"); },
        "the day picked"));

    // The first channel's recorded ranges: regular all day but for the morning's motion, in blue.
    const std::vector<Range> expected = {{"green", 0, 479}, {"blue", 480, 569}, {"green", 570, 1439}};
    ASSERT_TRUE(journey().waitFor([&] { return timelineRanges() == expected; }, "the day's ranges", 20000));

    // A click on the strip at noon: every tile plays the archive from there, each its own channel.
    ASSERT_TRUE(clickMinute(12 * 60));
    ArchiveClock clock(manager()->camera(0));
    std::vector<uint64_t> before = pictures();
    ASSERT_TRUE(
        journey().waitFor([&] { return picturesEverywhere(10, before); }, "the archive plays", 20000));
    expectTilesShowTheirChannels(QStringLiteral("video_page_archive.png"));
    EXPECT_EQ(manager()->currentMinutes() / 60, 12);

    // Normal speed: the archive's clock runs with the wall clock. (Rates are measured over a few
    // seconds and compared with each other: a busy machine delays pictures, not the device's pace.)
    ASSERT_TRUE(journey().waitFor([&] { return clock.count() > 3; }, "archive time at speed 1", 15000));
    // The pace over four seconds of samples. After a change of speed, the measure starts once
    // the pace of the last two seconds shows it (the change has reached the device): 1.7 is
    // halfway, on a log scale, between a pace and three times it.
    enum class Change
    {
        None,
        Faster,
        Slower
    };
    const auto measure = [&](Change change, double before) {
        if (change != Change::None) {
            EXPECT_TRUE(journey().waitFor(
                [&] {
                    const double recent = clock.rate(2000);
                    return recent > 0 &&
                           (change == Change::Faster ? recent > 1.7 * before : recent < before / 1.7);
                },
                "the archive's pace follows the change", 30000))
                << "pace before " << before;
        }
        // Every tile keeps the pace: over the same seconds its pictures advance as the timeline's do
        // (to a second either way, the resolution of a picture's time).
        clock.clear();
        const std::vector<int> from = tileTimes();
        EXPECT_TRUE(
            journey().waitFor([&] { return clock.spanMs() >= 4000; }, "four seconds of samples", 30000));
        const std::vector<int> to = tileTimes();
        for (int i = 1; i < 4; ++i)
            EXPECT_NEAR(to[i] - from[i], to[0] - from[0], 2)
                << "archive seconds of tile " << i + 1 << " against the timeline's tile 1";
        return clock.rate();
    };
    // Each pace is timed between changes of the archive's second, so it is exact to a picture's
    // delivery; the windows leave a fifth either way for a busy machine, and fail a pace of two or
    // four times where three are asked.
    const auto within = [](double value, double low, double high) { return value >= low && value <= high; };
    const double normal = measure(Change::None, 0);
    EXPECT_PRED3(within, normal, 0.8, 1.25) << "archive seconds per second at speed 1";

    // Two steps faster: three times as fast.
    ASSERT_TRUE(journey().click(QStringLiteral("fasterButton")));
    ASSERT_TRUE(journey().click(QStringLiteral("fasterButton")));
    const double fast = measure(Change::Faster, normal);
    EXPECT_PRED3(within, fast / normal, 2.4, 3.6) << "fast " << fast << ", normal " << normal;

    // Two steps slower: back to normal.
    ASSERT_TRUE(journey().click(QStringLiteral("slowerButton")));
    ASSERT_TRUE(journey().click(QStringLiteral("slowerButton")));
    const double slowedDown = measure(Change::Slower, fast);
    EXPECT_PRED3(within, fast / slowedDown, 2.4, 3.6) << "fast " << fast << ", slowed down " << slowedDown;
    std::printf("archive pace: normal %.3f, fast %.3f (%.2f times), slowed down %.3f (%.2f times slower)\n",
                normal, fast, fast / normal, slowedDown, fast / slowedDown);

    // Pause: the pictures in flight end, then no picture and no archive time more; play goes on.
    ASSERT_TRUE(journey().click(QStringLiteral("pauseButton")));
    ASSERT_TRUE(picturesStop("pause"));
    before = pictures();
    clock.clear();
    QTest::qWait(1500); // a paused archive: nothing may arrive during a while
    EXPECT_EQ(pictures(), before);
    EXPECT_EQ(clock.count(), 0u);
    // A snapshot in the pause is saved at the press, of the picture shown: the first channel's.
    const QDir shotFolder(MainController::instance()->config()->snapshotsPath());
    const QStringList shotsBefore = shotFolder.entryList({"*.jpg"}, QDir::Files);
    ASSERT_TRUE(journey().click(QStringLiteral("archiveSnapshotButton")));
    QStringList shots;
    ASSERT_TRUE(journey().waitFor(
        [&] {
            shots = shotFolder.entryList({"*.jpg"}, QDir::Files);
            for (const QString& name : shotsBefore)
                shots.removeAll(name);
            return !shots.isEmpty() && !messageShown().isEmpty();
        },
        "the paused picture saved at the press, and said so", 5000));
    EXPECT_EQ(messageShown(), qtTrId("common.messages.photos.make_snapshot.success") + "\n\n" +
                                  QDir::toNativeSeparators(shotFolder.filePath(shots.first())));
    const QImage shot(shotFolder.filePath(shots.first()));
    EXPECT_EQ(testsupport::channelShown(shot, QRectF(shot.rect()), kDigitPosition), 1);
    ASSERT_TRUE(closeMessage());
    EXPECT_EQ(pictures(), before);
    ASSERT_TRUE(journey().click(QStringLiteral("playButton")));
    ASSERT_TRUE(
        journey().waitFor([&] { return picturesEverywhere(5, before); }, "the archive plays again", 15000));

    // Export of five minutes of the first channel into the snapshots folder.
    const QDir snapshots(MainController::instance()->config()->snapshotsPath());
    const QStringList filesBefore = snapshots.entryList(QDir::Files);
    bool progress = false;
    const QString finished = qtTrId("gui.elements.playback.download_stages.finished");
    EXPECT_EQ(exportRange("1000", "1004", &progress), finished);
    EXPECT_TRUE(progress);
    journey().window()->grabWindow().save(
        QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/video_page_export_done.png"));
    ASSERT_TRUE(closeMessage());
    QStringList added = snapshots.entryList(QDir::Files);
    for (const QString& name : filesBefore)
        added.removeAll(name);
    ASSERT_EQ(added.size(), 1) << added.join(' ').toStdString();
    const ExportedFile file = readExport(snapshots.filePath(added.first()));
    EXPECT_TRUE(file.opened);
    EXPECT_EQ(file.videoStreams, 1);
    EXPECT_EQ(file.codec, AV_CODEC_ID_H264);
    // The page asks for 10:00:00 to 10:04:59, which the device serves up to that second: the pictures
    // of those 299 seconds, 25 a second, no more and no less (a range a second off has 25 more or
    // fewer).
    EXPECT_NEAR(file.seconds, 299.0, 1.0);
    EXPECT_EQ(file.videoPackets, 299 * 25);
    // The page goes back to the archive where it was.
    before = pictures();
    ASSERT_TRUE(journey().waitFor([&] { return picturesEverywhere(5, before); },
                                  "the archive plays after the export", 20000));

    // Paused, the device breaks the next download off: the user is told it failed, no file is left,
    // and the page is back where it was: paused, every tile at the second it showed.
    ASSERT_TRUE(journey().click(QStringLiteral("pauseButton")));
    ASSERT_TRUE(picturesStop("paused before the export"));
    const std::vector<int> held = tileTimes();
    zsim::OperationFault fault;
    fault.vendorError = -1;
    fault.count = 1;
    zsim::FaultStage stage;
    stage.afterFrames = 200;
    recorder().faults().setOperation("archive.download", fault, stage);
    const QStringList filesBeforeFailure = snapshots.entryList(QDir::Files);
    const QString failed = exportRange("1100", "1104", &progress);
    EXPECT_TRUE(failed.startsWith(qtTrId("gui.elements.playback.download_stages.fault")))
        << failed.toStdString();
    journey().window()->grabWindow().save(
        QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/video_page_export_failed.png"));
    ASSERT_TRUE(closeMessage());
    EXPECT_EQ(snapshots.entryList(QDir::Files), filesBeforeFailure);
    EXPECT_TRUE(journey().waitFor(
        [&] { return camerasIdle() && recorder().activeStreams() == 4 && recorder().pausedStreams() == 4; },
        "the four archive plays paused after the export", 15000))
        << recorder().pausedStreams() << " of " << recorder().activeStreams() << " paused";
    ASSERT_TRUE(picturesStop("after the export"));
    const std::vector<int> after = tileTimes();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(after[i], held[i], 2) << "tile " << i + 1 << " after the export";
}

// The journeys on a recorder of nine channels: three pages of four.
class NineChannelJourney : public VideoJourney
{
protected:
    json site() const override { return nineChannelSite(); }
    int channelCount() const override { return 9; }

    int shownMinute()
    {
        return journey().item(QStringLiteral("timeline"))->property("currentMinutes").toInt();
    }
    const FFmpegCamera* currentCamera() { return manager()->camera(manager()->currentChannel()); }
    static std::string timeOfDay(int second)
    {
        return second < 0 ? std::string("no picture")
                          : QTime(0, 0).addSecs(second).toString("hh:mm:ss").toStdString();
    }

    // Every tile in `tiles` shows the time the timeline shows (the current tile's, which it follows)
    // within a few seconds, from now until the timeline has crossed `minutes` more minutes, and goes on
    // decoding pictures. A tile may be out of step for a moment only: while the minute's sync reopens
    // it (the reopening takes a fraction of a second, a few seconds of archive at a fast pace).
    bool followsTimeline(const std::string& step, const std::vector<int>& tiles, int minutes, double pace)
    {
        constexpr int kInStepSeconds = 5;
        constexpr qint64 kOutOfStepMs = 2000;
        const int from = shownMinute();
        std::vector<QElapsedTimer> outOfStep(tiles.size());
        std::vector<uint64_t> picturesBefore;
        for (int tile : tiles)
            picturesBefore.push_back(manager()->camera(tile)->decoder().video().decodedPictures());
        std::string fault;
        const bool crossed = journey().waitFor(
            [&] {
                const int now = currentCamera() ? currentCamera()->lastPictureSecond() : -1;
                for (size_t i = 0; i < tiles.size(); ++i) {
                    const int at = manager()->camera(tiles[i])->lastPictureSecond();
                    if (now >= 0 && std::abs(at - now) <= kInStepSeconds) {
                        outOfStep[i].invalidate();
                    } else if (!outOfStep[i].isValid()) {
                        outOfStep[i].start();
                    } else if (outOfStep[i].elapsed() > kOutOfStepMs) {
                        fault = "tile " + std::to_string(tiles[i] + 1) + " shows " + timeOfDay(at) +
                                " while the timeline is at " + timeOfDay(now);
                        return true;
                    }
                }
                return shownMinute() >= from + minutes;
            },
            step + ": the timeline crosses " + std::to_string(minutes) + " minutes",
            int((minutes * 60 / pace + 30) * 1000));
        if (!fault.empty()) {
            ADD_FAILURE() << step << ": " << fault;
            return false;
        }
        if (!crossed) {
            ADD_FAILURE() << step << ": from minute " << from << " the timeline stands at " << shownMinute();
            return false;
        }
        for (size_t i = 0; i < tiles.size(); ++i) {
            const uint64_t now = manager()->camera(tiles[i])->decoder().video().decodedPictures();
            EXPECT_GE(now, picturesBefore[i] + 10) << step << ": tile " << tiles[i] + 1 << " decodes";
        }
        return true;
    }

    // Presses a button a number of times.
    bool press(const QString& button, int times)
    {
        for (int i = 0; i < times; ++i)
            if (!journey().click(button))
                return false;
        return true;
    }
    // The archive plays the device serves, all of them for the tiles shown (a recorder limits them).
    bool servesStreams(int count, const std::string& step)
    {
        const bool served =
            journey().waitFor([&] { return camerasIdle() && recorder().activeStreams() == count; },
                              step + ": the recorder serves the tiles shown only", 20000);
        if (!served)
            ADD_FAILURE() << step << ": " << recorder().activeStreams() << " archive streams ("
                          << recorder().pausedStreams() << " paused) for " << count << " tiles shown";
        return served;
    }
};

// The tiles of a page follow the timeline across minutes, at a fast and a slow pace, whichever tile is
// chosen and on every page. A tile plays one minute at a time, given by the timeline's sync each minute,
// and the timeline follows the chosen (current) tile; the page's pace holds for every play it opens.
TEST_F(NineChannelJourney, ArchiveTilesFollowTheTimelineAcrossMinutesAtEveryPace)
{
    connectRecorder();

    // The archive opens on today's recording, every tile paused until Play: also once the current
    // tile's start has moved the timeline and its sync has repositioned the other tiles.
    ASSERT_TRUE(journey().click(QStringLiteral("archiveButton")));
    ASSERT_TRUE(journey().item(QStringLiteral("timeline")));
    ASSERT_TRUE(journey().waitFor([&] { return camerasIdle(); }, "the archive opens", 20000));
    // The current tile's start, posted as its opening ended, reaches the timeline now; the sync it
    // asks for has run once the tiles are idle again.
    QCoreApplication::processEvents();
    ASSERT_TRUE(journey().waitFor([&] { return camerasIdle(); }, "the tiles are synced", 20000));
    EXPECT_TRUE(
        journey().waitFor([&] { return recorder().activeStreams() == 4 && recorder().pausedStreams() == 4; },
                          "all four archive plays paused", 10000))
        << recorder().pausedStreams() << " of " << recorder().activeStreams() << " paused";

    // A past day at noon, three times as fast (two Faster presses).
    const QDate day = pastWorkingDay();
    ASSERT_TRUE(journey().click(QStringLiteral("calendarButton")));
    if (day.month() != QDate::currentDate().month()) {
        ASSERT_TRUE(journey().click(QStringLiteral("previousMonth")));
    }
    ASSERT_TRUE(journey().click(QStringLiteral("calendarDay_") + day.toString("yyyy-MM-dd")));
    ASSERT_TRUE(clickMinute(12 * 60));
    ASSERT_TRUE(press(QStringLiteral("fasterButton"), 2));
    const std::vector<int> firstPage = {0, 1, 2, 3};
    ASSERT_TRUE(followsTimeline("3x", firstPage, 2, 3));

    // The operator chooses tile 2: the page keeps its pace.
    ASSERT_TRUE(journey().click(QStringLiteral("splitterCell1")));
    ASSERT_EQ(manager()->currentChannel(), 1);
    ASSERT_TRUE(followsTimeline("3x, tile 2 chosen", firstPage, 1, 3));

    // Tile 3 enlarged by a double click: it plays on alone, the hidden tiles' plays stop; back in the
    // grid all four follow the timeline again.
    QQuickItem* cell = journey().item(QStringLiteral("splitterCell2"));
    ASSERT_NE(cell, nullptr);
    QTest::mouseDClick(journey().window(), Qt::LeftButton, Qt::NoModifier,
                       cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2)).toPoint());
    ASSERT_TRUE(journey().waitFor([&] { return manager()->currentChannel() == 2; }, "tile 3 enlarged"));
    EXPECT_TRUE(servesStreams(1, "tile 3 enlarged"));
    ASSERT_TRUE(followsTimeline("3x, tile 3 enlarged", {2}, 1, 3));
    EXPECT_TRUE(servesStreams(1, "tile 3 enlarged, after the minute's sync"));
    QTest::mouseDClick(journey().window(), Qt::LeftButton, Qt::NoModifier,
                       cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2)).toPoint());
    ASSERT_TRUE(journey().waitFor([&] { return journey().find(QStringLiteral("splitterCell0")) != nullptr; },
                                  "the grid again"));
    ASSERT_TRUE(followsTimeline("3x, back in the grid", firstPage, 1, 3));

    // The second page: its four tiles play at the page's pace, and the first page's plays end.
    ASSERT_TRUE(journey().click(QStringLiteral("pageDot1")));
    const std::vector<int> secondPage = {4, 5, 6, 7};
    ASSERT_TRUE(journey().waitFor(
        [&] {
            return std::all_of(secondPage.begin(), secondPage.end(), [&](int tile) {
                return manager()->camera(tile)->lastPictureSecond() / 60 >= shownMinute();
            });
        },
        "the second page plays", 20000));
    EXPECT_TRUE(servesStreams(4, "the second page"));

    // Half as fast as normal (three Slower presses), from late in a minute so that two minutes pass
    // in two and a half.
    ASSERT_TRUE(
        journey().waitFor([&] { return currentCamera() && currentCamera()->lastPictureSecond() % 60 >= 45; },
                          "late in the minute", 60000));
    ASSERT_TRUE(press(QStringLiteral("slowerButton"), 3));
    ASSERT_TRUE(followsTimeline("1/2x on the second page", secondPage, 2, 0.5));
}

} // namespace

int main(int argc, char** argv)
{
    // The client as the program starts it, in a real X display with Mesa's software OpenGL.
    testing::InitGoogleTest(&argc, argv);
    // The update check asks nothing that answers (each journey's harness points it at its site).
    qputenv("ZENTRAVO_UPDATE_URL", "http://127.0.0.1:9/Zentravo/Win/Zentravo.info");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    char program[] = "zentravo";
    char* arguments[] = {program, nullptr};
    MainController::instance()->parseCommandLine(1, arguments);
    int appArgc = 1;
    QApplication app(appArgc, arguments);
    ClientSession::prepareApplication(app);
    QTranslator english;
    english.load(QStringLiteral(ZENTRAVO_BINARY_DIR "/bin/Zentravo_lang/lang_en.qm"));
    QCoreApplication::installTranslator(&english);
    return RUN_ALL_TESTS();
}
