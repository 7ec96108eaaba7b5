// The list of extra video windows, its layout in the configuration, the map's picture and the
// previews' lifetimes, against a scripted device layer.
#include "FakeDevice.h"
#include "FixtureEncoder.h"
#include "RecordingView.h"
#include "VideoWindowsController.h"
#include "WaitUntil.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <deque>
#include <gtest/gtest.h>

namespace {

// A video item as QML would hand it over: an object that is also a video output.
class RecordingItem : public QObject, public RecordingView
{};

// Builds an IP device record whose channelCount decides how many rows the controller makes of it:
// device("nvr", 3) becomes three channels with ids 0 to 2. Tests that mix two devices pass another
// address so that they can tell whose channel a row holds.
DeviceTree::Device device(const QString& name, int channels, const QString& address = "127.0.0.5",
                          int port = 8000)
{
    DeviceTree::Device d;
    d.setName(name);
    d.udid = DeviceTree::UDID::Enum(1);
    d.connectionType = DeviceTree::ConnectionType::IP;
    d.address = address;
    d.mediaPort = port;
    d.login = "admin";
    d.password = "secret";
    d.channelCount = channels;
    return d;
}

// A random source that answers the queued numbers, then counts up from 1000.
struct ScriptedRandom
{
    // The queue sits behind a shared pointer, so a copy of this object reads the same numbers. A
    // test can therefore refill the queue through its own copy after the controller has been given
    // the source, and the const call operator can still pop from it.
    std::shared_ptr<std::deque<quint32>> queue = std::make_shared<std::deque<quint32>>();
    quint32 operator()() const
    {
        // The counter is shared by all instances and keeps running from one test to the next. A
        // test that needs a certain id must queue it; the fallback numbers merely have to be
        // positive and different.
        static quint32 next = 1000;
        if (queue->empty())
            return next++;
        const quint32 value = queue->front();
        queue->pop_front();
        return value;
    }
};

// Gives each test an empty controller on a fake device layer of its own. The order of the members
// matters: windows is initialised from fake, so fake has to be declared first.
class Windows : public ::testing::Test
{
protected:
    std::shared_ptr<FakeDevice> fake = std::make_shared<FakeDevice>();
    VideoWindowsController windows{fake};
    ScriptedRandom random;

    void SetUp() override { windows.setRandomSource(random); }
    // Opens a window in the two steps the controller expects: ask for a free id, then create the
    // item under that id. With four windows open generateWindowID answers -1, so tests stay within
    // four calls.
    int add()
    {
        const int id = windows.generateWindowID();
        windows.createWindowItem(id, QRect(50, 50, 1024, 768));
        return id;
    }
    // Needs the id of an existing window, because getWindowItem answers null for an unknown one.
    int channels(int id) { return windows.getWindowItem(id)->view().childCount(); }
};

TEST_F(Windows, GeneratedIdsAreNeverZeroNegativeOrTaken)
{
    // 0 is the main window's id; 0x80000000 would overflow to a negative id when negated.
    random.queue->assign({0u, 0x80000000u, 7u});
    // The source offers 0, then 0x80000000, then 7. The first two are turned down and drawn again,
    // so the window ends up with 7.
    const int first = add();
    EXPECT_EQ(first, 7);
    random.queue->assign({7u, 0xFFFFFFF9u /* -7: its absolute value is taken */, 9u});
    // No window is created for this id; the test just asks which one would be handed out. 7 is
    // taken and 0xFFFFFFF9 read as a signed number is -7, which leads to 7 again, so both draws
    // must be passed over.
    const int second = windows.generateWindowID();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, 7);
}

TEST_F(Windows, AFifthWindowIsRefusedAndTheListIsFull)
{
    QSignalSpy counts(&windows, &VideoWindowsController::windowCountChanged);
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(add(), 0);
    EXPECT_EQ(windows.getWindowCount(), 4);
    EXPECT_TRUE(windows.isFull());
    EXPECT_EQ(windows.generateWindowID(), -1);
    // A lower bound, since the controller may announce the count more than once for a window.
    EXPECT_GE(counts.count(), 4);
}

