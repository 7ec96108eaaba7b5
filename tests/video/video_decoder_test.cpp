#include "FixtureEncoder.h"
#include "LayerPacket.h"
#include "LumaAdjustment.h"
#include "Poll.h"
#include "RecordingView.h"
#include "ZentravoH264Decoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace {

using FixtureEncoder::Packet;
using FixtureEncoder::Spec;

// Fixtures are encoded once per test program.
const std::vector<Packet>& fixture(const Spec& spec)
{
    static std::map<std::string, std::vector<Packet>> cache;
    auto it = cache.find(spec.name);
    if (it == cache.end())
        it = cache.emplace(spec.name, FixtureEncoder::encode(spec)).first;
    return it->second;
}

const Spec kH264{"h264", "libx264", AV_CODEC_ID_H264, 352, 288, 50, 0};
const Spec kH264B{"h264-bframes", "libx264", AV_CODEC_ID_H264, 352, 288, 50, 2};
const Spec kHevc{"hevc", "libx265", AV_CODEC_ID_HEVC, 352, 288, 30, -1};
const Spec kMjpeg{"mjpeg-422", "mjpeg", AV_CODEC_ID_MJPEG, 352, 288, 20, 0};
const Spec kOddStride{"h264-350x200", "libx264", AV_CODEC_ID_H264, 350, 200, 10, 0};

LayerPacket videoPacket(const Packet& p, const Spec& spec)
{
    LayerPacket m;
    m.data = p.data;
    m.width = spec.width;
    m.height = spec.height;
    m.codec = spec.codec;
    m.frameKind = p.keyFrame ? 1 : 3;
    return m;
}

void pushAll(ZentravoH264Decoder& decoder, const Spec& spec)
{
    for (const Packet& p : fixture(spec))
        decoder.pushPacket(videoPacket(p, spec));
}

ZentravoH264Decoder::AudioOutput noAudio()
{
    return {[] { return std::unique_ptr<AudioSink>(); }, [] { return false; }};
}

int mean(const std::vector<uint8_t>& plane, int stride, int x0, int y0, int w, int h)
{
    long sum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            sum += plane[size_t(y * stride + x)];
    return int(sum / (w * h));
}

class DecodeAllFrames : public testing::TestWithParam<Spec>
{};

