#pragma once
// Whether another thread of this process sleeps in the kernel: it waits on a lock, a condition or a
// join. A test that must act while a thread waits (not before the thread got there) waits for this
// state instead of guessing how long the thread takes to get there.

#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

// The calling thread's id, for threadSleeps asked from another thread.
inline pid_t currentThreadId()
{
    return ::gettid();
}

// Whether the thread of that id sleeps now (its state in /proc is "S"). A thread that runs, has
// ended or is unknown does not.
inline bool threadSleeps(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text;
    std::getline(stat, text);
    // "pid (name) state ...": the name may hold anything, the state follows its last parenthesis.
    const std::string::size_type nameEnd = text.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < text.size() && text[nameEnd + 2] == 'S';
}

} // namespace testsupport
