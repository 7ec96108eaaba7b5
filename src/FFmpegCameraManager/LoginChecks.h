#pragma once

#include "DevicePort.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

// The questions a window's tiles ask a device about their login: one at a time per login, and a tile
// that asks while one runs takes its answer. Every layer call waits for the layer's one lock, so each
// question of a device that stopped answering holds every other device's calls for its whole wait.
// A login found lost answers so at once until it is logged out: its tiles join the new login the
// manager makes instead of asking again.
class LoginChecks
{
public:
    explicit LoginChecks(std::shared_ptr<DevicePort> port);

    // Whether the device still takes the login (DevicePort::loginAnswers, asked about `channel` when
    // no question of this login runs). Blocks until the answer is there.
    DevicePort::LoginAnswer answers(ZSDK_LoginId login, int channel);
    // The login was logged out: a later login with the same identifier is asked afresh.
    void forget(ZSDK_LoginId login);

private:
    struct Question
    {
        bool answered = false;
        DevicePort::LoginAnswer answer = DevicePort::LoginAnswer::Lost;
    };

    const std::shared_ptr<DevicePort> m_port;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::map<ZSDK_LoginId, std::shared_ptr<Question>> m_running;
    std::set<ZSDK_LoginId> m_lost;
};
