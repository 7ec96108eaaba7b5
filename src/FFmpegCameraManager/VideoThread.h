#pragma once

#include "IVideoStreamView.h"
#include "LumaAdjustment.h"
#include "PacketQueue.h"

#include <QImage>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct SwsContext;

// Decodes the video packets of one camera and hands every picture to the bound item: planes to the
// OpenGL item, an RGB image to the painted item. Also applies brightness and contrast and saves
// pending snapshots.
class VideoThread : public QThread
{
public:
    // About four seconds at 25 pictures per second; past that the queue restarts at a key frame.
    static constexpr size_t kQueueCapacity = 100;
    static constexpr int kSnapshotWaitMs = 5000;

    VideoThread();
    ~VideoThread() override;

    // False when no decoder could be opened for the codec (the thread then drops every packet).
    bool init(int width, int height, AVCodecID codec);
    void startThread();
    void stopThread();
    void closeCodec();
    bool pushPacket(PacketPtr packet, bool keyFrame);

    void setVideoOutput(IVideoStreamView* item);
    void setWindowId(int windowId) { m_windowId = windowId; }

    void setBrightness(int percent);
    void setContrast(int percent);
    int getBrightness() const;
    int getContrast() const;

    bool getSnapshot(const QString& path, bool wait);

    uint64_t decodedPictures() const { return m_decoded.load(); }
    uint64_t failedPackets() const { return m_failed.load(); }
    uint64_t droppedPackets() const { return m_queue.dropped(); }

protected:
    void run() override;

private:
    void decode(AVPacket* packet, int serial);
    void handlePicture(const AVFrame& frame);
    bool toPlanar420(const AVFrame& frame, YuvPicture& out);
    void adjustLuma(YuvPicture& picture);
    QImage toRgb(const YuvPicture& picture);
    void saveSnapshot(const YuvPicture& picture);
    // decoderFrame: the decoder's picture the planes belong to, when they do (the item may keep it).
    void handOver(YuvPicture& picture, const AVFrame* decoderFrame);
    static std::shared_ptr<const void> share(const AVFrame& frame);
    void announceAspect(int width, int height);

    PacketQueue m_queue{kQueueCapacity, PacketQueue::Overflow::DropUntilKeyFrame};
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVFrame* m_converted = nullptr; // pictures of other layouts, converted to planar 4:2:0
    SwsContext* m_toPlanar = nullptr;
    SwsContext* m_toRgb = nullptr;
    std::vector<uint8_t> m_luma; // adjusted copy; the decoder's pictures stay untouched

    std::atomic<int> m_brightness{0};
    std::atomic<float> m_contrast{0.0f};
    std::atomic<int> m_windowId{0};

    QMutex m_bindMutex; // held across a hand-over, so an unbinding never overlaps one
    std::shared_ptr<VideoItemLink> m_link;
    int m_renderType = -1;

    QMutex m_snapshotMutex;
    QWaitCondition m_snapshotDone;
    std::atomic<bool> m_snapshotPending{false};
    QString m_snapshotPath;

    std::atomic<uint64_t> m_decoded{0};
    std::atomic<uint64_t> m_failed{0};
};
