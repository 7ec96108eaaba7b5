#include "FixtureEncoder.h"
#include "LayerPacket.h"
#include "LumaAdjustment.h"
#include "Poll.h"
#include "RecordingView.h"
#include "ToldMessages.h"
#include "ZentravoH264Decoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/resource.h>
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

// While it lives, no file this program writes grows past the given size: a write beyond fails, as on a
// full disk (the signal it would raise is ignored).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

const QString kSaved = QStringLiteral("common.messages.photos.make_snapshot.success");
const QString kFailed = QStringLiteral("common.messages.photos.make_snapshot.failed");
const QString kNoPicture = QStringLiteral("common.messages.photos.make_snapshot.no_picture");

// The frame number a saved snapshot shows (its blocks read back from the JPEG's luma).
int frameNumberOf(const QImage& shot)
{
    const QImage grey = shot.convertToFormat(QImage::Format_Grayscale8);
    return FixtureEncoder::readFrameNumber(grey.constBits(), grey.bytesPerLine());
}

class Snapshot : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        decoder.setVideoOutput(&view);
        decoder.setWindowId(3);
    }

    // Plays the whole fixture and waits until its last picture is shown: then nothing more comes, as
    // in a paused archive.
    void showAllThenPause(const Spec& spec)
    {
        decoder.init(spec.width, spec.height, spec.codec);
        const size_t before = view.count();
        pushAll(decoder, spec);
        ASSERT_TRUE(view.waitFor(before + size_t(spec.frames)));
    }

    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
    static std::string joined(const QStringList& names) { return names.join(" | ").toStdString(); }

    QTemporaryDir dir;
    ToldMessages messages; // outlives the decoder, whatever thread tells
    RecordingView view;
    ZentravoH264Decoder decoder{noAudio()};
};

TEST_F(Snapshot, ARequestWhilePicturesFlowWritesAJpegOfOne)
{
    const QString path = dir.filePath("a/b/c/shot.jpg"); // folders are made as needed
    decoder.init(350, 200, AV_CODEC_ID_H264);
    Feeder feeder(decoder, kOddStride);
    ASSERT_TRUE(view.waitFor(1));
    EXPECT_TRUE(decoder.getSnapshot(path));
    QImage shot;
    ASSERT_TRUE(shot.load(path, "JPG"));
    EXPECT_EQ(shot.size(), QSize(350, 200));
    EXPECT_GT(shot.pixelColor(340, 40).red(), 190);
    EXPECT_GT(shot.pixelColor(3, 196).blue(), 190);
    EXPECT_LT(shot.pixelColor(3, 196).red(), 70);
    const auto told = messages.entries();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, 3);
    EXPECT_EQ(told[0].second, kSaved + "\n\n" + QDir::toNativeSeparators(path));
}

// A paused stream shows its last picture: the snapshot is that picture, saved at the press, and what
// plays after the press (another stream here) changes nothing of it.
TEST_F(Snapshot, APausedStreamSavesThePictureShownAtThePress)
{
    showAllThenPause(kH264);
    const int shown = view.pictures().back().frameNumber;
    ASSERT_GE(shown, 0);
    const QString path = dir.filePath("paused.jpg");
    EXPECT_TRUE(decoder.getSnapshot(path));
    QImage shot;
    ASSERT_TRUE(shot.load(path, "JPG")) << "no file at the press";
    EXPECT_EQ(shot.size(), QSize(kH264.width, kH264.height));
    EXPECT_EQ(frameNumberOf(shot), shown);

    decoder.reset();
    showAllThenPause(kOddStride);
    ASSERT_TRUE(shot.load(path, "JPG"));
    EXPECT_EQ(shot.size(), QSize(kH264.width, kH264.height));
    EXPECT_EQ(joined(files()), "paused.jpg");
}

// A stream that stopped (a reset, a change of stream) leaves nothing to save: the press says so at
// once, and no picture of the next stream is saved for it.
TEST_F(Snapshot, AfterAResetThePressSaysThereIsNoPictureAndTheNextStreamSavesNothing)
{
    showAllThenPause(kH264);
    decoder.reset();
    const QString path = dir.filePath("after-reset.jpg");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(decoder.getSnapshot(path));
    EXPECT_LT(timer.elapsed(), 1000);
    const auto told = messages.entries();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, 3);
    EXPECT_EQ(told[0].second, kFailed + "\n\n" + kNoPicture);

    showAllThenPause(kOddStride);
    EXPECT_EQ(joined(files()), "");
    EXPECT_EQ(messages.entries().size(), 1u);
}

// A view that holds the decoding thread when it is told a picture's shape (the first picture of a
// stream is), until the test lets it go: the thread is then between decoding that picture and keeping it.
class ShapeHeldView : public RecordingView
{
public:
    void setAspectRatio(ASPECT_RATIO ratio) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        lock.unlock();
        RecordingView::setAspectRatio(ratio);
    }
    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

