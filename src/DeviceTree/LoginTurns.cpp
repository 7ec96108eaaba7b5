#include "LoginTurns.h"

namespace DeviceTree {

bool LoginTurns::take(const std::function<void()>& exchange)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_free.wait(lock, [this] { return m_closed || !m_busy; });
        if (m_closed)
            return false;
        m_busy = true;
    }
    // Released on every way out, so that an exception of the exchange blocks no other turn.
    struct Release
    {
        LoginTurns& turns;
        ~Release()
        {
            {
                std::lock_guard<std::mutex> lock(turns.m_mutex);
                turns.m_busy = false;
            }
            turns.m_free.notify_one();
        }
    } release{*this};
    exchange();
    return true;
}

void LoginTurns::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_free.notify_all();
}

} // namespace DeviceTree
