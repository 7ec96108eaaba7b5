/*
 * Runs one simulated site, a recorder "nvr" and a camera "cam", for a whole suite and initialises
 * the library afresh for each test. Because the site outlives the single test, SetUp undoes the
 * faults and the offline state an earlier test may have left on the recorder. Tests reach a device
 * through login(), which looks up its address by id and returns the library's handle.
 */
#pragma once
// A running site and an initialised NetSDK library.

#include "NetSDK.h"
#include "SiteFixture.h"

#include <gtest/gtest.h>

namespace vendortest {

inline nlohmann::json netsdkSite()
{
    auto camera = zsim::testing::smallDevice("cam", 1, "camera", 1, 3);
    camera["channels"][0]["main"]["codec"] = "hevc";
    camera["channels"][0]["audio"] = false;
    camera["channels"][0]["main"]["width"] = 320;
    camera["channels"][0]["main"]["height"] = 180;
    return {
        {"devices", nlohmann::json::array({zsim::testing::smallDevice("nvr", 1, "recorder", 2), camera})}};
}

class NetSdkSite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { site = new zsim::testing::RunningSite(netsdkSite()); }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        ASSERT_GT(H264_DVR_Init(nullptr, 0), 0);
        ASSERT_TRUE(H264_DVR_SetConnectTime(3000, 1));
        // Only "nvr" is reset here; a test that disturbs "cam" has to restore it itself.
        site->device("nvr").faults().clear();
        site->device("nvr").setOnline(true);
    }
    void TearDown() override { NetSdk_Cleanup(); }

    std::int32_t login(const std::string& id, const char* password = "secret",
                       NetsdkDeviceRecord* record = nullptr, std::int32_t* error = nullptr)
    {
        // Used when the caller passes null, so the library gets a valid pointer for both.
        NetsdkDeviceRecord local{};
        std::int32_t localError = 1;
        return NetSdk_Login(site->host(id).c_str(), site->port(id), "admin", password,
                            record ? record : &local, error ? error : &localError, 0);
    }

    static zsim::testing::RunningSite* site;
};

inline zsim::testing::RunningSite* NetSdkSite::site = nullptr;

} // namespace vendortest
