/*
 * Copies each YUV picture's planes, or keeps the image it is given, in one of two lists under a
 * single mutex, and wakes waiting threads on each arrival. A test calls waitFor first and then
 * takes a snapshot of a list, while the presenting thread may go on adding. Nothing is removed
 * from the lists, so the counts only grow.
 */
#include "RecordingView.h"

#include "FixtureEncoder.h"

#include <QThread>
#include <chrono>

void RecordingView::setAspectRatio(ASPECT_RATIO ratio)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_aspect = ratio;
}

IVideoStreamView::ASPECT_RATIO RecordingView::aspectRatio() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_aspect;
}

void RecordingView::presentYuv(const YuvPicture& picture)
{
    Picture p;
    p.width = picture.width;
    p.height = picture.height;
    // Rounded up so that an odd size keeps its last chroma column and row: 5x3 luma has 3x2
    // chroma.
    const int cw = (picture.width + 1) / 2;
    const int ch = (picture.height + 1) / 2;
    p.luma.resize(size_t(p.width * p.height));
    p.u.resize(size_t(cw * ch));
    p.v.resize(size_t(cw * ch));
    // Copied row by row because a stride may be larger than the width; the stored rows have no
    // padding.
    for (int y = 0; y < p.height; ++y)
        std::copy_n(picture.planes[0] + y * picture.strides[0], p.width, p.luma.begin() + y * p.width);
    for (int y = 0; y < ch; ++y) {
        std::copy_n(picture.planes[1] + y * picture.strides[1], cw, p.u.begin() + y * cw);
        std::copy_n(picture.planes[2] + y * picture.strides[2], cw, p.v.begin() + y * cw);
    }
    p.held = picture.owner != nullptr;
    p.thread = QThread::currentThreadId();
    // A smaller picture keeps frameNumber at -1.
    if (p.width >= 128 && p.height >= 16)
        p.frameNumber = FixtureEncoder::readFrameNumber(p.luma.data(), p.width);
    // Locked only after the copying, so that readers don't wait for it.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_pictures.push_back(std::move(p));
    m_arrived.notify_all();
}

void RecordingView::presentImage(const QImage& image, int64_t)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_images.push_back(image);
    m_arrived.notify_all();
}

QSizeF RecordingView::displaySize() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_display;
}

void RecordingView::setDisplaySize(QSizeF size)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_display = size;
}

bool RecordingView::waitFor(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before sleeping, so earlier arrivals count too: 2 YUV pictures and 1
    // image satisfy a count of 3 at once.
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_pictures.size() + m_images.size() >= count; });
}

std::vector<RecordingView::Picture> RecordingView::pictures() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returned by value, since a later push_back may reallocate the list once the lock is
    // released.
    return m_pictures;
}

std::vector<QImage> RecordingView::images() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_images;
}

size_t RecordingView::count() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_pictures.size() + m_images.size();
}