TEST_P(DecodeAllFrames, EveryPictureComesOutInOrderWithItsColours)
{
    const Spec& spec = GetParam();
    const auto& packets = fixture(spec);
    ASSERT_FALSE(packets.empty());
    ASSERT_TRUE(packets.front().keyFrame);

    RecordingView view;
    ZentravoH264Decoder decoder(noAudio());
    decoder.setVideoOutput(&view);
    decoder.init(spec.width, spec.height, spec.codec);
    pushAll(decoder, spec);
    // The stream goes on (it loops), which brings out the pictures still held for reordering.
    for (size_t i = 0; i < 5 && i < packets.size(); ++i)
        decoder.pushPacket(videoPacket(packets[i], spec));
    ASSERT_TRUE(view.waitFor(size_t(spec.frames))) << "decoded " << view.count() << " of " << spec.frames;
    decoder.reset();

    const auto pictures = view.pictures();
    for (int i = 0; i < spec.frames; ++i)
        EXPECT_EQ(pictures[size_t(i)].frameNumber, i) << "picture " << i;
    EXPECT_EQ(decoder.video().failedPackets(), 0u);

    const auto& p = pictures.front();
    ASSERT_EQ(p.width, spec.width);
    ASSERT_EQ(p.height, spec.height);
    const int cw = (p.width + 1) / 2;
    const int ch = (p.height + 1) / 2;
    // Red top, blue bottom: MJPEG's full-range 4:2:2 must arrive converted, not read as 4:2:0.
    EXPECT_NEAR(mean(p.luma, p.width, p.width - 60, 30, 40, 40), FixtureEncoder::kRedY, 4);
    EXPECT_NEAR(mean(p.luma, p.width, 10, p.height - 40, 40, 30), FixtureEncoder::kBlueY, 4);
    EXPECT_NEAR(mean(p.u, cw, cw - 30, 10, 20, 20), FixtureEncoder::kRedU, 4);
    EXPECT_NEAR(mean(p.u, cw, 5, ch - 25, 20, 20), FixtureEncoder::kBlueU, 4);
    EXPECT_NEAR(mean(p.v, cw, 5, ch - 25, 20, 20), FixtureEncoder::kBlueV, 4);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeAllFrames, testing::Values(kH264, kH264B, kHevc, kMjpeg),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(Decoder, DecodesAtTheRealSizeWhateverTheKeyFrameDeclared)
{
    RecordingView view;
    ZentravoH264Decoder decoder(noAudio());
    decoder.setVideoOutput(&view);
    decoder.init(0, 0, AV_CODEC_ID_H264);
    pushAll(decoder, kH264);
    ASSERT_TRUE(view.waitFor(10));
    EXPECT_EQ(view.pictures().front().width, 352);
    EXPECT_EQ(view.pictures().front().height, 288);
}

TEST(Decoder, PacketsBeforeInitAndAfterResetAreNotUsed)
{
    RecordingView view;
    ZentravoH264Decoder decoder(noAudio());
    decoder.setVideoOutput(&view);
    pushAll(decoder, kH264);
    decoder.init(352, 288, AV_CODEC_ID_H264);
    decoder.reset();
    pushAll(decoder, kH264);
    QThread::msleep(100); // an interval in which nothing may come out
    EXPECT_EQ(view.count(), 0u);
    EXPECT_FALSE(decoder.isInitialised());
}

TEST(Decoder, AspectRatioFollowsTheStreamShape)
{
    struct Case
    {
        int w, h;
        IVideoStreamView::ASPECT_RATIO expected;
    };
    for (const Case& c :
         {Case{352, 288, IVideoStreamView::ASPECT_16_9}, Case{288, 288, IVideoStreamView::ASPECT_16_9},
          Case{288, 352, IVideoStreamView::ASPECT_9_16}}) {
        RecordingView view;
        view.setAspectRatio(IVideoStreamView::ASPECT_FILL);
        ZentravoH264Decoder decoder(noAudio());
        decoder.setVideoOutput(&view);
        decoder.init(c.w, c.h, AV_CODEC_ID_H264);
        EXPECT_EQ(view.aspectRatio(), c.expected) << c.w << "x" << c.h;
    }
}

// Brightness and contrast change what is shown, never the pictures the decoder predicts from: every
// adjusted picture equals the adjustment of the unadjusted one, B- and P-pictures included.
TEST(Decoder, BrightnessAndContrastNeverDriftThroughPredictedPictures)
{
    RecordingView reference;
    {
        ZentravoH264Decoder decoder(noAudio());
        decoder.setVideoOutput(&reference);
        decoder.init(352, 288, AV_CODEC_ID_H264);
        pushAll(decoder, kH264B);
        ASSERT_TRUE(reference.waitFor(40));
    }
    RecordingView adjusted;
    ZentravoH264Decoder decoder(noAudio());
    decoder.setVideoOutput(&adjusted);
    decoder.init(352, 288, AV_CODEC_ID_H264);
    decoder.setBrightness(60);
    decoder.setContrast(70);
    EXPECT_EQ(decoder.getBrightness(), 60);
    EXPECT_EQ(decoder.getContrast(), 70);
    pushAll(decoder, kH264B);
    ASSERT_TRUE(adjusted.waitFor(40));
    const auto table = LumaAdjustment::makeTable(LumaAdjustment::brightnessFromPercent(60),
                                                 LumaAdjustment::contrastFromPercent(70));
    const auto ref = reference.pictures();
    const auto adj = adjusted.pictures();
    for (size_t i = 0; i < 40; ++i) {
        std::vector<uint8_t> expected(ref[i].luma.size());
        for (size_t k = 0; k < expected.size(); ++k)
            expected[k] = table[ref[i].luma[k]];
        EXPECT_TRUE(expected == adj[i].luma) << "picture " << i;
        EXPECT_TRUE(ref[i].u == adj[i].u) << "picture " << i;
    }
}

TEST(Decoder, InitReturnsBrightnessAndContrastToNeutral)
{
    ZentravoH264Decoder decoder(noAudio());
    decoder.setBrightness(80);
    decoder.setContrast(20);
    decoder.init(352, 288, AV_CODEC_ID_H264);
    EXPECT_EQ(decoder.getBrightness(), 50);
    EXPECT_EQ(decoder.getContrast(), 50);
}

// The painted item gets RGB images whose rows use the image's real stride (350 x 3 is not a multiple of 4).
TEST(Decoder, PaintedItemImagesUseTheRealStride)
{
    RecordingView view(IVideoStreamView::RENDER_PAINTED);
    ZentravoH264Decoder decoder(noAudio());
    decoder.setVideoOutput(&view);
    decoder.init(350, 200, AV_CODEC_ID_H264);
    pushAll(decoder, kOddStride);
    ASSERT_TRUE(view.waitFor(5));
    const QImage image = view.images().front();
    ASSERT_EQ(image.size(), QSize(350, 200));
    const QColor topRight = image.pixelColor(340, 40);
    const QColor bottomLeft = image.pixelColor(3, 196);
    EXPECT_GT(topRight.red(), 200);
    EXPECT_LT(topRight.blue(), 60);
    EXPECT_GT(bottomLeft.blue(), 200);
    EXPECT_LT(bottomLeft.red(), 60);
}

// Feeds a fixture's packets over and over on a thread of its own, as a vendor library would.
class Feeder
{
public:
    explicit Feeder(ZentravoH264Decoder& decoder, const Spec& spec = kH264)
        : m_thread([this, &decoder, spec] {
              while (!m_stop) {
                  for (const Packet& p : fixture(spec)) {
                      if (m_stop)
                          break;
                      decoder.pushPacket(videoPacket(p, spec));
                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
                  }
              }
          })
    {}
    ~Feeder()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class Snapshot : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        decoder.setVideoOutput(&view);
    }

    QTemporaryDir dir;
    RecordingView view;
    ZentravoH264Decoder decoder{noAudio()};
};

