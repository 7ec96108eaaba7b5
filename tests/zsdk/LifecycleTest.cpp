// Life cycle, time-outs, logout and the integrator's lock.
#include "backend/BackendFactory.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "integrator/SdkIntegrator.h"
#include "support/ScriptedBackend.h"
#include "zsdk/zsdk.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using zsdk::testing::BackendLog;
using zsdk::testing::LoginScript;
using zsdk::testing::ScopedBackend;

// Counts the calls of the vendor libraries' static initialisation and clean-up.
struct VendorCalls
{
    int inits = 0;
    int cleanups = 0;
    // Protocols in the order their initialisation ran, which can differ from the order of
    // registration.
    std::vector<int32_t> initOrder;
};

// Gives each test fresh call counters and ends any life cycle the test left open, because the
// layer's state is global and would otherwise leak into the next test.
class Lifecycle : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The result is ignored, as a test may have cleaned up already. The registered lambdas
        // hold a pointer to this fixture, so the table has to be emptied before the fixture is
        // destroyed.
        ZSDK_cleanup(nullptr);
        zsdk::clearVendorLibraries();
    }

    // Registers a counting library for one protocol. On success the lambdas leave the result
    // untouched, because the short-circuit skips fail(); on failure, fail() fills it in and
    // supplies the false answer. A failing clean-up reports vendor code 4.
    void installVendor(int32_t protocol, bool initOk = true, bool cleanupOk = true, int32_t vendorCode = 0)
    {
        zsdk::setVendorLibrary(
            protocol, zsdk::VendorLibrary{[this, protocol, initOk, vendorCode](ZSDK_Result* r) {
                                              ++calls_.inits;
                                              calls_.initOrder.push_back(protocol);
                                              return initOk ||
                                                     zsdk::fail(r, ZSDK_ERR_VENDOR_INIT, vendorCode);
                                          },
                                          [this, cleanupOk](ZSDK_Result* r) {
                                              ++calls_.cleanups;
                                              return cleanupOk || zsdk::fail(r, ZSDK_ERR_VENDOR_CLEANUP, 4);
                                          }});
    }

    VendorCalls calls_;
};

TEST_F(Lifecycle, InitTwiceAnswersNineAndLeavesTheVendorLibrariesAlone)
{
    // Registered in a shuffled order on purpose: initialisation must still run as 4, 3, 1, 6, 7,
    // 9, so the sequence belongs to the layer and not to the caller.
    for (int32_t protocol : {9, 7, 6, 1, 3, 4}) {
        installVendor(protocol);
    }
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_init(&result));
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_EQ(calls_.initOrder, (std::vector<int32_t>{4, 3, 1, 6, 7, 9}));

    EXPECT_FALSE(ZSDK_init(&result));
    EXPECT_EQ(result.code, ZSDK_ERR_ALREADY_INITIALISED);
    // Still six, one for each library: the second init was refused before it reached any of them.
    EXPECT_EQ(calls_.inits, 6);
}

TEST_F(Lifecycle, AFailingVendorInitStillInitialisesTheLayer)
{
    // Library 4 runs first and reports 111, then library 1 reports 222, then library 9 succeeds.
    // The answer must carry 222, and the success that follows must not erase it.
    installVendor(4, false, true, 111);
    installVendor(1, false, true, 222);
    installVendor(9);
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_init(&result));
    EXPECT_EQ(result.code, ZSDK_ERR_VENDOR_INIT);
    EXPECT_EQ(result.vendorCode, 222) << "a later failure overwrites an earlier one";
    EXPECT_EQ(calls_.inits, 3) << "every library is initialised even after a failure";
    // The false answer above did not undo the life cycle, so a second init is refused as a repeat
    // and is not taken as a retry.
    EXPECT_FALSE(ZSDK_init(&result));
    EXPECT_EQ(result.code, ZSDK_ERR_ALREADY_INITIALISED);
}

// A vendor library as the backends write them: its own result on every way out, success included.
struct LibraryScript
{
    int32_t protocol;
    bool ok;
    ZSDK_Error code; // written on failure (ZSDK_OK: a failure without a code)
    int32_t vendorCode;
};

// One scenario for merging the results of several libraries into the single answer of init or
// clean-up; name becomes the test's suffix.
struct MergeCase
{
    const char* name;
    std::vector<LibraryScript> libraries; // listed in init order (4, 3, 1, 6, 7, 9)
    bool cleanup;                         // the scripts are the cleanups (init succeeds)
    bool answer;
    ZSDK_Error code;
    int32_t vendorCode;
};

class LibraryResults : public Lifecycle, public ::testing::WithParamInterface<MergeCase>
{};

