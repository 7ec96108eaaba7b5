#include "FixtureEncoder.h"
#include "FramePacer.h"
#include "LayerPacket.h"
#include "OpenGLRenders/OpenGLVideoStreamView.h"
#include "VideoStreamView.h"
#include "ZentravoH264Decoder.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// A known picture of four patches (BT.601 limited range) whose width is not a multiple of 4 in any
// plane: white | red on top, blue | black below.
struct Patches
{
    static constexpr int kWidth = 202;
    static constexpr int kHeight = 100;
    std::vector<uint8_t> y = std::vector<uint8_t>(kWidth * kHeight);
    std::vector<uint8_t> u = std::vector<uint8_t>(101 * 50);
    std::vector<uint8_t> v = std::vector<uint8_t>(101 * 50);

    Patches()
    {
        struct Yuv
        {
            uint8_t y, u, v;
        };
        const Yuv white{235, 128, 128}, red{81, 90, 240}, blue{41, 240, 110}, black{16, 128, 128};
        for (int row = 0; row < kHeight; ++row)
            for (int col = 0; col < kWidth; ++col) {
                const bool top = row < kHeight / 2;
                const bool left = col < kWidth / 2;
                const Yuv c = top ? (left ? white : red) : (left ? blue : black);
                y[size_t(row * kWidth + col)] = c.y;
                if (row % 2 == 0 && col % 2 == 0) {
                    u[size_t((row / 2) * 101 + col / 2)] = c.u;
                    v[size_t((row / 2) * 101 + col / 2)] = c.v;
                }
            }
    }

    YuvPicture picture() const
    {
        YuvPicture p;
        p.planes[0] = y.data();
        p.planes[1] = u.data();
        p.planes[2] = v.data();
        p.strides[0] = kWidth;
        p.strides[1] = 101;
        p.strides[2] = 101;
        p.width = kWidth;
        p.height = kHeight;
        return p;
    }
};

class ItemWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(400, 200);
        window.setColor(Qt::darkGreen);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    template <class Item> Item* addItem()
    {
        auto* item = new Item(window.contentItem());
        item->setSize(QSizeF(400, 200));
        return item;
    }

    // The window once the pictures handed over so far have had their frame.
    QImage grab()
    {
        QCoreApplication::processEvents();
        FramePacer* pacer = FramePacer::forWindow(&window);
        EXPECT_TRUE(QTest::qWaitFor([pacer] { return !pacer->hasPending(); }, 5000));
        return window.grabWindow();
    }

    static void expectColour(const QImage& image, QPoint at, QColor expected, const char* what)
    {
        const QColor c = image.pixelColor(at);
        EXPECT_NEAR(c.red(), expected.red(), 4) << what;
        EXPECT_NEAR(c.green(), expected.green(), 4) << what;
        EXPECT_NEAR(c.blue(), expected.blue(), 4) << what;
    }

    QQuickWindow window;
};

TEST_F(ItemWindow, OpenGLItemShowsKnownYuvPatchesAsRgb)
{
    auto* item = addItem<OpenGLVideoStreamView>();
    item->setAspectRatio(IVideoStreamView::ASPECT_FILL);
    const Patches patches;
    item->presentYuv(patches.picture());
    const QImage shot = grab();
    ASSERT_EQ(shot.size(), QSize(400, 200));
    expectColour(shot, {100, 50}, QColor(255, 255, 255), "white, top left");
    expectColour(shot, {300, 50}, QColor(255, 0, 0), "red, top right");
    expectColour(shot, {100, 150}, QColor(0, 0, 255), "blue, bottom left");
    expectColour(shot, {300, 150}, QColor(0, 0, 0), "black, bottom right");
}

// The patches at wider strides, in planes that an owner keeps alive (as a decoder's picture is).
struct PaddedPatches
{
    static constexpr int kLumaStride = Patches::kWidth + 38;
    static constexpr int kChromaStride = 101 + 27;
    std::vector<uint8_t> planes[3];

    explicit PaddedPatches(const Patches& source)
    {
        const std::vector<uint8_t>* packed[3] = {&source.y, &source.u, &source.v};
        for (int i = 0; i < 3; ++i) {
            const int width = i == 0 ? Patches::kWidth : 101;
            const int stride = i == 0 ? kLumaStride : kChromaStride;
            const int rows = i == 0 ? Patches::kHeight : 50;
            planes[i].assign(size_t(stride * rows), 0xEE); // padding that must never show
            for (int row = 0; row < rows; ++row)
                std::copy_n(packed[i]->data() + row * width, width, planes[i].data() + row * stride);
        }
    }
};

