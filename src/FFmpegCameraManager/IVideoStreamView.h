#pragma once

#include <QImage>
#include <QMetaType>
#include <QSizeF>
#include <cstdint>
#include <memory>
#include <mutex>

class IVideoStreamView;

// The hand-over point between one video item and the decoding threads that feed it. The item detaches
// it first thing in its destructor; a decoding thread reaches the item only through `with`, so a picture
// never lands on an item that QML has destroyed, whatever the order of unbinding and destruction.
class VideoItemLink
{
public:
    explicit VideoItemLink(IVideoStreamView* view) : m_view(view) {}

    void detach()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_view = nullptr;
    }

    // Runs fn(view) while the item cannot go away; answers false when it is gone.
    template <class Fn> bool with(Fn&& fn)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_view)
            return false;
        fn(*m_view);
        return true;
    }

private:
    std::mutex m_mutex;
    IVideoStreamView* m_view;
};

// One decoded picture as the decoding thread hands it to an item: three planes of YUV 4:2:0, each with
// its own stride; `stamp` is the arrival time of the packet it came from (steady clock, microseconds).
// Every picture the decoding thread hands over is reference-counted (`owner` set).
struct YuvPicture
{
    // Four entries as FFmpeg's converters read them; the fourth stays empty.
    const uint8_t* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    int strides[4] = {0, 0, 0, 0};
    int width = 0;
    int height = 0;
    int64_t stamp = 0;
    // When set, the planes stay valid and unchanged while it lives, so an item may keep the picture by
    // holding it instead of copying the planes. Empty: the planes are valid only during the call.
    std::shared_ptr<const void> owner;
};

// Interface of the two QML video items, through which the decoding thread feeds them.
class IVideoStreamView
{
public:
    enum RENDER_TYPE
    {
        RENDER_OPENGL = 0,
        RENDER_PAINTED = 1,
    };

    enum ASPECT_RATIO
    {
        ASPECT_FILL = 0,
        ASPECT_16_9 = 1,
        ASPECT_9_16 = 2,
        ASPECT_OWN = 3,
    };

    IVideoStreamView() : m_link(std::make_shared<VideoItemLink>(this)) {}
    virtual ~IVideoStreamView();
    IVideoStreamView(const IVideoStreamView&) = delete;
    IVideoStreamView& operator=(const IVideoStreamView&) = delete;

    virtual RENDER_TYPE renderType() const = 0;
    virtual void setAspectRatio(ASPECT_RATIO ratio) = 0;
    virtual ASPECT_RATIO aspectRatio() const = 0;

    // Decoding thread, through the link, by render type: the OpenGL item copies the planes of a picture,
    // the painted item receives it converted to RGB. Both schedule their update on the GUI thread.
    virtual void presentYuv(const YuvPicture&) {}
    virtual void presentImage(const QImage&, int64_t /*stamp*/) {}
    // Decoding thread: the size the item shows pictures at, so that the painted item's pictures are
    // converted at that size; empty: at the picture's own size.
    virtual QSizeF displaySize() const { return {}; }

    std::shared_ptr<VideoItemLink> link() const { return m_link; }

protected:
    // Called first in every item's destructor, before any of its members go.
    void detachLink() { m_link->detach(); }

private:
    std::shared_ptr<VideoItemLink> m_link;
};

Q_DECLARE_METATYPE(IVideoStreamView::ASPECT_RATIO)
