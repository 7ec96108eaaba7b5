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
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQmlExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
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

QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The window has `count` cameras and the first `shown` of them (those on the grid's first page;
// all by default) decode pictures.
bool playing(int windowID, int count, int shown = -1)
{
    FFmpegCameraManager* manager = FFmpegCameraManagerWindowsList::instance().getManager(windowID);
    if (manager->getChannelsCount() != count)
        return false;
    for (int i = 0; i < (shown < 0 ? count : shown); ++i)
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

// A drag entering the window, moving and dropping at its centre with this payload: the system drags
// of the tiles and the tree rows cannot be driven from here.
// The global place of the last pointer move a window got.
class PointerWatch : public QObject
{
public:
    explicit PointerWatch(QWindow* window) { window->installEventFilter(this); }
    QPoint last() const { return m_last; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove)
            m_last = static_cast<QMouseEvent*>(event)->globalPos();
        return false;
    }

private:
    QPoint m_last{-1, -1};
};

void dropOn(QQuickWindow* window, const QString& format, const QByteArray& data)
{
    QMimeData payload;
    payload.setData(format, data);
    const QPoint at(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent over(at, Qt::CopyAction | Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &over);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

TEST(WindowsJourney, TwoWindowsKeepTheirViewsAndNumbersAcrossARestart)
{
    Journey journey(site("nvr", "recorder", 4), "video-windows");
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());
    auto* controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    ASSERT_NE(controller, nullptr);
    const DeviceTree::Device recorder = treeDevice(journey, "nvr", 4);
    ASSERT_TRUE(MainController::instance()->deviceTreeManager()->model()->appendDevice(recorder).isValid());

    // Two windows from the title bar's add button, numbered 1 and 2.
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    QQuickWindow* first = journey.waitWindow("videoWindow1");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    QQuickWindow* second = journey.waitWindow("videoWindow2");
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
    ASSERT_TRUE(journey.waitFor([&] { return Journey::findIn(first, "splitterCell3") != nullptr; },
                                "window 1's grid"));
    ASSERT_TRUE(journey.waitSettled(Journey::findIn(first, "splitterCell3"), "window 1's grid is drawn"));
    Journey::save(first, "video_windows_1_before.png");

    // Tile 3 (position 2) of window 1 dropped on window 2, with the payload that the tile's drag carries
    // (the system drag itself cannot be driven from here).
    QQuickItem* tile = Journey::findIn(first, "splitterCell2");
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
    dropOn(second, QStringLiteral("text/plain"), text.toUtf8());
    ASSERT_TRUE(
        journey.waitFor([&] { return channels(controller, id1) == 3 && channels(controller, id2) == 1; },
                        "the channel moved"));
    ASSERT_TRUE(journey.waitFor([&] { return playing(id1, 3) && playing(id2, 1); },
                                "both windows play their new views", 30000));
    EXPECT_EQ(FFmpegCameraManagerWindowsList::instance().getManager(id2)->camera(0)->channel(), 2);
    ASSERT_TRUE(journey.waitFor([&] { return Journey::findIn(second, "splitterCell0") != nullptr; },
                                "window 2's tile"));
    // Window 2 answers its own popups: its snapshot's message opens there, not in the main window.
    QQuickItem* snapshot = nullptr;
    ASSERT_TRUE(
        journey.waitFor([&] { return (snapshot = Journey::findIn(second, "snapshotButton")) != nullptr; },
                        "window 2's snapshot button"));
    ASSERT_TRUE(journey.waitSettled(snapshot, "window 2's snapshot button stays in place"));
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, centreOf(snapshot));
    QQuickItem* choice = nullptr;
    ASSERT_TRUE(journey.waitFor([&] { return (choice = Journey::findIn(second, "choice_1")) != nullptr; },
                                "window 2's message"));
    EXPECT_EQ(Journey::findIn(journey.window(), QStringLiteral("choice_1")), nullptr);
    ASSERT_TRUE(journey.waitSettled(choice, "window 2's message has opened"));
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, centreOf(choice));
    ASSERT_TRUE(journey.waitFor([&] { return Journey::findIn(second, "choice_1") == nullptr; },
                                "the message closes"));

    // The recorder dragged from the tree joins window 2's view and plays there: the row's drag starts
    // in the tree, and window 2 gets the drop with the data that drag carries once it leaves the main
    // window. Data naming no drag of this program is refused.
    QQuickWindow* main = journey.window();
    const QPoint rowAt = centreOf(row);
    QTest::mousePress(main, Qt::LeftButton, Qt::NoModifier, rowAt);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(main, rowAt + QPoint(0, 5 * step));
    QQuickItem* draggable = journey.item(QStringLiteral("draggableItem"));
    ASSERT_NE(draggable, nullptr);
    ASSERT_TRUE(
        journey.waitFor([&] { return draggable->property("active").toBool(); }, "the row's drag starts"));
    const QString treePayload = draggable->property("payload").toString();
    const QJsonObject named = QJsonDocument::fromJson(treePayload.toUtf8()).object();
    ASSERT_TRUE(named.contains("treeDrag")) << treePayload.toStdString();
    QJsonObject stranger = named;
    stranger["treeDrag"] = named.value("treeDrag").toInt() + 1;
    for (const QByteArray& refused :
         {QJsonDocument(stranger).toJson(), QByteArray("{not json"), QByteArray()})
        dropOn(second, QStringLiteral("treeViewDrag"), refused);
    // A refusal leaves no state to wait on: nothing may change while the events of a while run.
    QTest::qWait(300);
    EXPECT_EQ(channels(controller, id2), 1);
    EXPECT_TRUE(draggable->property("active").toBool());
    dropOn(second, QStringLiteral("treeViewDrag"), treePayload.toUtf8());
    ASSERT_TRUE(
        journey.waitFor([&] { return channels(controller, id2) == 5; }, "the recorder joins window 2"));
    EXPECT_FALSE(draggable->property("active").toBool());
    QTest::mouseRelease(main, Qt::LeftButton, Qt::NoModifier, rowAt + QPoint(0, 20));
    EXPECT_EQ(channels(controller, id1), 3);
    // Its four channels follow the moved one; the grid's first page (four tiles) plays.
    ASSERT_TRUE(journey.waitFor([&] { return playing(id2, 5, 4); }, "window 2 plays its first page", 30000));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(FFmpegCameraManagerWindowsList::instance().getManager(id2)->camera(i)->channel(),
                  i == 0 ? 2 : i - 1);
    ASSERT_TRUE(journey.waitFor([&] { return Journey::findIn(second, "splitterCell3") != nullptr; },
                                "window 2's new tiles"));

    // Window 2's export dialog opens in window 2, not in the main window. The simulated recorder has
    // no archive, so the archive controls holding the export button stay hidden: the page's export
    // is asked for as that button asks.
    QQuickItem* secondPage = Journey::findIn(second, "pageVideo");
    ASSERT_NE(secondPage, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(secondPage, "openExport"));
    ASSERT_TRUE(journey.waitFor(
        [&] {
            QQuickItem* dialog = Journey::findIn(second, "dialogTimeRange");
            return dialog && dialog->isVisible();
        },
        "window 2's export dialog"));
    EXPECT_EQ(Journey::findIn(journey.window(), QStringLiteral("dialogTimeRange")), nullptr);
    ASSERT_TRUE(
        journey.waitSettled(Journey::findIn(second, "dialogTimeRange"), "the export dialog has opened"));
    Journey::save(second, "video_windows_2_export.png");
    QQuickItem* cancel = nullptr;
    ASSERT_TRUE(journey.waitFor([&] { return (cancel = Journey::findIn(second, "cancelButton")) != nullptr; },
                                "the export dialog's cancel button"));
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, centreOf(cancel));
    ASSERT_TRUE(journey.waitFor([&] { return Journey::findIn(second, "dialogTimeRange") == nullptr; },
                                "the export dialog closes"));

    Journey::save(first, "video_windows_1.png");
    Journey::save(second, "video_windows_2.png");
    journey.savePicture("main-window-buttons");

    // Quit and start again: both windows come back with their ids, numbers, views and cameras.
    journey.stop();
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());
    controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    ASSERT_NE(controller, nullptr);
    first = journey.waitWindow("videoWindow1");
    second = journey.waitWindow("videoWindow2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(controller->getWindowCount(), 2);
    EXPECT_EQ(controller->indexToID(0), id1);
    EXPECT_EQ(controller->indexToID(1), id2);
    EXPECT_EQ(channels(controller, id1), 3);
    EXPECT_EQ(channels(controller, id2), 5);
    QQuickItem* title = Journey::findIn(second, "videoWindowTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->property("text").toString().endsWith(QStringLiteral(" 2")));
    EXPECT_TRUE(journey.waitFor([&] { return playing(id1, 3) && playing(id2, 5, 4); },
                                "the restored windows play", 30000));
}

// A tree row dragged with the real pointer out of the main window onto an extra window: the drag
// goes on as a system drag there, and the window plays the row's device. The pointer is moved
// through the X server (xdotool), as a person's would; without the tool the journey is skipped.
TEST(WindowsJourneyRealPointer, ATreeRowDraggedOutOfTheMainWindowPlaysOnAnExtraWindow)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    Journey journey(site("cam", "camera", 2), "tree-drag");
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());
    auto* controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    ASSERT_NE(controller, nullptr);
    const DeviceTree::Device camera = treeDevice(journey, "cam", 2);
    ASSERT_TRUE(MainController::instance()->deviceTreeManager()->model()->appendDevice(camera).isValid());
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    QQuickWindow* extra = journey.waitWindow("videoWindow1");
    ASSERT_NE(extra, nullptr);
    const int id = controller->indexToID(0);
    QQuickWindow* main = journey.window();
    // Side by side, so that the pointer leaves the main window before it reaches the extra one.
    main->setPosition(0, 0);
    extra->setPosition(main->width() + 20, 0);
    ASSERT_TRUE(journey.waitFor(
        [&] {
            return main->position() == QPoint(0, 0) && extra->x() > main->width() && main->isExposed() &&
                   extra->isExposed();
        },
        "the windows side by side"));

    QQuickItem* row = journey.item(QStringLiteral("treeRow_") + camera.getName());
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(journey.waitSettled(row, "the camera's row stays in place"));
    const QPoint from = main->mapToGlobal(centreOf(row));
    const QPoint to = extra->mapToGlobal(QPoint(extra->width() / 2, extra->height() / 2));
    QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                      QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int i = 1; i <= 12; ++i) {
        const QPoint at = from + (to - from) * i / 12;
        steps << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove")
              << QString::number(at.x()) << QString::number(at.y());
    }
    // The press and the moves run on their own; the button goes up only once the system drag runs
    // (its loop holds this thread, so a timer inside that loop lets it go), or after a long while
    // when it never starts.
    QProcess pointer;
    pointer.start(xdotool, steps);
    ASSERT_TRUE(pointer.waitForStarted());
    QObject* draggable = main->property("draggable").value<QObject*>();
    ASSERT_NE(draggable, nullptr);
    QProcess release;
    bool dragRan = false;
    QElapsedTimer clock;
    clock.start();
    QTimer releaser;
    releaser.setInterval(50);
    QObject::connect(&releaser, &QTimer::timeout, [&] {
        if (pointer.state() != QProcess::NotRunning || release.state() != QProcess::NotRunning)
            return;
        // This thread runs no event loop of its own here: a loop level is the system drag's.
        dragRan = dragRan || QThread::currentThread()->loopLevel() > 0;
        if (!dragRan && clock.elapsed() < 20000)
            return;
        releaser.stop();
        release.start(xdotool,
                      {QStringLiteral("mousemove"), QString::number(to.x() + 4), QString::number(to.y()),
                       QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove"),
                       QString::number(to.x()), QString::number(to.y()), QStringLiteral("sleep"),
                       QStringLiteral("0.3"), QStringLiteral("mouseup"), QStringLiteral("1")});
    });
    releaser.start();
    EXPECT_TRUE(
        journey.waitFor([&] { return channels(controller, id) == 2; }, "the camera joins window 1", 40000));
    EXPECT_TRUE(dragRan);
    EXPECT_TRUE(
        journey.waitFor([&] { return !releaser.isActive() && release.state() == QProcess::NotRunning; },
                        "the pointer is released", 40000));
    // The row's drag has ended with the system drag: its label is gone.
    EXPECT_EQ(journey.find(QStringLiteral("draggableItem")), nullptr);
    EXPECT_TRUE(journey.waitFor([&] { return playing(id, 2); }, "window 1 plays the camera", 30000));
    EXPECT_TRUE(journey.waitSettled(extra->contentItem(), "window 1 draws its pictures"));
    Journey::save(extra, "video_windows_tree_drop.png");

    // The button went up over the other window: moving over the tree without it drags nothing.
    PointerWatch pointerSeen(main);
    const QPoint hoverEnd(from.x(), from.y() + 40);
    QProcess hover;
    hover.start(xdotool, {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                          QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove"),
                          QString::number(from.x()), QString::number(from.y() + 40)});
    ASSERT_TRUE(hover.waitForStarted());
    EXPECT_TRUE(journey.waitFor([&] { return hover.state() == QProcess::NotRunning; }, "the pointer moved"));
    EXPECT_TRUE(
        journey.waitFor([&] { return pointerSeen.last() == hoverEnd; }, "the main window saw the moves"));
    // No drag may start in the moves' wake: a while of events with nothing to wait for.
    QTest::qWait(300);
    EXPECT_EQ(journey.find(QStringLiteral("draggableItem")), nullptr);
}

