// Journeys through the extra video windows: windows added from the title bar, filled from the tree's
// menu, a tile moved from one window to the other, and everything back after a restart; a window's
// video map with its picture, a pin and a preview that plays, opened and closed many times.
#include "FFmpegCamera.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "Journey.h"
#include "MainController.h"
#include "SiteFixture.h"
#include "VideoWindowsController.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQmlExpression>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using e2e::Journey;
using nlohmann::json;

json site(const char* id, const char* kind, int channels)
{
    json device = zsim::testing::smallDevice(id, 1, kind, channels, 2);
    for (auto& channel : device["channels"]) {
        for (const char* stream : {"main", "sub"}) {
            channel[stream]["width"] = 320;
            channel[stream]["height"] = 180;
        }
    }
    return {{"devices", json::array({device})}, {"discovery", {{"port", 0}}}};
}

DeviceTree::Device treeDevice(Journey& journey, const char* id, int channels)
{
    DeviceTree::Device device;
    device.setName(QString::fromLatin1(id));
    device.udid = DeviceTree::UDID::Enum(1);
    device.deviceType = channels > 1 ? DeviceTree::DeviceType::DVR : DeviceTree::DeviceType::IPC;
    device.connectionType = DeviceTree::ConnectionType::IP;
    device.address = QString::fromStdString(journey.site().host(id));
    device.mediaPort = journey.site().port(id);
    device.login = "admin";
    device.password = "secret";
    device.channelCount = channels;
    return device;
}

QQuickWindow* topLevel(const QString& objectName)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && quick->objectName() == objectName && quick->isVisible())
            return quick;
    }
    return nullptr;
}

QQuickWindow* waitWindow(Journey& journey, const QString& objectName)
{
    QQuickWindow* found = nullptr;
    journey.waitFor([&] { return (found = topLevel(objectName)) && found->isExposed(); },
                    "window " + objectName.toStdString() + " is shown", 15000);
    return found;
}

QQuickItem* findIn(QQuickWindow* window, const QString& name)
{
    return window ? Journey::findIn(window->contentItem(), name) : nullptr;
}

QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void save(QQuickWindow* window, const QString& name)
{
    QDir().mkpath(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR));
    window->grabWindow().save(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/") + name);
}

// The window's cameras all decode pictures.
bool playing(int windowID, int count)
{
    FFmpegCameraManager* manager = FFmpegCameraManagerWindowsList::instance().getManager(windowID);
    if (manager->getChannelsCount() != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (!manager->camera(i) || manager->camera(i)->decoder().video().decodedPictures() < 3)
            return false;
    return true;
}

int channels(VideoWindowsController* controller, int windowID)
{
    WindowItem* item = controller->getWindowItem(windowID);
    return item ? item->size() : -1;
}

// The visible item that shows this text (a menu entry has no name of its own).
QQuickItem* withText(QQuickItem* root, const QString& text)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->property("text").toString() == text && root->width() > 0)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = withText(child, text))
            return found;
    return nullptr;
}

void closeAssistant(Journey& journey)
{
    if (journey.find(QStringLiteral("pageAdd")))
        journey.click(QStringLiteral("closeWizardButton"));
}

