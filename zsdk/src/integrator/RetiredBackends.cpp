/*
 * Parks a logged-out backend on its own thread, which waits for its ended archive plays, destroys
 * it and then raises a flag. Each later retire joins the threads whose flag is up; awaitAll joins
 * the rest.
 */
#include "integrator/RetiredBackends.h"

#include <algorithm>

namespace zsdk {

void RetiredBackends::retire(std::unique_ptr<BaseSdkInterface> backend)
{
    std::vector<Keeper> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto ended = std::stable_partition(keepers_.begin(), keepers_.end(),
                                                 [](const Keeper& keeper) { return !keeper.done->load(); });
        std::move(ended, keepers_.end(), std::back_inserter(finished));
        keepers_.erase(ended, keepers_.end());
        if (backend && backend->endedArchivePlaysRunning()) {
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::thread thread([backend = std::move(backend), done]() mutable {
                backend->awaitEndedArchivePlays();
                backend.reset();
                // Set last, once the backend is destroyed, so the join in retire never waits for a
                // device.
                done->store(true);
            });
            keepers_.push_back(Keeper{std::move(thread), std::move(done)});
        }
    }
    for (Keeper& keeper : finished)
        keeper.thread.join();
    // A backend with nothing left running goes here, as any logout's.
    backend.reset();
}

void RetiredBackends::awaitAll()
{
    std::vector<Keeper> keepers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Emptied under the mutex but joined outside it: a retire meanwhile is not held up, and a
        // keeper it adds is not awaited here.
        keepers.swap(keepers_);
    }
    for (Keeper& keeper : keepers)
        keeper.thread.join();
}

} // namespace zsdk
