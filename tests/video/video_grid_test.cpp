#include "ChannelLabel.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "SiteFixture.h"
#include "VideoQmlTypes.h"
#include "WaitUntil.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>
#include <array>
#include <gtest/gtest.h>

namespace {

constexpr int kTileWidth = 640;
constexpr int kTileHeight = 360;

const char* const kGrid = R"(
import QtQuick 2.15
import OpenGLVideoStreamView 1.0

Grid {
    width: 1280; height: 720
    columns: 2
    Repeater {
        model: 4
        OpenGLVideoStreamView {
            width: 640; height: 360
            index: model.index
            Component.onCompleted: {
                clean()
                var manager = ffmpegCameraManagerWindowsList.getMainManager()
                manager.setVideoOutput(index, this)
                manager.playLive(index, true)
            }
        }
    }
}
)";

// A recorder with four channels whose main streams fill a tile pixel for pixel, so that the label the
// simulated camera draws can be read back from the screen.
nlohmann::json gridSite()
{
    auto recorder = zsim::testing::smallDevice("nvr", 1, "recorder", 4);
    recorder["analogChannels"] = 4;
    for (auto& channel : recorder["channels"]) {
        channel["main"]["width"] = kTileWidth;
        channel["main"]["height"] = kTileHeight;
    }
    return {{"devices", nlohmann::json::array({recorder})}};
}

bool moves(const QImage& a, const QImage& b, const QRect& area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return changed > 200;
}

// The camera's label "NVR CHn MAIN": the digit n is its seventh character.
constexpr int kDigitPosition = 6;

QRect tileRect(int i)
{
    return {(i % 2) * kTileWidth, (i / 2) * kTileHeight, kTileWidth, kTileHeight};
}

// Four channels of one simulated recorder, reached through the real path (one login through the layer
// and the vendor library, four live streams, decoders, the QML item) in a 2x2 grid: four moving
// pictures, each of its own channel. The screenshot stays in the build tree as an artifact.
TEST(VideoGrid, FourChannelsOfASimulatedRecorderShowMovingPictures)
{
    zsim::testing::RunningSite site(gridSite());
    zsim::Device& recorder = site.device("nvr");
    ASSERT_TRUE(ZSDK_init(nullptr));
    registerVideoQmlTypes();

    FFmpegCameraManager* manager = FFmpegCameraManagerWindowsList::instance().getMainManager();
    QList<ConnectionInfo> sources;
    for (int channel = 0; channel < 4; ++channel) {
        ConnectionInfo source;
        source.address = QString::fromStdString(recorder.address());
        source.mediaPort = recorder.port();
        source.connectionType = 1;
        source.udid = 1;
        source.channel = channel;
        source.login = "admin";
        source.password = "secret";
        sources.append(source);
    }
    manager->createCameras(sources, {}, true);
    ASSERT_EQ(manager->getChannelsCount(), 4);
    EXPECT_EQ(recorder.stateJson()["sessions"], 1); // one login for the four channels

    {
        QQuickView view;
        view.rootContext()->setContextProperty("ffmpegCameraManagerWindowsList",
                                               &FFmpegCameraManagerWindowsList::instance());
        view.setColor(Qt::darkGreen);
        QQmlComponent component(view.engine());
        component.setData(kGrid, QUrl());
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        view.setContent(QUrl(), &component, component.create());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(waitUntil([&] { return recorder.activeStreams() == 4; }, 10000));
        // Every stream has reached a key frame and its pictures are on screen.
        ASSERT_TRUE(waitUntil(
            [&] {
                for (int i = 0; i < 4; ++i)
                    if (manager->camera(i)->decoder().video().decodedPictures() < 5)
                        return false;
                return true;
            },
            10000));
        // Every tile moves: a later picture of each stream reaches the screen.
        const QImage first = view.grabWindow();
        QImage second;
        waitUntil(
            [&] {
                second = view.grabWindow();
                for (int i = 0; i < 4; ++i)
                    if (!moves(first, second, tileRect(i)))
                        return false;
                return true;
            },
            10000);
        const QString artifacts = QStringLiteral(ZENTRAVO_ARTIFACTS_DIR);
        QDir().mkpath(artifacts);
        EXPECT_TRUE(second.save(artifacts + "/video_grid_2x2.png"));
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(moves(first, second, tileRect(i))) << "camera " << i << " does not move";
            EXPECT_EQ(testsupport::channelShown(second, tileRect(i), kDigitPosition), i + 1)
                << "camera " << i;
        }
        manager->clean(); // unbinds the items before QML destroys them
    }
    EXPECT_TRUE(waitUntil([&] { return recorder.activeStreams() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return recorder.stateJson()["sessions"] == 0; }));
    ZSDK_cleanup(nullptr);
}

} // namespace
