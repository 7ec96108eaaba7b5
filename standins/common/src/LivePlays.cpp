/*
 * Keeps the running live streams under handles, each with the login it belongs to. Frames flow
 * once a handler is set through the handle. Each way of stopping takes the play out of the table
 * first and stops its stream afterwards, so the handle is already unknown while the stop waits for
 * a running callback.
 */
#include "zstandin/LivePlays.h"

namespace zstandin {

std::int32_t LivePlays::start(const LibraryCore& core, std::int32_t login, std::int32_t channel,
                              bool subStream, Millis wait)
{
    if (!core.logins.find(login))
        return core.fail(core.errors().notLoggedIn, -1);
    const nlohmann::json open{{"channel", channel}, {"stream", subStream ? "sub" : "main"}, {"kind", "live"}};
    OpenedStream opened = core.openStream(login, open, wait);
    if (!opened.stream)
        return -1;
    auto play = std::make_shared<Play>();
    play->stream = std::move(opened.stream);
    play->login = login;
    const std::int32_t handle = plays_.add(play);
    // A handle of 0 means the table took no play. The stream must be stopped here, since its
    // delivery thread holds a reference and would outlive the dropped pointer.
    if (handle == 0) {
        play->stream->stop();
        return core.fail(core.errors().failed, -1);
    }
    return handle;
}

bool LivePlays::stop(std::int32_t handle)
{
    const auto play = plays_.remove(handle);
    if (!play)
        return false;
    play->stream->stop();
    return true;
}

bool LivePlays::setFrameHandler(std::int32_t handle, MediaStream::FrameHandler handler)
{
    const auto play = plays_.find(handle);
    if (!play || !handler)
        return false;
    play->stream->setFrameHandler(std::move(handler));
    return true;
}

bool LivePlays::clearFrameHandler(std::int32_t handle)
{
    const auto play = plays_.find(handle);
    if (!play)
        return false;
    play->stream->clearFrameHandler();
    return true;
}

void LivePlays::stopOf(std::int32_t login)
{
    for (auto& play : plays_.removeIf([login](const Play& p) { return p.login == login; }))
        play->stream->stop();
}

void LivePlays::stopAll()
{
    for (auto& play : plays_.removeAll())
        play->stream->stop();
}

} // namespace zstandin
