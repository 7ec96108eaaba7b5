// A library's own report that a login's connection to its device ended, through the exported
// functions and the stand-in libraries against an in-process site: in the families whose library
// reports it (P2P, VideoNet), the calls that fail without a library number carry the lost-login mark
// once the report came, on that login only; another login of the family goes on unmarked, and a new
// login of the same device starts clean.
#include "DateTime.h"
#include "LivePacketLog.h"
#include "SiteFixture.h"
#include "zsdk/zsdk.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using namespace backendtest;
using nlohmann::json;

enum class Call
{
    ArchiveSearch,
    ArchivePlay,
    LivePlay,
};

struct DropCase
{
    const char* name;
    int protocol;
    Call call;
};

void PrintTo(const DropCase& c, std::ostream* out)
{
    *out << c.name;
}

struct Outcome
{
    bool done = false;
    ZSDK_Result result;
};

json recorder(const std::string& id, int protocol, int host)
{
    json device = zsim::testing::smallDevice(id, protocol, "recorder", 1, host);
    device["archive"] = {{"plan", json::array({{{"channels", {0}}}})}};
    return device;
}

class DroppedConnection : public ::testing::TestWithParam<DropCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    ZSDK_LoginId login(const std::string& id)
    {
        ZSDK_LoginInfo info;
        info.connectString = site.host(id) + ":" + std::to_string(site.port(id));
        info.user = "admin";
        info.password = "secret";
        info.protocol = GetParam().protocol;
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_login(&info, &result)) << id << ": code " << result.code;
        return info.loginId;
    }

    // The row's call on a login; what it started is stopped again.
    Outcome call(ZSDK_LoginId login)
    {
        Outcome outcome;
        switch (GetParam().call) {
        case Call::ArchiveSearch: {
            ZSDK_ArchiveSearchInfo search;
            search.begin = yesterdayAt(0);
            search.end = yesterdayAt(86399);
            outcome.done = ZSDK_archiveSearch(login, &search, &outcome.result);
            break;
        }
        case Call::ArchivePlay: {
            ZSDK_ArchivePlayInfo play;
            play.packetCallback = &PacketLog::callback;
            play.userData = &packets;
            play.begin = yesterdayAt(36000);
            play.end = yesterdayAt(36060);
            outcome.done = ZSDK_archiveVideoPlay(login, &play, &outcome.result);
            if (outcome.done) {
                EXPECT_TRUE(ZSDK_archiveVideoStop(login, play.playHandle, nullptr));
            }
            break;
        }
        case Call::LivePlay: {
            ZSDK_LivePlayInfo play;
            play.packetCallback = &PacketLog::callback;
            play.userData = &packets;
            outcome.done = ZSDK_liveVideoPlay(login, &play, &outcome.result);
            if (outcome.done) {
                EXPECT_TRUE(ZSDK_liveVideoStop(login, play.playHandle, nullptr));
            }
            break;
        }
        }
        return outcome;
    }

    // Yesterday on the devices' clock at a second of the day: recorded all day.
    ZSDK_DateTime yesterdayAt(int64_t secondOfDay)
    {
        return testsupport::yesterdayAt(secondOfDay, site.device("steady").deviceTimeUs() / 1000000);
    }

    static bool markedLost(const Outcome& outcome)
    {
        return !outcome.done && (outcome.result.flag & ZSDK_FLAG_LOGIN_LOST) != 0;
    }

    zsim::testing::RunningSite site{
        json{{"devices", json::array({recorder("dropping", GetParam().protocol, 41),
                                      recorder("steady", GetParam().protocol, 42)})}}};
    PacketLog packets;
};

TEST_P(DroppedConnection, MarksTheFailedCallsOfThatLoginOnlyAsLost)
{
    const ZSDK_LoginId dropping = login("dropping");
    const ZSDK_LoginId steady = login("steady");
    ASSERT_NE(dropping, nullptr);
    ASSERT_NE(steady, nullptr);
    for (const ZSDK_LoginId id : {dropping, steady}) {
        const Outcome before = call(id);
        ASSERT_TRUE(before.done) << "the call fails before any drop: code " << before.result.code;
    }

    // The device ends every connection and takes new ones at once: the library reports the login's
    // connection ended, and the session it stood for is gone.
    site.device("dropping").setOnline(false);
    ASSERT_TRUE(site.device("dropping").setOnline(true)) << site.device("dropping").listenError();

    // The report comes on the library's own thread; a call that failed before it tells nothing.
    Outcome failed;
    EXPECT_TRUE(waitFor(
        [&] {
            failed = call(dropping);
            return markedLost(failed);
        },
        10s, 20ms))
        << "the call never carried the mark: done " << failed.done << ", code " << failed.result.code
        << ", library number " << failed.result.vendorCode << ", flag " << int(failed.result.flag);
    const Outcome again = call(dropping);
    EXPECT_TRUE(markedLost(again)) << "the mark stays with the login: code " << again.result.code << ", flag "
                                   << int(again.result.flag);

    const Outcome other = call(steady);
    EXPECT_TRUE(other.done) << "another login of the family: code " << other.result.code;
    EXPECT_EQ(other.result.flag, 0);

    const ZSDK_LoginId renewed = login("dropping");
    ASSERT_NE(renewed, nullptr);
    const Outcome fresh = call(renewed);
    EXPECT_TRUE(fresh.done) << "the new login of the same device: code " << fresh.result.code;
    EXPECT_EQ(fresh.result.flag, 0);

    EXPECT_TRUE(ZSDK_logout(dropping, nullptr)) << "the dropped login logs out";
    EXPECT_TRUE(ZSDK_logout(renewed, nullptr));
    EXPECT_TRUE(ZSDK_logout(steady, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Families, DroppedConnection,
                         ::testing::Values(DropCase{"P2pArchiveSearch", 3, Call::ArchiveSearch},
                                           DropCase{"P2pArchivePlay", 3, Call::ArchivePlay},
                                           DropCase{"VideoNetLivePlay", 4, Call::LivePlay}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
