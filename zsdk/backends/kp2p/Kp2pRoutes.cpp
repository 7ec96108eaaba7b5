/*
 * Tracks each vendor stream through Closed, Opening, Open and Closing, and the plays that share
 * it. The vendor calls themselves are the caller's: reserve and remove say when one is due, and
 * opened and closed report its end. Until that report, new plays of the stream wait in reserve, so
 * a report left out blocks them.
 */
#include "kp2p/Kp2pRoutes.h"

#include <algorithm>
#include <chrono>

namespace zsdk::backends::kp2p {

Kp2pRoutes::Kp2pRoutes(MillisecondClock clock) : clock_(std::move(clock)) {}

int64_t Kp2pRoutes::steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::pair<int32_t, bool> Kp2pRoutes::reserve(const Stream& stream)
{
    std::unique_lock lock(mutex_);
    // A play that came while the stream opens or closes finds it as that call leaves it.
    settled_.wait(lock, [&] {
        const auto found = streams_.find(stream);
        return found == streams_.end() ||
               (found->second.state != State::Opening && found->second.state != State::Closing);
    });
    const int32_t play = nextPlay_++;
    if (nextPlay_ <= 0)
        nextPlay_ = 1;
    // A stream not seen before gets a fresh Closed entry here, so its first play is told to open
    // it.
    Entry& entry = streams_[stream];
    entry.routes.push_back(Route{0, play});
    plays_.emplace(play, stream);
    const bool open = entry.state == State::Closed;
    if (open)
        entry.state = State::Opening;
    return {play, open};
}

void Kp2pRoutes::opened(const Stream& stream, bool ok)
{
    std::lock_guard lock(mutex_);
    const auto entry = streams_.find(stream);
    if (entry != streams_.end()) {
        entry->second.state = ok ? State::Open : State::Closed;
        // The opening counts as a frame, so a stream that has just opened is not at once taken for
        // silent.
        entry->second.lastFrameMs = clock_();
        entry->second.framed = false;
        entry->second.paceMs = 0;
        dropIfUnused(entry);
    }
    settled_.notify_all();
}

void Kp2pRoutes::release(int32_t vendorPlay)
{
    // The answer about closing is dropped, which suits a reservation whose stream stayed Closed:
    // no vendor close is due then.
    remove(vendorPlay);
}

bool Kp2pRoutes::route(int32_t vendorPlay, uintptr_t key)
{
    std::lock_guard lock(mutex_);
    const auto play = plays_.find(vendorPlay);
    if (play == plays_.end())
        return false;
    // The entry exists: plays_ and the routes gain and lose a play together, and an entry with
    // routes is not erased.
    for (Route& route : streams_[play->second].routes) {
        if (route.vendorPlay == vendorPlay)
            route.key = key;
    }
    return true;
}

std::optional<std::pair<Kp2pRoutes::Stream, bool>> Kp2pRoutes::remove(int32_t vendorPlay)
{
    std::lock_guard lock(mutex_);
    const auto play = plays_.find(vendorPlay);
    if (play == plays_.end())
        return std::nullopt;
    const Stream stream = play->second;
    plays_.erase(play);
    const auto entry = streams_.find(stream);
    bool close = false;
    if (entry != streams_.end()) {
        std::vector<Route>& list = entry->second.routes;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [vendorPlay](const Route& r) { return r.vendorPlay == vendorPlay; }),
                   list.end());
        // A stream still shared is closed only when the device ended it: the other plays' frames
        // go on otherwise.
        if (entry->second.state == State::Open && (list.empty() || endedByDevice(entry->second))) {
            // Only an Open stream moves to Closing, so a second stop during the close does not ask
            // for another one.
            entry->second.state = State::Closing;
            close = true;
        }
        dropIfUnused(entry);
    }
    return std::make_pair(stream, close);
}

void Kp2pRoutes::closed(const Stream& stream)
{
    std::lock_guard lock(mutex_);
    const auto entry = streams_.find(stream);
    if (entry != streams_.end()) {
        // Plays still listed keep their routes and keys; the next reserve finds the stream Closed
        // and opens it for them as well.
        entry->second.state = State::Closed;
        dropIfUnused(entry);
    }
    settled_.notify_all();
}

bool Kp2pRoutes::endedByDevice(const Entry& entry) const
{
    // A pace of 40 ms gives 120, raised to 500; 1000 ms gives 3000; 2000 ms gives 6000, cut to
    // 5000.
    const int64_t silentMs = std::clamp(kPaceTimes * entry.paceMs, kSilentMs, kSilentAtMostMs);
    return clock_() - entry.lastFrameMs >= silentMs;
}

void Kp2pRoutes::dropIfUnused(std::map<Stream, Entry>::iterator entry)
{
    // May erase the entry, so callers must not use the iterator afterwards. An entry in Opening or
    // Closing stays even without plays, because opened or closed still has to find it.
    if (entry->second.routes.empty() && entry->second.state == State::Closed)
        streams_.erase(entry);
}

std::vector<Kp2pRoutes::Route> Kp2pRoutes::wantedOf(const Stream& stream) const
{
    const auto entry = streams_.find(stream);
    if (entry == streams_.end())
        return {};
    std::vector<Route> wanted;
    for (const Route& route : entry->second.routes) {
        // A reserved play whose key is not set yet gets no frames.
        if (route.key != 0)
            wanted.push_back(route);
    }
    return wanted;
}

std::vector<Kp2pRoutes::Route> Kp2pRoutes::routesOf(const Stream& stream) const
{
    std::lock_guard lock(mutex_);
    return wantedOf(stream);
}

std::vector<Kp2pRoutes::Route> Kp2pRoutes::frameArrived(const Stream& stream)
{
    std::lock_guard lock(mutex_);
    const auto entry = streams_.find(stream);
    if (entry == streams_.end())
        return {};
    Entry& found = entry->second;
    // A longer gap raises the pace at once, a shorter one lets it fade by an eighth per frame: at
    // 800 ms, a gap of 40 gives 700, while a gap of 1000 gives 1000.
    const int64_t now = clock_();
    // The gap from the open to the first frame is the device's start, not the stream's pace.
    if (found.framed)
        found.paceMs = std::max(now - found.lastFrameMs, found.paceMs - found.paceMs / 8);
    found.framed = true;
    found.lastFrameMs = now;
    // The caller gets a copy and delivers the frame without holding the mutex.
    return wantedOf(stream);
}

Kp2pRoutes& Kp2pRoutes::instance()
{
    // Never destroyed: the layer's end at process exit, which comes after the statics built
    // later than the layer are gone, still ends the backends.
    static Kp2pRoutes& routes = *new Kp2pRoutes();
    return routes;
}

} // namespace zsdk::backends::kp2p
