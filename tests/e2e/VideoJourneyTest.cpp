// From a device to a playing 2x2 page in the real main window: the device controller connects the
// simulated recorder, the video page shows its four channels, each tile is read back from the screen
// as its own channel; the snapshot button writes its file and the PTZ buttons move the camera.
#include "DeviceController.h"
#include "DeviceTree/Manager.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "MainController.h"
#include "SiteFixture.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <gtest/gtest.h>

namespace {

// The recorder: four channels whose streams carry the label "NVR CHn ..." in 5x7 block letters, one
// dot = a 90th of the picture's height, starting 2 dots from the left and 1 dot from the top.
nlohmann::json site()
{
    auto recorder = zsim::testing::smallDevice("nvr", 1, "recorder", 4);
    recorder["analogChannels"] = 4;
    for (auto& channel : recorder["channels"]) {
        for (const char* stream : {"main", "sub"}) {
            channel[stream]["width"] = 640;
            channel[stream]["height"] = 360;
        }
    }
    return {{"devices", nlohmann::json::array({recorder})}};
}

constexpr std::array<std::array<uint8_t, 7>, 4> kDigits = {{
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
}};

// The channel number the picture inside `picture` (screen pixels) shows: the best-matching digit at
// the seventh character of its label, or 0 when none matches all but two of its 35 dots.
int channelShown(const QImage& screen, const QRectF& picture)
{
    const double dot = picture.height() / 90.0;
    const double left = picture.left() + (2 + 6 * 6) * dot;
    const double top = picture.top() + dot;
    int best = 0, bestScore = 0;
    for (size_t digit = 0; digit < kDigits.size(); ++digit) {
        int score = 0;
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                const QPoint centre(int(left + (col + 0.5) * dot), int(top + (row + 0.5) * dot));
                const bool lit = qGray(screen.pixel(centre)) > 128;
                const bool expected = (kDigits[digit][row] & (0x10 >> col)) != 0;
                score += lit == expected ? 1 : 0;
            }
        }
        if (score > bestScore) {
            bestScore = score;
            best = int(digit) + 1;
        }
    }
    return bestScore >= 33 ? best : 0;
}

// Searches the visual tree (delegates of repeaters and loaded items have no object parent).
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

QQuickItem* findItem(QQuickWindow* window, const QString& name)
{
    if (QQuickItem* item = window->findChild<QQuickItem*>(name))
        return item;
    return findVisual(window->contentItem(), name);
}

