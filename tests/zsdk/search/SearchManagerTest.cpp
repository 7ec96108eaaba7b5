// The LAN search manager over scripted libraries: event order, merging by MAC address, stop in
// each phase, restart, the bounded RSNet wait, cleanup during a search, vendor failures, the
// vendor record readers and the search library's commands.
#include "FakeSearchLibraries.h"
#include "core/LayerSettings.h"
#include "core/Log.h"
#include "integrator/LayerServices.h"
#include "rssdk/RssdkSearchWorker.h"
#include "search/SdkSearchWorker.h"
#include "support/ScriptedBackend.h"
#include "zsdk/zsdk.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using zsdk::testing::BackendLog;
using zsdk::testing::FakeSearchLibraries;
using zsdk::testing::LoginScript;
using zsdk::testing::ScopedBackend;
using zsdk::testing::SearchScript;
using Clock = std::chrono::steady_clock;

// The one set of scripted libraries of the program. It is built on first use, so the initializer
// of kFakeInstalled and the tests can refer to it without depending on the order of static
// initialization.
FakeSearchLibraries& fake()
{
    static FakeSearchLibraries libraries;
    return libraries;
}

// The constant exists for its initializer: the factory hook is set while the program starts,
// before a test calls ZSDK_init. The factory asks fake() for its libraries when a worker is made,
// so every worker shares the instance that the tests reset.
const bool kFakeInstalled = [] {
    zsdk::setSearchManagerFactory(
        [] { return std::make_unique<zsdk::search::SdkSearchWorker>(fake().libraries()); });
    return true;
}();

// Builds the JSON text with which the search library describes one device. The udid goes both into
// the SUPPORTED_SDK entry and to the top level, so a description made with 4 must come back as
// device.udid 4.
std::string description(const std::string& mac, const std::string& ip, int udid = 1)
{
    return nlohmann::json{{"DEVICE_CONFIG",
                           {{"DEVICE_TYPE", 1},
                            {"DEVICE_MODEL", "NVR-8"},
                            {"FIRMWARE_DATE", "2021-03-15"},
                            {"FIRMWARE_STAMP", "S7"},
                            {"FIRMWARE_MODULES", "M"},
                            {"FIRMWARE_BOARD", "B1"}}},
                          {"SUPPORTED_SDK", {{{"UDID", udid}, {"DATA", {{"PORT", 34567}}}}}},
                          {"DEVICE_MAC_ADDR", mac},
                          {"DEVICE_IP_ADDR", ip},
                          {"UDID", udid},
                          {"WIRED_IFACE", true},
                          {"DEVICE_IP_MASK", "255.0.0.0"},
                          {"DEVICE_IP_GW", "127.0.0.1"},
                          {"DEVICE_DNS1", ""},
                          {"DEVICE_DNS2", ""}}
        .dump();
}

// Every event of one search, with a copy of each device and a sequence number shared by all
// recorders of the program.
class Recorder
{
public:
    struct Event
    {
        int kind;
        ZSDK_Search_DeviceInfo device;
        int sequence;
    };

    // A search finds its recorder through userData, which request() sets to this. The waiters are
    // woken after each event, because waitFor() may be waiting for any kind.
    static void callback(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* device, void* userData)
    {
        // Two recorders have two mutexes, so their locks don't protect a counter they share; it
        // has to be atomic.
        static std::atomic<int> sequence{0};
        auto* self = static_cast<Recorder*>(userData);
        std::lock_guard lock(self->mutex_);
        // Events without a device arrive with a null pointer. They get a default record, so tests
        // can read e.device without a check.
        self->events_.push_back({event, device ? *device : ZSDK_Search_DeviceInfo{}, sequence++});
        self->changed_.notify_all();
    }

    // The request carries a bare pointer to this recorder, so the recorder must stay alive until
    // its search has delivered the last event.
    ZSDK_Search_ScanInfo request(bool noLogin = true)
    {
        ZSDK_Search_ScanInfo info;
        info.user = "admin";
        info.password = "search-pw";
        info.callback = &Recorder::callback;
        info.userData = this;
        info.noLogin = noLogin;
        return info;
    }