TEST(WindowsJourney, TwoWindowsKeepTheirViewsAndNumbersAcrossARestart)
{
    Journey journey(site("nvr", "recorder", 4), "video-windows");
    ASSERT_TRUE(journey.start());
    closeAssistant(journey);
    auto* controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    ASSERT_NE(controller, nullptr);
    const DeviceTree::Device recorder = treeDevice(journey, "nvr", 4);
    ASSERT_TRUE(MainController::instance()->deviceTreeManager()->model()->appendDevice(recorder).isValid());

    // Two windows from the title bar's add button, numbered 1 and 2.
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    QQuickWindow* first = waitWindow(journey, "videoWindow1");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    QQuickWindow* second = waitWindow(journey, "videoWindow2");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(controller->getWindowCount(), 2);
    const int id1 = controller->indexToID(0);
    const int id2 = controller->indexToID(1);
    ASSERT_GT(id1, 0);
    ASSERT_GT(id2, 0);
    EXPECT_NE(journey.find(QStringLiteral("windowButtonOpen1")), nullptr);
    EXPECT_NE(journey.find(QStringLiteral("windowButtonOpen2")), nullptr);

    // The recorder plays on window 1: the tree menu's answer "play on monitor 1" for its row (the
    // menu's cascade does not open under the virtual display's missing window manager).
    QQuickItem* row = journey.item(QStringLiteral("treeRow_") + recorder.getName());
    ASSERT_NE(row, nullptr);
    QAbstractItemModel* treeModel = journey.model("deviceTreeModel");
    ASSERT_NE(treeModel, nullptr);
    const QModelIndex recorderRow = treeModel->index(0, 0);
    ASSERT_TRUE(recorderRow.isValid());
    QMetaObject::invokeMethod(journey.window(), "contextMenuClicked",
                              Q_ARG(QVariant, QVariant::fromValue(recorderRow)), Q_ARG(QVariant, 1),
                              Q_ARG(QVariant, 0));
    ASSERT_TRUE(journey.waitFor([&] { return playing(id1, 4); }, "window 1 plays four cameras", 30000));
    ASSERT_TRUE(
        journey.waitFor([&] { return findIn(first, "splitterCell3") != nullptr; }, "window 1's grid"));
    QTest::qWait(300);
    save(first, "video_windows_1_before.png");

    // Tile 3 (position 2) of window 1 dropped on window 2, with the payload that the tile's drag carries
    // (the system drag itself cannot be driven from here).
    QQuickItem* tile = findIn(first, "splitterCell2");
    ASSERT_NE(tile, nullptr);
    // The tile's own document holds the drag (its children were made in that document's context).
    ASSERT_FALSE(tile->childItems().isEmpty());
    QQmlExpression carried(qmlContext(tile->childItems().first()), tile,
                           QStringLiteral("dragProxy.Drag.mimeData[\"text/plain\"]"));
    const QString text = carried.evaluate().toString();
    ASSERT_FALSE(carried.hasError()) << carried.error().toString().toStdString();
    const QJsonObject carriedObject = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(carriedObject.value("windowID").toInt(), id1) << text.toStdString();
    EXPECT_EQ(carriedObject.value("position").toInt(-1), 2) << text.toStdString();
    QMimeData payload;
    payload.setText(text);
    const QPoint at(second->width() / 2, second->height() / 2);
    QDragEnterEvent enter(at, Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(second, &enter);
    QDragMoveEvent over(at, Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(second, &over);
    QDropEvent drop(at, Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(second, &drop);
    ASSERT_TRUE(
        journey.waitFor([&] { return channels(controller, id1) == 3 && channels(controller, id2) == 1; },
                        "the channel moved"));
    ASSERT_TRUE(journey.waitFor([&] { return playing(id1, 3) && playing(id2, 1); },
                                "both windows play their new views", 30000));
    EXPECT_EQ(FFmpegCameraManagerWindowsList::instance().getManager(id2)->camera(0)->channel(), 2);
    ASSERT_TRUE(
        journey.waitFor([&] { return findIn(second, "splitterCell0") != nullptr; }, "window 2's tile"));
    QTest::qWait(300);
    // Window 2 answers its own popups: its snapshot's message opens there, not in the main window.
    QQuickItem* snapshot = findIn(second, "snapshotButton");
    ASSERT_NE(snapshot, nullptr);
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, centreOf(snapshot));
    ASSERT_TRUE(journey.waitFor([&] { return findIn(second, "choice_1") != nullptr; }, "window 2's message"));
    EXPECT_EQ(journey.find(QStringLiteral("choice_1")), nullptr);
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, centreOf(findIn(second, "choice_1")));
    ASSERT_TRUE(journey.waitFor([&] { return findIn(second, "choice_1") == nullptr; }, "the message closes"));
    save(first, "video_windows_1.png");
    save(second, "video_windows_2.png");
    journey.savePicture("main-window-buttons");

    // Quit and start again: both windows come back with their ids, numbers, views and cameras.
    journey.stop();
    ASSERT_TRUE(journey.start());
    closeAssistant(journey);
    controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    ASSERT_NE(controller, nullptr);
    first = waitWindow(journey, "videoWindow1");
    second = waitWindow(journey, "videoWindow2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(controller->getWindowCount(), 2);
    EXPECT_EQ(controller->indexToID(0), id1);
    EXPECT_EQ(controller->indexToID(1), id2);
    EXPECT_EQ(channels(controller, id1), 3);
    EXPECT_EQ(channels(controller, id2), 1);
    QQuickItem* title = findIn(second, "videoWindowTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->property("text").toString().endsWith(QStringLiteral(" 2")));
    EXPECT_TRUE(journey.waitFor([&] { return playing(id1, 3) && playing(id2, 1); },
                                "the restored windows play", 30000));
}

// The title bar's window buttons: disable and reopen a window, delete the first and the second
// becomes number 1.
TEST(WindowsJourney, WindowButtonsDisableReopenAndDeleteWindows)
{
    Journey journey(site("nvr", "recorder", 1), "window-buttons");
    ASSERT_TRUE(journey.start());
    closeAssistant(journey);
    auto* controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    ASSERT_NE(waitWindow(journey, "videoWindow1"), nullptr);
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    ASSERT_NE(waitWindow(journey, "videoWindow2"), nullptr);
    const int id1 = controller->indexToID(0);
    const int id2 = controller->indexToID(1);

    ASSERT_TRUE(journey.click(QStringLiteral("windowButtonMenu1")));
    ASSERT_NE(journey.item(QStringLiteral("windowMenuToggle1")), nullptr);
    QTest::qWait(300);
    journey.savePicture("window-menu");
    ASSERT_TRUE(journey.click(QStringLiteral("windowMenuToggle1")));
    ASSERT_TRUE(journey.waitFor([&] { return topLevel(QStringLiteral("videoWindow1")) == nullptr; },
                                "window 1 closes"));
    EXPECT_FALSE(controller->getWindowItem(id1)->windowEnabled());
    QQuickItem* open1 = journey.item(QStringLiteral("windowButtonOpen1"));
    ASSERT_NE(open1, nullptr);
    EXPECT_TRUE(open1->property("imageSource").toString().endsWith(QStringLiteral("window_1_disabled.png")));
    journey.click(open1);
    ASSERT_NE(waitWindow(journey, "videoWindow1"), nullptr);
    EXPECT_TRUE(controller->getWindowItem(id1)->windowEnabled());

    ASSERT_TRUE(journey.click(QStringLiteral("windowButtonMenu1")));
    ASSERT_TRUE(journey.click(QStringLiteral("windowMenuDelete1")));
    ASSERT_TRUE(journey.waitFor([&] { return controller->getWindowCount() == 1; }, "window 1 is deleted"));
    EXPECT_EQ(controller->getWindowItem(id1), nullptr);
    EXPECT_EQ(controller->indexToID(0), id2);
    QQuickWindow* remaining = waitWindow(journey, "videoWindow1");
    ASSERT_NE(remaining, nullptr);
    EXPECT_EQ(remaining->property("windowID").toInt(), id2);
    EXPECT_EQ(remaining->title(), QStringLiteral("Monitor 1"));
    EXPECT_TRUE(journey.waitFor([&] { return journey.find(QStringLiteral("windowButtonOpen2")) == nullptr; },
                                "one window button is left"));
    journey.savePicture("one-window-left");
}

TEST(WindowsJourney, WindowMovesAreSavedOnceWhenTheyEnd)
{
    Journey journey(site("nvr", "recorder", 1), "video-window-moves");
    ASSERT_TRUE(journey.start());
    closeAssistant(journey);
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    QQuickWindow* window = waitWindow(journey, "videoWindow1");
    ASSERT_NE(window, nullptr);
    auto* controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    WindowItem* item = controller->getWindowItem(controller->indexToID(0));
    QTest::qWait(800); // what opening the window asked for is written
    ConfigSaver* saver = MainController::instance()->configSaver();
    const int before = saver->saveCount();
    for (int step = 1; step <= 40; ++step) {
        window->setX(100 + step * 5);
        QTest::qWait(5);
    }
    ASSERT_TRUE(journey.waitFor([&] { return item->windowGeometry().x() == 300; }, "the move is stored"));
    QTest::qWait(800);
    EXPECT_EQ(saver->saveCount() - before, 1);
}

TEST(WindowsJourney, AMapWithAPinPlaysItsPreviewAndSurvivesManyOpensAndCloses)
{
    Journey journey(site("cam", "camera", 1), "video-map");
    ASSERT_TRUE(journey.start());
    closeAssistant(journey);
    auto* controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    QQuickWindow* window = waitWindow(journey, "videoWindow1");
    ASSERT_NE(window, nullptr);
    const int id = controller->indexToID(0);
    controller->setViewItem(id, QVariant::fromValue(treeDevice(journey, "cam", 1)));

    // The title bar's switch turns the window to its map; the picture comes from a file URL.
    QQuickItem* toggle = findIn(window, "pageSwitch");
    ASSERT_NE(toggle, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(toggle));
    ASSERT_TRUE(journey.waitFor([&] { return findIn(window, "pageVideoMap") != nullptr; }, "the map page"));
    QImage plan(800, 500, QImage::Format_RGB32);
    plan.fill(QColor("#f4f1e8"));
    {
        QPainter painter(&plan);
        painter.setPen(QPen(QColor("#2a3e49"), 8));
        painter.drawRect(40, 40, 720, 420);
        painter.drawLine(400, 40, 400, 300);
        painter.drawLine(40, 260, 300, 260);
    }
    const QString planPath = QDir(journey.dataDir()).filePath(QStringLiteral("plan.png"));
    ASSERT_TRUE(plan.save(planPath));
    WindowItem* item = controller->getWindowItem(id);
    ASSERT_TRUE(item->setVideoMapImage(QUrl::fromLocalFile(planPath).toString()));
    QQuickItem* image = findIn(window, "mapImage");
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(
        journey.waitFor([&] { return image->property("status").toInt() == 1; }, "the map picture shows"));

    // The pin is dragged to a new place, which the window keeps.
    QQuickItem* pin = nullptr;
    ASSERT_TRUE(journey.waitFor([&] { return (pin = findIn(window, "mapPin0")) != nullptr; }, "the pin"));
    item->setChannelCoord(0, QPointF(0.1, 0.1));
    pin->setProperty("fx", 0.1);
    pin->setProperty("fy", 0.1);
    QTest::qWait(50);
    const QPoint from = centreOf(pin);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window, from + QPoint(step * 20, step * 10), 10);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(200, 100), 10);
    // 200 and 100 pixels of the painted picture, stored as fractions of it.
    const QRectF painted = findIn(window, "pageVideoMap")->property("border").toRectF();
    ASSERT_GT(painted.width(), 0);
    const QPointF placed = item->getChannelCoord(0);
    EXPECT_NEAR(placed.x(), 0.1 + 200 / painted.width(), 0.005);
    EXPECT_NEAR(placed.y(), 0.1 + 100 / painted.height(), 0.005);
    QTest::qWait(500); // past the double-click interval of the drag's last click

    // A double click on the pin opens its preview, which plays the camera.
    auto previewOpen = [&] { return topLevel(QStringLiteral("previewWindow0")) != nullptr; };
    auto toggleAt = [&] {
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(pin));
        QCoreApplication::processEvents();
    };
    PreviewRegistry& previews = controller->previews();
    toggleAt();
    ASSERT_TRUE(journey.waitFor(previewOpen, "the preview opens"));
    ASSERT_TRUE(journey.waitFor(
        [&] {
            const FFmpegCamera* camera = previews.camera(id, 0);
            return camera && camera->decoder().video().decodedPictures() >= 5;
        },
        "the preview plays", 20000));
    EXPECT_TRUE(item->getVideoWindowState(0));
    QTest::qWait(300);
    save(window, "video_map.png");
    save(topLevel(QStringLiteral("previewWindow0")), "video_map_preview.png");

    // Fifty opens and closes, every other one closed while its login may still run.
    for (int round = 0; round < 50; ++round) {
        toggleAt();
        ASSERT_TRUE(journey.waitFor([&] { return !previewOpen(); }, "the preview closes"));
        QTest::qWait(450);
        toggleAt();
        ASSERT_TRUE(journey.waitFor(previewOpen, "the preview opens again"));
        if (round % 2)
            ASSERT_TRUE(
                journey.waitFor([&] { return previews.isPlaying(id, 0); }, "the preview starts", 15000));
        QTest::qWait(450);
    }
    ASSERT_TRUE(journey.waitFor([&] { return previews.isPlaying(id, 0); }, "the last preview plays", 15000));
    EXPECT_EQ(previews.count(), 1);

    // Quit with the preview open, and start again: the map, its pin and the open preview return.
    journey.stop();
    ASSERT_TRUE(journey.start());
    closeAssistant(journey);
    controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    window = waitWindow(journey, "videoWindow1");
    ASSERT_NE(window, nullptr);
    item = controller->getWindowItem(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->windowType(), WindowItem::VideoMap);
    EXPECT_FALSE(item->videoMapImageBase64().isEmpty());
    EXPECT_NEAR(item->getChannelCoord(0).x(), placed.x(), 1e-4);
    ASSERT_TRUE(journey.waitFor([&] { return findIn(window, "mapPin0") != nullptr; }, "the pin is back"));
    ASSERT_TRUE(journey.waitFor(previewOpen, "the preview reopens"));
    ASSERT_TRUE(journey.waitFor([&] { return controller->previews().isPlaying(id, 0); }, "it plays", 15000));
    journey.stop();
    // Every preview login ended with its preview.
    EXPECT_EQ(journey.site().device("cam").stateJson()["sessions"], 0);
}

} // namespace
