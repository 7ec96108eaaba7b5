#include "LoginChecks.h"

LoginChecks::LoginChecks(std::shared_ptr<DevicePort> port) : m_port(std::move(port)) {}

DevicePort::LoginAnswer LoginChecks::answers(ZSDK_LoginId login, int channel)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_lost.count(login) != 0)
        return DevicePort::LoginAnswer::Lost;
    const auto running = m_running.find(login);
    if (running != m_running.end()) {
        const std::shared_ptr<Question> question = running->second;
        m_answered.wait(lock, [&question] { return question->answered; });
        return question->answer;
    }
    const auto question = std::make_shared<Question>();
    m_running.emplace(login, question);
    lock.unlock();
    // Asked without the lock: the question may take the device's whole wait.
    const DevicePort::LoginAnswer answer = m_port->loginAnswers(login, channel);
    lock.lock();
    question->answered = true;
    question->answer = answer;
    m_running.erase(login);
    if (answer == DevicePort::LoginAnswer::Lost)
        m_lost.insert(login);
    m_answered.notify_all();
    return answer;
}

void LoginChecks::forget(ZSDK_LoginId login)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lost.erase(login);
}
