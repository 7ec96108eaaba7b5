/*
 * Drives a simulated recorder over network connections: searches its archive, plays recordings
 * back and downloads them, also with injected faults. The Archive fixture starts the site, logs in
 * and finds yesterday's midnight on the device's clock, from which the tests place their spans.
 * Searches go through that session, while a playback or download opens a connection of its own and
 * presents the session's token. Such a stream first gives a reply, then media and event items,
 * which the tests read one by one until something else comes. Faults are set beforehand through
 * the site's control port.
 */
#include "Days.h"
#include "DeviceClient.h"
#include "HttpGet.h"
#include "SiteFixture.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using zsim::testing::DeviceSession;
using zsim::testing::httpRequest;
using zsim::testing::RunningSite;
using zsim::testing::StreamClient;
using Item = StreamClient::Item;
namespace wire = zwire;
using SteadyClock = std::chrono::steady_clock;

constexpr std::int64_t kDay = 86400;

std::int64_t hm(int hours, int minutes, int seconds = 0)
{
    return hours * 3600 + minutes * 60 + seconds;
}

// Channel 0 records all day, with an alarm window from 12:00 to 12:05. Channel 1 has two windows
// of one minute with a gap from 10:01 to 10:03; a window without a kind counts as regular. Three
// days of retention keep yesterday whole.
json archiveSite()
{
    json nvr = zsim::testing::smallDevice("nvr", 1, "recorder", 2);
    nvr["archive"] = {
        {"plan", json::array({{{"channels", {0}}, {"begin", "00:00"}, {"end", "24:00"}, {"kind", "regular"}},
                              {{"channels", {0}}, {"begin", "12:00"}, {"end", "12:05"}, {"kind", "alarm"}},
                              {{"channels", {1}}, {"begin", "10:00"}, {"end", "10:01"}},
                              {{"channels", {1}}, {"begin", "10:03"}, {"end", "10:04"}}})},
        {"retentionDays", 3}};
    return {{"devices", json::array({nvr})}};
}

class Archive : public ::testing::Test
{
protected:
    // The members are initialised from top to bottom and depend on that order: the site must run
    // before its host and port are read, and the session needs both. They are destroyed the other
    // way round, so the session goes before the site.
    RunningSite running{archiveSite()};
    std::string host = running.host("nvr");
    std::uint16_t port = running.port("nvr");
    DeviceSession session{host, port};
    // Yesterday's midnight on the device's clock.
    std::int64_t yesterday = testsupport::yesterdayMidnight(running.device("nvr").deviceTimeUs() / 1000000);

    // Begin and end are seconds on the device's clock. The token ties the stream's own connection
    // to the login made by `session`, and `op` tells playback from download.
    json openRequest(int channel, std::int64_t begin, std::int64_t end, const char* op = "stream.open")
    {
        return {
            {"op", op}, {"session", session.token()}, {"channel", channel}, {"begin", begin}, {"end", end}};
    }
    std::string controlUrlPost(const std::string& path, const std::string& body)
    {
        const auto answer =
            httpRequest(running.site().controlAddress(), running.site().controlPort(), "POST", path, body);
        return std::to_string(answer.status);
    }
};

struct SearchCase
{
    const char* name;
    int channel;
    std::int64_t begin, end; // seconds after yesterday's midnight
    // Null leaves the filter out of the request, and files of any kind are found.
    json kinds;
    std::vector<std::tuple<std::int64_t, std::int64_t, const char*>> ranges;
    const char* error; // expected error, or nullptr
};

// Takes the site from Archive and the row from the parameter interface, so each row runs against a
// site and a login of its own.
class ArchiveSearch : public Archive, public ::testing::WithParamInterface<SearchCase>
{};

