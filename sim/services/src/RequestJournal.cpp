/*
 * Keeps two thread-safe stores: a journal of the requests that services received, in order of
 * arrival, and a script of prepared replies queued by path. Each guards its data with its own
 * mutex.
 */
#include "zsim/services/RequestJournal.h"

namespace zsim::services {

void RequestJournal::add(const std::string& service, const HttpRequest& request)
{
    std::lock_guard lock(mutex_);
    entries_.push_back({service, request});
}

// Returns a copy, so the caller can go through it while new requests are being added.
std::vector<RequestJournal::Entry> RequestJournal::all() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<RequestJournal::Entry> RequestJournal::forPath(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    std::vector<Entry> matching;
    for (const auto& entry : entries_)
        if (entry.request.path == path)
            matching.push_back(entry);
    return matching;
}

void RequestJournal::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void ReplyScript::push(const std::string& path, HttpReply reply)
{
    std::lock_guard lock(mutex_);
    replies_[path].push_back(std::move(reply));
}

// Each prepared reply is used once, oldest first. An unknown path and a used-up queue both give
// nullopt.
std::optional<HttpReply> ReplyScript::take(const std::string& path)
{
    std::lock_guard lock(mutex_);
    const auto it = replies_.find(path);
    if (it == replies_.end() || it->second.empty())
        return std::nullopt;
    HttpReply reply = std::move(it->second.front());
    it->second.pop_front();
    return reply;
}

void ReplyScript::clear()
{
    std::lock_guard lock(mutex_);
    replies_.clear();
}

} // namespace zsim::services
