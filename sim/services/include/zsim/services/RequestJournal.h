#pragma once

#include "zsim/services/HttpServer.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zsim::services {

// Every request a service received, in arrival order, for tests to inspect.
class RequestJournal
{
public:
    struct Entry
    {
        std::string service;
        HttpRequest request;
    };

    void add(const std::string& service, const HttpRequest& request);
    std::vector<Entry> all() const;
    std::vector<Entry> forPath(const std::string& path) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// Replies queued per request path that take the place of a service's own answer, once each.
class ReplyScript
{
public:
    void push(const std::string& path, HttpReply reply);
    std::optional<HttpReply> take(const std::string& path);
    void clear();

private:
    std::mutex mutex_;
    std::map<std::string, std::deque<HttpReply>> replies_;
};

} // namespace zsim::services