TEST_P(ArchiveSearch, AnswersTheRecordedFiles)
{
    ASSERT_TRUE(session.loggedIn());
    const SearchCase& c = GetParam();
    json request{{"op", "archive.search"},
                 {"channel", c.channel},
                 {"begin", yesterday + c.begin},
                 {"end", yesterday + c.end}};
    if (!c.kinds.is_null())
        request["kinds"] = c.kinds;
    const json reply = session.ask(request);
    if (c.error) {
        EXPECT_EQ(reply["ok"], false);
        EXPECT_EQ(reply["error"], c.error);
        return;
    }
    ASSERT_EQ(reply["ok"], true) << reply;
    const json& ranges = reply["ranges"];
    ASSERT_EQ(ranges.size(), c.ranges.size()) << ranges;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // Files come back whole: a span from 11:50 to 12:10 gives 11:00 to 12:00, the alarm until
        // 12:05, and the rest of that hour until 13:00.
        EXPECT_EQ(ranges[i]["begin"], yesterday + std::get<0>(c.ranges[i])) << i;
        EXPECT_EQ(ranges[i]["end"], yesterday + std::get<1>(c.ranges[i])) << i;
        EXPECT_EQ(ranges[i]["kind"], std::get<2>(c.ranges[i])) << i;
        EXPECT_GT(ranges[i]["size"].get<std::int64_t>(), 0) << i;
        if (i > 0) {
            EXPECT_NE(ranges[i]["name"], ranges[i - 1]["name"]);
        }
    }
    EXPECT_EQ(reply["more"], false);
}