TEST_F(Windows, NewWindowsAreNumberedEnabledAndWindowed)
{
    const int a = add();
    const int b = add();
    WindowItem* item = windows.getWindowItem(b);
    ASSERT_NE(item, nullptr);
    // Window numbers start at 1 and follow the order of creation, while the ids are random and say
    // nothing about the order.
    EXPECT_EQ(windows.getWindowItem(a)->windowNumber(), 1);
    EXPECT_EQ(item->windowNumber(), 2);
    EXPECT_TRUE(item->windowEnabled());
    EXPECT_EQ(item->windowState(), int(QWindow::Windowed));
    EXPECT_EQ(item->windowGeometry(), QRect(50, 50, 1024, 768));
    EXPECT_EQ(windows.getWindowItem(12345), nullptr);
    EXPECT_EQ(windows.getWindowCount(), 2);
}

TEST_F(Windows, DeletingTheSecondOfFourRenumbersTheRest)
{
    // The elements of a braced list are evaluated from left to right, so ids[0] to ids[3] belong
    // to the windows numbered 1 to 4.
    const int ids[] = {add(), add(), add(), add()};
    QSignalSpy removed(&windows, &VideoWindowsController::windowRemoved);
    windows.deleteWindowItem(ids[1]);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().first().toInt(), ids[1]);
    EXPECT_EQ(windows.getWindowItem(ids[2])->windowNumber(), 2);
    EXPECT_EQ(windows.getWindowItem(ids[3])->windowNumber(), 3);
    // indexToID counts from 0 and finds the window whose number is one higher. After the deletion
    // ids[2] moves from number 3 to 2, so index 1 finds it, and index 3 has no window left and
    // gives -1.
    EXPECT_EQ(windows.indexToID(0), ids[0]);
    EXPECT_EQ(windows.indexToID(1), ids[2]);
    EXPECT_EQ(windows.indexToID(2), ids[3]);
    EXPECT_EQ(windows.indexToID(3), -1);
    EXPECT_FALSE(windows.isFull());
}

TEST(SplitterSize, IsTheNextSquareOfTheChannelCount)
{
    // The result is the smallest square that holds the channels, and at least 1: 5 channels do not
    // fit in 4 cells and take 9, 10 take 16, and 0 channels still give a single cell.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 4}, {4, 4}, {5, 9}, {9, 9}, {10, 16}, {17, 25}};
    for (const auto& [channels, size] : cases)
        EXPECT_EQ(VideoWindowsController::splitterSize(channels), size) << channels;
}

TEST_F(Windows, DevicesAndViewsAreAddedAsMapChannelsAtTheEnd)
{
    const int id = add();
    windows.addViewItem(id, device("nvr", 3));
    DeviceTree::View view;
    auto channel = std::make_unique<DeviceTree::ViewChannel>();
    channel->setDevice(device("cam", 1, "127.0.0.6"));
    channel->channelID = 5;
    // The position 9 and the name below are set so that the test can see them replaced: the row is
    // fourth in the window, so it must come out with position 3 and an empty name.
    channel->position = 9;
    channel->setName("front door");
    view.appendChild(std::move(channel));
    windows.addViewItem(id, QVariant::fromValue(view));

    const DeviceTree::View result = windows.getWindowItem(id)->view();
    ASSERT_EQ(result.childCount(), 4);
    EXPECT_EQ(result.viewType, 4);
    for (int i = 0; i < 4; ++i) {
        // The view handed in held a plain ViewChannel, so this cast also proves that adding
        // converts each row to the type that carries the map fields. A width of -1 marks a row
        // whose video window has no place yet.
        const auto* ext = dynamic_cast<const DeviceTree::ViewChannelExt*>(result.child(i));
        ASSERT_NE(ext, nullptr) << i;
        EXPECT_EQ(ext->position, i);
        EXPECT_TRUE(ext->getName().isEmpty());
        EXPECT_GE(ext->x, 0.0f);
        EXPECT_LT(ext->x, 1.0f);
        EXPECT_EQ(ext->videoWindowW, -1.0f);
    }
    // The loop above has already checked the type of this row, so a static cast is enough. The
    // channel id and the device come from the added view, unlike the position and the name.
    const auto* last = static_cast<const DeviceTree::ViewChannelExt*>(result.child(3));
    EXPECT_EQ(last->channelID, 5);
    EXPECT_EQ(last->device.address, "127.0.0.6");
    // An item that is neither a device nor a view changes nothing.
    windows.addViewItem(id, QVariant(42));
    EXPECT_EQ(channels(id), 4);
}