// The picture's rectangle inside a cell (16:9, centred, inside the cell's border), in window pixels.
QRectF pictureRect(QQuickItem* cell)
{
    const QRectF box = cell->mapRectToScene(QRectF(2, 2, cell->width() - 4, cell->height() - 4));
    const double w = std::min(box.width(), box.height() * 16.0 / 9.0);
    const double h = w * 9.0 / 16.0;
    return QRectF(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
}

bool click(QQuickWindow* window, QQuickItem* item)
{
    if (!item || !item->isVisible())
        return false;
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

TEST(VideoJourney, ARecorderPlaysOnA2x2PageWithSnapshotAndPtz)
{
    zsim::testing::RunningSite sim(site());
    zsim::Device& recorder = sim.device("nvr");

    MainController* root = MainController::instance();
    root->init();
    root->config()->setShowWizard(false); // the start assistant would cover the tiles
    auto engine = std::make_unique<QQmlApplicationEngine>();
    root->setEngine(engine.get());
    root->registerQmlTypes();
    engine->load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    ASSERT_FALSE(engine->rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    ASSERT_NE(window, nullptr);
    window->resize(1600, 1000); // no window manager under the virtual display: maximising does nothing
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // The device in the tree; a double click on it asks the tree model to connect it to window 0, and
    // the main window shows the video page once it is connected.
    DeviceTree::Device device;
    device.setName("nvr");
    device.udid = DeviceTree::UDID::Enum(1);
    device.deviceType = DeviceTree::DeviceType::DVR;
    device.connectionType = DeviceTree::ConnectionType::IP;
    device.address = QString::fromStdString(recorder.address());
    device.mediaPort = recorder.port();
    device.login = "admin";
    device.password = "secret";
    DeviceTree::Model* tree = root->deviceTreeManager()->model();
    const QModelIndex index = tree->appendDevice(device);
    ASSERT_TRUE(index.isValid());
    tree->connectItem(index, 0);
    QQuickItem* pages = findItem(window, "pages");
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pages->property("pageId").toInt() == 1; }, 15000)); // the video page

    FFmpegCameraManager* manager = FFmpegCameraManagerWindowsList::instance().getMainManager();
    ASSERT_TRUE(waitUntil([&] { return findItem(window, "splitterCell3") != nullptr; }, 15000));
    ASSERT_TRUE(waitUntil(
        [&] {
            if (manager->getChannelsCount() != 4)
                return false;
            for (int i = 0; i < 4; ++i)
                if (!manager->camera(i) || manager->camera(i)->decoder().video().decodedPictures() < 5)
                    return false;
            return true;
        },
        20000));
    EXPECT_EQ(recorder.stateJson()["sessions"], 1);
    QTest::qWait(400);
    const QImage screen = window->grabWindow();
    QDir().mkpath(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR));
    screen.save(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/video_page_2x2.png"));
    for (int i = 0; i < 4; ++i) {
        QQuickItem* cell = findItem(window, QStringLiteral("splitterCell%1").arg(i));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(channelShown(screen, pictureRect(cell)), i + 1) << "tile " << i;
    }
    // The grid plays sub streams.
    EXPECT_EQ(recorder.activeStreams(), 4);

    // Snapshot of the current camera into the snapshots folder, named by date and time.
    const QDir snapshots(root->config()->snapshotsPath());
    const QStringList before = snapshots.entryList({"*.jpg"}, QDir::Files);
    ASSERT_TRUE(click(window, findItem(window, "snapshotButton")));
    ASSERT_TRUE(waitUntil(
        [&] { return snapshots.entryList({"*.jpg"}, QDir::Files).size() == before.size() + 1; }, 10000));
    for (const QString& name : snapshots.entryList({"*.jpg"}, QDir::Files)) {
        if (!before.contains(name))
            EXPECT_TRUE(QRegularExpression("^\\d{4}\\.\\d{2}\\.\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.jpg$")
                            .match(name)
                            .hasMatch())
                << name.toStdString();
    }

    // The popup that names the file is modal: it goes first.
    ASSERT_TRUE(waitUntil([&] { return findItem(window, "choice_1") != nullptr; }));
    ASSERT_TRUE(click(window, findItem(window, "choice_1")));
    ASSERT_TRUE(waitUntil([&] { return findItem(window, "choice_1") == nullptr; }));

    // PTZ: the panel's "up" button moves the camera of the current position while it is held.
    ASSERT_TRUE(click(window, findItem(window, "ptzButton")));
    QQuickItem* up = findItem(window, "ptzUp");
    ASSERT_TRUE(waitUntil([&] { return up && up->isVisible(); }));
    const QPoint at = up->mapToScene(QPointF(up->width() / 2, up->height() / 2)).toPoint();
    QTest::qWait(100);
    window->grabWindow().save(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/video_page_ptz.png"));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(100);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(waitUntil([&] { return recorder.ptzLog().size() == 2; }));
    EXPECT_EQ(recorder.ptzLog()[0].channel, 0);
    EXPECT_FALSE(recorder.ptzLog()[0].stop);
    EXPECT_TRUE(recorder.ptzLog()[1].stop);

    // Archive mode: the timeline and the playback controls replace the live controls; this backend
    // has no archive, so every tile shows the no-archive picture.
    ASSERT_TRUE(click(window, findItem(window, "archiveButton")));
    QQuickItem* playback = findItem(window, "playbackControls");
    ASSERT_TRUE(waitUntil([&] { return playback && playback->isVisible(); }));
    EXPECT_FALSE(findItem(window, "liveControls")->isVisible());
    ASSERT_TRUE(waitUntil(
        [&] {
            QQuickItem* cell = findItem(window, "splitterCell0");
            return cell && cell->property("errorCode").toInt() == 3001;
        },
        15000));
    QTest::qWait(300);
    window->grabWindow().save(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/video_page_archive.png"));

    engine.reset();
    root->setEngine(nullptr);
    root->shutdownGuard(0);
    EXPECT_TRUE(waitUntil([&] { return recorder.stateJson()["sessions"] == 0; }));
}

} // namespace

int main(int argc, char** argv)
{
    // A private data folder, a real X display with Mesa's software OpenGL.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("ZENTRAVO_UPDATE_URL", "http://127.0.0.1:9/Zentravo/Win/Zentravo.info");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