    // Looks through everything recorded so far and consumes nothing. An event that came before the
    // call counts, so a search that ends quickly can't be missed. The answer is false when the
    // wait runs out.
    bool waitFor(int kind, std::chrono::milliseconds wait = 10s)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, wait, [&] {
            return std::any_of(events_.begin(), events_.end(),
                               [&](const Event& e) { return e.kind == kind; });
        });
    }

    // Hands out a copy taken under the lock, so a test can walk the list while callbacks still add
    // to it.
    std::vector<Event> events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

    // The event kinds, with the MAC address after each 2.
    std::vector<std::string> trail()
    {
        // Takes its copy through events() and must not hold the mutex itself, which can't be
        // locked twice by one thread. A search with one device gives, for example, "0", "2
        // 00:1A:00:00:00:60", "1", "3".
        std::vector<std::string> list;
        for (const Event& e : events()) {
            list.push_back(e.kind == DEVICE_FOUND ? "2 " + e.device.mac : std::to_string(e.kind));
        }
        return list;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

class SearchManager : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    // The order matters: the search is stopped and the layer shut down first, and only then is the
    // script emptied, so no running search sees its script change.
    void TearDown() override
    {
        ZSDK_search_stopScan(nullptr);
        ZSDK_cleanup(nullptr);
        fake().reset({});
    }

    // The ASSERT in this helper ends the helper, not the calling test. A search that failed to
    // start therefore shows up again in the caller as a wait without events.
    static void start(Recorder& recorder, bool noLogin = true)
    {
        const ZSDK_Search_ScanInfo request = recorder.request(noLogin);
        // Preset to a failure with nonzero numbers, so that ZSDK_OK afterwards proves that the
        // call wrote the result.
        ZSDK_Result result{ZSDK_ERR_FAILED, 1, 1};
        ASSERT_TRUE(ZSDK_search_startScan(&request, &result));
        EXPECT_EQ(result.code, ZSDK_OK);
    }
};

using Trail = std::vector<std::string>;

TEST_F(SearchManager, WithoutLoginsOnlyTheLibraryDevicesAreReportedAndTheVendorSearchesStillRun)
{
    SearchScript script;
    script.library = {description("00:1a:00:00:00:01", "127.0.0.21"),
                      description("00:1a:00:00:00:02", "127.0.0.22")};
    // Each vendor library has a device of its own, so a vendor device reported without logins
    // would show as an extra entry in the trail.
    script.netsdk = {zsdk::testing::netsdkRecord(30, "00:1a:00:00:00:03")};
    script.rsnet = {zsdk::testing::rsnetRecord(31, "00-1A-00-00-00-04")};
    script.zlnet = {zsdk::testing::zlnetRecord(32, "00:1a:00:00:00:05")};
    fake().reset(script);
    Recorder recorder;
    start(recorder);
    ASSERT_TRUE(recorder.waitFor(FINISHED));
    // In a trail, 0 is the start of the library phase, 1 the start of the vendor phase and 3 the
    // end. The MAC addresses were scripted in lower case and are reported in upper case.
    EXPECT_EQ(recorder.trail(), (Trail{"0", "2 00:1A:00:00:00:01", "2 00:1A:00:00:00:02", "1", "3"}));
    // The vendor devices are missing from the trail, so these counts are the only proof that the
    // three searches ran.
    EXPECT_EQ(fake().netsdkCalls, 1);
    EXPECT_EQ(fake().rsnetCalls, 1);
    EXPECT_EQ(fake().zlnetCalls, 1);
    const auto events = recorder.events();
    EXPECT_EQ(events[1].device.ip, "127.0.0.21");
    EXPECT_TRUE(events[1].device.isZentravoDevice);
}

