/*
 * A mutex-guarded map from handle numbers to shared objects. Lookups hand out shared pointers, so
 * an object found by one thread stays alive while another removes its handle. The removing calls
 * return what they took out, which leaves the caller to shut it down after the lock is released.
 */
#pragma once
// Handles a stand-in gives out: positive 32-bit numbers, never reused while the process runs, so
// that a stale handle in a late call or callback finds nothing.

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zstandin {

template <typename T> class HandleTable
{
public:
    // 0 when the numbers are used up (after 2^31 - 1 handles).
    std::int32_t add(std::shared_ptr<T> value)
    {
        std::lock_guard lock(mutex_);
        if (next_ <= 0)
            return 0;
        const std::int32_t handle = next_;
        // The last handle given is 2147483647; next_ then becomes 0 instead of overflowing, and
        // every later add() returns 0.
        next_ = next_ == INT32_MAX ? 0 : next_ + 1;
        entries_.emplace(handle, std::move(value));
        return handle;
    }

    std::shared_ptr<T> find(std::int32_t handle) const
    {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(handle);
        return found == entries_.end() ? nullptr : found->second;
    }

    std::shared_ptr<T> remove(std::int32_t handle)
    {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(handle);
        if (found == entries_.end())
            return nullptr;
        // Moved out before the erase, so the table's reference passes to the caller and the object
        // is not destroyed under the lock.
        auto value = std::move(found->second);
        entries_.erase(found);
        return value;
    }

    // What the table holds now, left in it.
    std::vector<std::shared_ptr<T>> values() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<T>> values;
        for (const auto& [handle, value] : entries_)
            values.push_back(value);
        return values;
    }

    std::vector<std::shared_ptr<T>> removeAll()
    {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<T>> values;
        for (auto& [handle, value] : entries_)
            values.push_back(std::move(value));
        // next_ is left as it is, so handles from before the clearing stay unknown.
        entries_.clear();
        return values;
    }

    // The predicate runs under the lock, so it must not call this table again, and it gets a
    // reference, so stored pointers must not be null. Values come back in ascending handle order.
    template <typename Predicate> std::vector<std::shared_ptr<T>> removeIf(Predicate predicate)
    {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<T>> values;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (predicate(*it->second)) {
                values.push_back(std::move(it->second));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        return values;
    }

    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    mutable std::mutex mutex_;
    std::map<std::int32_t, std::shared_ptr<T>> entries_;
    std::int32_t next_ = 1;
};

} // namespace zstandin