TEST_F(ItemWindow, OpenGLItemHoldsAnOwnedPictureInsteadOfCopyingIt)
{
    auto* item = addItem<OpenGLVideoStreamView>();
    item->setAspectRatio(IVideoStreamView::ASPECT_FILL);
    const Patches patches;
    auto padded = std::make_shared<PaddedPatches>(patches);
    std::weak_ptr<PaddedPatches> watch = padded;
    YuvPicture picture = patches.picture();
    for (int i = 0; i < 3; ++i)
        picture.planes[i] = padded->planes[i].data();
    picture.strides[0] = PaddedPatches::kLumaStride;
    picture.strides[1] = picture.strides[2] = PaddedPatches::kChromaStride;
    picture.owner = padded;
    item->presentYuv(picture);
    picture = YuvPicture();
    padded.reset();
    EXPECT_FALSE(watch.expired()) << "the item holds the picture it shows";
    const QImage shot = grab();
    expectColour(shot, {100, 50}, QColor(255, 255, 255), "white, top left");
    expectColour(shot, {300, 50}, QColor(255, 0, 0), "red, top right");
    expectColour(shot, {100, 150}, QColor(0, 0, 255), "blue, bottom left");
    expectColour(shot, {390, 190}, QColor(0, 0, 0), "black, bottom right edge");
    // The next picture without an owner is copied, and the held one is let go.
    item->presentYuv(patches.picture());
    EXPECT_TRUE(watch.expired());
    expectColour(grab(), {300, 50}, QColor(255, 0, 0), "copied picture");
}

TEST_F(ItemWindow, OpenGLItemIsBlackUntilTheFirstPictureAndKeepsItAfterClean)
{
    auto* item = addItem<OpenGLVideoStreamView>();
    expectColour(grab(), {200, 100}, Qt::black, "new item");
    item->setAspectRatio(IVideoStreamView::ASPECT_FILL);
    item->presentYuv(Patches().picture());
    expectColour(grab(), {300, 50}, QColor(255, 0, 0), "picture");
    item->clean();
    expectColour(grab(), {300, 50}, QColor(255, 0, 0), "after clean");
}

TEST_F(ItemWindow, OpenGLItemFitsByAspectMode)
{
    auto* item = addItem<OpenGLVideoStreamView>();
    item->setAspectRatio(IVideoStreamView::ASPECT_9_16); // 9:16 in a 400x200 item: 112.5 wide, centred
    item->presentYuv(Patches().picture());
    const QImage shot = grab();
    expectColour(shot, {20, 100}, QColor(0, 0, 0), "left border");
    expectColour(shot, {380, 100}, QColor(0, 0, 0), "right border");
    expectColour(shot, {180, 50}, QColor(255, 255, 255), "picture's white patch");
    expectColour(shot, {220, 50}, QColor(255, 0, 0), "picture's red patch");
}

