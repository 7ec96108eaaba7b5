#pragma once

#include <algorithm>
#include <cstdint>

// The pace of tries at something that keeps failing (a device's login, a channel's play): the first
// try at once, the next ones after a pause doubled each time up to the longest; left alone for twice
// the longest, it starts again at once. Times are milliseconds of one steady clock.
class RetryPacing
{
public:
    static constexpr int64_t kFirstPauseMs = 1000;
    static constexpr int64_t kLongestPauseMs = 30000;

    // Milliseconds from `now` until the next try is due (0 or less: now).
    int64_t waitBeforeNext(int64_t now) const
    {
        if (isFresh(now))
            return 0;
        return m_lastTryMs + pause(m_tries) - now;
    }
    // A try starts at `now`.
    void tried(int64_t now)
    {
        if (isFresh(now))
            m_tries = 0;
        ++m_tries;
        m_lastTryMs = now;
    }
    int tries() const { return m_tries; }

    static int64_t pause(int tries)
    {
        if (tries <= 0)
            return 0;
        return std::min<int64_t>(kFirstPauseMs << std::min(tries - 1, 16), kLongestPauseMs);
    }

private:
    bool isFresh(int64_t now) const { return m_tries == 0 || now - m_lastTryMs >= 2 * kLongestPauseMs; }

    int m_tries = 0;
    int64_t m_lastTryMs = 0;
};