// Having no recordings is no error: an empty hour and a span five days back, past the three days
// kept, both answer with an empty list. Channel 2 is the first number beyond the recorder's two
// channels, and a reversed span or one of 40 days is refused as bad_range.
const SearchCase kSearchCases[] = {
    {"FilesAroundAnAlarm",
     0,
     hm(11, 50),
     hm(12, 10),
     nullptr,
     {{hm(11, 0), hm(12, 0), "regular"}, {hm(12, 0), hm(12, 5), "alarm"}, {hm(12, 5), hm(13, 0), "regular"}},
     nullptr},
    {"KindFilter",
     0,
     hm(0, 0),
     hm(23, 59),
     json::array({"alarm"}),
     {{hm(12, 0), hm(12, 5), "alarm"}},
     nullptr},
    {"Gaps",
     1,
     hm(9, 0),
     hm(11, 0),
     nullptr,
     {{hm(10, 0), hm(10, 1), "regular"}, {hm(10, 3), hm(10, 4), "regular"}},
     nullptr},
    {"NothingRecorded", 1, hm(20, 0), hm(21, 0), nullptr, {}, nullptr},
    {"BeyondTheRetention", 0, hm(0, 0) - 5 * kDay, hm(1, 0) - 5 * kDay, nullptr, {}, nullptr},
    {"BadChannel", 2, hm(9, 0), hm(10, 0), nullptr, {}, "bad_channel"},
    {"EndBeforeBegin", 0, hm(10, 0), hm(9, 0), nullptr, {}, "bad_range"},
    {"SpanTooLong", 0, hm(0, 0) - 40 * kDay, hm(0, 0), nullptr, {}, "bad_range"},
    {"UnknownKind", 0, hm(9, 0), hm(10, 0), json::array({"sometimes"}), {}, "bad_kind"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveSearch, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Archive, SearchFollowsTheDeviceClock)
{
    // The device's local time runs two hours ahead once its zone moves: so does the newest file.
    json time = session.ask({{"op", "settings.get"}, {"section", "time"}})["value"];
    // These 120 minutes are the 7200 seconds taken off again below, where the device's clock is
    // compared with UTC.
    time["zoneMinutes"] = 120;
    ASSERT_EQ(session.ask({{"op", "settings.set"}, {"section", "time"}, {"value", time}})["ok"], true);
    // Each reading is bracketed by clock readings taken around it, so a busy machine cannot move it.
    auto utcNow = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    auto deviceNow = [&] { return running.device("nvr").deviceTimeUs() / 1000000; };
    const std::int64_t utcBefore = utcNow();
    const std::int64_t askedAt = deviceNow();
    const std::int64_t utcAfter = utcNow();
    EXPECT_GE(askedAt - 7200, utcBefore - 1);
    EXPECT_LE(askedAt - 7200, utcAfter + 1);
    // Ten minutes either side put the present inside the span, so the file still being written is
    // the last one found.
    const json reply = session.ask(
        {{"op", "archive.search"}, {"channel", 0}, {"begin", askedAt - 600}, {"end", askedAt + 600}});
    const std::int64_t answeredAt = deviceNow();
    ASSERT_EQ(reply["ok"], true);
    ASSERT_FALSE(reply["ranges"].empty());
    // The newest file ends at the device's present: between the question and the answer.
    const std::int64_t newestEnd = reply["ranges"].back()["end"].get<std::int64_t>();
    EXPECT_GE(newestEnd, askedAt - 2);
    EXPECT_LE(newestEnd, answeredAt + 2);
}

TEST_F(Archive, SearchNeedsALogin)
{
    // A bare socket sends the search with no login before it. The fixture's session is logged in
    // at the same time, which must not help another connection.
    zwire::Socket socket = zwire::Socket::connectTo(host, port, zwire::Millis(2000));
    socket.sendAll(wire::encodeJson(wire::Kind::Request, 1, {{"op", "archive.search"}, {"channel", 0}}),
                   zwire::Millis(1000));
    zwire::Message message;
    ASSERT_EQ(zwire::readMessage(socket, message, zwire::Millis(2000)), zwire::IoResult::Ok);
    EXPECT_EQ(wire::decodeJson(message.payload.data(), message.payload.size())->value("error", ""),
              "not_logged_in");
}

TEST_F(Archive, PlaybackStampsArchiveTimeAndEndsWithAMarker)
{
    const std::int64_t begin = yesterday + hm(12, 0);
    // Read before the stream opens. The last picture lies 1.96 seconds into the recording, so the
    // 1.7 seconds asked for at the end leave a margin and still catch a stream sent all at once.
    const auto started = SteadyClock::now();
    StreamClient stream(host, port, openRequest(0, begin, begin + 2));
    ASSERT_EQ(stream.reply()["ok"], true) << stream.reply();
    EXPECT_EQ(stream.reply()["begin"], begin);
    EXPECT_EQ(stream.reply()["end"], begin + 2);
    EXPECT_EQ(stream.reply()["audio"], true);
    int video = 0, audio = 0;
    json end;
    for (;;) {
        Item item = stream.next();
        if (item.kind == Item::Media && item.media.mediaKind == wire::MediaKind::Video) {
            // At 25 pictures a second they are 40000 microseconds apart, so picture 49 is stamped
            // 1.96 seconds after the begin. The end itself is excluded, which makes 50 pictures
            // for two seconds.
            EXPECT_EQ(item.media.deviceTimeUs, begin * 1000000 + video * 40000) << video;
            if (video == 0) {
                EXPECT_EQ(item.media.frameKind, wire::FrameKind::Key);
            }
            ++video;
        } else if (item.kind == Item::Media) {
            EXPECT_GE(item.media.deviceTimeUs, begin * 1000000);
            EXPECT_LT(item.media.deviceTimeUs, (begin + 2) * 1000000);
            ++audio;
        } else if (item.kind == Item::Event) {
            end = item.body;
        } else {
            break;
        }
    }
    EXPECT_EQ(video, 50);
    EXPECT_EQ(audio, 50);
    EXPECT_EQ(end["event"], "end");
    EXPECT_EQ(end["position"], begin + 2);
    // Played at the recording's pace, not faster.
    EXPECT_GE(SteadyClock::now() - started, std::chrono::milliseconds(1700));
}

TEST_F(Archive, PlaybackPausesResumesAndChangesSpeed)
{
    // The minute holds 1500 pictures at 25 a second. The reads below take about 490 of them, so
    // the recording does not end during the timing.
    const std::int64_t begin = yesterday + hm(3, 0);
    StreamClient stream(host, port, openRequest(0, begin, begin + 60));
    ASSERT_EQ(stream.reply()["ok"], true);
    std::int64_t lastVideo = 0;
    // Reads until `count` pictures have come, passing over audio and events, and returns false on
    // anything else, such as a timeout. A picture is checked against `lastVideo`, which carries
    // over between calls, so a skip across the resume or the change of speed shows too.
    auto readVideo = [&](int count) {
        for (int got = 0; got < count;) {
            Item item = stream.next();
            if (item.kind != Item::Media && item.kind != Item::Event)
                return false;
            if (item.kind == Item::Media && item.media.mediaKind == wire::MediaKind::Video) {
                if (lastVideo != 0) {
                    EXPECT_EQ(item.media.deviceTimeUs, lastVideo + 40000)
                        << "frames stay in order, none skipped";
                }
                lastVideo = item.media.deviceTimeUs;
                ++got;
            }
        }
        return true;
    };
    ASSERT_TRUE(readVideo(10));
    ASSERT_TRUE(stream.send({{"op", "stream.control"}, {"action", "pause"}}));
    // What was on its way still arrives (and counts as played); then nothing while paused.
    for (Item item = stream.next(300); item.kind == Item::Media; item = stream.next(300)) {
        if (item.media.mediaKind == wire::MediaKind::Video)
            lastVideo = item.media.deviceTimeUs;
    }
    const std::int64_t pausedAt = lastVideo;
    EXPECT_EQ(stream.next(600).kind, Item::Timeout);
    ASSERT_TRUE(stream.send({{"op", "stream.control"}, {"action", "resume"}}));
    // Resuming must go on with the picture 40000 microseconds after the last one delivered, so the
    // pause neither loses nor repeats any.
    lastVideo = pausedAt;
    ASSERT_TRUE(readVideo(5));
    // The recording's pace, then eight times as fast: each timed over two seconds of arrivals (the
    // device catches up after a stall, so a busy machine shifts them little), and judged by their
    // ratio, with a fifth either way: six or ten times fails, and so does a change not obeyed.
    const auto seconds = [](SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); };
    auto from = SteadyClock::now();
    ASSERT_TRUE(readVideo(50));
    const double normal = 50 / seconds(SteadyClock::now() - from);
    ASSERT_TRUE(stream.send({{"op", "stream.control"}, {"action", "speed"}, {"value", 7}}));
    ASSERT_TRUE(readVideo(25)); // what was sent before the change came
    from = SteadyClock::now();
    // At eight times 25 a second, 400 pictures take two seconds, as long as the 50 before them
    // took.
    ASSERT_TRUE(readVideo(400));
    const double fast = 400 / seconds(SteadyClock::now() - from);
    EXPECT_GE(fast / normal, 6.4) << "pictures per second: " << normal << " then " << fast;
    EXPECT_LE(fast / normal, 9.6) << "pictures per second: " << normal << " then " << fast;
    std::printf("archive pace: %.1f then %.1f pictures per second (%.2f times)\n", normal, fast,
                fast / normal);
}