TEST_P(LibraryResults, OnlyFailuresMerge)
{
    const MergeCase& c = GetParam();
    for (const LibraryScript& library : c.libraries) {
        // Overwrites the whole result even on success, unlike the lambdas of installVendor. If the
        // layer handed the same result to library after library, a later success would wipe out an
        // earlier failure. The script is captured by copy, so the stored function does not depend
        // on the loop variable.
        const auto step = [library](ZSDK_Result* r) {
            *r = library.ok ? ZSDK_Result{} : ZSDK_Result{library.code, library.vendorCode, 0};
            return library.ok;
        };
        const auto succeed = [](ZSDK_Result* r) {
            *r = ZSDK_Result{};
            return true;
        };
        // Only the phase under test follows the script; the other phase succeeds, so it cannot
        // influence the answer.
        zsdk::setVendorLibrary(library.protocol, c.cleanup ? zsdk::VendorLibrary{succeed, step}
                                                           : zsdk::VendorLibrary{step, succeed});
    }
    // Preset to 77 so that a result the layer forgot to write shows up, instead of passing for
    // ZSDK_OK.
    ZSDK_Result result{77, 77, 77};
    if (c.cleanup) {
        ASSERT_TRUE(ZSDK_init(nullptr));
        EXPECT_EQ(ZSDK_cleanup(&result), c.answer);
    } else {
        EXPECT_EQ(ZSDK_init(&result), c.answer);
    }
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.vendorCode, c.vendorCode);
}

// In the second row library 1 fails but leaves the code at ZSDK_OK with vendor code 5. The layer
// has to supply ZSDK_ERR_VENDOR_INIT itself and keep the 5, or the caller would see a false answer
// with a success code.
INSTANTIATE_TEST_SUITE_P(
    Table, LibraryResults,
    ::testing::Values(
        MergeCase{"InitFailureThenSuccess",
                  {{4, false, ZSDK_ERR_VENDOR_INIT, 111}, {1, true, ZSDK_OK, 0}},
                  false,
                  false,
                  ZSDK_ERR_VENDOR_INIT,
                  111},
        MergeCase{"InitSuccessThenFailureWithoutCode",
                  {{4, true, ZSDK_OK, 0}, {1, false, ZSDK_OK, 5}},
                  false,
                  false,
                  ZSDK_ERR_VENDOR_INIT,
                  5},
        MergeCase{"InitAllSucceed", {{4, true, ZSDK_OK, 0}, {1, true, ZSDK_OK, 0}}, false, true, ZSDK_OK, 0},
        MergeCase{"CleanupFailureThenSuccess",
                  {{3, false, ZSDK_ERR_VENDOR_CLEANUP, 4}, {7, true, ZSDK_OK, 0}},
                  true,
                  false,
                  ZSDK_ERR_VENDOR_CLEANUP,
                  4}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST_F(Lifecycle, CleanupOutsideALifeCycleAnswersEleven)
{
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_cleanup(&result));
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_INITIALISED);
    ASSERT_TRUE(ZSDK_init(nullptr));
    EXPECT_TRUE(ZSDK_cleanup(&result));
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_FALSE(ZSDK_cleanup(&result));
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_INITIALISED);
}

TEST_F(Lifecycle, LoginOutsideALifeCycleAnswersEleven)
{
    BackendLog log;
    ScopedBackend backend(1, LoginScript{}, log);
    ZSDK_LoginInfo info;
    info.connectString = "127.0.0.1";
    info.protocol = 1;
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_login(&info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_INITIALISED);
    // The refusal comes before the backend is asked to log in, although one is registered for this
    // protocol.
    EXPECT_TRUE(log.loginProtocols.empty());
}

TEST_F(Lifecycle, FailingCleanupStillDropsEveryLogin)
{
    // Library 6 initialises normally and fails only in clean-up.
    installVendor(6, true, false);
    BackendLog log;
    ScopedBackend backend(1, LoginScript{}, log);
    ASSERT_TRUE(ZSDK_init(nullptr));
    ZSDK_LoginInfo info;
    info.connectString = "127.0.0.1";
    info.protocol = 1;
    ASSERT_TRUE(ZSDK_login(&info, nullptr));

    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_cleanup(&result));
    EXPECT_EQ(result.code, ZSDK_ERR_VENDOR_CLEANUP);
    EXPECT_EQ(calls_.cleanups, 1);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(log.loggedOut, 0) << "cleanup deletes backends without a logout";

    // The old identifier is tried inside a new life cycle; without this init the call could be
    // refused merely because the layer is not initialised.
    ASSERT_TRUE(ZSDK_init(nullptr));
    std::string mac;
    EXPECT_FALSE(ZSDK_getAddressMAC(info.loginId, &mac, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_LOGGED_IN) << "an identifier of an earlier life cycle stays invalid";
}