// The title bar's window buttons: disable and reopen a window, delete the first and the second
// becomes number 1.
TEST(WindowsJourney, WindowButtonsDisableReopenAndDeleteWindows)
{
    Journey journey(site("nvr", "recorder", 1), "window-buttons");
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());
    auto* controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    ASSERT_NE(journey.waitWindow("videoWindow1"), nullptr);
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    ASSERT_NE(journey.waitWindow("videoWindow2"), nullptr);
    const int id1 = controller->indexToID(0);
    const int id2 = controller->indexToID(1);

    ASSERT_TRUE(journey.click(QStringLiteral("windowButtonMenu1")));
    QQuickItem* menuToggle = journey.item(QStringLiteral("windowMenuToggle1"));
    ASSERT_NE(menuToggle, nullptr);
    ASSERT_TRUE(journey.waitSettled(menuToggle, "the window menu has opened"));
    journey.savePicture("window-menu");
    ASSERT_TRUE(journey.click(QStringLiteral("windowMenuToggle1")));
    ASSERT_TRUE(journey.waitFor([&] { return Journey::topLevel(QStringLiteral("videoWindow1")) == nullptr; },
                                "window 1 closes"));
    ASSERT_NE(controller->getWindowItem(id1), nullptr);
    EXPECT_FALSE(controller->getWindowItem(id1)->windowEnabled());
    QQuickItem* open1 = journey.item(QStringLiteral("windowButtonOpen1"));
    ASSERT_NE(open1, nullptr);
    EXPECT_TRUE(open1->property("imageSource").toString().endsWith(QStringLiteral("window_1_disabled.png")));
    journey.click(open1);
    ASSERT_NE(journey.waitWindow("videoWindow1"), nullptr);
    EXPECT_TRUE(controller->getWindowItem(id1)->windowEnabled());

    ASSERT_TRUE(journey.click(QStringLiteral("windowButtonMenu1")));
    ASSERT_TRUE(journey.click(QStringLiteral("windowMenuDelete1")));
    ASSERT_TRUE(journey.waitFor([&] { return controller->getWindowCount() == 1; }, "window 1 is deleted"));
    EXPECT_EQ(controller->getWindowItem(id1), nullptr);
    EXPECT_EQ(controller->indexToID(0), id2);
    QQuickWindow* remaining = journey.waitWindow("videoWindow1");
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
    ASSERT_TRUE(journey.closeAssistant());
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    QQuickWindow* window = journey.waitWindow("videoWindow1");
    ASSERT_NE(window, nullptr);
    auto* controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    ASSERT_NE(controller, nullptr);
    WindowItem* item = controller->getWindowItem(controller->indexToID(0));
    ASSERT_NE(item, nullptr);
    ConfigSaver* saver = MainController::instance()->configSaver();
    const QObject* settle = window->findChild<QObject*>(QStringLiteral("settleTimer"));
    ASSERT_NE(settle, nullptr);
    const auto settled = [&] { return !settle->property("running").toBool() && !saver->isPending(); };
    ASSERT_TRUE(journey.waitFor(settled, "what opening the window asked for is written"));
    const int before = saver->saveCount();
    // A burst of moves closer together than the window's settle time is written once. A busy machine
    // may part the burst: each gap near the settle time (half of it, for the events' own delay) may
    // write once more.
    const int settleMs = settle->property("interval").toInt();
    int partings = 0;
    QElapsedTimer sinceStep;
    sinceStep.start();
    for (int step = 1; step <= 40; ++step) {
        window->setX(100 + step * 5);
        QTest::qWait(5); // a hand's pace of moves, closer together than the settle time
        if (sinceStep.restart() >= settleMs / 2)
            ++partings;
    }
    ASSERT_TRUE(journey.waitFor([&] { return item->windowGeometry().x() == 300 && settled(); },
                                "the move is stored and written"));
    EXPECT_GE(saver->saveCount() - before, 1);
    EXPECT_LE(saver->saveCount() - before, 1 + partings);
}