TEST_F(Windows, SettingAViewReplacesTheChannels)
{
    const int id = add();
    windows.addViewItem(id, device("nvr", 4));
    // The two channels of the new device replace the four old ones. Setting leaves viewType at 0,
    // whereas adding channels sets it to a splitter size.
    windows.setViewItem(id, QVariant::fromValue(device("cam", 2, "127.0.0.6")));
    const DeviceTree::View view = windows.getWindowItem(id)->view();
    ASSERT_EQ(view.childCount(), 2);
    EXPECT_EQ(view.viewType, 0);
    EXPECT_EQ(static_cast<const DeviceTree::ViewChannel*>(view.child(1))->device.address, "127.0.0.6");
    EXPECT_EQ(static_cast<const DeviceTree::ViewChannel*>(view.child(1))->channelID, 1);
}

TEST_F(Windows, MoveTakesOneChannelToTheOtherWindow)
{
    const int a = add();
    const int b = add();
    windows.addViewItem(a, device("nvr", 4));
    windows.addViewItem(b, device("cam", 1, "127.0.0.6"));
    QSignalSpy saves(&windows, &VideoWindowsController::saveRequested);
    // The last argument is a row of the source window, counted from 0. The four channels of the
    // nvr were added in order, so row 2 holds channel 2.
    windows.move(a, b, 2);
    EXPECT_GE(saves.count(), 1);
    const DeviceTree::View from = windows.getWindowItem(a)->view();
    const DeviceTree::View to = windows.getWindowItem(b)->view();
    ASSERT_EQ(from.childCount(), 3);
    ASSERT_EQ(to.childCount(), 2);
    // Both windows get a new splitter size after the move: the three channels left and the two now
    // in the target both round up to four cells.
    EXPECT_EQ(from.viewType, 4);
    EXPECT_EQ(to.viewType, 4);
    const auto* moved = static_cast<const DeviceTree::ViewChannel*>(to.child(1));
    EXPECT_EQ(moved->channelID, 2);
    // The moved channel goes to the end of the target, which held one row, so its position changes
    // from 2 to 1.
    EXPECT_EQ(moved->position, 1);
    // The channels behind the moved one keep their position fields.
    EXPECT_EQ(static_cast<const DeviceTree::ViewChannel*>(from.child(2))->position, 3);

    // Forgets the saves of the first move, so that the count below belongs to the refused move
    // alone.
    saves.clear();
    windows.move(a, b, 7); // no such row: nothing changes, nothing is saved
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(channels(a), 3);
}