TEST_F(SearchManager, VendorDevicesAreMergedByMacOnceEachAfterTheLibraryPhase)
{
    // Declared before the backends because their factories keep a reference to it; locals are
    // destroyed in reverse order, so the log outlives them.
    BackendLog log;
    const ScopedBackend netsdk(1, LoginScript{}, log);
    const ScopedBackend rsnet(7, LoginScript{}, log);
    // This login is refused, which shows that a device is still reported when its login fails,
    // with only what the search record tells.
    const ScopedBackend zlnet(6, LoginScript{false, ZSDK_ERR_LOGIN_FAILED, -3}, log);
    SearchScript script;
    script.library = {description("00:1a:2b:3c:4d:01", "127.0.0.21", 4)};
    // Five vendor records hold two duplicates: 40 repeats the library's device, and 43 repeats 41
    // across two vendors, once with colons and once with dashes. Three new devices remain.
    script.netsdk = {zsdk::testing::netsdkRecord(40, "00:1a:2b:3c:4d:01"),
                     zsdk::testing::netsdkRecord(41, "00:1a:2b:3c:4d:02")};
    script.rsnet = {zsdk::testing::rsnetRecord(42, "AA-bb-CC-DD-EE-03"),
                    zsdk::testing::rsnetRecord(43, "00-1A-2B-3C-4D-02")};
    script.zlnet = {zsdk::testing::zlnetRecord(44, "00:1a:2b:3c:4d:04")};
    fake().reset(script);
    Recorder recorder;
    start(recorder, false);
    ASSERT_TRUE(recorder.waitFor(FINISHED));

    const auto events = recorder.events();
    // The lines below index the first three events, so a shorter list has to end the test here.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(recorder.trail().front(), "0");
    EXPECT_EQ(recorder.trail()[1], "2 00:1A:2B:3C:4D:01");
    EXPECT_EQ(events[1].device.udid, 4) << "reported as the library described it";
    EXPECT_EQ(recorder.trail()[2], "1");
    EXPECT_EQ(recorder.trail().back(), "3");
    EXPECT_EQ(zsdk::search::RssdkSearchWorker::searchesInProgress(), 0u) << "released at the end report";
    std::map<std::string, ZSDK_Search_DeviceInfo> vendorPhase;
    std::map<std::string, int> reports;
    // Skips the first three events (start, library device, vendor phase) and leaves out the last,
    // FINISHED. The devices between them go into maps, so the test doesn't depend on the order in
    // which the vendors report.
    for (std::size_t i = 3; i + 1 < events.size(); ++i) {
        ASSERT_EQ(events[i].kind, DEVICE_FOUND);
        vendorPhase[events[i].device.mac] = events[i].device;
        ++reports[events[i].device.mac];
    }
    EXPECT_EQ(reports, (std::map<std::string, int>{
                           {"00:1A:2B:3C:4D:02", 1}, {"00:1A:2B:3C:4D:04", 1}, {"AA:bb:CC:DD:EE:03", 1}}))
        << "each new device once; the RSNet MAC keeps its letter case";

    const ZSDK_Search_DeviceInfo& failed = vendorPhase["00:1A:2B:3C:4D:04"];
    EXPECT_EQ(failed.udid, 6);
    // No login succeeded, so the type stays 0 and the model empty, while the address, port and
    // netmask come from the search record.
    EXPECT_EQ(failed.deviceType, 0);
    EXPECT_EQ(failed.model, "");
    EXPECT_EQ(failed.fwVersion, "U.6");
    EXPECT_EQ(failed.ip, "127.0.0.44");
    EXPECT_EQ(failed.port, 8000);
    EXPECT_EQ(failed.netmask, "255.0.0.0");
    EXPECT_FALSE(failed.isZentravoDevice);

    const ZSDK_Search_DeviceInfo& rsnetDevice = vendorPhase["AA:bb:CC:DD:EE:03"];
    EXPECT_EQ(rsnetDevice.udid, 7);
    EXPECT_EQ(rsnetDevice.deviceType, 1) << "learned by the login";
    EXPECT_EQ(rsnetDevice.port, 9988);
    EXPECT_EQ(std::count(log.loginHosts.begin(), log.loginHosts.end(), "127.0.0.42"), 1);
    // Two netsdk and two RSNet logins succeed, which makes four logouts. The duplicates 40 and 43
    // are among them, so a device is logged in to before it is dropped as known. The refused
    // zlnetsdk login needs no logout.
    EXPECT_EQ(log.loggedOut, 4) << "every successful login of the five vendor devices but zlnetsdk's";
}

