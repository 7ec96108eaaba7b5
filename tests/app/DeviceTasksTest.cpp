// The device-task floor: login records by each caller's port rule, the login that logs out once,
// and device calls whose answers come back on the GUI thread only for the current device, with
// the wait closed however the call ends.
#include "DeviceLogin.h"
#include "DeviceTaskRunner.h"
#include "LoginRecord.h"
#include "WaitUntil.h"

#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace DeviceTasks;

TEST(LoginRecord, EachCallersPortRule)
{
    DeviceTree::Device device;
    device.udid = DeviceTree::UDID::NETSDK;
    device.address = QStringLiteral("127.0.0.9");
    device.login = QStringLiteral("admin");
    device.password = QString::fromUtf8("p\xC3\xA4ss");
    const struct
    {
        int mediaPort;
        PortRule rule;
        const char* connection;
    } cases[] = {{34567, PortRule::HostOnly, "127.0.0.9"},
                 {34567, PortRule::MediaPort, "127.0.0.9:34567"},
                 {0, PortRule::MediaPort, "127.0.0.9"}};
    for (const auto& c : cases) {
        device.mediaPort = c.mediaPort;
        const ZSDK_LoginInfo info = loginRecord(device, c.rule);
        EXPECT_EQ(info.connectString, c.connection);
        EXPECT_EQ(info.protocol, 1);
        EXPECT_EQ(info.user, "admin");
        EXPECT_EQ(info.password, "p\xC3\xA4ss"); // UTF-8
        EXPECT_EQ(info.loginId, nullptr);
        EXPECT_EQ(info.connectionCount, 1);
    }
    // A wizard row joins its port whatever it is; a cloud probe names the MAC address alone.
    EXPECT_EQ(loginRecord(LoginFields{7, QStringLiteral("127.0.0.4"), 0, {}, {}}).connectString,
              "127.0.0.4:0");
    EXPECT_EQ(
        loginRecord(LoginFields{0, QStringLiteral("AA:BB:CC:00:11:22"), std::nullopt, {}, {}}).connectString,
        "AA:BB:CC:00:11:22");
}

// The relay connections a caller asks for (a recorder's tile count, a preview's views) reach the
// record as they are while the record's byte holds them; a count it cannot hold neither wraps to
// another nor asks for none.
TEST(LoginRecord, ConnectionCountWithinTheRecordsRange)
{
    const struct
    {
        int asked;
        int recorded;
    } cases[] = {{1, 1}, {16, 16}, {255, 255}, {256, 255}, {260, 255}, {0, 1}, {-3, 1}};
    DeviceTree::Device device;
    device.address = QStringLiteral("127.0.0.9");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        LoginFields fields;
        fields.host = device.address;
        fields.connectionCount = c.asked;
        EXPECT_EQ(int(loginRecord(fields).connectionCount), c.recorded);
        EXPECT_EQ(int(loginRecord(device, PortRule::MediaPort, c.asked).connectionCount), c.recorded);
    }
}

// A layer that answers logins with a scripted code and counts logouts by identifier.
class ScriptedLogins : public LoginPort
{
public:
    explicit ScriptedLogins(ZSDK_Error code) : m_code(code) {}
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override
    {
        result->code = m_code;
        if (m_code == ZSDK_OK)
            info->loginId = reinterpret_cast<ZSDK_LoginId>(0x51);
        return m_code == ZSDK_OK;
    }
    bool logout(ZSDK_LoginId id, ZSDK_Result*) override
    {
        EXPECT_EQ(id, reinterpret_cast<ZSDK_LoginId>(0x51));
        ++logouts;
        return true;
    }
    int logouts = 0;

private:
    ZSDK_Error m_code;
};

TEST(DeviceLogin, LogsOutExactlyOnceAndOnlyAfterASuccess)
{
    const struct
    {
        ZSDK_Error code;
        bool earlyLogout;
        int logouts;
    } cases[] = {{ZSDK_OK, false, 1},
                 {ZSDK_OK, true, 1},
                 {ZSDK_ERR_BAD_CREDENTIALS, false, 0},
                 {ZSDK_ERR_BAD_CREDENTIALS, true, 0}};
    for (const auto& c : cases) {
        ScriptedLogins layer(c.code);
        {
            DeviceLogin login(layer, ZSDK_LoginInfo());
            EXPECT_EQ(login.ok(), c.code == ZSDK_OK);
            EXPECT_EQ(login.result().code, c.code);
            if (c.earlyLogout) {
                login.logout();
                EXPECT_EQ(layer.logouts, c.logouts);
                login.logout();
            }
        }
        EXPECT_EQ(layer.logouts, c.logouts) << c.code << c.earlyLogout;
    }
}

