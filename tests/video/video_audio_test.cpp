/*
 * Runs the decoder's sound path against a fake output: A-law packets go in through pushPacket, the
 * decoder's audio thread turns them into 16-bit samples, and the fake sink records the bytes it is
 * offered. The sink and the test body share one log, whose flags can also make the output stall or
 * fail to open. Because the writes come from another thread, tests poll the log or wait a fixed
 * interval before judging it. They cover decoded values, packets that must stay silent, stopping
 * on a stalled output, which thread owns the output and when that thread runs.
 */
#include "ALaw.h"
#include "LayerPacket.h"
#include "Poll.h"
#include "ZentravoH264Decoder.h"

#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

// What the fake sinks of one test saw, shared with the test body.
struct SinkLog
{
    // Guards the fields below once a decoder's sound is on; before that no sink exists, so tests
    // set the flags without it.
    std::mutex mutex;
    QByteArray bytes;
    bool stalled = false;
    int stalledWrites = 0;
    // Set by the first refused write only, so it marks the start of the stall however many retries
    // follow.
    std::chrono::steady_clock::time_point firstStalledWrite;
    bool failOpen = false;
    QThread* madeOn = nullptr;
    QThread* destroyedOn = nullptr;
    int opened = 0;
};

// Keeps its findings in the shared log, not in itself, because the decoder destroys the sink while
// the test still has to read them.
class FakeSink : public AudioSink
{
public:
    explicit FakeSink(std::shared_ptr<SinkLog> log) : m_log(std::move(log))
    {
        std::unique_lock<std::mutex> lock(m_log->mutex);
        m_log->madeOn = QThread::currentThread();
    }
    ~FakeSink() override
    {
        std::unique_lock<std::mutex> lock(m_log->mutex);
        m_log->destroyedOn = QThread::currentThread();
    }
    bool open() override
    {
        std::unique_lock<std::mutex> lock(m_log->mutex);
        ++m_log->opened;
        return !m_log->failOpen;
    }
    qint64 write(const char* data, qint64 size) override
    {
        std::unique_lock<std::mutex> lock(m_log->mutex);
        if (m_log->stalled) {
            if (m_log->stalledWrites++ == 0)
                m_log->firstStalledWrite = std::chrono::steady_clock::now();
            // Zero bytes taken, with no error, is how this sink plays a stalled device; the writer
            // has to try again or give up.
            return 0;
        }
        // A 16000-byte write, for example, needs four calls, so a writer that ignored the returned
        // count would lose samples.
        const qint64 taken = std::min<qint64>(size, 4000); // a device takes part of a chunk at a time
        m_log->bytes.append(data, int(taken));
        return taken;
    }

private:
    std::shared_ptr<SinkLog> m_log;
};

class AudioPath : public testing::Test
{
protected:
    // The factory captures the log that is current at this call, so a test that replaces m_log
    // must do so before calling it.
    ZentravoH264Decoder::AudioOutput output(bool present = true)
    {
        auto log = m_log;
        return {[log] { return std::make_unique<FakeSink>(log); }, [present] { return present; }};
    }

    static LayerPacket audioPacket(int payload, uint8_t value = 0xD5)
    {
        LayerPacket p;
        p.audio = true;
        // The eight header bytes differ from the payload values used here, so a header played as
        // sound would change the samples.
        p.data = QByteArray(8, '\x7f') + QByteArray(payload, char(value));
        return p;
    }

    // What the sink has played once it holds `count` bytes, or all it holds when the time is up.
    QByteArray waitForBytes(int count)
    {
        // The result of the wait is dropped: after three seconds the caller gets whatever is there
        // and must check the size itself.
        testsupport::waitFor([&] { return played().size() >= count; }, std::chrono::seconds(3));
        return played();
    }
    QByteArray played() const
    {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        return m_log->bytes;
    }

    std::shared_ptr<SinkLog> m_log = std::make_shared<SinkLog>();
};

