// The layer's log and trace: captured through their sinks, and never carrying a secret.
#include "core/LayerSettings.h"
#include "core/Log.h"
#include "support/ScriptedBackend.h"
#include "zsdk/zsdk.h"

#include <gtest/gtest.h>

namespace {

using zsdk::testing::BackendLog;
using zsdk::testing::LoginScript;
using zsdk::testing::ScopedBackend;

void onScan(ZSDK_Search_ScanEvent, const ZSDK_Search_DeviceInfo*, void*) {}

// Both sinks capture this fixture by pointer and append to its vectors, so they must be gone
// before it is destroyed. Each test therefore sees the lines written between its own SetUp and
// TearDown.
class CapturedOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zsdk::setLogSink([this](const std::string& line) { logLines_.push_back(line); });
        zsdk::setTraceSink([this](const std::string& line) { traceLines_.push_back(line); });
    }
    void TearDown() override
    {
        // Runs while the sinks are still installed, so anything cleanup writes lands in vectors
        // that are still alive. It may be the second cleanup of the test, and its answer is
        // ignored.
        ZSDK_cleanup(nullptr);
        zsdk::setLogSink(nullptr);
        zsdk::setTraceSink(nullptr);
    }

    std::vector<std::string> logLines_;
    std::vector<std::string> traceLines_;
};

TEST_F(CapturedOutput, NoLineCarriesASecret)
{
    const std::string devicePassword = "Dev1ce-Secret!";
    const std::string cloudPassword = "Cl0ud-Secret!";
    const std::string clientKey = "c0ffeec0ffeec0ffeec0ffeec0ffee42";
    const std::string scanPassword = "Sc4n-Secret!";
    const std::string newPassword = "N3w-Secret!";
    const std::string accessText = zsdk::LayerSettings::instance().cloudAccessText;
    // An empty text is found at position 0 of any line, so the search below would report every
    // line as carrying it.
    ASSERT_FALSE(accessText.empty());

    BackendLog log;
    // Family 1 refuses the password and family 3 accepts it, so both the failing and the
    // succeeding login path write their lines.
    ScopedBackend failing(1, LoginScript{false, ZSDK_ERR_BAD_CREDENTIALS, 1}, log);
    ScopedBackend working(3, LoginScript{}, log);
    ASSERT_TRUE(ZSDK_init(nullptr));
    ZSDK_InitCloud("wrong access text");
    ZSDK_InitCloud(accessText.c_str());

    ZSDK_LoginInfo login;
    login.connectString = "127.0.0.1:34567";
    login.user = "admin";
    login.password = devicePassword;
    ZSDK_login(&login, nullptr);
    // The first login leaves the protocol to detection, which ends at family 1's refusal. Naming 3
    // reaches the working backend.
    login.protocol = 3;
    ASSERT_TRUE(ZSDK_login(&login, nullptr));
    ZSDK_changePassword(&login, newPassword, nullptr);
    ZSDK_logout(login.loginId, nullptr);
    // Repeats the logout with an id already given up. The answer does not matter, only what gets
    // written.
    ZSDK_logout(login.loginId, nullptr);

    ZSDK_CloudLoginInfo cloud{clientKey, "user@example.org", cloudPassword, "2.0.0", false};
    ZSDK_CloudUserInfo user;
    ZSDK_cloud_login(&cloud, &user, nullptr);

    ZSDK_Search_ScanInfo scan;
    scan.user = "admin";
    scan.password = scanPassword;
    scan.callback = onScan;
    ZSDK_search_startScan(&scan, nullptr);
    // Cleaning up before the checks puts its lines among those searched.
    ZSDK_cleanup(nullptr);

    // Without captured lines the loops below would pass without checking anything.
    ASSERT_FALSE(logLines_.empty());
    ASSERT_FALSE(traceLines_.empty());
    for (const std::string& line : logLines_) {
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the line begins with the prefix.
        EXPECT_EQ(line.rfind("#ZSDK# ", 0), 0u) << line;
        EXPECT_EQ(line.back(), '\n');
    }
    std::vector<std::string> all = logLines_;
    all.insert(all.end(), traceLines_.begin(), traceLines_.end());
    for (const std::string& line : all) {
        for (const std::string& secret :
             {devicePassword, cloudPassword, clientKey, scanPassword, newPassword, accessText}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << "secret in: " << line;
        }
    }
    // The lines that name a secret's field name it without its value.
    EXPECT_NE(std::find(traceLines_.begin(), traceLines_.end(), "\npassword \n"), traceLines_.end());
    // Compares whole lines: the blank directly followed by the line end shows that no value was
    // written after the name.
    EXPECT_NE(std::find(traceLines_.begin(), traceLines_.end(), "\nclient_key \n"), traceLines_.end());
    EXPECT_NE(std::find(traceLines_.begin(), traceLines_.end(), "\nconnectStr 127.0.0.1:34567\n"),
              traceLines_.end());
}

TEST_F(CapturedOutput, CleanupTracesItsOutcome)
{
    ASSERT_TRUE(ZSDK_init(nullptr));
    ASSERT_TRUE(ZSDK_cleanup(nullptr));
    // The 1 in the line matches the true that cleanup has just answered.
    EXPECT_NE(std::find(traceLines_.begin(), traceLines_.end(), "\nCleanup sdk res 1\n"), traceLines_.end());
}

} // namespace