TEST_F(Windows, TheLayoutSurvivesSaveAndLoad)
{
    const int a = add();
    const int b = add();
    windows.addViewItem(a, device("nvr", 2));
    WindowItem* item = windows.getWindowItem(a);
    // From here on each stored property of the first window gets a value unlike that of a new
    // window, so a field lost on the way shows up. The map fields go to row 1 and row 0 stays
    // untouched, to catch values that land on the wrong row.
    item->setWindowGeometry(QRect(10, 20, 900, 600));
    item->setWindowState(QWindow::Maximized);
    item->setWindowType(WindowItem::VideoMap);
    item->setVideoMapImageBase64("iVBORw0KGgo=");
    item->setChannelCoord(1, QPointF(0.25, 0.75));
    item->setVideoWindowRect(1, QRectF(100, 200, 352, 198));
    item->setVideoWindowState(1, true);
    windows.enableWindowItem(b, false);
    const QJsonArray saved = windows.save();
    ASSERT_EQ(saved.size(), 2);
    // The number is not stored, because loading derives it from the place in the list. A stored
    // number could contradict that place.
    EXPECT_FALSE(saved[0].toObject().contains("windowNumber"));

    VideoWindowsController loaded(fake);
    // Both spies have to exist before load, since the signals they count are sent while it runs.
    QSignalSpy counts(&loaded, &VideoWindowsController::windowCountChanged);
    QSignalSpy reset(&loaded, &VideoWindowsController::resetConfig);
    // Written out and read back as text, as the configuration file does.
    loaded.load(QJsonDocument::fromJson(QJsonDocument(saved).toJson()).array());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_GE(counts.count(), 1);
    ASSERT_EQ(loaded.getWindowCount(), 2);
    WindowItem* back = loaded.getWindowItem(a);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->windowNumber(), 1);
    EXPECT_TRUE(back->windowEnabled());
    EXPECT_EQ(back->windowGeometry(), QRect(10, 20, 900, 600));
    EXPECT_EQ(back->windowState(), int(QWindow::Maximized));
    EXPECT_EQ(back->windowType(), WindowItem::VideoMap);
    EXPECT_EQ(back->videoMapImageBase64(), "iVBORw0KGgo=");
    ASSERT_EQ(back->size(), 2);
    EXPECT_FLOAT_EQ(back->getChannelCoord(1).x(), 0.25);
    EXPECT_FLOAT_EQ(back->getChannelCoord(1).y(), 0.75);
    EXPECT_EQ(back->getVideoWindowRect(1), QRectF(100, 200, 352, 198));
    EXPECT_TRUE(back->getVideoWindowState(1));
    EXPECT_FALSE(back->getVideoWindowState(0));
    EXPECT_EQ(static_cast<const DeviceTree::ViewChannel*>(back->view().child(1))->device.mediaPort, 8000);
    ASSERT_NE(loaded.getWindowItem(b), nullptr);
    EXPECT_EQ(loaded.getWindowItem(b)->windowNumber(), 2);
    EXPECT_FALSE(loaded.getWindowItem(b)->windowEnabled());

    // A loaded window saves when its state changes.
    QSignalSpy saves(&loaded, &VideoWindowsController::saveRequested);
    // Only the x coordinate differs, from 10 to 11. One changed property must ask for exactly one
    // save, which also shows that load connected the item to the controller.
    back->setWindowGeometry(QRect(11, 20, 900, 600));
    EXPECT_EQ(saves.count(), 1);
}

TEST(WindowsLoad, EmptyOrMissingListsLeaveNoWindows)
{
    VideoWindowsController windows(std::make_shared<FakeDevice>());
    // Starts with one window, so that loading the empty list has something to remove.
    windows.load(QJsonArray{QJsonObject{{"windowID", 3}}});
    ASSERT_EQ(windows.getWindowCount(), 1);
    QList<QString> order;
    // Both handlers write to one list, which records the order between two different signals. The
    // count has to be announced before the reset.
    QObject::connect(&windows, &VideoWindowsController::windowCountChanged, [&] { order << "count"; });
    QObject::connect(&windows, &VideoWindowsController::resetConfig, [&] { order << "reset"; });
    windows.load(QJsonArray());
    EXPECT_EQ(windows.getWindowCount(), 0);
    EXPECT_FALSE(windows.isFull());
    EXPECT_EQ(order, (QList<QString>{"count", "reset"}));
}

