#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "VideoQmlTypes.h"
#include "WaitUntil.h"
#include "testing/TestBackend.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const char* const kGrid = R"(
import QtQuick 2.15
import OpenGLVideoStreamView 1.0

Grid {
    width: 640; height: 360
    columns: 2
    Repeater {
        model: 4
        OpenGLVideoStreamView {
            width: 320; height: 180
            index: model.index
            Component.onCompleted: {
                clean()
                var manager = ffmpegCameraManagerWindowsList.getMainManager()
                manager.setVideoOutput(index, this)
                manager.playLive(index, false)
            }
        }
    }
}
)";

bool differs(const QImage& a, const QImage& b, const QRect& area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return changed > 20;
}

// Four cameras of one recorder through the device layer in a 2x2 grid of the QML item: four moving
// pictures. The screenshot stays in the build tree as an artifact.
TEST(VideoGrid, FourCamerasOfOneRecorderShowMovingPictures)
{
    zsdk::testing::TestBackendConfig config;
    config.stream.width = 320;
    config.stream.height = 180;
    config.channels = 4;
    auto stats = zsdk::testing::installTestBackend(1, config);
    ASSERT_TRUE(ZSDK_init(nullptr));
    registerVideoQmlTypes();

    FFmpegCameraManager* manager = FFmpegCameraManagerWindowsList::instance().getMainManager();
    QList<ConnectionInfo> sources;
    for (int channel = 0; channel < 4; ++channel) {
        ConnectionInfo source;
        source.address = "127.0.0.1";
        source.connectionType = 1;
        source.udid = 1;
        source.channel = channel;
        source.login = "admin";
        source.password = "admin";
        sources.append(source);
    }
    manager->createCameras(sources, {}, true);
    ASSERT_EQ(manager->getChannelsCount(), 4);
    EXPECT_EQ(stats->backendsCreated.load(), 1); // one login for the four channels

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
        ASSERT_TRUE(waitUntil([&] { return stats->liveStarts.load() == 4; }));
        QTest::qWait(1500);
        const QImage first = view.grabWindow();
        QTest::qWait(400);
        const QImage second = view.grabWindow();
        second.save(QStringLiteral("video_grid_2x2.png"));
        for (int i = 0; i < 4; ++i) {
            const QRect cell((i % 2) * 320, (i / 2) * 180, 320, 180);
            EXPECT_TRUE(differs(first, second, cell)) << "camera " << i << " does not move";
            const QColor centre = second.pixelColor(cell.center());
            EXPECT_NE(centre, QColor(Qt::darkGreen)) << "camera " << i;
        }
        manager->clean(); // unbinds the items before QML destroys them
    }
    EXPECT_EQ(stats->liveStops.load(), 4);
    ZSDK_cleanup(nullptr);
}

} // namespace