struct TimeoutCase
{
    int32_t kind;
    int32_t defaultMs;
};

class Timeouts : public ::testing::TestWithParam<TimeoutCase>
{
protected:
    // Needed when an assertion ends the test early: a life cycle left open would make the next
    // init fail.
    void TearDown() override { ZSDK_cleanup(nullptr); }
};

TEST_P(Timeouts, DefaultSetAndRestoredByCleanup)
{
    ASSERT_TRUE(ZSDK_init(nullptr));
    int32_t value = -1;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getTimeout(GetParam().kind, &value, &result));
    EXPECT_EQ(value, GetParam().defaultMs);
    ASSERT_TRUE(ZSDK_setTimeout(GetParam().kind, 0, &result));
    ASSERT_TRUE(ZSDK_getTimeout(GetParam().kind, &value, &result));
    EXPECT_EQ(value, 0);
    // Neither 0 nor a negative number is rejected or clamped; only the kind is checked.
    ASSERT_TRUE(ZSDK_setTimeout(GetParam().kind, -20, &result)) << "any value is stored";
    ASSERT_TRUE(ZSDK_cleanup(nullptr));
    // Read after clean-up, so this also shows that time-outs can be queried outside a life cycle.
    ASSERT_TRUE(ZSDK_getTimeout(GetParam().kind, &value, &result));
    EXPECT_EQ(value, GetParam().defaultMs);
}

INSTANTIATE_TEST_SUITE_P(SevenKinds, Timeouts,
                         ::testing::Values(TimeoutCase{0, 10000}, TimeoutCase{1, 10000},
                                           TimeoutCase{2, 30000}, TimeoutCase{3, 100}, TimeoutCase{4, 3000},
                                           TimeoutCase{5, 3000}, TimeoutCase{6, 3000}));

// Runs without a life cycle. A bad kind leaves the caller's variable at 123 and answers with the
// bad-argument code, as does a null output pointer.
TEST(TimeoutTable, KindsOutsideZeroToSixAreRefused)
{
    for (const int32_t kind : {-1, 7, 8, 1000, INT32_MIN}) {
        int32_t value = 123;
        ZSDK_Result result;
        EXPECT_FALSE(ZSDK_getTimeout(kind, &value, &result)) << kind;
        EXPECT_EQ(result.code, ZSDK_ERR_BAD_ARGUMENT);
        EXPECT_EQ(value, 123);
        EXPECT_FALSE(ZSDK_setTimeout(kind, 1, &result)) << kind;
        EXPECT_EQ(result.code, ZSDK_ERR_BAD_ARGUMENT);
    }
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_getTimeout(0, nullptr, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_ARGUMENT);
}

TEST(TimeoutTable, EntriesWithoutAKindKeepTheirDefaults)
{
    zsdk::TimeoutTable table;
    // Kinds and table entries are numbered differently: after all seven kinds are set to 1,
    // entries 1 and 4 still hold their defaults, so no kind maps to them.
    for (int32_t kind = 0; kind <= 6; ++kind) {
        table.setKind(kind, 1);
    }
    EXPECT_EQ(table.at(1), 5000);
    EXPECT_EQ(table.at(4), 3000);
}

TEST_F(Lifecycle, LogoutTwiceAnswersSixAndLogsTheIdentifier)
{
    std::vector<std::string> lines;
    // The sink writes into a local vector by reference, so it is removed below before the vector
    // goes out of scope.
    zsdk::setLogSink([&](const std::string& line) { lines.push_back(line); });
    BackendLog log;
    ScopedBackend backend(3, LoginScript{}, log);
    ASSERT_TRUE(ZSDK_init(nullptr));
    ZSDK_LoginInfo info;
    info.connectString = "127.0.0.1";
    info.protocol = 3;
    ASSERT_TRUE(ZSDK_login(&info, nullptr));

    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_logout(info.loginId, &result));
    EXPECT_EQ(log.loggedOut, 1);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_FALSE(ZSDK_logout(info.loginId, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_LOGGED_IN);
    zsdk::setLogSink(nullptr);
    const std::string expected =
        "#ZSDK# SdkIntegrator::logout() invalid loginId: " + zsdk::handleToString(info.loginId) + "\n";
    // Searches for the exact line, since other calls may log lines of their own.
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
}

TEST_F(Lifecycle, LoginIdentifiersAreNeverReused)
{
    BackendLog log;
    ScopedBackend backend(1, LoginScript{}, log);
    ASSERT_TRUE(ZSDK_init(nullptr));
    std::set<ZSDK_LoginId> seen;
    for (int i = 0; i < 50; ++i) {
        ZSDK_LoginInfo info;
        info.connectString = "127.0.0.1";
        info.protocol = 1;
        ASSERT_TRUE(ZSDK_login(&info, nullptr));
        EXPECT_NE(info.loginId, nullptr);
        // insert() reports false for a value already in the set. Logging out in each round frees
        // the backend, so identifiers taken from object addresses could come round again here.
        EXPECT_TRUE(seen.insert(info.loginId).second);
        ASSERT_TRUE(ZSDK_logout(info.loginId, nullptr));
    }
}