TEST(WindowsLoad, ADuplicateIdKeepsTheLaterWindowAndItsPlace)
{
    VideoWindowsController windows(std::make_shared<FakeDevice>());
    // The third entry replaces the first because both have id 3. It keeps its own place in the
    // list, so the two windows left carry the numbers 3 and 2, and no window has number 1.
    windows.load(QJsonArray{QJsonObject{{"windowID", 3}, {"enabled", false}}, QJsonObject{{"windowID", 5}},
                            QJsonObject{{"windowID", 3}, {"enabled", true}}});
    ASSERT_EQ(windows.getWindowCount(), 2);
    EXPECT_TRUE(windows.getWindowItem(3)->windowEnabled());
    EXPECT_EQ(windows.getWindowItem(3)->windowNumber(), 3);
    // The numbering has a gap: the search by number stops at it.
    EXPECT_EQ(windows.indexToID(0), -1);
    EXPECT_EQ(windows.indexToID(1), 5);
    // A window without a view shows none.
    EXPECT_EQ(windows.getWindowItem(5)->size(), 0);
}

// A stored window without an id of its own (none, 0 or negative) is never the main window (id 0): it
// gets a fresh id that no other stored window uses, and is saved with it.
TEST(WindowsLoad, AWindowWithoutAnIdOfItsOwnGetsAFreshOne)
{
    VideoWindowsController windows(std::make_shared<FakeDevice>());
    ScriptedRandom random;
    *random.queue = {7, 0, 9, 11, 12}; // 7 is a stored window's, 0 the main window's
    windows.setRandomSource(random);
    // The first entry draws 7, which the last entry uses, then 0, and settles on 9; the next two
    // get 11 and 12. Turning down 7 requires knowing the stored ids before the first fresh one is
    // handed out.
    windows.load(QJsonArray{QJsonObject{{"enabled", true}}, QJsonObject{{"windowID", 0}},
                            QJsonObject{{"windowID", -4}}, QJsonObject{{"windowID", 7}}});
    ASSERT_EQ(windows.getWindowCount(), 4);
    EXPECT_EQ(windows.getWindowItem(0), nullptr);
    for (int id : {9, 11, 12, 7})
        EXPECT_NE(windows.getWindowItem(id), nullptr) << id;
    EXPECT_TRUE(windows.getWindowItem(9)->windowEnabled());
    EXPECT_EQ(windows.getWindowItem(9)->windowNumber(), 1);
    QList<int> saved;
    for (const QJsonValue& value : windows.save())
        saved << value.toObject().value("windowID").toInt();
    // Saving keeps the order of the loaded list, with the fresh ids in the places of the entries
    // that had none of their own.
    EXPECT_EQ(saved, (QList<int>{9, 11, 12, 7}));
}

TEST(MapAccessors, RowsWithoutMapFieldsReadAsUnplacedAndTakeNothing)
{
    WindowItem item(1);
    DeviceTree::View view;
    view.appendChild(std::make_unique<DeviceTree::ViewChannel>()); // read from an older file
    item.setView(view);
    // Row 0 exists but is a plain ViewChannel without map fields, so the coordinate is dropped.
    // The next call names row 5, which does not exist, and is ignored as well.
    item.setChannelCoord(0, QPointF(0.5, 0.5));
    item.setVideoWindowState(5, true);
    EXPECT_EQ(item.getChannelCoord(0), QPointF());
    // A rectangle of -1 in each field is the answer for a row without a placed video window, and a
    // row out of range reads the same way.
    EXPECT_EQ(item.getVideoWindowRect(-1), QRectF(-1, -1, -1, -1));
    EXPECT_FALSE(item.getVideoWindowState(5));
}

TEST(MapImage, FileUrlsNameAbsoluteLocalFiles)
{
    const std::pair<const char*, const char*> cases[] = {
        {"file:///home/u/map.png", "/home/u/map.png"},
        {"file:///tmp/a%20b/plan.jpg", "/tmp/a b/plan.jpg"},
        {"/srv/maps/file:///x.png", "/srv/maps/file:///x.png"}, // a path stays as it is
        {"relative/map.png", "relative/map.png"},
    };
    // Only a prefix at the very start makes a text a URL, and only then are percent codes decoded:
    // a%20b becomes "a b". A relative path is not made absolute.
    for (const auto& [text, path] : cases)
        EXPECT_EQ(WindowItem::localPathOf(text), QString::fromUtf8(path)) << text;
}

