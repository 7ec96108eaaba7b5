#include "LoginChecks.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <system_error>

LoginChecks::LoginChecks(std::shared_ptr<DevicePort> port, MillisecondClock clock)
    : m_port(std::move(port)), m_clock(std::move(clock))
{}

LoginChecks::Verdict LoginChecks::judge(ZSDK_LoginId login, int channel, DevicePort::LoginAnswer failed,
                                        DevicePort::StartFailure start, int64_t sinceMs,
                                        const std::function<void()>& meanwhile)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (failed == DevicePort::LoginAnswer::Lost) {
        m_logins[login].lost = true;
        return Verdict::Lost;
    }
    // A question asked before the login delivered again answers the doubt it began in, not a trouble
    // that began after that delivery: the trouble waits for it, then is judged on its own.
    for (;;) {
        const Login& state = m_logins[login];
        if (state.lost || !asksBeforeDelivery(state, sinceMs))
            break;
        const std::shared_ptr<Question> question = state.running;
        awaitAnswer(lock, question, meanwhile);
        const auto found = m_logins.find(login);
        if (found == m_logins.end())
            return question->verdict; // logged out meanwhile
        // Delivered again since the trouble began: the login works.
        if (!found->second.lost && deliveredSince(found->second, sinceMs))
            return Verdict::Works;
    }
    Login& state = m_logins[login];
    if (state.lost)
        return Verdict::Lost;
    // The login delivered after the doubt began: that doubt is over, and a trouble that began after
    // the delivery is judged like the first.
    if (!state.running && state.doubtSinceMs && deliveredSince(state, *state.doubtSinceMs) &&
        sinceMs >= *state.lastDeliveredMs) {
        settle(state);
        state.pacing = RetryPacing();
    }
    if (!state.doubtSinceMs)
        state.doubtSinceMs = sinceMs;
    if (unansweredStart(state, start) && state.unansweredStarts++ == 0)
        state.unansweredSinceMs = sinceMs;
    if (state.running) {
        const std::shared_ptr<Question> question = state.running;
        awaitAnswer(lock, question, meanwhile);
        return question->verdict;
    }
    // Asked once per doubt where it cannot tell: the retried starts decide from there.
    if (state.cannotTell)
        return conclude(state, DevicePort::LoginAnswer::CannotTell, sinceMs);
    const auto question = std::make_shared<Question>();
    question->askedMs = m_clock();
    state.running = question;
    lock.unlock();
    // Asked without the lock: the question may take the device's whole wait.
    const DevicePort::LoginAnswer answer = ask(login, channel, meanwhile);
    lock.lock();
    Login& answered = m_logins[login];
    question->verdict = conclude(answered, answer, sinceMs);
    question->answered = true;
    answered.running.reset();
    if (answered.forgotten)
        m_logins.erase(login);
    m_answered.notify_all();
    return question->verdict;
}

void LoginChecks::awaitAnswer(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Question>& question,
                              const std::function<void()>& meanwhile)
{
    const auto answered = [&question] { return question->answered; };
    if (!meanwhile) {
        m_answered.wait(lock, answered);
        return;
    }
    while (!m_answered.wait_for(lock, std::chrono::milliseconds(kMeanwhileMs), answered)) {
        lock.unlock();
        meanwhile();
        lock.lock();
    }
}

DevicePort::LoginAnswer LoginChecks::ask(ZSDK_LoginId login, int channel,
                                         const std::function<void()>& meanwhile) const
{
    if (!meanwhile)
        return m_port->loginAnswers(login, channel);
    std::future<DevicePort::LoginAnswer> answer;
    try {
        // The task holds the port itself: nothing it reads goes away while it runs, and the future's
        // end (here, or when meanwhile throws) waits for it.
        answer = std::async(std::launch::async,
                            [port = m_port, login, channel] { return port->loginAnswers(login, channel); });
    } catch (const std::system_error&) {
        return m_port->loginAnswers(login, channel); // no thread to be had: asked here
    }
    while (answer.wait_for(std::chrono::milliseconds(kMeanwhileMs)) != std::future_status::ready)
        meanwhile();
    return answer.get();
}

