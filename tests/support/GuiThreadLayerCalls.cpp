/*
 * Counts, by function name, the layer calls made on one watched thread. The wrappers report
 * through note, which drops a call from another thread, one made while a TestOwnCalls lives, and
 * an exempt name. One mutex guards the whole state, because the wrappers run on whichever thread
 * makes the call.
 */
#include "GuiThreadLayerCalls.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace GuiThreadLayerCalls {
namespace {

std::mutex mutex;
std::thread::id watched;          // under mutex; default: none
std::map<std::string, int> calls; // under mutex
int ownCalls = 0;                 // TestOwnCalls alive; under mutex

bool exempt(const char* name)
{
    for (const char* startOrClose : {"ZSDK_init", "ZSDK_InitCloud", "ZSDK_cleanup"}) {
        if (std::strcmp(name, startOrClose) == 0)
            return true;
    }
    return false;
}

} // namespace

void watch()
{
    const std::lock_guard lock(mutex);
    watched = std::this_thread::get_id();
    calls.clear();
}

void unwatch()
{
    const std::lock_guard lock(mutex);
    // A default id matches no running thread, so note stops counting; the counts stay readable
    // until the next watch.
    watched = std::thread::id();
}

std::vector<std::string> recorded()
{
    const std::lock_guard lock(mutex);
    std::vector<std::string> names;
    for (const auto& [name, count] : calls)
        names.push_back(name + " x" + std::to_string(count));
    return names;
}

std::string describe()
{
    std::string text;
    // recorded locks the mutex itself, so it must not be held here.
    for (const std::string& call : recorded())
        text += (text.empty() ? "" : ", ") + call;
    return text.empty() ? "none" : text;
}

void note(const char* name)
{
    const std::lock_guard lock(mutex);
    if (ownCalls == 0 && watched == std::this_thread::get_id() && !exempt(name))
        ++calls[name];
}

TestOwnCalls::TestOwnCalls()
{
    const std::lock_guard lock(mutex);
    ++ownCalls;
}

TestOwnCalls::~TestOwnCalls()
{
    const std::lock_guard lock(mutex);
    --ownCalls;
}

} // namespace GuiThreadLayerCalls