TEST(MapImage, AJpegIsStoredAsPngAndABadFileChangesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid()) << dir.errorString().toStdString();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString jpeg = dir.filePath("plan.jpg");
    ASSERT_TRUE(picture.save(jpeg, "jpg"));
    const QString junk = dir.filePath("notes.png");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends in png but the content is no picture, so the refusal has to come from reading
    // the data and not from the extension.
    file.write("not a picture");
    file.close();

    WindowItem item(1);
    QSignalSpy changed(&item, &WindowItem::videoMapImageBase64Changed);
    // Here the picture is named by a file URL and further down by a plain path; both forms have to
    // work.
    ASSERT_TRUE(item.setVideoMapImage(QUrl::fromLocalFile(jpeg).toString()));
    const QByteArray bytes = QByteArray::fromBase64(item.videoMapImageBase64().toLatin1());
    // The signature of a PNG file starts with the byte 0x89 followed by the letters PNG, so this
    // shows that the JPEG was encoded again and not stored as it was.
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
    QImage back;
    ASSERT_TRUE(back.loadFromData(bytes, "png"));
    EXPECT_EQ(back.size(), QSize(64, 48));
    // The same picture again is announced again.
    ASSERT_TRUE(item.setVideoMapImage(jpeg));
    EXPECT_EQ(changed.count(), 2);

    const QString before = item.videoMapImageBase64();
    EXPECT_FALSE(item.setVideoMapImage(junk));
    EXPECT_FALSE(item.setVideoMapImage(dir.filePath("missing.png")));
    EXPECT_EQ(item.videoMapImageBase64(), before);
    EXPECT_EQ(changed.count(), 2);
}

// --- previews ---

const std::vector<FixtureEncoder::Packet>& h264()
{
    // A static local: the clip is encoded on the first call, and later tests get the same packets.
    static const auto packets =
        FixtureEncoder::encode({"h264", "libx264", AV_CODEC_ID_H264, 352, 288, 25, 0});
    return packets;
}

ConnectionInfo source(const QString& address, int port, int channel = 1)
{
    ConnectionInfo s;
    s.address = address;
    s.mediaPort = port;
    s.login = "admin";
    s.password = "secret";
    s.channel = channel;
    s.udid = 1;
    return s;
}

class Previews : public ::testing::Test
{
protected:
    // The fake gets its packets before a test opens a preview, because without them nothing would
    // arrive for the items to wait for.
    void SetUp() override
    {
        fake->packets = h264();
        fake->packetIntervalMs = 20;
    }
    std::shared_ptr<FakeDevice> fake = std::make_shared<FakeDevice>();
    std::unique_ptr<PreviewRegistry> previews = std::make_unique<PreviewRegistry>(fake);
};

TEST_F(Previews, ConnectionTextCarriesThePortOnlyWhenSet)
{
    // Port 0 stands for no port and leaves the address alone; any other value, even 1, is appended
    // after a colon.
    EXPECT_EQ(source("127.0.0.5", 0).loginRecord().connectString, "127.0.0.5");
    EXPECT_EQ(source("127.0.0.5", 8000).loginRecord().connectString, "127.0.0.5:8000");
    EXPECT_EQ(source("cam.local", 1).loginRecord().connectString, "cam.local:1");
}

