// A library's own report that a login's connection to its device ended, through the exported
// functions and the stand-in libraries against an in-process site: in the families whose library
// reports it (P2P, VideoNet), the calls that fail without a library number carry the lost-login mark
// once the report came, on that login only; another login of the family and a login of the other
// family (whose library numbers its logins alike) go on unmarked, also in a call the device refuses;
// a new login of the same device starts clean and is marked when its own connection drops; and a call
// the family does not offer is told as such, never as a lost login. In every family, the refusals the
// layer makes before the device (a call not offered, a bad argument or handle, an export folder that
// cannot be made, a path too long for the library, an upload of a missing package) carry no mark on a
// dropped login, and a family that exports or uploads nothing says so whatever the folder or package.
#include "DateTime.h"
#include "LivePacketLog.h"
#include "SiteFixture.h"
#include "zsdk/zsdk.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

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

// The other family whose library reports dropped connections.
int otherFamily(int protocol)
{
    return protocol == 3 ? 4 : 3;
}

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

    ZSDK_LoginId login(const std::string& id, int protocol)
    {
        ZSDK_LoginInfo info;
        info.connectString = site.host(id) + ":" + std::to_string(site.port(id));
        info.user = "admin";
        info.password = "secret";
        info.protocol = protocol;
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_login(&info, &result)) << id << ": code " << result.code;
        return info.loginId;
    }
    ZSDK_LoginId login(const std::string& id) { return login(id, GetParam().protocol); }

    // The device ends every connection and takes new ones at once: the library reports the
    // connections of its logins ended, and the sessions they stood for are gone.
    void drop()
    {
        site.device("dropping").setOnline(false);
        ASSERT_TRUE(site.device("dropping").setOnline(true)) << site.device("dropping").listenError();
    }

    // The row's call until it carries the mark: the report comes on the library's own thread, and a
    // call that failed before it tells nothing.
    void expectMarkedOnceReported(ZSDK_LoginId login)
    {
        Outcome failed;
        EXPECT_TRUE(waitFor(
            [&] {
                failed = call(login);
                return markedLost(failed);
            },
            10s, 20ms))
            << "the call never carried the mark: done " << failed.done << ", code " << failed.result.code
            << ", library number " << failed.result.vendorCode << ", flag " << int(failed.result.flag);
    }

    // A live play of a channel the device lacks: the device refuses it. On a login whose connection
    // the library reported ended it would carry the mark; on any other login it must not.
    Outcome refusedCall(ZSDK_LoginId login)
    {
        Outcome outcome;
        ZSDK_LivePlayInfo play;
        play.channel = 9;
        play.packetCallback = &PacketLog::callback;
        play.userData = &packets;
        outcome.done = ZSDK_liveVideoPlay(login, &play, &outcome.result);
        if (outcome.done)
            ZSDK_liveVideoStop(login, play.playHandle, nullptr);
        return outcome;
    }

    void expectRefusedUnmarked(ZSDK_LoginId login, const char* which)
    {
        const Outcome refused = refusedCall(login);
        EXPECT_FALSE(refused.done) << which << ": the device took a channel it lacks";
        EXPECT_EQ(refused.result.code, ZSDK_ERR_LIVE_START) << which;
        EXPECT_EQ(refused.result.flag & ZSDK_FLAG_LOGIN_LOST, 0) << which << ": code " << refused.result.code;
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
                                      recorder("steady", GetParam().protocol, 42),
                                      recorder("cousin", otherFamily(GetParam().protocol), 43)})}}};
    PacketLog packets;
};

