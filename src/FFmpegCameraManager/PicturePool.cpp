/*
 * Supplies YUV 4:2:0 frames backed by recycled buffers and wraps finished frames in shared holds.
 * get builds a new AVFrame around a pooled buffer each time; freeing that frame drops its
 * reference and lets the buffer be reused.
 */
#include "PicturePool.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {
// Sizing the buffer and laying out the planes must use the same alignment. A width of 1912 gets a
// luma stride of 1920.
constexpr int kAlign = 32;
}

PicturePool::~PicturePool()
{
    // Buffers still held by items stay valid: the pool is freed when its last buffer returns.
    av_buffer_pool_uninit(&m_pool);
}

AVFrame* PicturePool::get(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    const int size = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, kAlign);
    if (size <= 0)
        return nullptr;
    if (!m_pool || width != m_width || height != m_height) {
        // Also nulls m_pool, so if the new pool cannot be made, the next call tries again.
        av_buffer_pool_uninit(&m_pool);
        m_pool = av_buffer_pool_init(size_t(size), nullptr);
        m_width = width;
        m_height = height;
        if (!m_pool)
            return nullptr;
    }
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->buf[0] = av_buffer_pool_get(m_pool);
    if (!frame->buf[0])
        return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, AV_PIX_FMT_YUV420P, width,
                             height, kAlign) < 0)
        return nullptr;
    // Ownership passes to the caller; the earlier returns let FramePtr free the frame.
    return frame.release();
}

std::shared_ptr<const void> holdFrame(FramePtr frame)
{
    if (!frame)
        return {};
    return std::shared_ptr<const void>(frame.release(), [](const void* held) {
        auto* heldFrame = static_cast<AVFrame*>(const_cast<void*>(held));
        av_frame_free(&heldFrame);
    });
}
