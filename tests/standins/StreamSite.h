/*
 * Gives each test its own running site and a connection already logged in to the "nvr" device.
 * SetUp opens the connection, logs in and keeps the session text from the reply. openRequest puts
 * that text into a live stream request, so it is of use only after SetUp has succeeded.
 */
#pragma once
// A site with one recorder for the stand-in tests, and a logged-in session on it.

#include "SiteFixture.h"
#include "zstandin/Connection.h"

#include <gtest/gtest.h>

namespace vendortest {

inline nlohmann::json oneRecorderSite()
{
    return {{"devices", nlohmann::json::array({zsim::testing::smallDevice("nvr", 1, "recorder", 2),
                                               zsim::testing::smallDevice("cam", 1, "camera", 1, 3)})}};
}

class StreamSite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        connection = zstandin::Connection::open(host(), port(), zwire::Millis(2000));
        ASSERT_TRUE(connection);
        const auto login = connection->request({{"op", "login"}, {"user", "admin"}, {"password", "secret"}},
                                               zwire::Millis(5000));
        ASSERT_TRUE(login.ok());
        session = login.reply.value("session", "");
    }

    std::string host() { return running.host("nvr"); }
    std::uint16_t port() { return running.port("nvr"); }
    nlohmann::json openRequest(int channel = 0)
    {
        return {{"op", "stream.open"},
                {"session", session},
                {"channel", channel},
                {"stream", "main"},
                {"kind", "live"}};
    }

    // Declared before the connection, so it is destroyed after it: the client side closes while
    // the site still runs.
    zsim::testing::RunningSite running{oneRecorderSite()};
    std::unique_ptr<zstandin::Connection> connection;
    std::string session;
};

} // namespace vendortest
