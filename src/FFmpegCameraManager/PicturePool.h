#pragma once

#include <memory>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

// Reference-counted planar 4:2:0 pictures of one size, drawn from a pool of buffers: a picture handed
// to an item is held by reference, and its buffer returns to the pool when the last holder lets go.
class PicturePool
{
public:
    PicturePool() = default;
    ~PicturePool();
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    // A writable picture of the size; null when no memory. The pool follows the last size asked for.
    AVFrame* get(int width, int height);

private:
    AVBufferPool* m_pool = nullptr;
    int m_width = 0;
    int m_height = 0;
};

struct AVFrameDeleter
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, AVFrameDeleter>;

// A shared hold on a picture's buffers (the planes stay valid and unchanged while it lives).
std::shared_ptr<const void> holdFrame(FramePtr frame);