TEST_F(SearchManager, VendorDevicesAreReportedWhenTheLibraryFoundNothing)
{
    BackendLog log;
    const ScopedBackend netsdk(1, LoginScript{}, log);
    SearchScript script;
    script.netsdk = {zsdk::testing::netsdkRecord(50, "00:1a:00:00:00:50"),
                     zsdk::testing::netsdkRecord(51, "00:1a:00:00:00:51")};
    fake().reset(script);
    Recorder recorder;
    start(recorder, false);
    ASSERT_TRUE(recorder.waitFor(FINISHED));
    // The vendor phase doesn't depend on the library's finds. With a single vendor answering, the
    // devices come in the order of its records.
    EXPECT_EQ(recorder.trail(), (Trail{"0", "1", "2 00:1A:00:00:00:50", "2 00:1A:00:00:00:51", "3"}));
}

TEST_F(SearchManager, ASearchThatFindsNothingEndsCleanly)
{
    fake().reset({});
    Recorder recorder;
    start(recorder, false);
    ASSERT_TRUE(recorder.waitFor(FINISHED));
    EXPECT_EQ(recorder.trail(), (Trail{"0", "1", "3"}));
}

TEST_F(SearchManager, StopDuringTheLibraryPhaseSkipsTheVendorPhase)
{
    SearchScript script;
    script.library = {description("00:1a:00:00:00:60", "127.0.0.60")};
    // The hold keeps the library phase running, so the stop is sure to arrive inside it.
    script.libraryHolds = {30s};
    script.netsdk = {zsdk::testing::netsdkRecord(61, "00:1a:00:00:00:61")};
    fake().reset(script);
    Recorder recorder;
    start(recorder);
    ASSERT_TRUE(recorder.waitFor(DEVICE_FOUND));
    const auto before = Clock::now();
    ZSDK_Result result{ZSDK_ERR_FAILED, 1, 1};
    EXPECT_TRUE(ZSDK_search_stopScan(&result));
    EXPECT_EQ(result.code, ZSDK_OK);
    // The limit lies well below the 30 s hold: a stop that merely waited for the library to finish
    // would fail here.
    EXPECT_LT(Clock::now() - before, 10s) << "the library's search ends early";
    // Read without a further wait, so FINISHED must already have been delivered when the stop
    // returned. The missing "1" shows that the vendor phase never began.
    EXPECT_EQ(recorder.trail(), (Trail{"0", "2 00:1A:00:00:00:60", "3"})) << "FINISHED before stop returns";
    EXPECT_EQ(fake().stopScanCalls, 1);
    EXPECT_EQ(fake().netsdkCalls + fake().rsnetCalls + fake().zlnetCalls, 0);
}

TEST_F(SearchManager, StopDuringTheVendorPhaseWithLoginsWaitsForItWithoutBlockingTheLayer)
{
    BackendLog log;
    const ScopedBackend netsdk(1, LoginScript{}, log);
    SearchScript script;
    script.netsdk = {zsdk::testing::netsdkRecord(70, "00:1a:00:00:00:70")};
    // Holds the vendor search long enough for the stop to arrive while it runs. The login comes
    // after the hold, and so while the stop is waiting.
    script.netsdkHold = 300ms;
    fake().reset(script);
    Recorder recorder;
    start(recorder, false);
    ASSERT_TRUE(recorder.waitFor(SDK_SEARCH_STARTED));
    // The vendor phase logs in through the exported functions while the stop waits for it.
    EXPECT_TRUE(ZSDK_search_stopScan(nullptr));
    EXPECT_EQ(recorder.trail(), (Trail{"0", "1", "2 00:1A:00:00:00:70", "3"}))
        << "the vendor phase runs to its end";
    // One login with protocol 1 went through during the stop. If the stop kept a lock that the
    // exported login functions need, this test would hang instead.
    EXPECT_EQ(log.loginProtocols, (std::vector<int32_t>{1}));
    EXPECT_EQ(fake().stopScanCalls, 1) << "a running search always tells the library to stop";
}

