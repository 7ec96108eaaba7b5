#pragma once

#include "DevicePort.h"
#include "RetryPacing.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

// What a window knows of each of its logins, shared by the login's tiles: whether the device still
// takes it. A judgment about a device belongs to its login, never to one tile:
// - one question per login at a time, and a tile that asks while one runs takes its answer (every
//   layer call waits for the layer's one lock, so each question of a device that stopped answering
//   holds every other device's calls for its whole wait);
// - where the question cannot tell, the tiles' retried starts decide: two left unanswered in a row on
//   the login, whichever tiles made them, mean it is gone (a start that failed without the library's
//   number counts so once a start worked on the login, while none of its tiles is paused: that library
//   reads a silence, a refusal and a forgotten session alike, a device that refuses a fresh login too
//   is not helped by another, and a paused tile is no evidence against its login);
// - anything the login delivered after the doubt began (a tile's picture, an export's progress) means
//   it works, however late the device answers, and ends the doubt: a trouble that begins after that
//   delivery is judged like the first (asked again, on a fresh pace);
// - its tiles' plays are tried again one at a time, on one pace that grows only while the tries say
//   something of the login (a start left unanswered, or one without a number that leaves the login in
//   doubt); a start the device refused paces its own tile only (each tile keeps its own pace: a
//   channel that stays silent or is refused is not tried at every turn);
// - a login found lost answers so at once until it is logged out: its tiles join the new login the
//   manager makes instead of asking again.
// Times are milliseconds of the clock given.
class LoginChecks
{
public:
    using MillisecondClock = std::function<int64_t()>;
    LoginChecks(std::shared_ptr<DevicePort> port, MillisecondClock clock);

    enum class Verdict
    {
        Works,
        Lost,
        Undecided, // the question cannot tell: the tile's retried start decides
    };

    // A tile of `login` lost its play (`failed`: what the failed call said; CannotTell for a silence
    // or a report that carries nothing) that began at `sinceMs` (the failed start's beginning, or when
    // a silence was noticed). `start`: how its play start failed, if it was one. Blocks while the
    // login's question runs, calling `meanwhile` (if any) every kMeanwhileMs on the calling thread
    // meanwhile: a question may take the device's whole wait, twice, and the tile still watches its
    // own picture (one that came back and stopped again says so in time).
    Verdict judge(ZSDK_LoginId login, int channel, DevicePort::LoginAnswer failed,
                  DevicePort::StartFailure start, int64_t sinceMs,
                  const std::function<void()>& meanwhile = {});
    static constexpr int64_t kMeanwhileMs = 100;
    // A play start on the login worked: the unanswered ones are no longer in a row, and a doubt its
    // question could not settle is settled.
    void startWorked(ZSDK_LoginId login);
    // The login delivered something: a picture, or an export's progress.
    void delivered(ZSDK_LoginId login);
    // A tile's play on the login is paused (held by the layer), or no longer. A paused tile delivers
    // nothing, so while one is, the login's pictures cannot show that it works: a start that fails
    // without the library's number (a refused channel beside the paused page) says nothing of it.
    void setPausedPlay(ZSDK_LoginId login, const void* tile, bool paused);

    // A tile of the login wants to try its play again: milliseconds until it may (0: now, and the turn
    // is the tile's until turnEnded), nullopt when the login is lost.
    std::optional<int64_t> takeTurn(ZSDK_LoginId login);
    // The turn's start worked (`started`) or failed (`failure`: how; judged before). One that went
    // unanswered, or failed without the library's number while the login stays in doubt, makes the
    // login's pace grow; after one the device answered, started or refused, the next tile follows
    // once as long again has passed as the try took (a device slow to answer leaves the other
    // devices' calls as much time as it held them).
    void turnEnded(ZSDK_LoginId login, bool started, DevicePort::StartFailure failure);

    // Milliseconds a new login of the device should wait: a device found lost because it answered
    // nothing has just held the layer for its wait, and the calls of other devices that waited
    // through it go first.
    int64_t pauseBeforeNewLogin(ZSDK_LoginId login);
    static constexpr int64_t kHandOverMs = 250;

    // The login was logged out: a later login with the same identifier starts afresh.
    void forget(ZSDK_LoginId login);

    // How often a tile waiting behind another's turn looks again.
    static constexpr int64_t kTurnPollMs = 50;

private:
    struct Question
    {
        bool answered = false;
        Verdict verdict = Verdict::Lost;
        int64_t askedMs = 0;
    };
    struct Login
    {
        bool lost = false;
        std::shared_ptr<Question> running;
        std::optional<int64_t> doubtSinceMs;    // the first trouble of the doubt began
        bool cannotTell = false;                // its question could not tell in this doubt
        int unansweredStarts = 0;               // in a row, whichever tiles made them
        int64_t unansweredSinceMs = 0;          // the first of them began
        std::optional<int64_t> lastDeliveredMs; // anything the login delivered
        RetryPacing pacing;                     // of its tiles' retried plays, one at a time
        bool turnTaken = false;
        int64_t turnBeganMs = 0;
        int64_t nextTurnMs = 0;                  // after a try that worked: its hand-over
        bool startedOnce = false;                // a play start worked on the login
        bool forgotten = false;                  // logged out while its question ran
        std::optional<int64_t> unansweredLostMs; // found lost because it answered nothing
        std::set<const void*> pausedTiles;
    };

    // Waits under `lock` until the question is answered, calling `meanwhile` without the lock.
    void awaitAnswer(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Question>& question,
                     const std::function<void()>& meanwhile);
    // Asks the device (without m_mutex). With a `meanwhile` the question runs on a thread of its own
    // that reads only the port and the login's identifier, and is waited for before this returns.
    DevicePort::LoginAnswer ask(ZSDK_LoginId login, int channel,
                                const std::function<void()>& meanwhile) const;
    // What an answer about the login concludes (under m_mutex); `sinceMs`: when the doubt began.
    Verdict conclude(Login& state, DevicePort::LoginAnswer answer, int64_t sinceMs);
    bool deliveredSince(const Login& state, int64_t sinceMs) const;
    // Whether the question running was asked before the login's last delivery, and the trouble that
    // began at `sinceMs` after it (under m_mutex).
    bool asksBeforeDelivery(const Login& state, int64_t sinceMs) const;
    // Whether a failed start says the device may not have answered the login (under m_mutex).
    static bool unansweredStart(const Login& state, DevicePort::StartFailure start);
    static void settle(Login& state);

    const std::shared_ptr<DevicePort> m_port;
    const MillisecondClock m_clock;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::map<ZSDK_LoginId, Login> m_logins;
};