TEST_P(DroppedConnection, MarksTheFailedCallsOfThatLoginOnlyAsLost)
{
    const ZSDK_LoginId dropping = login("dropping");
    const ZSDK_LoginId steady = login("steady");
    const ZSDK_LoginId cousin = login("cousin", otherFamily(GetParam().protocol));
    ASSERT_NE(dropping, nullptr);
    ASSERT_NE(steady, nullptr);
    ASSERT_NE(cousin, nullptr);
    for (const ZSDK_LoginId id : {dropping, steady}) {
        const Outcome before = call(id);
        ASSERT_TRUE(before.done) << "the call fails before any drop: code " << before.result.code;
    }
    // The refused call goes to the device: before any drop it fails without a mark.
    expectRefusedUnmarked(dropping, "before the drop");

    drop();
    expectMarkedOnceReported(dropping);
    const Outcome again = call(dropping);
    EXPECT_TRUE(markedLost(again)) << "the mark stays with the login: code " << again.result.code << ", flag "
                                   << int(again.result.flag);
    const Outcome refused = refusedCall(dropping);
    EXPECT_TRUE(markedLost(refused)) << "a refused call of the dropped login: code " << refused.result.code
                                     << ", flag " << int(refused.result.flag);

    // A call the family does not offer never reaches the device: it says so, and nothing of the login.
    ZSDK_StorageList storage;
    ZSDK_Result notOffered;
    EXPECT_FALSE(ZSDK_getStorageInfo(dropping, &storage, &notOffered));
    EXPECT_EQ(notOffered.code, ZSDK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(notOffered.flag, 0) << "a call not offered carried a mark";

    const Outcome other = call(steady);
    EXPECT_TRUE(other.done) << "another login of the family: code " << other.result.code;
    EXPECT_EQ(other.result.flag, 0);
    expectRefusedUnmarked(steady, "another login of the family");
    expectRefusedUnmarked(cousin, "a login of the other family");

    const ZSDK_LoginId renewed = login("dropping");
    ASSERT_NE(renewed, nullptr);
    const Outcome fresh = call(renewed);
    EXPECT_TRUE(fresh.done) << "the new login of the same device: code " << fresh.result.code;
    EXPECT_EQ(fresh.result.flag, 0);
    expectRefusedUnmarked(renewed, "the new login");

    // The second drop marks the new login as the first marked the old one, and still no other.
    drop();
    expectMarkedOnceReported(renewed);
    expectRefusedUnmarked(steady, "another login of the family, after the second drop");
    expectRefusedUnmarked(cousin, "a login of the other family, after the second drop");

    EXPECT_TRUE(ZSDK_logout(dropping, nullptr)) << "the dropped login logs out";
    EXPECT_TRUE(ZSDK_logout(renewed, nullptr));
    EXPECT_TRUE(ZSDK_logout(steady, nullptr));
    EXPECT_TRUE(ZSDK_logout(cousin, nullptr));
}

// The layer's own refusals on a dropped login, in every family: the login is dropped as above (the
// device ends its connections and takes new ones), and once a device call of the login fails (marked,
// in the families whose library reports the drop) each refusal is made.
struct Family
{
    const char* name;
    int protocol;
};

void PrintTo(const Family& family, std::ostream* out)
{
    *out << family.name;
}

class LayerRefusalOnDroppedLogin : public ::testing::TestWithParam<Family>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        folder = ::testing::TempDir() + "layer-refusal-" + GetParam().name + "-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        ZSDK_cleanup(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    bool reportsDrops() const { return GetParam().protocol == 3 || GetParam().protocol == 4; }

    // An export of the recorded hour into `target`; one that starts is stopped again.
    Outcome exportInto(ZSDK_LoginId login, const std::string& target)
    {
        ZSDK_ArchiveExportInfo request;
        const int64_t now = site.device("dropping").deviceTimeUs() / 1000000;
        request.begin = testsupport::yesterdayAt(36000, now);
        request.end = testsupport::yesterdayAt(39600, now);
        request.result = &exportResult;
        request.targetFolder = target;
        Outcome outcome;
        outcome.done = ZSDK_archiveVideoStartExport(login, &request, &outcome.result);
        if (outcome.done && request.exportHandle != 0)
            ZSDK_archiveVideoStopExport(login, request.exportHandle, nullptr);
        return outcome;
    }

    zsim::testing::RunningSite site{
        json{{"devices", json::array({recorder("dropping", GetParam().protocol, 44)})}}};
    std::string folder;
    ZSDK_Result exportResult{};
    PacketLog packets;
};

