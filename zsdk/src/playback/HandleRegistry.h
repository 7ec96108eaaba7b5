#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace zsdk {

// Records keyed by handle, behind a reader/writer lock. Vendor callbacks use a record under the shared
// lock (`withRecord`); removal takes the lock exclusively, so a record is never freed while a callback
// uses it. The registry shares its records with whoever took one out, so a record that a vendor
// thread removes while a start is still using it lives until that start returns.
// A record that is ending (its last reports being made) can be set aside (`retire`): callbacks and
// the count no longer see it, but the calls that end records (`findAny`, `handlesWhereAny`) still
// find it, so that they can wait for that end, until it is `forget`-ten.
template <typename Record> class HandleRegistry
{
public:
    void insert(int32_t handle, std::shared_ptr<Record> record)
    {
        std::unique_lock<std::shared_mutex> lock(mutex_);
        records_[handle] = std::move(record);
    }

    // Removes and returns the record when `accept(record)` holds; null when absent or refused.
    template <typename Accept> std::shared_ptr<Record> takeIf(int32_t handle, Accept accept)
    {
        std::unique_lock<std::shared_mutex> lock(mutex_);
        auto it = records_.find(handle);
        if (it == records_.end() || !accept(*it->second))
            return nullptr;
        std::shared_ptr<Record> record = std::move(it->second);
        records_.erase(it);
        return record;
    }

    std::shared_ptr<Record> take(int32_t handle)
    {
        return takeIf(handle, [](const Record&) { return true; });
    }

    // Moves a record among the ending ones; null when it was not registered.
    std::shared_ptr<Record> retire(int32_t handle)
    {
        std::unique_lock<std::shared_mutex> lock(mutex_);
        auto it = records_.find(handle);
        if (it == records_.end())
            return nullptr;
        std::shared_ptr<Record> record = it->second;
        ending_[handle] = std::move(it->second);
        records_.erase(it);
        return record;
    }

    void forget(int32_t handle)
    {
        std::unique_lock<std::shared_mutex> lock(mutex_);
        ending_.erase(handle);
    }

    // A registered or an ending record; null when neither.
    std::shared_ptr<Record> findAny(int32_t handle) const
    {
        std::shared_lock<std::shared_mutex> lock(mutex_);
        auto it = records_.find(handle);
        if (it != records_.end())
            return it->second;
        auto ending = ending_.find(handle);
        return ending == ending_.end() ? nullptr : ending->second;
    }

    // As handlesWhere, the ending records included.
    template <typename Match> std::vector<int32_t> handlesWhereAny(Match match) const
    {
        std::vector<int32_t> handles = handlesWhere(match);
        std::shared_lock<std::shared_mutex> lock(mutex_);
        for (const auto& [handle, record] : ending_)
            if (match(*record))
                handles.push_back(handle);
        return handles;
    }

    // The record, shared with the caller so that it outlives a removal meanwhile; null when absent.
    std::shared_ptr<Record> find(int32_t handle) const
    {
        std::shared_lock<std::shared_mutex> lock(mutex_);
        auto it = records_.find(handle);
        return it == records_.end() ? nullptr : it->second;
    }

    // Runs `use(record)` under the shared lock; false when the handle is not registered.
    template <typename Use> bool withRecord(int32_t handle, Use&& use) const
    {
        std::shared_lock<std::shared_mutex> lock(mutex_);
        auto it = records_.find(handle);
        if (it == records_.end())
            return false;
        use(*it->second);
        return true;
    }

    // The handles whose records satisfy `match`, collected under the shared lock. Stop-all walks this
    // snapshot instead of the live map, which vendor threads may change meanwhile.
    template <typename Match> std::vector<int32_t> handlesWhere(Match match) const
    {
        std::shared_lock<std::shared_mutex> lock(mutex_);
        std::vector<int32_t> handles;
        for (const auto& [handle, record] : records_)
            if (match(*record))
                handles.push_back(handle);
        return handles;
    }

    size_t size() const
    {
        std::shared_lock<std::shared_mutex> lock(mutex_);
        return records_.size();
    }

    // For the lookups whose callers hold the lock themselves (`lock()` shared, then `findLocked`).
    std::shared_mutex& lock() const { return mutex_; }
    Record* findLocked(int32_t handle) const
    {
        auto it = records_.find(handle);
        return it == records_.end() ? nullptr : it->second.get();
    }

private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<int32_t, std::shared_ptr<Record>> records_;
    std::unordered_map<int32_t, std::shared_ptr<Record>> ending_;
};

} // namespace zsdk