TEST_F(AudioPath, SoundOnPlaysTheSamplesAfterTheHeader)
{
    ZentravoH264Decoder decoder(output());
    decoder.init(352, 288, AV_CODEC_ID_H264);
    decoder.switchSound(true);
    decoder.pushPacket(audioPacket(160, 0xAA));
    // Each A-law byte becomes one 16-bit sample, so 160 payload bytes give 320.
    const QByteArray bytes = waitForBytes(320);
    ASSERT_EQ(bytes.size(), 320);
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
    // 0xAA xor 0x55 is 0xFF: positive, segment 7, mantissa 15, hence (15 * 16 + 264) * 64 = 32256.
    EXPECT_EQ(samples[0], 32256);
    EXPECT_EQ(samples[159], 32256);
}

struct IntakeCase
{
    const char* name;
    bool soundOn;
    bool devicePresent;
    int payload;
};

class AudioIntake : public AudioPath, public testing::WithParamInterface<IntakeCase>
{};

TEST_P(AudioIntake, NothingReachesTheSink)
{
    const IntakeCase& c = GetParam();
    ZentravoH264Decoder decoder(output(c.devicePresent));
    decoder.init(352, 288, AV_CODEC_ID_H264);
    decoder.switchSound(c.soundOn);
    LayerPacket p = audioPacket(0);
    p.data.truncate(8 + c.payload < 0 ? 0 : 8 + c.payload);
    // A negative payload selects this three-byte packet, which ends inside the eight-byte header.
    if (c.payload < 0)
        p.data = QByteArray(3, '\x01'); // shorter than the header
    for (int i = 0; i < 5; ++i)
        decoder.pushPacket(p);
    QThread::msleep(100); // an interval in which nothing may reach the sink
    // Declared after the decoder and so released before it is destroyed; the sink's destructor
    // takes the same mutex.
    std::unique_lock<std::mutex> lock(m_log->mutex);
    EXPECT_TRUE(m_log->bytes.isEmpty()) << c.name;
}

