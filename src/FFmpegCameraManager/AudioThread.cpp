/*
 * Turns a camera's A-law packets into PCM and plays them on a thread of its own. Packets enter the
 * queue through pushPacket; run takes them out, play decodes them chunk by chunk into one reused
 * buffer, and writeAll hands each chunk to the sink. The atomics m_running and m_openFailed carry
 * the stop and a failed open between the threads.
 */
#include "AudioThread.h"

#include "ALaw.h"

#include <QDebug>
#include <QElapsedTimer>
#include <chrono>
#include <pthread.h>

AudioThread::AudioThread(AudioSinkFactory sinkFactory)
    : m_sinkFactory(std::move(sinkFactory)), m_pcm(size_t(kChunkSamples))
{}

AudioThread::~AudioThread()
{
    stopThread();
}

void AudioThread::startThread()
{
    if (m_thread.joinable())
        return;
    // After a stopThread the object can start again, and the output gets a new chance to open.
    m_openFailed = false;
    m_running = true;
    m_queue.start();
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "zvideo-audio");
        run();
    });
}

void AudioThread::stopThread()
{
    // Cleared before the join because writeAll checks it between writes: a full sink then holds up
    // the stop for about one 5 ms sleep, not for the whole stall limit.
    m_running = false;
    m_queue.abort();
    if (m_thread.joinable())
        m_thread.join();
    m_queue.flush();
}

bool AudioThread::pushPacket(PacketPtr packet)
{
    if (m_openFailed)
        return false;
    return m_queue.push(std::move(packet), true);
}

void AudioThread::run()
{
    // The output is made, used and destroyed here, on the thread that owns it.
    std::unique_ptr<AudioSink> sink = m_sinkFactory ? m_sinkFactory() : nullptr;
    if (!sink || !sink->open()) {
        // The loop below still runs without a sink, so packets queued before pushPacket sees this
        // flag are taken out and discarded.
        m_openFailed = true;
        m_queue.flush();
        sink.reset();
    }
    while (m_running) {
        PacketQueue::Entry entry;
        const PacketQueue::PopResult result = m_queue.pop(entry, 20);
        if (result == PacketQueue::PopResult::Aborted)
            break;
        if (result == PacketQueue::PopResult::Packet && sink)
            play(*sink, *entry.packet);
        if (sink)
            sink->pump();
    }
}

void AudioThread::play(AudioSink& sink, const AVPacket& packet)
{
    // Also keeps the subtraction below from going negative, which as size_t would become a huge
    // count.
    if (packet.size <= kHeaderBytes)
        return;
    const uint8_t* samples = packet.data + kHeaderBytes;
    size_t remaining = size_t(packet.size - kHeaderBytes);
    while (remaining > 0 && m_running) {
        // One A-law byte makes one sample, so a packet of 70008 bytes is played as 32000, 32000
        // and 6000 samples; m_pcm holds no more than one chunk.
        const size_t count = std::min(remaining, size_t(kChunkSamples));
        ALaw::decode(samples, count, m_pcm.data());
        if (!writeAll(sink, reinterpret_cast<const char*>(m_pcm.data()), qint64(count * sizeof(int16_t))))
            return;
        m_samplesWritten += count;
        samples += count;
        remaining -= count;
    }
}

bool AudioThread::writeAll(AudioSink& sink, const char* data, qint64 size)
{
    qint64 offset = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    while (offset < size) {
        if (!m_running)
            return false;
        const qint64 written = sink.write(data + offset, size - offset);
        if (written < 0) {
            qWarning() << "Audio output error; the rest of the packet is dropped";
            return false;
        }
        if (written > 0) {
            offset += written;
            // The stall limit counts from the last accepted bytes, so a slow sink that still takes
            // data loses nothing.
            sinceProgress.restart();
            continue;
        }
        if (sinceProgress.elapsed() > kStallMs) {
            qWarning() << "Audio output stalled; the rest of the packet is dropped";
            return false;
        }
        sink.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
