#pragma once

#include "AudioSink.h"
#include "PacketQueue.h"

#include <thread>
#include <atomic>
#include <vector>

// Plays the G.711 A-law audio packets of one camera: 8 header bytes, then 8000 samples per second.
class AudioThread
{
public:
    // Packets after the header that a single conversion handles; longer packets go in several chunks.
    static constexpr int kChunkSamples = 32000;
    static constexpr int kHeaderBytes = 8;
    // A sink that accepts nothing for this long loses the rest of its packet.
    static constexpr int kStallMs = 2000;
    static constexpr size_t kQueueCapacity = 50;

    explicit AudioThread(AudioSinkFactory sinkFactory = makeDefaultAudioSink);
    ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void startThread();
    // Returns promptly even when the sink has stopped taking data.
    void stopThread();
    bool pushPacket(PacketPtr packet);
    void clearQueue() { m_queue.flush(); }
    bool outputFailed() const { return m_openFailed.load(); }
    uint64_t samplesWritten() const { return m_samplesWritten.load(); }

private:
    void run();

    void play(AudioSink& sink, const AVPacket& packet);
    bool writeAll(AudioSink& sink, const char* data, qint64 size);

    std::thread m_thread; // a plain thread: its end and join are visible to the thread checker
    const AudioSinkFactory m_sinkFactory;
    PacketQueue m_queue{kQueueCapacity, PacketQueue::Overflow::DropOldest};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_openFailed{false};
    std::atomic<uint64_t> m_samplesWritten{0};
    std::vector<int16_t> m_pcm;
};