// A runner and what it showed: the waits it opened and closed, and where the answers landed.
struct RunnerFixture
{
    DeviceTaskRunner runner;
    QSignalSpy shown{&runner, &DeviceTaskRunner::showWait};
    QSignalSpy closed{&runner, &DeviceTaskRunner::closeWait};
};

TEST(DeviceTaskRunner, AnswerArrivesOnTheGuiThreadFromAnother)
{
    for (Lane lane : {Lane::Ordered, Lane::Pool}) {
        RunnerFixture f;
        QThread* callThread = nullptr;
        QThread* applyThread = nullptr;
        int answer = 0;
        f.runner.run<int>(
            [&] {
                callThread = QThread::currentThread();
                return 42;
            },
            [&](const int& value) {
                applyThread = QThread::currentThread();
                answer = value;
            },
            {lane, true, QStringLiteral("reading")});
        EXPECT_EQ(f.shown.count(), 1);
        EXPECT_EQ(f.shown.value(0).value(0).toString(), QStringLiteral("reading"));
        ASSERT_TRUE(waitUntil([&] { return answer == 42; }));
        EXPECT_NE(callThread, QThread::currentThread());
        EXPECT_EQ(applyThread, QThread::currentThread());
        EXPECT_EQ(f.closed.count(), 1);
        EXPECT_EQ(f.runner.openWaits(), 0);
    }
}

TEST(DeviceTaskRunner, AnswerOfAnOlderGenerationIsDroppedUnlessItMustReachItsDevice)
{
    struct Case
    {
        Lane lane;
        bool answerAfterDeviceChange;
    };
    for (const Case c : {Case{Lane::Ordered, false}, Case{Lane::Pool, false}, Case{Lane::Ordered, true},
                         Case{Lane::Pool, true}}) {
        RunnerFixture f;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        bool applied = false;
        TaskOptions options{c.lane, true, {}};
        options.answerAfterDeviceChange = c.answerAfterDeviceChange;
        f.runner.run<int>(
            [released] {
                released.wait();
                return 1;
            },
            [&](const int&) { applied = true; }, options);
        f.runner.newGeneration(); // another device connected while the call ran
        release.set_value();
        f.runner.waitForIdle();
        ASSERT_TRUE(waitUntil([&] { return f.closed.count() == 1; }));
        QCoreApplication::processEvents();
        // A write's outcome still reaches its device's owner; a read of the old device does not.
        EXPECT_EQ(applied, c.answerAfterDeviceChange) << int(c.lane);
        EXPECT_EQ(f.shown.count(), 1);
        EXPECT_EQ(f.runner.openWaits(), 0);
        // A call of the new generation is answered.
        applied = false;
        f.runner.run<int>([] { return 2; }, [&](const int&) { applied = true; });
        ASSERT_TRUE(waitUntil([&] { return applied; }));
    }
}

TEST(DeviceTaskRunner, OneWaitForOverlappingCallsClosedWhenTheLastEndsEvenAfterAFailure)
{
    RunnerFixture f;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QStringList outcomes;
    // A failure is an answer like any other: the page shows it, the wait closes all the same.
    f.runner.run<bool>([] { return false; }, [&](const bool& ok) { outcomes << (ok ? "ok" : "failed"); },
                       {Lane::Pool, true, {}});
    f.runner.run<bool>(
        [released] {
            released.wait();
            return true;
        },
        [&](const bool& ok) { outcomes << (ok ? "ok" : "failed"); }, {Lane::Ordered, true, {}});
    f.runner.run<bool>([] { return true; }, [&](const bool&) { outcomes << "unwaited"; },
                       {Lane::Pool, false, {}});
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(f.shown.count(), 1);
    EXPECT_EQ(f.closed.count(), 0); // the ordered call still runs
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 3; }));
    EXPECT_TRUE(outcomes.contains("failed"));
    EXPECT_TRUE(outcomes.contains("unwaited"));
    EXPECT_EQ(outcomes.count("ok"), 1);
    EXPECT_EQ(f.closed.count(), 1);
}

TEST(DeviceTaskRunner, DestroyedWhileACallRunsWaitsForItAndDropsItsAnswer)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    bool applied = false;
    int closed = 0;
    std::thread releaser;
    {
        DeviceTaskRunner runner;
        QObject::connect(&runner, &DeviceTaskRunner::closeWait, [&] { ++closed; });
        runner.run<int>(
            [released, &finished] {
                released.wait();
                finished = true;
                return 1;
            },
            [&](const int&) { applied = true; }, {Lane::Pool, true, {}});
        releaser = std::thread([&release] { release.set_value(); });
    }
    EXPECT_TRUE(finished); // the call ended before the runner did
    releaser.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(applied);
    EXPECT_EQ(closed, 0); // nothing is said from a runner that goes: its receivers may be going too
}

} // namespace