TEST_F(Archive, PlaybackSkipsTheGapsBetweenRecordings)
{
    // The span starts two seconds before the first recording ends at 10:01 and stops two seconds
    // after the second begins at 10:03.
    const std::int64_t begin = yesterday + hm(10, 0, 58);
    const std::int64_t end = yesterday + hm(10, 3, 2);
    StreamClient stream(host, port, openRequest(1, begin, end));
    ASSERT_EQ(stream.reply()["ok"], true);
    ASSERT_TRUE(stream.send({{"op", "stream.control"}, {"action", "speed"}, {"value", 3}}));
    std::vector<std::pair<std::int64_t, bool>> frames;
    Item item;
    while ((item = stream.next()).kind == Item::Media)
        frames.emplace_back(item.media.deviceTimeUs, item.media.frameKind == wire::FrameKind::Key);
    ASSERT_EQ(item.kind, Item::Event);
    EXPECT_EQ(item.body["event"], "end");
    ASSERT_EQ(frames.size(), 100u); // 2 s before the gap, 2 s after, 25 fps, no audio on channel 2
    EXPECT_EQ(frames.front().first, begin * 1000000);
    EXPECT_EQ(frames[49].first, (yesterday + hm(10, 1)) * 1000000 - 40000);
    // Picture 50 comes right after picture 49, although the stamp jumps by two minutes and 40
    // milliseconds.
    EXPECT_EQ(frames[50].first, (yesterday + hm(10, 3)) * 1000000);
    EXPECT_TRUE(frames[50].second) << "a recording starts on a key frame";
}