// Tests are named by index because the case names contain spaces, which gtest does not accept in
// test names.
INSTANTIATE_TEST_SUITE_P(Cases, AudioIntake,
                         testing::Values(IntakeCase{"sound off", false, true, 160},
                                         IntakeCase{"no output device", true, false, 160},
                                         IntakeCase{"header only", true, true, 0},
                                         IntakeCase{"shorter than the header", true, true, -1}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(AudioPath, OversizedPacketIsPlayedInChunksWithoutOverrun)
{
    ZentravoH264Decoder decoder(output());
    decoder.init(352, 288, AV_CODEC_ID_H264);
    decoder.switchSound(true);
    // Two full chunks and a remainder, so both the chunk boundaries and a partly filled last chunk
    // are exercised.
    const int payload = AudioThread::kChunkSamples * 2 + 1234;
    decoder.pushPacket(audioPacket(payload, 0x55));
    const QByteArray bytes = waitForBytes(payload * 2);
    ASSERT_EQ(bytes.size(), payload * 2);
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
    // The very last sample shows that the remainder arrived; 0x55 xor 0x55 is 0, the smallest
    // negative step, which decodes to -8.
    EXPECT_EQ(samples[payload - 1], -8);
}

// The stop ends a write loop stalled on its output; waiting instead for the output's stall limit would
// end it no earlier than that limit after the first stalled write. A run whose test thread reaches the
// reset only when half that limit has gone cannot tell the two apart and is made again.
TEST_F(AudioPath, StoppingNeverHangsOnAStalledSink)
{
    using Clock = std::chrono::steady_clock;
    const auto limit = std::chrono::milliseconds(AudioThread::kStallMs);
    for (int run = 0; run < 3; ++run) {
        // A fresh log for each run, otherwise the first stalled write of an earlier run would be
        // measured.
        m_log = std::make_shared<SinkLog>();
        m_log->stalled = true;
        ZentravoH264Decoder decoder(output());
        decoder.init(352, 288, AV_CODEC_ID_H264);
        decoder.switchSound(true);
        for (int i = 0; i < 20; ++i)
            decoder.pushPacket(audioPacket(8000));
        const auto inWriteLoop = [&] {
            std::unique_lock<std::mutex> lock(m_log->mutex);
            return m_log->stalledWrites > 0;
        };
        // The reset must meet a writer already stalled; sooner, it would prove nothing about
        // leaving the write loop.
        ASSERT_TRUE(testsupport::waitFor(inWriteLoop));
        const Clock::time_point resetAt = Clock::now();
        decoder.reset();
        const Clock::time_point stopped = Clock::now();
        // Taken only after the reset, since holding it earlier would block the sink's write and
        // destructor, and with them the stop.
        std::unique_lock<std::mutex> lock(m_log->mutex);
        if (resetAt - m_log->firstStalledWrite >= limit / 2)
            continue;
        EXPECT_LT(
            std::chrono::duration_cast<std::chrono::milliseconds>(stopped - m_log->firstStalledWrite).count(),
            AudioThread::kStallMs)
            << "the reset came "
            << std::chrono::duration_cast<std::chrono::milliseconds>(resetAt - m_log->firstStalledWrite)
                   .count()
            << " ms after the first stalled write";
        // One run that reached its reset in time is enough, whether its check passed or failed.
        return;
    }
    ADD_FAILURE() << "three runs reached their reset only after half the stall limit";
}

TEST_F(AudioPath, TheOutputIsMadeAndDestroyedOnTheAudioThread)
{
    {
        ZentravoH264Decoder decoder(output());
        decoder.init(352, 288, AV_CODEC_ID_H264);
        decoder.switchSound(true);
        decoder.pushPacket(audioPacket(16));
        waitForBytes(32);
        decoder.reset();
    }
    std::unique_lock<std::mutex> lock(m_log->mutex);
    ASSERT_NE(m_log->madeOn, nullptr);
    EXPECT_NE(m_log->madeOn, QThread::currentThread());
    // If the sink still existed here, destroyedOn would be null and differ from madeOn, so this
    // also proves the destruction.
    EXPECT_EQ(m_log->madeOn, m_log->destroyedOn);
}

TEST_F(AudioPath, AnOutputThatFailsToOpenDropsAudioAndVideoGoesOn)
{
    m_log->failOpen = true;
    ZentravoH264Decoder decoder(output());
    decoder.init(352, 288, AV_CODEC_ID_H264);
    decoder.switchSound(true);
    // No packet has been pushed yet: switching the sound on is enough to make the audio thread try
    // the output.
    EXPECT_TRUE(testsupport::waitFor([&] { return decoder.audio().outputFailed(); }));
    decoder.pushPacket(audioPacket(160));
    EXPECT_TRUE(decoder.isInitialised());
    std::unique_lock<std::mutex> lock(m_log->mutex);
    EXPECT_TRUE(m_log->bytes.isEmpty());
}

TEST_F(AudioPath, SwitchingSoundOffEmptiesTheQueue)
{
    m_log->stalled = true;
    ZentravoH264Decoder decoder(output());
    decoder.init(352, 288, AV_CODEC_ID_H264);
    decoder.switchSound(true);
    for (int i = 0; i < 10; ++i)
        decoder.pushPacket(audioPacket(100));
    decoder.switchSound(false);
    {
        // The inner scope frees the mutex before the sleep; held any longer, it would block the
        // very late write the test looks for.
        std::unique_lock<std::mutex> lock(m_log->mutex);
        m_log->stalled = false;
    }
    // Only what the audio thread had already taken can still be written, now or later.
    QThread::msleep(200);
    std::unique_lock<std::mutex> lock(m_log->mutex);
    // 200 bytes are the samples of one 100-byte packet, out of the ten that were pushed.
    EXPECT_LE(m_log->bytes.size(), 200);
}

} // namespace

// An audio thread runs only for a decoder whose sound is on.
TEST_F(AudioPath, TheAudioThreadRunsOnlyWhileTheSoundIsOn)
{
    ZentravoH264Decoder decoder(output());
    decoder.start();
    EXPECT_FALSE(decoder.audioRunning());
    decoder.switchSound(true);
    EXPECT_TRUE(decoder.audioRunning());
    decoder.pushPacket(audioPacket(16));
    // Lets the thread play the 16 samples first, so that the sound is switched off on a thread
    // that has already worked.
    waitForBytes(32);
    decoder.switchSound(false);
    EXPECT_FALSE(decoder.audioRunning());
    decoder.reset();
    decoder.switchSound(true); // remembered for the next stream, no thread before it starts
    EXPECT_FALSE(decoder.audioRunning());
    decoder.start();
    EXPECT_TRUE(decoder.audioRunning());
    decoder.reset();
    EXPECT_FALSE(decoder.audioRunning());
}