// A backend whose MAC address read throws, or blocks until released.
class ThrowingBackend : public zsdk::testing::ScriptedBackend
{
public:
    using ScriptedBackend::ScriptedBackend;
    bool getMacAddress(std::string*, ZSDK_Result*) override { throw std::runtime_error("vendor failure"); }
};

TEST_F(Lifecycle, AnExceptionInABackendBecomesCodeOneAndReleasesTheLock)
{
    BackendLog log;
    zsdk::setBackendFactory(7, [&log](const zsdk::BackendContext&) {
        return std::make_unique<ThrowingBackend>(7, LoginScript{}, log, std::string("00:00:00:00:00:01"));
    });
    ASSERT_TRUE(ZSDK_init(nullptr));
    ZSDK_LoginInfo info;
    info.connectString = "127.0.0.1";
    info.protocol = 7;
    ASSERT_TRUE(ZSDK_login(&info, nullptr));

    std::string mac;
    // Preset with nonzero values, so the checks below prove that the exception path writes the
    // result, including a vendor code of 0.
    ZSDK_Result result{55, 55, 1};
    bool answer = true;
    EXPECT_NO_THROW(answer = ZSDK_getAddressMAC(info.loginId, &mac, &result));
    EXPECT_FALSE(answer);
    EXPECT_EQ(result.code, ZSDK_ERR_FAILED);
    EXPECT_EQ(result.vendorCode, 0);

    // Logs out from another thread, because a lock still held by this one might let its own thread
    // in again. The bounded wait turns a stuck lock into a failed assertion. The logout also ends
    // the backend while log still exists.
    auto next = std::async(std::launch::async, [&] { return ZSDK_logout(info.loginId, nullptr); });
    ASSERT_EQ(next.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the lock was not released";
    EXPECT_TRUE(next.get());
    zsdk::setBackendFactory(7, nullptr);
}

} // namespace

namespace {

// A backend whose login waits until the test lets it go.
class SlowLoginBackend : public zsdk::testing::ScriptedBackend
{
public:
    // Keeps entered by reference, so the promise must outlive the backend; the shared future is
    // held by value.
    SlowLoginBackend(BackendLog& log, std::promise<void>& entered, std::shared_future<void> release)
        : ScriptedBackend(4, LoginScript{}, log, "00:00:00:00:00:04"), entered_(entered),
          release_(std::move(release))
    {}
    bool login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result) override
    {
        // A promise can be fulfilled only once, so each promise serves a single login; a second
        // one would throw here.
        entered_.set_value();
        release_.wait();
        return ScriptedBackend::login(std::move(info), result);
    }

private:
    std::promise<void>& entered_;
    std::shared_future<void> release_;
};

TEST_F(Lifecycle, ALoginHoldsTheOneLockUntilItEnds)
{
    BackendLog log;
    std::promise<void> entered;
    std::promise<void> release;
    // Shared because the factory lambda copies it into the backend it creates, and a plain future
    // cannot be copied.
    std::shared_future<void> released = release.get_future().share();
    zsdk::setBackendFactory(4, [&log, &entered, released](const zsdk::BackendContext&) {
        return std::make_unique<SlowLoginBackend>(log, entered, released);
    });
    ASSERT_TRUE(ZSDK_init(nullptr));

    ZSDK_LoginInfo info;
    info.connectString = "127.0.0.1";
    info.protocol = 4;
    // The async policy matters: a deferred task would not start until get(), and the wait for
    // entered would run out.
    auto login = std::async(std::launch::async, [&] { return ZSDK_login(&info, nullptr); });
    // Once entered is set, the login is inside the backend and holds the lock, so the next call is
    // sure to come second.
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    int32_t value = 0;
    ZSDK_Result result{42, 42, 42};
    // Reading a time-out needs no backend, yet it must wait as well, which shows that one lock
    // covers the whole interface. Until other.get() returns, value and result belong to that
    // thread and must not be read here.
    auto other = std::async(std::launch::async, [&] { return ZSDK_getTimeout(4, &value, &result); });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // Lets the login finish, which in turn frees the lock for the waiting time-out query.
    release.set_value();
    EXPECT_TRUE(login.get());
    EXPECT_TRUE(other.get());
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_EQ(value, 3000);
    EXPECT_TRUE(ZSDK_logout(info.loginId, nullptr)); // before log and entered go out of scope
    zsdk::setBackendFactory(4, nullptr);
}

} // namespace