TEST_P(LayerRefusalOnDroppedLogin, CarriesNoMark)
{
    ZSDK_LoginInfo info;
    info.connectString = site.host("dropping") + ":" + std::to_string(site.port("dropping"));
    info.user = "admin";
    info.password = "secret";
    info.protocol = GetParam().protocol;
    ZSDK_Result loginResult;
    ASSERT_TRUE(ZSDK_login(&info, &loginResult)) << loginResult.code;
    const ZSDK_LoginId login = info.loginId;

    // A folder that cannot be made (its parent is a file), and a writable one so deep that the
    // export's file path does not fit the libraries' path records.
    const std::string file = folder + "/a-file";
    std::ofstream(file) << "not a folder";
    const std::string unmakeable = file + "/clips";
    std::string deep = folder;
    while (deep.size() < 240)
        deep += "/" + std::string(std::min<std::size_t>(60, 240 - deep.size()), 'd');
    std::filesystem::create_directories(deep);

    site.device("dropping").setOnline(false);
    ASSERT_TRUE(site.device("dropping").setOnline(true)) << site.device("dropping").listenError();
    Outcome play;
    ASSERT_TRUE(waitFor(
        [&] {
            ZSDK_LivePlayInfo request;
            request.packetCallback = &PacketLog::callback;
            request.userData = &packets;
            play.done = ZSDK_liveVideoPlay(login, &request, &play.result);
            if (play.done)
                ZSDK_liveVideoStop(login, request.playHandle, nullptr);
            return !play.done && (!reportsDrops() || (play.result.flag & ZSDK_FLAG_LOGIN_LOST) != 0);
        },
        10s, 20ms))
        << "the login never failed a device call after the drop: code " << play.result.code << ", flag "
        << int(play.result.flag);

    struct Refusal
    {
        const char* name;
        Outcome outcome;
        ZSDK_Error expected;
    };
    std::vector<Refusal> refusals;
    {
        // A call the family does not offer: each family offers a different set.
        Outcome outcome;
        switch (GetParam().protocol) {
        case 1:
            outcome.done = ZSDK_STD_getPersonsCount(login, &outcome.result, 0) > 0;
            break;
        case 6: {
            ZSDK_WifiScanResult scan;
            outcome.done = ZSDK_wifiScan(login, &scan, &outcome.result);
            break;
        }
        case 7: {
            ZSDK_PTZControlInfo control;
            outcome.done = ZSDK_PTZControl(login, &control, &outcome.result);
            break;
        }
        default: {
            std::vector<ZSDK_VideoMotionSettings> motion;
            outcome.done = ZSDK_getVideoMotionSettings(login, &motion, &outcome.result);
            break;
        }
        }
        refusals.push_back({"a call not offered", outcome, ZSDK_ERR_NOT_SUPPORTED});
    }
    {
        ZSDK_LivePlayInfo request; // no packet callback
        Outcome outcome;
        outcome.done = ZSDK_liveVideoPlay(login, &request, &outcome.result);
        refusals.push_back({"a bad argument", outcome, ZSDK_ERR_BAD_ARGUMENT});
    }
    {
        Outcome outcome;
        outcome.done = ZSDK_liveVideoStop(login, 0x7ffffff0, &outcome.result);
        refusals.push_back({"a bad handle", outcome, ZSDK_ERR_BAD_HANDLE});
    }
    const bool exports = GetParam().protocol != 4;
    refusals.push_back({"an export folder that cannot be made", exportInto(login, unmakeable),
                        exports ? ZSDK_ERR_EXPORT_FOLDER : ZSDK_ERR_NOT_SUPPORTED});
    // Only the libraries that take the path in a record of their own refuse it; the others' export
    // of it would reach the device.
    if (GetParam().protocol == 6 || GetParam().protocol == 7)
        refusals.push_back({"a path too long", exportInto(login, deep), ZSDK_ERR_EXPORT_PATH_TOO_LONG});
    if (!exports) {
        refusals.push_back(
            {"an export into a folder too deep", exportInto(login, deep), ZSDK_ERR_NOT_SUPPORTED});
        Outcome writable = exportInto(login, folder);
        refusals.push_back({"an export into a writable folder", writable, ZSDK_ERR_NOT_SUPPORTED});
    }

    {
        // A family without uploads says so before it looks at the package; the others find none.
        const bool uploads = GetParam().protocol == 1 || GetParam().protocol == 6 || GetParam().protocol == 7;
        ZSDK_FirmwareUpgradeInfo upgrade;
        upgrade.firmwareFile = folder + "/no-such-package.bin";
        upgrade.workFolder = folder;
        Outcome outcome;
        outcome.done = ZSDK_firmwareStartUpgrade(login, &upgrade, &outcome.result);
        refusals.push_back({"an upload of a missing package", outcome,
                            uploads ? ZSDK_ERR_FIRMWARE : ZSDK_ERR_NOT_SUPPORTED});
    }
    for (const Refusal& refusal : refusals) {
        EXPECT_FALSE(refusal.outcome.done) << refusal.name;
        EXPECT_EQ(refusal.outcome.result.code, refusal.expected) << refusal.name;
        EXPECT_EQ(refusal.outcome.result.flag & ZSDK_FLAG_LOGIN_LOST, 0)
            << refusal.name << " carried the lost-login mark: code " << refusal.outcome.result.code;
    }
    EXPECT_FALSE(std::filesystem::exists(unmakeable)) << "the folder was made after all";
    ZSDK_logout(login, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Families, LayerRefusalOnDroppedLogin,
                         ::testing::Values(Family{"NetSDK", 1}, Family{"P2P", 3}, Family{"VideoNet", 4},
                                           Family{"zlnetsdk", 6}, Family{"RSNet", 7},
                                           Family{"IPCSDK_Net", 9}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Families, DroppedConnection,
                         ::testing::Values(DropCase{"P2pArchiveSearch", 3, Call::ArchiveSearch},
                                           DropCase{"P2pArchivePlay", 3, Call::ArchivePlay},
                                           DropCase{"P2pLivePlay", 3, Call::LivePlay},
                                           DropCase{"VideoNetLivePlay", 4, Call::LivePlay}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
