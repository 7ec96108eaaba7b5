// The cloud switch of ZSDK_InitCloud: exact match only, never switched off again. It is
// process-wide, so these tests run in a program of their own, in this order.
#include "core/LayerSettings.h"
#include "integrator/LayerServices.h"
#include "zsdk/zsdk.h"

#include <gtest/gtest.h>

// These tests cover the integrator without a cloud client (the client has tests of its own
// under cloud/); the library installs one when it loads, so it is removed here.
static const bool kWithoutCloudClient = [] {
    // The lambda is called while the globals are initialised, which is before main and so before
    // the first test. The constant exists only to make that call happen.
    zsdk::setCloudClientFactory({});
    return true;
}();

namespace {

// These checks run with no LAN search manager installed, so that no search reaches the
// network; the search manager's own codes are tested in tests/zsdk/search.
const bool kWithoutSearchManager = [] {
    zsdk::setSearchManagerFactory({});
    return true;
}();

class CloudSwitch : public ::testing::Test
{
protected:
    // Each test gets a life cycle of its own, but the cloud switch outlives it, which is why the
    // order of the tests matters.
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    // Answers just the code. With protocol 0 the device kind has to be looked up, and for a MAC
    // address that takes the cloud; a given protocol makes the lookup unnecessary.
    static ZSDK_Error generalInfoCode(const char* connectString, int32_t protocol = 0)
    {
        ZSDK_LoginInfo login;
        login.connectString = connectString;
        login.protocol = protocol;
        ZSDK_GeneralDeviceInfo info;
        info.model = "as given";
        ZSDK_Result result;
        ZSDK_getGeneralDeviceInfo(&login, &info, &result);
        return result.code;
    }

    static ZSDK_Error scanByMacCode()
    {
        ZSDK_Search_ScanByMacInfo info;
        info.mac = "00:1A:2B:3C:4D:5E";
        ZSDK_Result result;
        ZSDK_search_startScanByMAC(&info, &result);
        return result.code;
    }

    const std::string accessText_ = zsdk::LayerSettings::instance().cloudAccessText;
};

TEST_F(CloudSwitch, StaysOffForATextThatDiffersInCaseOrLength)
{
    std::string upper = accessText_;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    // The function answers true for a text that does not match, so the state of the switch shows
    // only in the codes of the later calls.
    EXPECT_TRUE(ZSDK_InitCloud(upper.c_str()));
    EXPECT_TRUE(ZSDK_InitCloud((accessText_ + "x").c_str()));
    EXPECT_TRUE(ZSDK_InitCloud(accessText_.substr(0, accessText_.size() - 1).c_str()));
    EXPECT_EQ(generalInfoCode("00:1A:2B:3C:4D:5E"), ZSDK_ERR_CLOUD_OFF);
    EXPECT_EQ(scanByMacCode(), ZSDK_ERR_SCAN_BY_MAC);
    ZSDK_Result result;
    // Both records are null, yet the code names the switch and not the arguments.
    EXPECT_FALSE(ZSDK_getGeneralDeviceInfo(nullptr, nullptr, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_CLOUD_OFF) << "the switch is checked before the record";
}

TEST_F(CloudSwitch, AMatchSwitchesOnForTheRestOfTheProcess)
{
    EXPECT_TRUE(ZSDK_InitCloud(accessText_.c_str()));
    // After a match, neither a wrong text nor the end of the life cycle below may turn the switch
    // off.
    EXPECT_TRUE(ZSDK_InitCloud("another text"));
    ASSERT_TRUE(ZSDK_cleanup(nullptr));
    ASSERT_TRUE(ZSDK_init(nullptr));

    ZSDK_LoginInfo login;
    // A host address needs no lookup, so the call succeeds without a cloud client and leaves both
    // the model and the protocol as they were.
    login.connectString = "192.168.1.10:34567";
    ZSDK_GeneralDeviceInfo info;
    info.model = "as given";
    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_getGeneralDeviceInfo(&login, &info, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_EQ(info.model, "as given") << "a host address leaves the record unchanged";
    EXPECT_EQ(login.protocol, 0);

    EXPECT_EQ(generalInfoCode("00:1A:2B:3C:4D:5E", 9), ZSDK_OK) << "a given protocol asks no cloud";
    EXPECT_EQ(generalInfoCode("00:1A:2B:3C:4D:5E"), ZSDK_ERR_NOT_SUPPORTED)
        << "no cloud client in this build";
    EXPECT_EQ(scanByMacCode(), ZSDK_ERR_NOT_SUPPORTED) << "no search manager in this build";
}

TEST_F(CloudSwitch, CloudOperationsOutsideALifeCycleAnswerEleven)
{
    // Ends the life cycle that SetUp opened, so both calls below meet a layer that is not
    // initialised.
    ASSERT_TRUE(ZSDK_cleanup(nullptr));
    ZSDK_GeneralDeviceInfo device;
    ZSDK_FirmwareVersionInfo version;
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_getLastFirmwareVersion(&device, &version, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_INITIALISED);
    ZSDK_CloudLoginInfo request{"key", "user@example.org", "pw", "2.0.0", false};
    ZSDK_CloudUserInfo user;
    EXPECT_FALSE(ZSDK_cloud_login(&request, &user, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_INITIALISED);
    // Opens a life cycle again for TearDown to close.
    ZSDK_init(nullptr);
}

struct CloudLoginCase
{
    ZSDK_CloudLoginInfo request;
    ZSDK_Error code;
};

class CloudLoginChecks : public ::testing::TestWithParam<CloudLoginCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override { ZSDK_cleanup(nullptr); }
};

TEST_P(CloudLoginChecks, EmptyFieldsAreRefusedBeforeAnyRequest)
{
    ZSDK_CloudUserInfo user;
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_cloud_login(&GetParam().request, &user, &result));
    EXPECT_EQ(result.code, GetParam().code);
}

// The third row has every text empty and still expects 59, so the key and the password are checked
// before the user name. An empty user name gives 60 only when the other two are filled in.
INSTANTIATE_TEST_SUITE_P(Table, CloudLoginChecks,
                         ::testing::Values(CloudLoginCase{{"", "u@x", "pw", "", false}, 59},
                                           CloudLoginCase{{"key", "u@x", "", "", false}, 59},
                                           CloudLoginCase{{"", "", "", "", false}, 59},
                                           CloudLoginCase{{"key", "", "pw", "", false}, 60}));

TEST(CloudFolder, AnEmptyGroupIsABadArgument)
{
    ASSERT_TRUE(ZSDK_init(nullptr));
    ZSDK_CloudUserDeviceList list;
    ZSDK_CloudUserInfo folder;
    // The record starts with nonzero fields, so the code read below must have been written by the
    // call.
    ZSDK_Result result{9, 9, 9};
    EXPECT_FALSE(ZSDK_cloud_getUserDeviceList(&list, &folder, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_ARGUMENT);
    ZSDK_cleanup(nullptr);
}

} // namespace
