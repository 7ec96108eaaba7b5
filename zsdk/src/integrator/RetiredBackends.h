#pragma once

#include "backend/BaseSdkInterface.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zsdk {

// Backends whose login has ended while a vendor job of one of their archive plays still waited for the
// device: the logout did not wait for it. Each is kept, on a thread of its own, until that job
// has returned, and then destroyed.
class RetiredBackends
{
public:
    RetiredBackends() = default;
    ~RetiredBackends() { awaitAll(); }
    RetiredBackends(const RetiredBackends&) = delete;
    RetiredBackends& operator=(const RetiredBackends&) = delete;

    // Destroys the backend now when nothing of it runs on; else keeps it as above.
    void retire(std::unique_ptr<BaseSdkInterface> backend);
    // Waits until every kept backend is destroyed. It may wait for a device: called once the
    // libraries have ended their calls.
    void awaitAll();

private:
    struct Keeper
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::mutex mutex_;
    std::vector<Keeper> keepers_;
};

} // namespace zsdk