TEST_F(Snapshot, WaitingRequestWritesAJpegOfTheDecodedPicture)
{
    const QString path = dir.filePath("a/b/c/shot.jpg"); // folders are made as needed
    decoder.init(350, 200, AV_CODEC_ID_H264);
    std::atomic<bool> answer{false};
    std::thread requester([&] { answer = decoder.getSnapshot(path, true); });
    {
        // Pictures keep coming however late the request starts waiting, until it has one.
        Feeder feeder(decoder, kOddStride);
        requester.join();
    }
    EXPECT_TRUE(answer);
    QImage shot;
    ASSERT_TRUE(shot.load(path, "JPG"));
    EXPECT_EQ(shot.size(), QSize(350, 200));
    EXPECT_GT(shot.pixelColor(340, 40).red(), 190);
    EXPECT_GT(shot.pixelColor(3, 196).blue(), 190);
    EXPECT_LT(shot.pixelColor(3, 196).red(), 70);
}

TEST_F(Snapshot, NonWaitingRequestAnswersAtOnceAndTheNextPictureIsSaved)
{
    const QString first = dir.filePath("first.jpg");
    const QString second = dir.filePath("second.jpg");
    decoder.init(352, 288, AV_CODEC_ID_H264);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(decoder.getSnapshot(first, false));
    EXPECT_FALSE(decoder.getSnapshot(second, false)); // replaces the pending path
    // A waiting request without pictures waits out its five seconds (below); these two did not wait.
    EXPECT_LT(timer.elapsed(), 4900);
    pushAll(decoder, kH264);
    ASSERT_TRUE(view.waitFor(20));
    decoder.reset();
    EXPECT_FALSE(QFile::exists(first));
    QImage shot;
    ASSERT_TRUE(shot.load(second, "JPG"));
    EXPECT_EQ(shot.size(), QSize(352, 288));
}

TEST_F(Snapshot, WaitingRequestWithoutPicturesTimesOutAndStaysPending)
{
    const QString path = dir.filePath("late.jpg");
    decoder.init(352, 288, AV_CODEC_ID_H264);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(decoder.getSnapshot(path, true));
    EXPECT_GE(timer.elapsed(), 4900);
    pushAll(decoder, kH264);
    ASSERT_TRUE(view.waitFor(10));
    decoder.reset();
    EXPECT_TRUE(QFile::exists(path));
}

