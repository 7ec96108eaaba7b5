#pragma once
// One media stream of a stand-in: its own connection to the device and its own delivery thread.
//
// The threading contract the backends rely on:
// - stop() and clearFrameHandler() called on another thread wait for a handler call that is running
//   and no handler call follows their return;
// - called from inside the stream's own handler they return at once (the call in progress ends
//   normally, and none follows);
// - pause(), resume() and setSpeed() only send a message to the device: they never wait for the
//   delivery thread and may be called from inside the handler.

#include "zstandin/CallbackGate.h"
#include "zstandin/CallsInFlight.h"
#include "zstandin/Wire.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace zstandin {

struct MediaFrame
{
    wire::MediaHeader header;
    const std::uint8_t* data = nullptr; // valid only during the handler call
    std::size_t size = 0;
};

enum class StreamEnd
{
    Stopped,       // stop() was called
    DeviceClosed,  // the device ended the stream (went offline, cut it)
    ProtocolError, // the device sent something that is not a media message
};

class MediaStream : public std::enable_shared_from_this<MediaStream>
{
public:
    using FrameHandler = std::function<void(const MediaFrame&)>;
    using EndHandler = std::function<void(StreamEnd)>;
    // Archive streams and downloads send events (end, progress, done, error) between their frames.
    using EventHandler = std::function<void(const nlohmann::json& event)>;

    struct OpenResult
    {
        std::shared_ptr<MediaStream> stream; // null on failure
        int socketError = 0;                 // errno of a failed connect
        nlohmann::json reply;                // the device's answer (also on refusal)
        bool timedOut = false;
    };

    // Connects, sends the "stream.open" request and waits for the answer. On success the delivery
    // thread starts reading once the first frame handler is set (or the stream is stopped), so
    // the stream's opening key frame waits in the socket instead of being lost to a slow caller.
    // With calls, the library's cleanup ends the opening under way.
    static OpenResult open(const std::string& host, std::uint16_t port, const nlohmann::json& request,
                           Millis timeout, CallsInFlight* calls = nullptr);
    ~MediaStream();
    MediaStream(const MediaStream&) = delete;
    MediaStream& operator=(const MediaStream&) = delete;

    void setFrameHandler(FrameHandler handler);
    void clearFrameHandler();
    // Called once, on the delivery thread, when the device ends the stream.
    void setEndHandler(EndHandler handler);
    // Called on the delivery thread for each event, in order with the frames and under the same
    // rule: set it before the frame handler, which opens the delivery.
    void setEventHandler(EventHandler handler);

    void stop();
    bool pause();
    bool resume();
    bool setSpeed(int level);

    bool running() const { return !ended_; }
    std::uint32_t id() const { return id_; }
    std::uint64_t framesReceived() const { return framesReceived_; }

private:
    MediaStream(Socket socket, std::uint32_t id);
    void start();
    void deliveryLoop();
    bool sendControl(const nlohmann::json& body);

    Socket socket_;
    std::uint32_t id_;
    std::mutex writeMutex_;
    std::mutex handlerMutex_; // guards the two handlers (never held while one runs)
    FrameHandler onFrame_;
    EndHandler onEnd_;
    EventHandler onEvent_;
    CallbackGate frameGate_{false}; // opened by the first frame handler
    std::mutex startMutex_;
    std::condition_variable startWake_;
    bool handlerSet_ = false; // the delivery thread reads nothing before it
    CallbackGate endGate_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> ended_{false};
    std::atomic<std::uint64_t> framesReceived_{0};
    std::thread thread_;
};

} // namespace zstandin