// The kept picture is dropped when the tile is told it shows none; a picture whose decoding was under
// way then belongs to what the tile no longer shows: it is neither kept for a snapshot nor shown.
TEST(SnapshotOrder, APictureDecodedAcrossADropIsNotKept)
{
    QTemporaryDir dir;
    ToldMessages messages;
    ShapeHeldView view;
    ZentravoH264Decoder decoder{noAudio()};
    decoder.setVideoOutput(&view);
    decoder.start();
    decoder.pushPacket(videoPacket(fixture(kH264).front(), kH264));
    ASSERT_TRUE(view.waitHeld()) << "the first picture was not decoded";
    decoder.forgetPicture();
    view.release();
    ASSERT_TRUE(testsupport::waitFor([&] { return decoder.video().decodedPictures() == 1; }));
    EXPECT_FALSE(decoder.getSnapshot(dir.filePath("dropped.jpg")))
        << "the picture decoded across the drop was kept";
    EXPECT_EQ(view.count(), 0u) << "the picture decoded across the drop was shown";
    const auto told = messages.entries();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].second.toStdString(), (kFailed + "\n\n" + kNoPicture).toStdString());

    // The stream's next pictures are the tile's again.
    pushAll(decoder, kH264);
    ASSERT_TRUE(view.waitFor(1));
    decoder.reset();
}

// Where the file cannot be written the operator is told why, and nothing is left; a name in use is
// never written over.
struct WriteCase
{
    const char* name;
    std::function<QString(const QDir&)> prepare; // makes what the case needs; gives the path asked for
    rlim_t fileSizeLimit;                        // 0: none
    bool saved;
    QString toldAfterHeadline; // after the "saved"/"failed" text and the blank line; %1 is the folder
    QStringList files;         // in the folder afterwards
    QString writtenFile;       // of files, the snapshot; empty when none
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

class SnapshotWrite : public Snapshot, public testing::WithParamInterface<WriteCase>
{};

TEST_P(SnapshotWrite, TellsWhatHappenedAndNeverLeavesOrReplacesAFile)
{
    const WriteCase& c = GetParam();
    showAllThenPause(kH264);
    const QDir folder(dir.path());
    const QString path = c.prepare(folder);
    const QStringList before = files();
    bool saved = false;
    {
        std::optional<FileSizeLimit> limit;
        if (c.fileSizeLimit)
            limit.emplace(c.fileSizeLimit);
        saved = decoder.getSnapshot(path);
    }
    EXPECT_EQ(saved, c.saved);
    const auto told = messages.entries();
    EXPECT_EQ(told.size(), 1u) << "one message, of the outcome";
    const std::pair<int, QString> last = told.empty() ? std::pair<int, QString>() : told.back();
    EXPECT_EQ(last.first, 3);
    const QString expected = (c.saved ? kSaved : kFailed) + "\n\n" +
                             c.toldAfterHeadline.arg(QDir::toNativeSeparators(folder.path()));
    EXPECT_TRUE(last.second.startsWith(expected)) << last.second.toStdString() << "\nexpected to start with\n"
                                                  << expected.toStdString();
    EXPECT_EQ(joined(files()), joined(c.files));
    for (const QString& name : before) {
        if (name.endsWith(".jpg")) {
            QFile kept(folder.filePath(name));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("an earlier file")) << name.toStdString();
        }
    }
    if (!c.writtenFile.isEmpty()) {
        QImage shot;
        ASSERT_TRUE(shot.load(folder.filePath(c.writtenFile), "JPG"));
        EXPECT_EQ(frameNumberOf(shot), view.pictures().back().frameNumber);
    }
}

QString earlierFile(const QDir& folder, const QString& name)
{
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write("an earlier file");
    return folder.filePath(name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotWrite,
    testing::Values(
        // The folder cannot be made: a file is where it would be.
        WriteCase{"FolderBlockedByAFile",
                  [](const QDir& folder) {
                      earlierFile(folder, "shots");
                      return folder.filePath("shots/x.jpg");
                  },
                  0,
                  false,
                  "common.messages.photos.make_snapshot.folder_not_made: %1/shots",
                  {"shots"},
                  {}},
        // The disk refuses the bytes half-way: the partial file goes, and the system's reason is told.
        WriteCase{"WriteFailsHalfWay",
                  [](const QDir& folder) { return folder.filePath("x.jpg"); },
                  2048,
                  false,
                  "%1/x.jpg: " + QString::fromLocal8Bit(std::strerror(EFBIG)),
                  {},
                  {}},
        // Two snapshots under one name (the same second): the second takes the next free name.
        WriteCase{"NameInUse",
                  [](const QDir& folder) {
                      earlierFile(folder, "x (2).jpg");
                      return earlierFile(folder, "x.jpg");
                  },
                  0,
                  true,
                  "%1/x (3).jpg",
                  {"x (2).jpg", "x (3).jpg", "x.jpg"},
                  "x (3).jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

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
    // Decoding went on through every destruction (a picture is counted once its hand-over ended).
    EXPECT_TRUE(testsupport::waitFor([&] { return decoder.video().decodedPictures() >= 20u; }));
    const size_t atEnd = decoder.video().decodedPictures();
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