LoginChecks::Verdict LoginChecks::conclude(Login& state, DevicePort::LoginAnswer answer, int64_t sinceMs)
{
    switch (answer) {
    case DevicePort::LoginAnswer::Works:
        settle(state);
        return Verdict::Works;
    case DevicePort::LoginAnswer::Lost:
        state.lost = true;
        return Verdict::Lost;
    case DevicePort::LoginAnswer::NoAnswer:
        // Late answers of a device that goes on delivering on the login are its delay only.
        if (deliveredSince(state, sinceMs)) {
            settle(state);
            return Verdict::Works;
        }
        state.lost = true;
        state.unansweredLostMs = m_clock();
        return Verdict::Lost;
    case DevicePort::LoginAnswer::CannotTell:
        break;
    }
    if (!state.cannotTell) {
        state.cannotTell = true;
        // The question was the doubt's first try on the device: the retried starts follow after a
        // pause, so that a device that answers nothing holds the others' calls for one wait at a time.
        state.pacing.tried(m_clock());
    }
    if (state.unansweredStarts < 2)
        return Verdict::Undecided;
    if (deliveredSince(state, state.unansweredSinceMs)) {
        settle(state);
        return Verdict::Works;
    }
    state.lost = true;
    state.unansweredLostMs = m_clock();
    return Verdict::Lost;
}

bool LoginChecks::deliveredSince(const Login& state, int64_t sinceMs) const
{
    return state.lastDeliveredMs && *state.lastDeliveredMs > sinceMs;
}

bool LoginChecks::asksBeforeDelivery(const Login& state, int64_t sinceMs) const
{
    return state.running && state.lastDeliveredMs && state.running->askedMs < *state.lastDeliveredMs &&
           sinceMs >= *state.lastDeliveredMs;
}

bool LoginChecks::unansweredStart(const Login& state, DevicePort::StartFailure start)
{
    return start == DevicePort::StartFailure::Unanswered ||
           (start == DevicePort::StartFailure::WithoutNumber && state.startedOnce &&
            state.pausedTiles.empty());
}

void LoginChecks::settle(Login& state)
{
    state.doubtSinceMs.reset();
    state.cannotTell = false;
    state.unansweredStarts = 0;
}

void LoginChecks::startWorked(ZSDK_LoginId login)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Login& state = m_logins[login];
    settle(state);
    state.startedOnce = true;
}

void LoginChecks::delivered(ZSDK_LoginId login)
{
    const int64_t now = m_clock();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logins[login].lastDeliveredMs = now;
}

void LoginChecks::setPausedPlay(ZSDK_LoginId login, const void* tile, bool paused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (paused) {
        m_logins[login].pausedTiles.insert(tile);
        return;
    }
    const auto found = m_logins.find(login);
    if (found != m_logins.end())
        found->second.pausedTiles.erase(tile);
}

std::optional<int64_t> LoginChecks::takeTurn(ZSDK_LoginId login)
{
    const int64_t now = m_clock();
    std::lock_guard<std::mutex> lock(m_mutex);
    Login& state = m_logins[login];
    if (state.lost)
        return std::nullopt;
    if (state.turnTaken)
        return kTurnPollMs;
    const int64_t wait = std::max(state.pacing.waitBeforeNext(now), state.nextTurnMs - now);
    if (wait > 0)
        return wait;
    state.turnTaken = true;
    state.turnBeganMs = now;
    return 0;
}

void LoginChecks::turnEnded(ZSDK_LoginId login, bool started, DevicePort::StartFailure failure)
{
    const int64_t now = m_clock();
    std::lock_guard<std::mutex> lock(m_mutex);
    Login& state = m_logins[login];
    state.turnTaken = false;
    // A start without the library's number that the login's judgment settled (its question answered,
    // or the login delivered) was a refusal; one still in doubt may have gone unanswered.
    const bool unanswered = failure == DevicePort::StartFailure::Unanswered ||
                            (unansweredStart(state, failure) && state.unansweredStarts > 0);
    if (!started && unanswered) {
        // Paced from the try's end: a start that waited out the device's wait leaves the others a pause.
        state.pacing.tried(now);
        return;
    }
    // The device answers: the tiles of a cut come back one after another without pauses. A channel
    // it refused says nothing of the login: its own tile's pace keeps it from the next turns, and the
    // login's pace stays as the tries that concern the login left it.
    if (started)
        state.pacing = RetryPacing();
    state.nextTurnMs = now + (now - state.turnBeganMs);
}

int64_t LoginChecks::pauseBeforeNewLogin(ZSDK_LoginId login)
{
    const int64_t now = m_clock();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_logins.find(login);
    if (found == m_logins.end() || !found->second.unansweredLostMs)
        return 0;
    return std::max<int64_t>(0, *found->second.unansweredLostMs + kHandOverMs - now);
}

void LoginChecks::forget(ZSDK_LoginId login)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_logins.find(login);
    if (found == m_logins.end())
        return;
    // A question still running writes its answer into the record first.
    if (found->second.running)
        found->second.forgotten = true;
    else
        m_logins.erase(found);
}