TEST_F(SearchManager, RestartFinishesTheRunningSearchBeforeTheNewOneBegins)
{
    SearchScript script;
    script.library = {description("00:1a:00:00:00:80", "127.0.0.80")};
    // The first search is held so that it is still running when the second starts; the second has
    // no hold and runs through.
    script.libraryHolds = {30s, 0s};
    fake().reset(script);
    Recorder first;
    Recorder second;
    start(first);
    ASSERT_TRUE(first.waitFor(DEVICE_FOUND));
    // This start has to end the search of the first recorder by itself, as the test never calls
    // stop.
    start(second);
    ASSERT_TRUE(second.waitFor(FINISHED));
    EXPECT_EQ(first.trail(), (Trail{"0", "2 00:1A:00:00:00:80", "3"}));
    // The same MAC address is reported again, so the list of known devices doesn't carry over from
    // the search before.
    EXPECT_EQ(second.trail(), (Trail{"0", "2 00:1A:00:00:00:80", "1", "3"})) << "the list starts empty again";
    // The sequence numbers are shared by both recorders, which makes them comparable: the last
    // event of the first search came before the first event of the second.
    EXPECT_LT(first.events().back().sequence, second.events().front().sequence);
}

TEST_F(SearchManager, StopWhenIdleAnswersTrueWithoutEvents)
{
    ZSDK_Result result{ZSDK_ERR_FAILED, 1, 1};
    EXPECT_TRUE(ZSDK_search_stopScan(&result));
    EXPECT_EQ(result.code, ZSDK_OK);
    // The result started with a vendor code of 1, so 0 shows that an idle stop fills in the whole
    // answer rather than leaving it alone.
    EXPECT_EQ(result.vendorCode, 0);
    EXPECT_EQ(fake().stopScanCalls, 0);
}

TEST_F(SearchManager, CleanupEndsARunningSearchFirst)
{
    SearchScript script;
    script.libraryHolds = {30s};
    fake().reset(script);
    Recorder recorder;
    start(recorder);
    ASSERT_TRUE(recorder.waitFor(ZENTRAVO_SEARCH_STARTED));
    const auto before = Clock::now();
    // No stop is called before this, so cleanup has to end the search itself. TearDown then stops
    // and cleans up once more, on a layer that is already down, and both calls must cope with
    // that.
    EXPECT_TRUE(ZSDK_cleanup(nullptr));
    EXPECT_LT(Clock::now() - before, 10s);
    EXPECT_EQ(recorder.trail(), (Trail{"0", "3"}));
}

TEST_F(SearchManager, AnRsnetSearchWithoutEndReportEndsAtItsBound)
{
    // Swallows the log lines of this test; the sink is removed again at the end.
    zsdk::setLogSink([](const std::string&) {});
    SearchScript script;
    script.rsnet = {zsdk::testing::rsnetRecord(90, "00-1A-00-00-00-90")};
    // The library delivers its record but never says that it is done, so only the worker's own
    // time limit can end the search.
    script.rsnetEndReport = false;
    fake().reset(script);
    Recorder recorder;
    start(recorder);
    // The wait is derived from the worker's limit, search time plus margin, with 5 s of slack, so
    // it follows along when those constants change.
    ASSERT_TRUE(recorder.waitFor(
        FINISHED, std::chrono::milliseconds(RSNET_SEARCH_TIME_MS +
                                            zsdk::search::RssdkSearchWorker::kEndReportMarginMs + 5000)));
    EXPECT_EQ(recorder.trail(), (Trail{"0", "1", "3"}));
    EXPECT_EQ(zsdk::search::RssdkSearchWorker::searchesInProgress(), 0u) << "the search's state is released";

    // The library may still report after the search gave up on it: a record and the end report
    // then reach nothing.
    const std::vector<RSNetSearchParam> params = fake().rsnetParams();
    // The stored parameters still hold the callback and user value of the finished search, just as
    // a real library would keep them.
    ASSERT_EQ(params.size(), 1u);
    const RSNetSearchRecord late = zsdk::testing::rsnetRecord(91, "00-1A-00-00-00-91");
    // The user value now belongs to no search. The callback must notice that and answer 0 without
    // touching released state, both for a record and for the null pointer that reports the end.
    EXPECT_EQ(params[0].callback(&late, params[0].user), 0);
    EXPECT_EQ(params[0].callback(nullptr, params[0].user), 0);
    zsdk::setLogSink({});
}