TEST_F(Previews, APreviewPlaysItsChannelAndItsStopEndsTheLogin)
{
    RecordingItem item;
    previews->play(7, 0, source("127.0.0.5", 8000, 3), &item);
    // play returns before the login is done, so the test has to wait for the preview to start.
    ASSERT_TRUE(waitUntil([&] { return previews->isPlaying(7, 0); }, 5000));
    ASSERT_TRUE(item.waitFor(3));
    EXPECT_TRUE(fake->calls().contains("login 127.0.0.5:8000 1"));
    EXPECT_TRUE(fake->calls().contains("live play ch=3 kind=1")); // the sub stream
    previews->stop(7, 0);
    EXPECT_FALSE(previews->isPlaying(7, 0));
    // The preview counts as stopped at once, but the stop and the logout run later on another
    // thread. Their counts are settled only after this wait.
    ASSERT_TRUE(previews->waitForDeviceWork(5000));
    EXPECT_EQ(fake->count("live stop"), 1);
    EXPECT_EQ(fake->count("logout"), 1);
    EXPECT_EQ(fake->callbacksAfterStop.load(), 0);
}

// A preview's stop and logout wait for the layer (which runs one login at a time): they leave the
// GUI thread, and run in their order.
TEST_F(Previews, AStopReturnsAtOnceWhileTheLayerIsBusy)
{
    RecordingItem item;
    previews->play(7, 0, source("127.0.0.5", 8000, 3), &item);
    ASSERT_TRUE(waitUntil([&] { return previews->isPlaying(7, 0); }, 5000));
    ASSERT_TRUE(item.waitFor(3));
    // The device holds its stops and logouts until the window has got past the preview's stop.
    fake->holdLiveStops();
    fake->holdLogouts();
    {
        // If stop did wait for the held device, this guard would release it after ten seconds, so
        // the test would fail on fired() instead of hanging. The device work can finish only once
        // the holds are lifted, hence the block ends before the wait below.
        ReleaseAfter releaseLate(*fake, std::chrono::seconds(10));
        previews->stop(7, 0);
        EXPECT_FALSE(releaseLate.fired()) << "the stop waited for the device";
        EXPECT_FALSE(previews->isPlaying(7, 0));
    }
    ASSERT_TRUE(previews->waitForDeviceWork(5000));
    const QStringList calls = fake->calls();
    EXPECT_LT(calls.indexOf("live stop"), calls.indexOf(QRegularExpression("logout .*")));
    EXPECT_EQ(fake->callbacksAfterStop.load(), 0);
}

TEST_F(Previews, StoppingWhatNeverStartedDoesNothing)
{
    previews->stop(1, 0);
    RecordingItem item;
    previews->play(1, 0, source("10.0.0.99", 0), &item); // the login fails
    ASSERT_TRUE(previews->waitForDeviceWork(5000));
    // The entry of a failed login disappears by itself, possibly a little after the device work
    // has ended, so the count is polled. A login that failed must not be followed by a logout.
    ASSERT_TRUE(waitUntil([&] { return previews->count() == 0; }, 5000));
    previews->stop(1, 0);
    EXPECT_EQ(fake->count("logout"), 0);
    EXPECT_EQ(fake->count("live play"), 0);
}

TEST_F(Previews, AStopDuringTheLoginEndsItAndNeverTouchesTheItem)
{
    // Holding the login makes the order certain: the stop and the end of the item both come while
    // the login is still running.
    fake->holdLogins();
    auto item = std::make_unique<RecordingItem>();
    previews->play(2, 1, source("127.0.0.5", 8000), item.get());
    ASSERT_TRUE(waitUntil([&] { return fake->count("login") == 1; }, 5000)); // the login runs
    EXPECT_TRUE(previews->isStarting(2, 1));
    previews->stop(2, 1);
    item.reset(); // the preview window and its item are gone before the login returns
    fake->releaseLogins();
    ASSERT_TRUE(previews->waitForDeviceWork(5000));
    // Runs what the finished login has posted to this thread. That may queue more device work,
    // such as the logout, so a second wait follows.
    QCoreApplication::processEvents();
    ASSERT_TRUE(previews->waitForDeviceWork(5000));
    EXPECT_EQ(previews->count(), 0);
    EXPECT_EQ(fake->count("login"), 1);
    EXPECT_EQ(fake->count("logout"), 1);
    EXPECT_EQ(fake->count("live play"), 0);
}

