#pragma once

#include "IVideoStreamView.h"

#include <condition_variable>
#include <mutex>
#include <vector>

// A video output for tests: records every picture it is handed (luma packed, chroma means) without
// any GUI.
class RecordingView : public IVideoStreamView
{
public:
    struct Picture
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> luma;
        std::vector<uint8_t> u; // chroma planes, packed at (width+1)/2
        std::vector<uint8_t> v;
        int frameNumber = -1;
        bool held = false;           // handed over reference-counted
        Qt::HANDLE thread = nullptr; // the thread that handed it over
    };

    explicit RecordingView(RENDER_TYPE type = RENDER_OPENGL) : m_type(type) {}
    ~RecordingView() override { detachLink(); }

    RENDER_TYPE renderType() const override { return m_type; }
    void setAspectRatio(ASPECT_RATIO ratio) override;
    ASPECT_RATIO aspectRatio() const override;
    void presentYuv(const YuvPicture& picture) override;
    void presentImage(const QImage& image, int64_t stamp) override;
    QSizeF displaySize() const override;
    void setDisplaySize(QSizeF size);

    // Waits until at least count pictures arrived; answers whether they did within the time.
    bool waitFor(size_t count, int timeoutMs = 10000);
    std::vector<Picture> pictures() const;
    std::vector<QImage> images() const;
    size_t count() const;

private:
    const RENDER_TYPE m_type;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Picture> m_pictures;
    std::vector<QImage> m_images;
    ASPECT_RATIO m_aspect = ASPECT_16_9;
    QSizeF m_display;
};
