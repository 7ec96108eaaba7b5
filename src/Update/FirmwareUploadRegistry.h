#pragma once

#include <QtGlobal>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The contexts of the firmware uploads that are still under way, for any page that uploads.
// The layer calls its state callback on a thread of its own with the user data it was handed,
// possibly after the page has given the upload up; so the user data is a number, never a
// pointer, and the callback looks its context up here: an unknown number is an upload nobody
// waits for any more, and is ignored. A context stays alive while a callback holds it.
template <class Context> class FirmwareUploadRegistry
{
public:
    using Token = void*;

    // Keeps the context until it is taken; answers the user data for the layer.
    Token add(std::shared_ptr<Context> context)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const quintptr key = ++m_lastKey;
        m_contexts.emplace(key, std::move(context));
        return reinterpret_cast<Token>(key);
    }

    // The context of that user data; null when it was taken or never added.
    std::shared_ptr<Context> find(Token token) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_contexts.find(reinterpret_cast<quintptr>(token));
        return it == m_contexts.end() ? nullptr : it->second;
    }

    // Removes and answers the context; null when it was taken already (by a watchdog, say).
    std::shared_ptr<Context> take(Token token)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_contexts.find(reinterpret_cast<quintptr>(token));
        if (it == m_contexts.end())
            return nullptr;
        std::shared_ptr<Context> context = std::move(it->second);
        m_contexts.erase(it);
        return context;
    }

    std::vector<std::shared_ptr<Context>> takeAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::shared_ptr<Context>> all;
        for (auto& entry : m_contexts)
            all.push_back(std::move(entry.second));
        m_contexts.clear();
        return all;
    }

    std::size_t size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_contexts.size();
    }

private:
    mutable std::mutex m_mutex;
    quintptr m_lastKey = 0;
    std::map<quintptr, std::shared_ptr<Context>> m_contexts;
};