TEST(WindowsJourney, AMapWithAPinPlaysItsPreviewAndSurvivesManyOpensAndCloses)
{
    Journey journey(site("cam", "camera", 1), "video-map");
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());
    auto* controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(journey.click(QStringLiteral("addWindowButton")));
    QQuickWindow* window = journey.waitWindow("videoWindow1");
    ASSERT_NE(window, nullptr);
    const int id = controller->indexToID(0);
    controller->setViewItem(id, QVariant::fromValue(treeDevice(journey, "cam", 1)));

    // The title bar's switch turns the window to its map; the picture comes from a file URL.
    QQuickItem* toggle = Journey::findIn(window, "pageSwitch");
    ASSERT_NE(toggle, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(toggle));
    ASSERT_TRUE(
        journey.waitFor([&] { return Journey::findIn(window, "pageVideoMap") != nullptr; }, "the map page"));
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
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->setVideoMapImage(QUrl::fromLocalFile(planPath).toString()));
    QQuickItem* image = Journey::findIn(window, "mapImage");
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(
        journey.waitFor([&] { return image->property("status").toInt() == 1; }, "the map picture shows"));

    // The pin is dragged to a new place, which the window keeps.
    QQuickItem* pin = nullptr;
    ASSERT_TRUE(
        journey.waitFor([&] { return (pin = Journey::findIn(window, "mapPin0")) != nullptr; }, "the pin"));
    item->setChannelCoord(0, QPointF(0.1, 0.1));
    pin->setProperty("fx", 0.1);
    pin->setProperty("fy", 0.1);
    ASSERT_TRUE(journey.waitSettled(pin, "the pin stands at its first place"));
    const QPoint from = centreOf(pin);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window, from + QPoint(step * 20, step * 10), 10);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(200, 100), 10);
    // 200 and 100 pixels of the painted picture, stored as fractions of it.
    QQuickItem* mapPage = Journey::findIn(window, "pageVideoMap");
    ASSERT_NE(mapPage, nullptr);
    const QRectF painted = mapPage->property("border").toRectF();
    ASSERT_GT(painted.width(), 0);
    const QPointF placed = item->getChannelCoord(0);
    EXPECT_NEAR(placed.x(), 0.1 + 200 / painted.width(), 0.005);
    EXPECT_NEAR(placed.y(), 0.1 + 100 / painted.height(), 0.005);
    QTest::qWait(500); // past the double-click interval of the drag's last click

    // A double click on the pin opens its preview, which plays the camera.
    auto previewOpen = [&] { return Journey::topLevel(QStringLiteral("previewWindow0")) != nullptr; };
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
    QQuickWindow* preview = Journey::topLevel(QStringLiteral("previewWindow0"));
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(journey.waitSettled(pin, "the map is drawn"));
    ASSERT_TRUE(journey.waitSettled(preview->contentItem(), "the preview is drawn"));
    Journey::save(window, "video_map.png");
    Journey::save(preview, "video_map_preview.png");

    // Fifty opens and closes, every other one closed while its login may still run.
    for (int round = 0; round < 50; ++round) {
        toggleAt();
        ASSERT_TRUE(journey.waitFor([&] { return !previewOpen(); }, "the preview closes"));
        QTest::qWait(450); // a person's pace between closing and opening again
        toggleAt();
        ASSERT_TRUE(journey.waitFor(previewOpen, "the preview opens again"));
        if (round % 2) {
            ASSERT_TRUE(
                journey.waitFor([&] { return previews.isPlaying(id, 0); }, "the preview starts", 15000));
        }
        QTest::qWait(450); // a person's pace: the even rounds close while the login may still run
    }
    ASSERT_TRUE(journey.waitFor([&] { return previews.isPlaying(id, 0); }, "the last preview plays", 15000));
    EXPECT_EQ(previews.count(), 1);

    // Quit with the preview open, and start again: the map, its pin and the open preview return.
    journey.stop();
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());
    controller = qobject_cast<VideoWindowsController*>(journey.contextObject("videoWindowsController"));
    ASSERT_NE(controller, nullptr);
    window = journey.waitWindow("videoWindow1");
    ASSERT_NE(window, nullptr);
    item = controller->getWindowItem(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->windowType(), WindowItem::VideoMap);
    EXPECT_FALSE(item->videoMapImageBase64().isEmpty());
    EXPECT_NEAR(item->getChannelCoord(0).x(), placed.x(), 1e-4);
    ASSERT_TRUE(
        journey.waitFor([&] { return Journey::findIn(window, "mapPin0") != nullptr; }, "the pin is back"));
    ASSERT_TRUE(journey.waitFor(previewOpen, "the preview reopens"));
    ASSERT_TRUE(journey.waitFor([&] { return controller->previews().isPlaying(id, 0); }, "it plays", 15000));
    journey.stop();
    // Every preview login ended with its preview.
    EXPECT_EQ(journey.site().device("cam").stateJson()["sessions"], 0);
}

} // namespace