TEST_F(Archive, DownloadOfOneKindLeavesTheOthersOut)
{
    // Around the alarm: only its five minutes, at full speed.
    json request = openRequest(0, yesterday + hm(11, 59, 58), yesterday + hm(12, 0, 2), "archive.download");
    request["kinds"] = json::array({"alarm"});
    StreamClient stream(host, port, request);
    ASSERT_EQ(stream.reply()["ok"], true) << stream.reply();
    // The reply gives the range that is delivered, not the one asked for: the two seconds before
    // noon are regular and fall away.
    EXPECT_EQ(stream.reply()["begin"], yesterday + hm(12, 0));
    EXPECT_EQ(stream.reply()["end"], yesterday + hm(12, 0, 2));
    int video = 0;
    Item item;
    while ((item = stream.next()).kind == Item::Media || item.kind == Item::Event) {
        if (item.kind == Item::Media && item.media.mediaKind == wire::MediaKind::Video) {
            EXPECT_GE(item.media.deviceTimeUs, (yesterday + hm(12, 0)) * 1000000);
            ++video;
        }
    }
    EXPECT_EQ(video, 50);
    // "manual" is a known kind with no recording here, while a bare string in place of the array
    // is refused as a bad kind.
    request["kinds"] = json::array({"manual"});
    EXPECT_EQ(StreamClient(host, port, request).reply()["error"], "no_record");
    request["kinds"] = "alarm";
    EXPECT_EQ(StreamClient(host, port, request).reply()["error"], "bad_kind");
}

TEST_F(Archive, PlaybackRefusals)
{
    // A search answers this same empty hour with an empty list; opening a stream on it is an
    // error.
    EXPECT_EQ(StreamClient(host, port, openRequest(1, yesterday + hm(20, 0), yesterday + hm(21, 0)))
                  .reply()["error"],
              "no_record");
    EXPECT_EQ(StreamClient(host, port, openRequest(0, yesterday + 10, yesterday)).reply()["error"],
              "bad_range");
    json forged = openRequest(0, yesterday, yesterday + 10);
    forged["session"] = "forged";
    EXPECT_EQ(StreamClient(host, port, forged).reply()["error"], "not_logged_in");
}

