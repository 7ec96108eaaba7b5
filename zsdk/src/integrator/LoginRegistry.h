#pragma once

#include "backend/BaseSdkInterface.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace zsdk {

// The logged-in devices: login identifier -> owned backend. Identifiers come from a
// counter and are never reused in the life of the process, so a stale identifier finds
// nothing. Guarded by the integrator's lock.
class LoginRegistry
{
public:
    ZSDK_LoginId add(std::unique_ptr<BaseSdkInterface> backend)
    {
        const uint64_t id = nextId_++;
        backends_.emplace(id, std::move(backend));
        return reinterpret_cast<ZSDK_LoginId>(static_cast<uintptr_t>(id));
    }

    BaseSdkInterface* find(ZSDK_LoginId id) const
    {
        const auto it = backends_.find(key(id));
        return it == backends_.end() ? nullptr : it->second.get();
    }

    std::unique_ptr<BaseSdkInterface> take(ZSDK_LoginId id)
    {
        const auto it = backends_.find(key(id));
        if (it == backends_.end()) {
            return nullptr;
        }
        std::unique_ptr<BaseSdkInterface> backend = std::move(it->second);
        backends_.erase(it);
        return backend;
    }

    // Destroys every backend (their destructors stop what they run).
    void clear()
    {
        while (!backends_.empty()) {
            auto node = backends_.extract(backends_.begin());
            node.mapped().reset();
        }
    }

    // Lets every backend go without destroying it, for an exit at which a call of another thread
    // still uses its backend: the process's end takes what is left.
    void abandon()
    {
        for (auto& entry : backends_)
            static_cast<void>(entry.second.release());
        backends_.clear();
    }

    std::size_t size() const { return backends_.size(); }

private:
    static uint64_t key(ZSDK_LoginId id) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id)); }

    uint64_t nextId_ = 1;
    std::unordered_map<uint64_t, std::unique_ptr<BaseSdkInterface>> backends_;
};

} // namespace zsdk
