#pragma once

#include <QThreadPool>
#include <functional>
#include <mutex>

// Starts a task in Qt's pool so that thread checkers see the hand-over: Qt passes the task to its
// thread under a lock of its own that they cannot see. This lock is held while the task is handed
// over and taken by the pool thread before the task touches anything it carries (taken first, not
// through the task's captures: reading them first would be the very access it orders).
inline void startWithVisibleHandOver(QThreadPool& pool, std::function<void()> task)
{
    static std::mutex handOver;
    std::lock_guard<std::mutex> handingOver(handOver);
    pool.start([task = std::move(task)] {
        {
            std::lock_guard<std::mutex> handedOver(handOver);
        }
        task();
    });
}
