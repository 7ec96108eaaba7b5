#pragma once

#include "DecodePool.h"
#include "IVideoStreamView.h"
#include "LumaAdjustment.h"
#include "PacketQueue.h"
#include "PicturePool.h"

#include <QImage>
#include <atomic>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct SwsContext;

// Decodes the video packets of one camera and hands every picture to the bound item: planes to the
// OpenGL item, an RGB image to the painted item. Its packets are decoded on the shared decoding threads
// (DecodePool), one at a time and in order; it opens and reopens the codec there, from the codec of the
// key frame that starts a stream. Also applies brightness and contrast, and keeps the picture last
// handed over, which a snapshot saves.
class VideoThread : private DecodePool::Job
{
public:
    // About four seconds at 25 pictures per second; past that the queue restarts at a key frame.
    static constexpr size_t kQueueCapacity = 100;

    explicit VideoThread(DecodePool& pool = DecodePool::instance());
    ~VideoThread() override;
    VideoThread(const VideoThread&) = delete;
    VideoThread& operator=(const VideoThread&) = delete;

    // Before a stream: brightness and contrast back to neutral.
    void prepare();
    void startThread();
    // What a stop does with the picture kept for snapshots.
    enum class KeptPicture
    {
        Drop,
        Keep, // the item goes on showing it (a paused play reopened): the next stream's picture replaces it
    };
    // Stops decoding: waits for a packet being decoded, then closes the codec and drops what is queued
    // and, unless asked to keep it, the picture kept for snapshots.
    void stopThread(KeptPicture kept = KeptPicture::Drop);
    bool pushPacket(PacketPtr packet, bool keyFrame, int codec);

    void setVideoOutput(IVideoStreamView* item);
    void setWindowId(int windowId) { m_windowId = windowId; }
    // Tells the bound item the picture's shape (16:9 unless taller than wide).
    void announceAspect(int width, int height);

    void setBrightness(int percent);
    void setContrast(int percent);
    int getBrightness() const;
    int getContrast() const;

    // Saves the picture last handed over as a new JPEG file at path (or beside it when that name is
    // taken) and tells the window's operator either way. Answers whether a file was saved.
    bool getSnapshot(const QString& path);
    // The item no longer shows the picture last handed over: no snapshot is to save it, nor a picture
    // of a packet queued before (decoded meanwhile), which is not handed over either.
    void forgetPicture();

    // Pictures whose decoding has ended (handed over or not).
    uint64_t decodedPictures() const { return m_decoded.load(); }
    uint64_t failedPackets() const { return m_failed.load(); }
    uint64_t droppedPackets() const { return m_queue.dropped(); }
    uint64_t codecOpens() const { return m_opens.load(); }

private:
    bool runOne() override;

    bool openCodec(int codec);
    void closeCodec();
    void decode(AVPacket* packet, int serial);
    void handlePicture(AVFrame& frame, int serial);
    FramePtr toPlanar420(const AVFrame& frame);
    FramePtr adjustLuma(const AVFrame& frame);
    QImage toRgb(const AVFrame& picture, QSize size);
    // Keeps the picture of a packet queued at `serial`, unless the kept picture was dropped since;
    // answers whether it was kept.
    bool keepShown(const AVFrame& picture, int serial);
    void handOver(FramePtr picture);

    DecodePool& m_pool;
    bool m_started = false; // start and stop come from one thread at a time (the decoder's lock)
    PacketQueue m_queue{kQueueCapacity, PacketQueue::Overflow::DropUntilKeyFrame};
    // Decoding turns only (and stopThread once no turn runs).
    AVCodecContext* m_context = nullptr;
    int m_openCodec = -1; // the codec m_context was opened for (-1: none asked yet)
    AVFrame* m_frame = nullptr;
    SwsContext* m_toPlanar = nullptr;
    SwsContext* m_toRgb = nullptr;
    PicturePool m_pictures; // converted and adjusted pictures
    int m_shownWidth = 0;
    int m_shownHeight = 0;

    std::atomic<int> m_brightness{0};
    std::atomic<float> m_contrast{0.0f};
    std::atomic<int> m_windowId{0};

    std::mutex m_bindMutex; // held across a hand-over, so an unbinding never overlaps one
    std::shared_ptr<VideoItemLink> m_link;
    int m_renderType = -1;

    // Taken alone: to hand the kept picture over, and so that a drop and a keep happen one after
    // the other (a drop advances the queue's serial under it).
    std::mutex m_shownMutex;
    FramePtr m_shown; // a reference to the picture last handed over; null when none is shown

    std::atomic<uint64_t> m_decoded{0};
    std::atomic<uint64_t> m_failed{0};
    std::atomic<uint64_t> m_opens{0};
};