TEST_F(ItemWindow, WheelZoomsAndDoubleClickResets)
{
    auto* item = addItem<OpenGLVideoStreamView>();
    item->setAspectRatio(IVideoStreamView::ASPECT_FILL);
    item->presentYuv(Patches().picture());
    QSignalSpy zoomMode(item, &OpenGLVideoStreamView::zoomModeChanged);
    QSignalSpy doubleClick(item, &OpenGLVideoStreamView::doubleClickEvent);
    // Zoom about the white patch's centre until white covers the whole window.
    for (int i = 0; i < 40; ++i) {
        QWheelEvent wheel(QPointF(100, 50), window.mapToGlobal(QPoint(100, 50)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(item, &wheel);
    }
    EXPECT_TRUE(item->zoomMode());
    EXPECT_EQ(zoomMode.count(), 1);
    QImage shot = grab();
    expectColour(shot, {10, 10}, QColor(255, 255, 255), "zoomed, top left");
    expectColour(shot, {390, 190}, QColor(255, 255, 255), "zoomed, bottom right");
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_FALSE(item->zoomMode());
    EXPECT_EQ(doubleClick.count(), 1);
    EXPECT_EQ(zoomMode.count(), 2);
    shot = grab();
    expectColour(shot, {300, 150}, QColor(0, 0, 0), "reset, black patch");
    // A double click at zoom 1.0 still reports both signals.
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_EQ(doubleClick.count(), 2);
    EXPECT_EQ(zoomMode.count(), 3);
}

TEST_F(ItemWindow, MouseDisabledItemTakesNoClicks)
{
    auto* item = addItem<OpenGLVideoStreamView>();
    item->setMouseEnabled(false);
    QSignalSpy doubleClick(item, &OpenGLVideoStreamView::doubleClickEvent);
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_EQ(doubleClick.count(), 0);
}

TEST_F(ItemWindow, PaintedItemShowsBlackAfterClean)
{
    auto* item = addItem<VideoStreamView>();
    expectColour(grab(), {200, 100}, Qt::darkGreen, "new painted item paints nothing");
    item->setAspectRatio(IVideoStreamView::ASPECT_FILL);
    item->clean();
    expectColour(grab(), {200, 100}, Qt::black, "after clean");
}

// Counts the queued calls an item receives.
class QueuedCallCounter : public QObject
{
public:
    int calls = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        calls += event->type() == QEvent::MetaCall ? 1 : 0;
        return false;
    }
};

// A decoding thread faster than the GUI thread never piles pictures up in the event queue.
TEST_F(ItemWindow, PicturesFasterThanTheGuiThreadWaitOneAtATime)
{
    auto* gl = addItem<OpenGLVideoStreamView>();
    gl->setSize(QSizeF(200, 200));
    gl->setAspectRatio(IVideoStreamView::ASPECT_FILL);
    auto* painted = addItem<VideoStreamView>();
    painted->setSize(QSizeF(200, 200));
    painted->setX(200);
    painted->setAspectRatio(IVideoStreamView::ASPECT_FILL);
    QueuedCallCounter glCalls, paintedCalls;
    gl->installEventFilter(&glCalls);
    painted->installEventFilter(&paintedCalls);

    const Patches patches;
    QImage first(64, 64, QImage::Format_RGB888);
    first.fill(Qt::red);
    QImage last(64, 64, QImage::Format_RGB888);
    last.fill(Qt::blue);
    painted->presentImage(first, 1);
    for (int i = 0; i < 100; ++i) {
        gl->presentYuv(patches.picture());
        painted->presentImage(last, 2);
    }
    EXPECT_TRUE(first.isDetached()) << "a replaced picture is let go at once";
    const QImage shot = grab();
    EXPECT_EQ(glCalls.calls, 1);
    EXPECT_EQ(paintedCalls.calls, 1);
    expectColour(shot, {50, 50}, QColor(255, 255, 255), "OpenGL item, latest picture");
    expectColour(shot, {300, 100}, QColor(0, 0, 255), "painted item, latest picture");

    // Once taken, the next picture schedules its own call again.
    gl->presentYuv(patches.picture());
    painted->presentImage(first, 3);
    expectColour(grab(), {300, 100}, QColor(255, 0, 0), "painted item, next picture");
    EXPECT_EQ(glCalls.calls, 2);
    EXPECT_EQ(paintedCalls.calls, 2);
}

// However many items get pictures however fast, the window renders at most once per display frame, and
// each item ends on its latest picture.
TEST_F(ItemWindow, ManyItemsChangingFastRenderAtMostOncePerDisplayFrame)
{
    const Patches patches;
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(32, 32, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    std::vector<OpenGLVideoStreamView*> glItems;
    std::vector<VideoStreamView*> paintedItems;
    for (int i = 0; i < 16; ++i) {
        auto* gl = addItem<OpenGLVideoStreamView>();
        gl->setSize(QSizeF(25, 100));
        gl->setPosition(QPointF(i * 25, 0));
        gl->setAspectRatio(IVideoStreamView::ASPECT_FILL);
        glItems.push_back(gl);
        auto* painted = addItem<VideoStreamView>();
        painted->setSize(QSizeF(25, 100));
        painted->setPosition(QPointF(i * 25, 100));
        painted->setAspectRatio(IVideoStreamView::ASPECT_FILL);
        paintedItems.push_back(painted);
    }
    ASSERT_FALSE(grab().isNull());
    const int interval = FramePacer::forWindow(&window)->intervalMs();
    std::atomic<int> frames{0}; // counted on the render thread
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; }, Qt::DirectConnection);
    QElapsedTimer clock;
    clock.start();
    // A picture for some item every millisecond or so, from a thread, as 32 cameras would send them.
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        for (int n = 0; sending; ++n) {
            glItems[size_t(n % 16)]->presentYuv(patches.picture());
            paintedItems[size_t(n % 16)]->presentImage(n % 2 ? red : blue, n + 1);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        for (auto* item : paintedItems)
            item->presentImage(red, 1);
    });
    // Pictures flow for at least 600 ms and until some frames were shown.
    while (!(frames > 2 && clock.elapsed() >= 600) && clock.elapsed() < 20000)
        QTest::qWait(10);
    sending = false;
    sender.join();
    const QImage shot = grab();
    const qint64 elapsed = clock.elapsed();
    EXPECT_GT(frames.load(), 2) << "pictures were not shown";
    EXPECT_LE(frames.load(), elapsed / interval + 2) << frames.load() << " frames in " << elapsed << " ms";
    for (int i = 0; i < 16; ++i) {
        expectColour(shot, {i * 25 + 5, 25}, QColor(255, 255, 255), "OpenGL item, white patch");
        expectColour(shot, {i * 25 + 12, 150}, QColor(255, 0, 0), "painted item, latest picture");
    }
}

