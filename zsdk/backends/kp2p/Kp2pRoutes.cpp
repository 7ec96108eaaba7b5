#include "kp2p/Kp2pRoutes.h"

#include <algorithm>

namespace zsdk::backends::kp2p {

std::pair<int32_t, bool> Kp2pRoutes::reserve(const Stream& stream)
{
    std::lock_guard lock(mutex_);
    const int32_t play = nextPlay_++;
    if (nextPlay_ <= 0)
        nextPlay_ = 1;
    std::vector<Route>& routes = streams_[stream];
    routes.push_back(Route{0, play});
    plays_.emplace(play, stream);
    return {play, routes.size() == 1};
}

void Kp2pRoutes::release(int32_t vendorPlay)
{
    remove(vendorPlay);
}

bool Kp2pRoutes::route(int32_t vendorPlay, uintptr_t key)
{
    std::lock_guard lock(mutex_);
    const auto play = plays_.find(vendorPlay);
    if (play == plays_.end())
        return false;
    for (Route& route : streams_[play->second]) {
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
    auto routes = streams_.find(stream);
    bool last = true;
    if (routes != streams_.end()) {
        std::vector<Route>& list = routes->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [vendorPlay](const Route& r) { return r.vendorPlay == vendorPlay; }),
                   list.end());
        last = list.empty();
        if (last)
            streams_.erase(routes);
    }
    return std::make_pair(stream, last);
}

std::vector<Kp2pRoutes::Route> Kp2pRoutes::routesOf(const Stream& stream) const
{
    std::lock_guard lock(mutex_);
    const auto routes = streams_.find(stream);
    if (routes == streams_.end())
        return {};
    std::vector<Route> wanted;
    for (const Route& route : routes->second) {
        if (route.key != 0)
            wanted.push_back(route);
    }
    return wanted;
}

Kp2pRoutes& Kp2pRoutes::instance()
{
    // Never destroyed: the layer's end at process exit, which comes after the statics built
    // later than the layer are gone, still ends the backends.
    static Kp2pRoutes& routes = *new Kp2pRoutes();
    return routes;
}

} // namespace zsdk::backends::kp2p
