// The program's QML grid over a camera manager with scripted cameras: which positions a page shows,
// which cells are disabled, and which cell a camera's message reaches.
#include "ArchivePicture.h"
#include "CameraErrors.h"
#include "FFmpegCamera.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "FakeDevice.h"
#include "ToldMessages.h"
#include "VideoNotifier.h"
#include "VideoQmlTypes.h"
#include "WaitUntil.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace {

ConnectionInfo source(int channel)
{
    ConnectionInfo c;
    c.address = "192.168.1.10";
    c.channel = channel;
    c.udid = 1;
    c.connectionType = 1;
    return c;
}

QQuickItem* findVisual(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findVisual(child, name))
            return found;
    return nullptr;
}

class SplitterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        registerVideoQmlTypes(&engine);
        QList<ConnectionInfo> sources;
        for (int i = 0; i < 6; ++i)
            sources << source(i);
        manager.createCameras(sources, {}, true);
        window.resize(800, 600);
        window.show();
    }

    void TearDown() override
    {
        if (grid)
            QMetaObject::invokeMethod(grid.get(), "clearAllVideoOutputs");
        manager.clean();
        grid.reset();
    }

    QQuickItem* load(int channels, int startIndex, bool live = true)
    {
        QQmlComponent component(&engine,
                                QUrl::fromLocalFile(QStringLiteral(ZENTRAVO_QML_DIR "/VideoSplitter.qml")));
        grid.reset(
            component.createWithInitialProperties({{"manager", QVariant::fromValue<QObject*>(&manager)},
                                                   {"channels", channels},
                                                   {"startIndex", startIndex},
                                                   {"videoType", 1},
                                                   {"liveMode", live},
                                                   {"width", 800},
                                                   {"height", 600}}));
        EXPECT_TRUE(grid) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(grid.get());
        if (item)
            item->setParentItem(window.contentItem());
        return item;
    }

    QQuickItem* cell(int i)
    {
        return findVisual(window.contentItem(), QStringLiteral("splitterCell%1").arg(i));
    }

    // The channels of the archive plays open on the device (" paused" after a paused one), once every
    // camera has run what it was asked.
    std::string openArchivePlays()
    {
        EXPECT_TRUE(waitUntil([&] {
            for (int i = 0; i < manager.getChannelsCount(); ++i)
                if (!manager.camera(i)->isIdle())
                    return false;
            return true;
        }));
        std::vector<FakeDevice::ArchivePlay> plays = device->archivePlays();
        std::sort(plays.begin(), plays.end(),
                  [](const auto& a, const auto& b) { return a.channel < b.channel; });
        std::string text;
        for (const FakeDevice::ArchivePlay& play : plays)
            if (play.open)
                text +=
                    (text.empty() ? "" : " ") + std::to_string(play.channel) + (play.paused ? " paused" : "");
        return text;
    }

    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    FFmpegCameraManager manager{device, {[] { return std::unique_ptr<AudioSink>(); }, [] { return false; }}};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> grid;
};

// Two by two from position 4 with six cameras: cells show 4 and 5, the cells for 6 and 7 are disabled
// and bind no video; only the page's cameras are started.
TEST_F(SplitterTest, APageShowsItsPositionsAndDisablesTheMissingOnes)
{
    ASSERT_NE(load(2, 4), nullptr);
    ASSERT_TRUE(waitUntil([&] { return cell(3) != nullptr; }));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cell(i)->property("itemIndex").toInt(), 4 + i);
        EXPECT_EQ(cell(i)->property("videoDisabled").toBool(), i >= 2) << "cell " << i;
    }
    EXPECT_EQ(manager.currentChannel(), 4);
    ASSERT_TRUE(waitUntil([&] { return device->count("live play") == 2; }));
    QTest::qWait(100); // an interval in which no other camera may start
    EXPECT_EQ(device->count("live play"), 2);
}

// A camera's message reaches the cell of its position only when that position is on the page.
TEST_F(SplitterTest, MessagesReachOnlyTheCellsOfThePage)
{
    ASSERT_NE(load(2, 4), nullptr);
    ASSERT_TRUE(waitUntil([&] { return cell(3) != nullptr; }));
    // Both cameras of the page report playing, each in its own time.
    ASSERT_TRUE(waitUntil([&] {
        return cell(0)->property("errorCode").toInt() == 1 && cell(1)->property("errorCode").toInt() == 1;
    }));
    emit manager.message(5, 3001);
    EXPECT_EQ(cell(1)->property("errorCode").toInt(), 3001);
    QQuickItem* picture = findVisual(cell(1), "errorImage");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->property("source").toUrl().toString(), "qrc:/res/images/No-Archive.png");
    emit manager.message(1, 0); // position 1 is on another page
    emit manager.message(7, 0); // no camera there: its cell is disabled
    EXPECT_EQ(cell(0)->property("errorCode").toInt(), 1);
    EXPECT_EQ(cell(3)->property("errorCode").toInt(), 0);
    emit manager.message(4, 0);
    EXPECT_EQ(findVisual(cell(0), "errorImage")->property("source").toUrl().toString(),
              "qrc:/res/images/No-Connection.png");
    emit manager.message(4, 1); // playing again: the picture hides
    EXPECT_FALSE(findVisual(cell(0), "errorImage")->isVisible());
}