// A picture after a quiet spell is passed on at once, not a frame later.
TEST(FramePacerTiming, ARequestAfterAQuietSpellIsPassedOnAtOnce)
{
    FramePacer pacer(1000);
    QQuickItem item;
    pacer.requestUpdate(&item);
    QCoreApplication::processEvents();
    EXPECT_EQ(pacer.flushes(), 1);
    // The next one waits for the frame's turn; asking again adds nothing.
    pacer.requestUpdate(&item);
    pacer.requestUpdate(&item);
    QCoreApplication::processEvents();
    EXPECT_EQ(pacer.flushes(), 1);
    EXPECT_TRUE(pacer.hasPending());
}

// While a frame it asked for is being rendered, a window's pacer holds the next requests (with the
// threaded render loop the GUI thread would block in the next synchronisation until that frame ends); the
// frame's end lets them go, and so does the wait's bound when no frame comes.
TEST(FramePacerTiming, RequestsWaitForTheFrameInFlight)
{
    constexpr int kWaitLimitMs = 1000; // far longer than the test's own waits
    QQuickWindow window;               // never shown: no frame comes unless the test says so
    auto* item = new QQuickItem(window.contentItem());
    item->setFlag(QQuickItem::ItemHasContents);
    auto* pacer = new FramePacer(16, &window, kWaitLimitMs);
    pacer->requestUpdate(item);
    QCoreApplication::processEvents();
    ASSERT_EQ(pacer->flushes(), 1);
    EXPECT_TRUE(pacer->frameInFlight());

    pacer->requestUpdate(item);
    QTest::qWait(3 * pacer->intervalMs() + 20);
    EXPECT_EQ(pacer->flushes(), 1) << "a request went on while the frame was being rendered";
    // The end of a frame synchronised before the flush (it was being rendered then) is not its frame.
    emit window.frameSwapped();
    QTest::qWait(3 * pacer->intervalMs() + 20);
    EXPECT_EQ(pacer->flushes(), 1) << "an earlier frame's end let the requests go on";
    emit window.beforeSynchronizing();
    emit window.frameSwapped();
    EXPECT_TRUE(QTest::qWaitFor([pacer] { return pacer->flushes() == 2; }, 1000));

    // No frame comes for this one: the bound lets the next request go on, not at once.
    QElapsedTimer clock;
    clock.start();
    pacer->requestUpdate(item);
    EXPECT_TRUE(QTest::qWaitFor([pacer] { return pacer->flushes() == 3; }, 5 * kWaitLimitMs));
    EXPECT_GE(clock.elapsed(), kWaitLimitMs - 50);
}

// The whole painted path: fixture packets decoded, converted to RGB and painted.
template <class Item> void decodeInto(Item* item, QQuickWindow& window)
{
    const FixtureEncoder::Spec spec{"odd", "libx264", AV_CODEC_ID_H264, 350, 200, 10, 0};
    const auto packets = FixtureEncoder::encode(spec);
    ZentravoH264Decoder decoder({[] { return std::unique_ptr<AudioSink>(); }, [] { return false; }});
    decoder.setVideoOutput(item);
    decoder.init(spec.width, spec.height, spec.codec);
    for (const auto& p : packets) {
        LayerPacket m;
        m.data = p.data;
        m.frameKind = p.keyFrame ? 1 : 3;
        m.codec = spec.codec;
        decoder.pushPacket(m);
    }
    // The reset waits for the running turn: every picture counted has been handed to the item, and
    // the window's grab takes the queued hand-over and the pending frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.video().decodedPictures() >= 5; }, 10000));
    decoder.reset();
    (void)window;
}

TEST_F(ItemWindow, BothItemsShowADecodedStreamTheSameWay)
{
    auto* gl = addItem<OpenGLVideoStreamView>();
    gl->setSize(QSizeF(200, 200));
    auto* painted = addItem<VideoStreamView>();
    painted->setSize(QSizeF(200, 200));
    painted->setX(200);
    ASSERT_NO_FATAL_FAILURE(decodeInto(gl, window));
    ASSERT_NO_FATAL_FAILURE(decodeInto(painted, window));
    // Mode 1 of 16:9 in a 200x200 item: rows 43..156; red above the middle, blue below.
    const QImage shot = grab();
    for (int x : {100, 300}) {
        expectColour(shot, {x + 60, 70}, QColor(255, 0, 0), "red half");
        expectColour(shot, {x - 60, 140}, QColor(0, 0, 255), "blue half");
    }
    expectColour(shot, {100, 20}, Qt::black, "the OpenGL item clears its letterbox");
    expectColour(shot, {300, 20}, Qt::darkGreen, "the painted item paints only the picture");
    shot.save(QStringLiteral("video_items_both.png"));
}

} // namespace