TEST_F(Previews, AnItemDestroyedDuringTheLoginIsNeverBound)
{
    fake->holdLogins();
    auto item = std::make_unique<RecordingItem>();
    previews->play(2, 0, source("127.0.0.5", 8000), item.get());
    ASSERT_TRUE(waitUntil([&] { return fake->count("login") == 1; }, 5000)); // the login runs
    item.reset();                                                            // closed without a stop
    fake->releaseLogins();
    ASSERT_TRUE(previews->waitForDeviceWork(5000));
    // No stop was called, so the registry has to notice by itself that the item is gone and drop
    // the preview. The login that succeeded meanwhile still needs its logout, for which the next
    // line waits.
    ASSERT_TRUE(waitUntil([&] { return previews->count() == 0; }, 5000));
    ASSERT_TRUE(previews->waitForDeviceWork(5000));
    EXPECT_EQ(fake->count("logout"), 1);
    EXPECT_EQ(fake->count("live play"), 0);
}

TEST_F(Previews, AReplacedPreviewStopsItsCameraFirst)
{
    RecordingItem first;
    RecordingItem second;
    previews->play(3, 0, source("127.0.0.5", 8000), &first);
    ASSERT_TRUE(waitUntil([&] { return previews->isPlaying(3, 0); }, 5000));
    ASSERT_TRUE(first.waitFor(2));
    // The same pair of ids is still playing, so this call has to end the first preview itself.
    previews->play(3, 0, source("127.0.0.5", 8000), &second);
    ASSERT_TRUE(waitUntil([&] { return previews->isPlaying(3, 0); }, 5000));
    ASSERT_TRUE(second.waitFor(2));
    ASSERT_TRUE(previews->waitForDeviceWork(5000));
    EXPECT_EQ(fake->count("logout"), 1);
    EXPECT_EQ(fake->count("login"), 2);
    // The first camera stopped and its login ended before the second login.
    const QStringList calls = fake->calls();
    const int secondLogin = calls.lastIndexOf(QRegularExpression("login .*"));
    EXPECT_LT(calls.indexOf("live stop"), secondLogin);
    EXPECT_LT(calls.indexOf(QRegularExpression("logout .*")), secondLogin);
    const size_t firstCount = first.pictures().size();
    // At one packet every 20 ms this leaves time for about ten packets, enough for a stream still
    // bound to the first item to show.
    QThread::msleep(200);                           // the second camera plays meanwhile
    EXPECT_EQ(first.pictures().size(), firstCount); // nothing more reaches the replaced item
    previews->stopAll();
    ASSERT_TRUE(previews->waitForDeviceWork(5000));
    EXPECT_EQ(fake->count("logout"), 2);
}

TEST_F(Previews, ManyOpensAndClosesLeaveNoLoginOrStreamBehind)
{
    for (int i = 0; i < 50; ++i) {
        // The item lives for one round and is destroyed right after the stop, so work that ends
        // late must not touch it.
        RecordingItem item;
        previews->play(4, i % 3, source("127.0.0.5", 8000), &item);
        // Odd rounds stop a running preview, even rounds stop one that may still be logging in.
        // The three slots are used in turn.
        if (i % 2)
            waitUntil([&] { return previews->isPlaying(4, i % 3); }, 5000);
        previews->stop(4, i % 3);
    }
    ASSERT_TRUE(previews->waitForDeviceWork(10000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(previews->waitForDeviceWork(10000));
    EXPECT_EQ(previews->count(), 0);
    // How many logins took place depends on timing, as an early stop may come before the login.
    // What must hold is the balance: one logout for each login and one stop for each play.
    EXPECT_EQ(fake->count("login"), fake->count("logout"));
    EXPECT_EQ(fake->count("live play"), fake->count("live stop"));
}

} // namespace