// A tile whose device refused the window's login for its password says so in words, to the eye and to
// assistive tools; a play that comes back takes the words away.
TEST_F(SplitterTest, ATileRefusedForItsCredentialsSaysSo)
{
    ASSERT_NE(load(1, 0), nullptr);
    ASSERT_TRUE(waitUntil([&] { return cell(0) != nullptr && cell(0)->property("errorCode").toInt() == 1; }));
    QQuickItem* words = findVisual(cell(0), "credentialsText");
    ASSERT_NE(words, nullptr);
    EXPECT_FALSE(words->isVisible());
    emit manager.message(0, CameraErrors::BAD_CREDENTIALS);
    EXPECT_TRUE(words->isVisible());
    EXPECT_EQ(words->property("text").toString(), qtTrId("connection.errors.bad_credentials"));
    EXPECT_TRUE(findVisual(cell(0), "errorImage")->isVisible());
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(cell(0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->text(QAccessible::Description), qtTrId("connection.errors.bad_credentials"));
    emit manager.message(0, CameraErrors::OK);
    EXPECT_FALSE(words->isVisible());
    EXPECT_FALSE(findVisual(cell(0), "errorImage")->isVisible());
}

// The end of an export goes to the window that exported: its grid plays the archive again from
// where it was; another window's grid is left alone.
TEST_F(SplitterTest, AnExportsEndResumesTheArchiveOfItsOwnWindow)
{
    manager.setWindowId(5);
    ASSERT_NE(load(2, 0, false), nullptr);
    ASSERT_TRUE(waitUntil([&] { return cell(3) != nullptr; }));
    // The page's four cameras start their archive first.
    ASSERT_TRUE(waitUntil([&] { return device->count("archive play") == 4; }));
    const int before = device->count("archive play");
    emit VideoNotifier::instance().resumeArchivePlayback(6);
    QTest::qWait(200); // an interval in which another window's end may start nothing
    EXPECT_EQ(device->count("archive play"), before);
    emit VideoNotifier::instance().resumeArchivePlayback(5);
    EXPECT_TRUE(waitUntil([&] { return device->count("archive play") == before + 4; }));
}

// A tile no longer on screen keeps no archive play open on the device (a recorder limits them): the
// page left behind, and the tiles hidden while one is enlarged, across the minute's sync too. Back in
// the grid, the hidden tiles play again.
TEST_F(SplitterTest, OnlyTheTilesOnScreenKeepTheirArchivePlays)
{
    ASSERT_NE(load(2, 0, false), nullptr);
    EXPECT_EQ(openArchivePlays(), "0 paused 1 paused 2 paused 3 paused");
    ASSERT_NE(load(2, 4, false), nullptr);
    EXPECT_EQ(openArchivePlays(), "4 paused 5 paused") << "the next page";
    ASSERT_NE(load(2, 0, false), nullptr);
    EXPECT_EQ(openArchivePlays(), "0 paused 1 paused 2 paused 3 paused") << "the first page again";

    QMetaObject::invokeMethod(grid.get(), "toggleSingle", Q_ARG(QVariant, 1));
    EXPECT_EQ(openArchivePlays(), "1") << "tile 1 enlarged";
    QMetaObject::invokeMethod(grid.get(), "setPostitionPlayback", Q_ARG(QVariant, 600),
                              Q_ARG(QVariant, false));
    EXPECT_EQ(openArchivePlays(), "1") << "the minute's sync while tile 1 is enlarged";
    QMetaObject::invokeMethod(grid.get(), "toggleSingle", Q_ARG(QVariant, 1));
    EXPECT_EQ(openArchivePlays(), "0 1 2 3") << "back in the grid";
}

// A refused export gives the page back as an export's end does: its tiles reopen at the time the page
// shows, playing at the page's pace or paused as they were. Refused by the layer before the download
// (no room, a folder that cannot be written) or because another window's export runs.
struct Refusal
{
    const char* name;
    int code; // the layer's code of the refused start; 0: another window's export runs
};

class RefusedExport : public SplitterTest, public testing::WithParamInterface<std::tuple<Refusal, bool>>
{
protected:
    uint64_t pictures(int pos) const { return manager.camera(pos)->decoder().video().decodedPictures(); }
    // Every tile of the page (4 and 5) has shown `count` pictures more than `since`.
    bool picturesOnBothTiles(uint64_t count, const std::vector<uint64_t>& since) const
    {
        return pictures(4) >= since[0] + count && pictures(5) >= since[1] + count;
    }
    std::vector<uint64_t> picturesNow() const { return {pictures(4), pictures(5)}; }

    // Another window exports meanwhile, until the test ends.
    void startExportElsewhere()
    {
        device->exportRunsUntilStopped = true;
        elsewhere = std::make_unique<FFmpegCamera>(
            device, ZentravoH264Decoder::AudioOutput{[] { return std::unique_ptr<AudioSink>(); },
                                                     [] { return false; }});
        elsewhere->setWindowId(7);
        elsewhere->startThread();
        elsewhere->addCommand({Command::ExportArchive, {QString("09:00"), QString("09:05")}});
        ASSERT_TRUE(waitUntil([] { return FFmpegCamera::exportRunning(); }));
    }
    void TearDown() override
    {
        if (elsewhere) {
            EXPECT_TRUE(waitUntil([&] { return elsewhere->isIdle(); }));
            elsewhere->stopExport();
            elsewhere->stopThread();
            elsewhere->wait();
        }
        EXPECT_FALSE(FFmpegCamera::exportRunning());
        SplitterTest::TearDown();
    }

    std::unique_ptr<FFmpegCamera> elsewhere;
};

void PrintTo(const std::tuple<Refusal, bool>& c, std::ostream* os)
{
    *os << std::get<0>(c).name << (std::get<1>(c) ? ", paused" : ", playing");
}

TEST_P(RefusedExport, GivesThePageBackAsAnExportsEndDoes)
{
    const Refusal& refusal = std::get<0>(GetParam());
    const bool paused = std::get<1>(GetParam());
    device->packets = cifH264();
    device->archivePictures = true;
    manager.setWindowId(5);
    ASSERT_NE(load(2, 4, false), nullptr); // the page of tiles 4 and 5; 6 and 7 have no camera
    ASSERT_EQ(openArchivePlays(), "4 paused 5 paused");
    QMetaObject::invokeMethod(grid.get(), "playAll", Q_ARG(QVariant, false)); // the page's Play
    ASSERT_TRUE(waitUntil([&] { return picturesOnBothTiles(25, {0, 0}); })) << "the page plays";
    manager.fastUpPlayback();
    if (paused)
        QMetaObject::invokeMethod(grid.get(), "pausePlayback");
    ASSERT_EQ(openArchivePlays(), paused ? "4 paused 5 paused" : "4 5");

    if (refusal.code == 0) {
        ASSERT_NO_FATAL_FAILURE(startExportElsewhere());
    } else {
        device->failExportStart = true;
        device->exportStartFailCode = refusal.code;
    }
    ToldMessages told;
    const size_t playsBefore = device->archivePlays().size();
    // The export dialog's steps.
    manager.stopAll();
    manager.exportArchive("10:00", "10:05");
    ASSERT_TRUE(waitUntil([&] {
        const auto entries = told.entries();
        return std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.first == 5; });
    })) << "the refusal is told";
    const int minute = manager.currentMinutes();
    const std::vector<uint64_t> atRefusal = picturesNow();
    if (!paused) {
        EXPECT_TRUE(waitUntil([&] { return picturesOnBothTiles(25, atRefusal); }))
            << "pictures since the refusal: tile 4 " << pictures(4) - atRefusal[0] << ", tile 5 "
            << pictures(5) - atRefusal[1];
    }

    // Given back: both tiles reopen at the time the page shows.
    const bool reopened = waitUntil([&] {
        return device->archivePlays().size() >= playsBefore + 2 &&
               openArchivePlays() == (paused ? "4 paused 5 paused" : "4 5");
    });
    const std::vector<FakeDevice::ArchivePlay> plays = device->archivePlays();
    std::string described;
    for (size_t i = playsBefore; i < plays.size(); ++i)
        described += " | ch" + std::to_string(plays[i].channel) + " " + plays[i].range.toStdString() +
                     (plays[i].open ? "" : " stopped") + (plays[i].paused ? " paused" : "") + " speed " +
                     std::to_string(plays[i].speed);
    ASSERT_TRUE(reopened) << "the page was not given back; the plays since the ask:" << described;
    const QString shown = QStringLiteral("%1:%2:").arg(minute / 60).arg(minute % 60);
    for (size_t i = playsBefore; i < plays.size(); ++i) {
        if (!plays[i].open)
            continue;
        EXPECT_TRUE(plays[i].range.startsWith(shown))
            << "not at the time shown (" << shown.toStdString() << "):" << described;
        if (!paused) {
            EXPECT_EQ(plays[i].speed, 1) << "not at the page's pace:" << described;
        }
    }
    if (paused) {
        const std::vector<uint64_t> reopenedAt = picturesNow();
        QTest::qWait(300); // a paused page: nothing may arrive during a while
        EXPECT_EQ(picturesNow(), reopenedAt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedExport,
    testing::Combine(testing::Values(Refusal{"NoRoom", ZSDK_ERR_EXPORT_NO_ROOM},
                                     Refusal{"FolderNotWritable", ZSDK_ERR_EXPORT_FOLDER},
                                     Refusal{"OtherRefusal", ZSDK_ERR_EXPORT},
                                     Refusal{"AnotherWindowExports", 0}),
                     testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Paused" : "Playing");
    });

} // namespace