TEST_F(SearchManager, FailedVendorSearchesAreLoggedWithTheirLastErrors)
{
    std::vector<std::string> lines;
    // The lines may come from the search's own thread, so the sink locks before it adds to the
    // list.
    std::mutex linesMutex;
    zsdk::setLogSink([&](const std::string& line) {
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    SearchScript script;
    script.netsdkOk = false;
    script.netsdkError = -10005;
    // A record is scripted although the call fails: the trail without a device shows that records
    // of a failed search are ignored.
    script.netsdk = {zsdk::testing::netsdkRecord(95, "00:1a:00:00:00:95")};
    script.zlnetOk = false;
    // The top bit is set, so the expected text also checks the sign: 0x80000002 must be logged as
    // 2147483650, not as a negative number.
    script.zlnetError = 0x80000002u;
    fake().reset(script);
    Recorder recorder;
    start(recorder, false);
    ASSERT_TRUE(recorder.waitFor(FINISHED));
    // The sink refers to local variables, so it has to go before they do. It is removed before the
    // list is read, which is why the search below takes no lock.
    zsdk::setLogSink({});
    EXPECT_EQ(recorder.trail(), (Trail{"0", "1", "3"}));
    const auto has = [&](const std::string& text) {
        // Compares the whole line with its prefix and line end, so a text that only contains the
        // message doesn't count.
        return std::find(lines.begin(), lines.end(), "#ZSDK# " + text + "\n") != lines.end();
    };
    EXPECT_TRUE(has("NetsdkSearchWorker::exec() H264_DVR_SearchDevice_V2() error: -10005"));
    EXPECT_TRUE(has("ZlnetsdkSearchWorker::exec() ZLNET_SearchDevices() error: 2147483650"));
}

TEST(VendorRecords, ZlnetsdkReadsWholeRecordsWithinTheBuffer)
{
    using zsdk::search::ZlnetsdkSearchWorker;
    constexpr int32_t kRecord = sizeof(ZlnetSearchRecord);
    std::vector<char> buffer(ZlnetsdkSearchWorker::kBufferSize);
    // Fills the buffer with 256 records whose addresses end in 0 to 255, so a device read from the
    // wrong offset would show a wrong address.
    for (int i = 0; i < 256; ++i) {
        const ZlnetSearchRecord record =
            zsdk::testing::zlnetRecord(static_cast<uint8_t>(i), "aa:00:00:00:00:01");
        std::memcpy(buffer.data() + i * kRecord, &record, kRecord);
    }
    // Only whole records count: one byte less than a record gives 0 devices, one byte more gives
    // 1. The large value 200000 gives no more than 256, and a negative length gives none.
    const struct
    {
        int32_t returned;
        std::size_t devices;
    } table[] = {{0, 0},        {kRecord - 1, 0}, {kRecord, 1}, {kRecord + 1, 1}, {kRecord * 256, 256},
                 {200000, 256}, {-1, 0}};
    for (const auto& row : table) {
        const auto devices =
            ZlnetsdkSearchWorker::devicesOf(buffer.data(), ZlnetsdkSearchWorker::kBufferSize, row.returned);
        EXPECT_EQ(devices.size(), row.devices) << row.returned;
    }
    const auto devices =
        ZlnetsdkSearchWorker::devicesOf(buffer.data(), ZlnetsdkSearchWorker::kBufferSize, kRecord * 2);
    // Record 1 was made with address number 1, so this address proves that the second device was
    // read one record further on.
    EXPECT_EQ(devices[1].ip, "127.0.0.1");
    EXPECT_EQ(devices[1].mac, "AA:00:00:00:00:01");
    EXPECT_EQ(devices[1].fwVersion, "U.6");
}

TEST(VendorRecords, UnterminatedTextsStayInsideTheirFields)
{
    using zsdk::search::ZlnetsdkSearchWorker;
    // No text in the buffer has a terminating zero, so every reader has to stop at the end of its
    // field by itself.
    std::vector<char> buffer(ZlnetsdkSearchWorker::kBufferSize, 'A');
    const auto last = ZlnetsdkSearchWorker::devicesOf(buffer.data(), ZlnetsdkSearchWorker::kBufferSize,
                                                      ZlnetsdkSearchWorker::kBufferSize);
    ASSERT_EQ(last.size(), 256u);
    EXPECT_EQ(last.back().ip.size(), 16u);
    // The MAC text is the last field and may run to the end of the record. For the last record of
    // the buffer, one character more would come from outside it.
    EXPECT_EQ(last.back().mac.size(), sizeof(ZlnetSearchRecord) - offsetof(ZlnetSearchRecord, mac));

    NetsdkSearchRecord netsdk{};
    std::memset(&netsdk, 'b', sizeof netsdk);
    // The result has exactly as many characters as the field, and the upper-case letters show that
    // the text went through the usual MAC conversion.
    EXPECT_EQ(zsdk::search::NetsdkSearchWorker::deviceOf(netsdk).mac, std::string(sizeof netsdk.mac, 'B'));
    RSNetSearchRecord rsnet{};
    std::memset(&rsnet, 'c', sizeof rsnet);
    const ZSDK_Search_DeviceInfo device = zsdk::search::RssdkSearchWorker::deviceOf(rsnet);
    EXPECT_EQ(device.ip.size(), sizeof rsnet.ip);
    EXPECT_EQ(device.mac.size(), sizeof rsnet.mac);
}

TEST(VendorRecords, NetsdkAddressesAreReadLowestByteFirst)
{
    const ZSDK_Search_DeviceInfo device =
        zsdk::search::NetsdkSearchWorker::deviceOf(zsdk::testing::netsdkRecord(9, "ab:cd:ef:00:11:22", 1234));
    // The address is a number whose lowest byte is the first part. Read the other way round it
    // would be 9.0.0.127.
    EXPECT_EQ(device.ip, "127.0.0.9");
    EXPECT_EQ(device.netmask, "255.0.0.0");
    EXPECT_EQ(device.gateway, "127.0.0.1");
    EXPECT_EQ(device.port, 1234);
    EXPECT_EQ(device.mac, "AB:CD:EF:00:11:22");
    EXPECT_EQ(device.udid, 1);
    // The record tells no firmware, so the version holds just the vendor number and the date is a
    // fixed one.
    EXPECT_EQ(device.fwVersion, "U.1");
    EXPECT_EQ(device.fwDate, "2000-01-01");
}

// The cloud switch stays on once set, so the commands are checked last, in this order.
TEST_F(SearchManager, CommandsPassTheMacLowerCasedAndMapTheLibraryAnswers)
{
    SearchScript script;
    script.scanByMacAnswer = description("00:1a:2b:3c:4d:5e", "127.0.0.33");
    fake().reset(script);
    ZSDK_Search_ScanByMacInfo info;
    info.mac = "00:1A:2B:3C:4D:5E";
    ZSDK_Result result;
    // The cloud functions are still off here, so even a valid request is refused.
    EXPECT_FALSE(ZSDK_search_startScanByMAC(&info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_SCAN_BY_MAC) << "cloud functions off";
    EXPECT_FALSE(ZSDK_search_startScanByMAC(nullptr, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_SCAN_BY_MAC) << "checked before the request";
    EXPECT_TRUE(fake().commands().empty()) << "answered at once, without the library";

    ZSDK_InitCloud(zsdk::LayerSettings::instance().cloudAccessText.c_str());
    // The same null request as before now gets a different error, because the cloud check that
    // came first passes.
    EXPECT_FALSE(ZSDK_search_startScanByMAC(nullptr, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_ARGUMENT);
    // An uncommon value, so that it can be recognized as the first argument of the command below.
    ZSDK_setTimeout(ZSDK_TIMEOUT_SCAN_BY_MAC, 1234, nullptr);
    EXPECT_TRUE(ZSDK_search_startScanByMAC(&info, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_EQ(info.device.ip, "127.0.0.33");
    EXPECT_EQ(info.device.mac, "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(fake().commands().back(),
              (std::vector<std::string>{"start_scan_by_mac", "1234", "00:1a:2b:3c:4d:5e"}));

    // An empty answer means that no device was found; broken JSON is an error of its own. The two
    // must not be mixed up.
    script.scanByMacAnswer = "";
    fake().reset(script);
    EXPECT_FALSE(ZSDK_search_startScanByMAC(&info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_SCAN_BY_MAC) << "no device answered";
    script.scanByMacAnswer = "{broken";
    fake().reset(script);
    EXPECT_FALSE(ZSDK_search_startScanByMAC(&info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_SEARCH_DESCRIPTION);
    // info still holds the device of the earlier success, so a failed call must not clear or half
    // fill it.
    EXPECT_EQ(info.device.ip, "127.0.0.33") << "the record stays as it was";

    const ZSDK_Search_DeviceAuth auth{"AA:BB:CC:00:00:0F", "admin", "pw"};
    const ZSDK_Search_NetworkConfig config{"127.0.0.9", "255.0.0.0", "127.0.0.1", "127.0.0.2", ""};
    // The known answers 1, 4 and 5 become 44, 47 and 48, each 43 higher. Numbers without a code of
    // their own, such as 9 and -2, become ZSDK_ERR_FAILED, and vendorCode keeps the number the
    // library gave.
    const struct
    {
        int32_t answer;
        ZSDK_Error code;
    } answers[] = {{0, ZSDK_OK}, {1, 44}, {4, 47}, {5, 48}, {9, ZSDK_ERR_FAILED}, {-2, ZSDK_ERR_FAILED}};
    for (const auto& row : answers) {
        script.commandAnswer = row.answer;
        // A reset also clears the recorded commands, so the check after the loop sees just the
        // three of the last row.
        fake().reset(script);
        EXPECT_EQ(ZSDK_search_setNetworkConfig(&auth, &config, &result), row.code == ZSDK_OK);
        EXPECT_EQ(result.code, row.code) << row.answer;
        EXPECT_EQ(result.vendorCode, row.answer);
        EXPECT_EQ(ZSDK_search_enableDHCP(&auth, &result), row.code == ZSDK_OK);
        EXPECT_EQ(result.code, row.code) << row.answer;
        EXPECT_EQ(ZSDK_search_reboot(&auth, &result), row.code == ZSDK_OK);
        EXPECT_EQ(result.code, row.code) << row.answer;
    }
    // The MAC is passed in lower case, and the empty second DNS server still takes its place as
    // the last argument. Leaving it out would change the number of arguments.
    EXPECT_EQ(fake().commands(),
              (std::vector<std::vector<std::string>>{{"change_config", "aa:bb:cc:00:00:0f", "admin", "pw",
                                                      "127.0.0.9", "255.0.0.0", "127.0.0.1", "127.0.0.2", ""},
                                                     {"enable_dhcp", "aa:bb:cc:00:00:0f", "admin", "pw"},
                                                     {"reboot", "aa:bb:cc:00:00:0f", "admin", "pw"}}));
    // A missing configuration or login is refused as a bad argument.
    EXPECT_FALSE(ZSDK_search_setNetworkConfig(&auth, nullptr, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_ARGUMENT);
    EXPECT_FALSE(ZSDK_search_reboot(nullptr, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_ARGUMENT);
}

} // namespace
