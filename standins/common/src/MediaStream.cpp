/*
 * Opens one media stream on a socket of its own and hands what arrives to handlers on a delivery
 * thread. The thread reads nothing until a frame handler is set or the stream is stopped, so event
 * and end handlers belong before the frame handler if no early message is to be missed. Handlers
 * are copied under a mutex and called without it, inside gates that let a stop wait for a running
 * call and bar later ones. The thread holds a reference to the stream, so an idle stream lives on
 * until it is stopped.
 */
#include "zstandin/MediaStream.h"

namespace zstandin {

using nlohmann::json;

namespace {
constexpr Millis kPoll{200};
constexpr Millis kControlTimeout{1000};
} // namespace

MediaStream::OpenResult MediaStream::open(const std::string& host, std::uint16_t port, const json& request,
                                          Millis timeout, CallsInFlight* calls)
{
    OpenResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // One deadline covers the whole opening: with a timeout of 5000 ms and 1200 ms spent on
    // connecting and sending, the reply gets 3800 ms. Past the deadline the rest is 0, not
    // negative.
    auto left = [&deadline] {
        return std::max(Millis(0),
                        std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now()));
    };
    Socket socket = Socket::tcp(&result.socketError);
    if (!socket.valid())
        return result;
    Message message;
    {
        const CallsInFlight::Watch watch = calls ? calls->watch(socket) : CallsInFlight::Watch();
        if (!socket.connect(host, port, timeout, &result.socketError))
            return result;
        if (socket.sendAll(wire::encodeJson(wire::Kind::Request, 1, request), left()) != IoResult::Ok)
            return result;
        const IoResult read = readMessage(socket, message, left(), left());
        if (watch.ended())
            return result; // the cleanup came: no stream, whatever the device answered
        if (read != IoResult::Ok) {
            result.timedOut = read == IoResult::Timeout;
            return result;
        }
    }
    auto reply = wire::decodeJson(message.payload.data(), message.payload.size());
    if (message.header.kind != wire::Kind::Reply || !reply)
        return result;
    // Kept before the ok test so that the caller can read a refusal's reason.
    result.reply = *reply;
    if (!reply->value("ok", false))
        return result;
    result.stream.reset(new MediaStream(std::move(socket), reply->value("stream", 0u)));
    // start calls shared_from_this, which needs a shared pointer to own the stream already, so it
    // could not run in the constructor.
    result.stream->start();
    return result;
}

MediaStream::MediaStream(Socket socket, std::uint32_t id) : socket_(std::move(socket)), id_(id) {}

MediaStream::~MediaStream()
{
    stop();
    if (thread_.joinable()) {
        // The last reference may be dropped by the delivery thread itself.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
}

void MediaStream::start()
{
    // The thread keeps the stream alive, so a stop from inside a handler may drop every other reference.
    thread_ = std::thread([self = shared_from_this()] { self->deliveryLoop(); });
}

void MediaStream::setFrameHandler(FrameHandler handler)
{
    {
        std::lock_guard lock(handlerMutex_);
        onFrame_ = std::move(handler);
    }
    if (!stopping_)
        frameGate_.open();
    {
        std::lock_guard lock(startMutex_);
        // Set under the mutex the thread waits with, so the wake-up cannot fall between its test
        // and its sleep. It stays set after clearFrameHandler: the thread then goes on reading and
        // dropping frames.
        handlerSet_ = true;
    }
    startWake_.notify_all();
}

void MediaStream::clearFrameHandler()
{
    frameGate_.close();
    if (frameGate_.insideCall())
        return; // the running call keeps its copy; the handler is dropped with the stream
    std::lock_guard lock(handlerMutex_);
    onFrame_ = nullptr;
}

void MediaStream::setEndHandler(EndHandler handler)
{
    std::lock_guard lock(handlerMutex_);
    onEnd_ = std::move(handler);
}

void MediaStream::setEventHandler(EventHandler handler)
{
    std::lock_guard lock(handlerMutex_);
    onEvent_ = std::move(handler);
}

void MediaStream::stop()
{
    {
        std::lock_guard lock(startMutex_);
        stopping_ = true;
    }
    startWake_.notify_all();
    // stopping_ is already set here, so the read that this shutdown breaks off ends the loop as
    // Stopped and not as DeviceClosed.
    socket_.shutdownBoth();
    frameGate_.close();
    endGate_.close();
    // Inside a handler this is the delivery thread, which cannot join itself; the loop ends once
    // the handler returns.
    if (frameGate_.insideCall() || endGate_.insideCall())
        return;
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

bool MediaStream::sendControl(const json& body)
{
    if (ended_ || stopping_)
        return false;
    // Keeps the bytes of two control messages from mixing. A result of true means sent; the
    // device's answer is not awaited.
    std::lock_guard lock(writeMutex_);
    return socket_.sendAll(wire::encodeJson(wire::Kind::Request, 0, body), kControlTimeout) == IoResult::Ok;
}

bool MediaStream::pause()
{
    return sendControl({{"op", "stream.control"}, {"action", "pause"}});
}

bool MediaStream::resume()
{
    return sendControl({{"op", "stream.control"}, {"action", "resume"}});
}

bool MediaStream::setSpeed(int level)
{
    return sendControl({{"op", "stream.control"}, {"action", "speed"}, {"value", level}});
}

void MediaStream::deliveryLoop()
{
    StreamEnd end = StreamEnd::Stopped;
    {
        std::unique_lock lock(startMutex_);
        startWake_.wait(lock, [this] { return handlerSet_ || stopping_.load(); });
    }
    Message message;
    while (!stopping_) {
        const IoResult result = readMessage(socket_, message, kPoll);
        if (result == IoResult::Timeout)
            continue;
        if (result != IoResult::Ok) {
            end = stopping_ ? StreamEnd::Stopped : StreamEnd::DeviceClosed;
            break;
        }
        if (message.header.kind == wire::Kind::Event) {
            const auto event = wire::decodeJson(message.payload.data(), message.payload.size());
            if (!event) {
                end = StreamEnd::ProtocolError;
                break;
            }
            frameGate_.run([&] {
                EventHandler handler;
                {
                    std::lock_guard lock(handlerMutex_);
                    handler = onEvent_;
                }
                if (handler)
                    handler(*event);
            });
            continue;
        }
        // After the opening, Event and Media are the kinds accepted. A payload of exactly the
        // header's size passes and gives a frame of size 0.
        if (message.header.kind != wire::Kind::Media || message.payload.size() < wire::kMediaHeaderSize) {
            end = StreamEnd::ProtocolError;
            break;
        }
        ++framesReceived_;
        MediaFrame frame;
        frame.header = wire::decodeMediaHeader(message.payload.data());
        // Points into message, which the next read fills again, so a handler must copy what it
        // wants to keep.
        frame.data = message.payload.data() + wire::kMediaHeaderSize;
        frame.size = message.payload.size() - wire::kMediaHeaderSize;
        frameGate_.run([&] {
            FrameHandler handler;
            {
                std::lock_guard lock(handlerMutex_);
                handler = onFrame_;
            }
            if (handler)
                handler(frame);
        });
    }
    ended_ = true;
    if (end != StreamEnd::Stopped) {
        // Reported through a gate too, so a stop waits for it and none follows the stop.
        endGate_.run([&] {
            EndHandler handler;
            {
                std::lock_guard lock(handlerMutex_);
                handler = onEnd_;
            }
            if (handler)
                handler(end);
        });
    }
}

} // namespace zstandin