TEST_F(Archive, DownloadDeliversTheRangeWithProgressAndADoneMarker)
{
    // Across the end of the alarm file: both files, one piece.
    const std::int64_t begin = yesterday + hm(12, 4, 58);
    // Runs from 12:04:58 to 12:05:02, so the change from the alarm file to the regular one falls
    // in the middle.
    StreamClient stream(host, port, openRequest(0, begin, begin + 4, "archive.download"));
    ASSERT_EQ(stream.reply()["ok"], true) << stream.reply();
    const std::int64_t total = stream.reply()["totalBytes"];
    ASSERT_GT(total, 0);
    std::int64_t bytes = 0;
    // Starting at -1 lets a first report of 0 percent pass the strict comparison below.
    int video = 0, lastPercent = -1;
    json done;
    for (;;) {
        Item item = stream.next();
        if (item.kind == Item::Media) {
            // Sizes are added as the media arrive, so a progress event must report exactly the sum
            // so far, and the last sum must equal the total promised in the opening reply.
            bytes += static_cast<std::int64_t>(item.bytes.size());
            EXPECT_GE(item.media.deviceTimeUs, begin * 1000000);
            EXPECT_LT(item.media.deviceTimeUs, (begin + 4) * 1000000);
            video += item.media.mediaKind == wire::MediaKind::Video;
        } else if (item.kind == Item::Event && item.body["event"] == "progress") {
            EXPECT_GT(item.body["percent"].get<int>(), lastPercent);
            lastPercent = item.body["percent"];
            EXPECT_EQ(item.body["bytes"], bytes) << "progress counts what was delivered";
            EXPECT_EQ(item.body["total"], total);
        } else if (item.kind == Item::Event) {
            done = item.body;
        } else {
            break;
        }
    }
    EXPECT_EQ(video, 100);
    EXPECT_EQ(bytes, total);
    EXPECT_EQ(lastPercent, 100);
    EXPECT_EQ(done["event"], "done");
    EXPECT_EQ(done["bytes"], total);
}

struct DownloadFaultCase
{
    const char* name;
    const char* faults;
    // False when the fault strikes at the open; the two fields below are then not looked at.
    bool opens;
    int videoFrames; // delivered before the end
    const char* lastEvent;
};

class DownloadFaults : public Archive, public ::testing::WithParamInterface<DownloadFaultCase>
{};

TEST_P(DownloadFaults, EndTheDownloadAsInjected)
{
    const DownloadFaultCase& c = GetParam();
    ASSERT_EQ(controlUrlPost("/devices/nvr/faults", c.faults), "200");
    const std::int64_t begin = yesterday + hm(6, 0);
    StreamClient stream(host, port, openRequest(0, begin, begin + 4, "archive.download"));
    ASSERT_EQ(stream.reply()["ok"], c.opens) << stream.reply();
    if (!c.opens) {
        EXPECT_EQ(stream.reply()["vendorError"], -70);
        return;
    }
    int video = 0;
    // Keeps the name of the latest event, by which an announced error and a sudden cut are told
    // apart.
    std::string lastEvent;
    Item item;
    while ((item = stream.next()).kind == Item::Media || item.kind == Item::Event) {
        if (item.kind == Item::Event) {
            lastEvent = item.body.value("event", "");
            if (lastEvent == "error") {
                EXPECT_EQ(item.body["vendorError"], -70);
            }
        } else {
            video += item.media.mediaKind == wire::MediaKind::Video;
        }
    }
    // Each way of ending must close the connection; a stream left open would end the loop with a
    // timeout instead.
    EXPECT_EQ(item.kind, Item::Closed);
    // Counts pictures alone, so a fault after 10 frames lets 10 pictures through whatever audio
    // came between them.
    EXPECT_EQ(video, c.videoFrames);
    EXPECT_EQ(lastEvent, c.lastEvent);
}

// The same vendor error strikes at the open or, with afterFrames, during delivery, where it comes
// as an error event. A cut sends no such event, so the last one seen is still a progress report.
// Without a fault the four seconds give 100 pictures.
const DownloadFaultCase kDownloadFaults[] = {
    {"VendorErrorAtOpen", R"({"operations":{"archive.download":{"vendorError":-70,"count":1}}})", false, 0,
     ""},
    {"VendorErrorMidway", R"({"operations":{"archive.download":{"vendorError":-70,"afterFrames":10}}})", true,
     10, "error"},
    {"Cut", R"({"stream":{"cutAfterFrames":10}})", true, 10, "progress"},
    {"NoFault", R"({})", true, 100, "done"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DownloadFaults, ::testing::ValuesIn(kDownloadFaults),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