TEST(Binding, UnbindingStopsTheHandOverAtOnce)
{
    RecordingView view;
    ZentravoH264Decoder decoder(noAudio());
    decoder.setVideoOutput(&view);
    decoder.init(352, 288, AV_CODEC_ID_H264);
    Feeder feeder(decoder);
    ASSERT_TRUE(view.waitFor(10));
    decoder.setVideoOutput(nullptr);
    const size_t atUnbind = view.count();
    QThread::msleep(150); // decoding goes on; nothing may reach the unbound view meanwhile
    EXPECT_EQ(view.count(), atUnbind);
}

TEST(Binding, AnItemDestroyedWhileDecodingIsNeverTouched)
{
    ZentravoH264Decoder decoder(noAudio());
    decoder.init(352, 288, AV_CODEC_ID_H264);
    Feeder feeder(decoder);
    for (int round = 0; round < 20; ++round) {
        auto view = std::make_unique<RecordingView>();
        decoder.setVideoOutput(view.get());
        ASSERT_TRUE(view->waitFor(1));
        view.reset(); // destroyed without unbinding, as QML may do
    }
    // Decoding went on through every destruction.
    const size_t atEnd = decoder.video().decodedPictures();
    EXPECT_GE(atEnd, 20u);
    EXPECT_TRUE(testsupport::waitFor([&] { return decoder.video().decodedPictures() > atEnd; }));
}

} // namespace

// The codec opens on the decoding thread, from the key frame's codec, and opens again when a key frame
// of another codec arrives; pictures of both codecs come out, each handed over by reference.
TEST(Decoder, CodecOpensOnTheDecodingThreadAndReopensAtACodecChange)
{
    RecordingView view;
    ZentravoH264Decoder decoder(noAudio());
    decoder.setVideoOutput(&view);
    decoder.start();
    pushAll(decoder, kH264);
    ASSERT_TRUE(view.waitFor(size_t(kH264.frames) - 4));
    // A non-key packet of the new codec cannot start it: the gate waits for its key frame.
    const auto& hevc = fixture(kHevc);
    LayerPacket stray = videoPacket(hevc[1], kHevc);
    decoder.pushPacket(stray);
    for (const Packet& p : hevc)
        decoder.pushPacket(videoPacket(p, kHevc));
    for (size_t i = 0; i < 8; ++i)
        decoder.pushPacket(videoPacket(hevc[i], kHevc));
    ASSERT_TRUE(view.waitFor(size_t(kH264.frames + kHevc.frames) - 8));
    decoder.reset();
    EXPECT_EQ(decoder.video().codecOpens(), 2u);
    EXPECT_EQ(decoder.video().failedPackets(), 0u);
    for (const auto& p : view.pictures()) {
        EXPECT_TRUE(p.held);
        EXPECT_NE(p.thread, QThread::currentThreadId());
    }
}

TEST(Decoder, AdjustedAndConvertedPicturesAreHandedOverByReferenceToo)
{
    for (const Spec& spec : {kH264, kMjpeg}) {
        RecordingView view;
        ZentravoH264Decoder decoder(noAudio());
        decoder.setVideoOutput(&view);
        decoder.start();
        decoder.setBrightness(70);
        pushAll(decoder, spec);
        ASSERT_TRUE(view.waitFor(10)) << spec.name;
        decoder.reset();
        for (const auto& p : view.pictures())
            EXPECT_TRUE(p.held) << spec.name;
    }
}

// The painted item gets its pictures converted at the size it shows them (its 16:9 rectangle for this
// stream), never larger than the picture, not at the stream's size.
TEST(Decoder, PaintedPicturesAreConvertedAtTheItemsSize)
{
    struct Case
    {
        QSizeF display;
        QSize expected;
    };
    // An odd width is made even (the converter is several times slower at odd widths).
    for (const Case& c :
         {Case{{176, 144}, {176, 99}}, Case{{320, 320}, {320, 180}}, Case{{177, 144}, {176, 100}},
          Case{{1920, 1080}, {352, 198}}, Case{{}, {352, 288}}}) {
        RecordingView view(IVideoStreamView::RENDER_PAINTED);
        view.setDisplaySize(c.display);
        ZentravoH264Decoder decoder(noAudio());
        decoder.setVideoOutput(&view);
        decoder.start();
        pushAll(decoder, kH264);
        ASSERT_TRUE(view.waitFor(3));
        decoder.reset();
        EXPECT_EQ(view.images().back().size(), c.expected) << c.display.width() << "x" << c.display.height();
    }
}
