/*
 * Checks which recordings an archive plan yields, from its JSON text to a list of time ranges with
 * their kinds. A table feeds one parameterised test: a row's plan is parsed, asked for one channel
 * over a span of time, and the answer compared range by range with the expected list. Times are
 * whole seconds and the present is passed in as `now`, so no result depends on the machine's
 * clock. Separate tests cover the limit on the list, malformed plans and the names of the kinds.
 */
#include "zsim/Archive.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using zsim::ArchivePlan;
using zsim::RecordKind;

constexpr std::int64_t kDay = 86400;
// Day 0 of the epoch was a Thursday. 20003 is 7 * 2857 + 4, and four days after a Thursday is a
// Monday.
constexpr std::int64_t kMonday = 20003 * kDay; // a Monday's midnight
constexpr std::int64_t kSunday = kMonday - kDay;

std::int64_t at(std::int64_t midnight, int hours, int minutes = 0)
{
    return midnight + hours * 3600 + minutes * 60;
}

struct Expected
{
    std::int64_t begin, end;
    RecordKind kind;
};

struct PlanCase
{
    const char* name;
    const char* plan;
    // Files are cut at multiples of this length from midnight, so with 120 a span from 07:00 gets
    // a first file from 06:00.
    int fileMinutes;
    int channel;
    // The span selects files and does not trim them: from 05:10 the file begun at 05:00 comes back
    // whole. `now`, the retention and a change of kind do shorten a file.
    std::int64_t from, to, now;
    std::vector<Expected> ranges;
};

// Channel 0 has both windows, channel 1 the regular one alone. Days 1 to 5 leave Sunday out, so
// the motion window is missing there.
const char* kRegularAndMotion = R"({"plan":[
    {"channels":[0,1],"begin":"00:00","end":"24:00","kind":"regular"},
    {"channels":[0],"days":[1,2,3,4,5],"begin":"08:00","end":"09:30","kind":"motion"}],
  "retentionDays":7})";

// Where windows overlap the kind decides, not the place in the list: manual stands first and still
// wins over alarm from 12:30 to 13:00. In the row with "since", 1728230400 is 16:00 on kSunday, so
// the day-long file begins there and not at midnight, and ends an hour later at `now`.
const PlanCase kPlanCases[] = {
    {"WholeFilesOverlappingTheSpan",
     kRegularAndMotion,
     60,
     1,
     at(kMonday, 5, 10),
     at(kMonday, 7),
     at(kMonday + kDay, 0),
     {{at(kMonday, 5), at(kMonday, 6), RecordKind::Regular},
      {at(kMonday, 6), at(kMonday, 7), RecordKind::Regular}}},
    {"MotionWindowOverRegularOnAWeekday",
     kRegularAndMotion,
     60,
     0,
     at(kMonday, 7),
     at(kMonday, 10),
     at(kMonday + kDay, 0),
     {{at(kMonday, 7), at(kMonday, 8), RecordKind::Regular},
      {at(kMonday, 8), at(kMonday, 9), RecordKind::Motion},
      {at(kMonday, 9), at(kMonday, 9, 30), RecordKind::Motion},
      {at(kMonday, 9, 30), at(kMonday, 10), RecordKind::Regular}}},
    {"NoMotionOnSunday",
     kRegularAndMotion,
     120,
     0,
     at(kSunday, 7),
     at(kSunday, 10),
     at(kMonday + kDay, 0),
     {{at(kSunday, 6), at(kSunday, 8), RecordKind::Regular},
      {at(kSunday, 8), at(kSunday, 10), RecordKind::Regular}}},
    {"FileInProgressEndsNow",
     kRegularAndMotion,
     60,
     1,
     at(kMonday, 20),
     at(kMonday, 23),
     at(kMonday, 21, 17),
     {{at(kMonday, 20), at(kMonday, 21), RecordKind::Regular},
      {at(kMonday, 21), at(kMonday, 21, 17), RecordKind::Regular}}},
    {"RetentionCutsTheOldest",
     R"({"plan":[{"channels":[0],"begin":"00:00","end":"24:00"}],"retentionDays":1})",
     720,
     0,
     kSunday - kDay,
     at(kMonday, 0),
     at(kMonday, 6),
     {{at(kSunday, 6), at(kSunday, 12), RecordKind::Regular},
      {at(kSunday, 12), at(kMonday, 0), RecordKind::Regular}}},
    {"NothingBeforeTheLastFormat",
     R"({"plan":[{"channels":[0],"begin":"00:00","end":"24:00"}],"since":1728230400})",
     1440,
     0,
     1728230400 - kDay,
     1728230400 + kDay,
     1728230400 + 3600,
     {{1728230400, 1728230400 + 3600, RecordKind::Regular}}},
    {"AlarmEventsEveryTenMinutes",
     R"({"plan":[{"channels":[0],"begin":"00:00","end":"24:00"},
                 {"channels":[0],"begin":"10:00","end":"10:30","kind":"alarm","everyMinutes":10,"lengthMinutes":2}]})",
     60,
     0,
     at(kMonday, 10),
     at(kMonday, 10, 25),
     at(kMonday + kDay, 0),
     {{at(kMonday, 10), at(kMonday, 10, 2), RecordKind::Alarm},
      {at(kMonday, 10, 2), at(kMonday, 10, 10), RecordKind::Regular},
      {at(kMonday, 10, 10), at(kMonday, 10, 12), RecordKind::Alarm},
      {at(kMonday, 10, 12), at(kMonday, 10, 20), RecordKind::Regular},
      {at(kMonday, 10, 20), at(kMonday, 10, 22), RecordKind::Alarm},
      {at(kMonday, 10, 22), at(kMonday, 11), RecordKind::Regular}}},
    {"ManualOutranksAlarm",
     R"({"plan":[{"channels":[0],"begin":"12:00","end":"13:00","kind":"manual"},
                 {"channels":[0],"begin":"12:30","end":"14:00","kind":"alarm"}]})",
     60,
     0,
     at(kMonday, 11),
     at(kMonday, 15),
     at(kMonday + kDay, 0),
     {{at(kMonday, 12), at(kMonday, 13), RecordKind::Manual},
      {at(kMonday, 13), at(kMonday, 14), RecordKind::Alarm}}},
    {"ChannelOutsideThePlan",
     kRegularAndMotion,
     60,
     3,
     at(kMonday, 0),
     at(kMonday, 23),
     at(kMonday + kDay, 0),
     {}},
    {"SpanInTheFuture", kRegularAndMotion, 60, 0, at(kMonday, 12), at(kMonday, 13), at(kMonday, 11), {}},
};

class ArchivePlanRanges : public ::testing::TestWithParam<PlanCase>
{};

TEST_P(ArchivePlanRanges, MatchTheTable)
{
    const PlanCase& c = GetParam();
    const ArchivePlan plan = ArchivePlan::fromJson(json::parse(c.plan), c.fileMinutes);
    const auto ranges = plan.ranges(c.channel, c.from, c.to, c.now);
    // Stops the test on a difference in length, before the loop could read past the shorter list.
    ASSERT_EQ(ranges.size(), c.ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].begin, c.ranges[i].begin)
            << "range " << i << " " << zsim::wallTimeText(ranges[i].begin);
        EXPECT_EQ(ranges[i].end, c.ranges[i].end)
            << "range " << i << " " << zsim::wallTimeText(ranges[i].end);
        EXPECT_EQ(ranges[i].kind, c.ranges[i].kind) << "range " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchivePlanRanges, ::testing::ValuesIn(kPlanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArchivePlan, LimitStopsTheList)
{
    // One-minute files on channel 1, which records all day, make 24 * 60 = 1440 ranges. `now` lies
    // a day after the span and within the retention, so neither shortens the list.
    const ArchivePlan plan = ArchivePlan::fromJson(json::parse(kRegularAndMotion), 1);
    EXPECT_EQ(plan.ranges(1, kMonday, kMonday + kDay, kMonday + 2 * kDay, 100).size(), 100u);
    EXPECT_EQ(plan.ranges(1, kMonday, kMonday + kDay, kMonday + 2 * kDay).size(), 1440u);
}

TEST(ArchivePlan, RejectsMalformedPlans)
{
    const char* bad[] = {
        R"({"plan":[{"channels":[0],"begin":"25:00","end":"26:00"}]})",
        R"({"plan":[{"channels":[0],"begin":"10:00","end":"09:00"}]})",
        R"({"plan":[{"channels":[0],"begin":"10:60","end":"11:00"}]})",
        R"({"plan":[{"channels":[0],"kind":"sometimes"}]})",
        R"({"plan":[{"channels":[0],"days":[7]}]})",
        R"({"plan":[{"channels":["0"]}]})",
        R"({"plan":[{"channels":[0],"everyMinutes":5,"lengthMinutes":6}]})",
        R"({"plan":[{"channels":[0]}],"retentionDays":-1})",
        R"({"plan":{"channels":[0]}})",
        R"([1,2])",
    };
    // The exception type matters: text that is not JSON at all throws nlohmann's own parse error,
    // which is no runtime_error, so a slip in the table fails here and does not pass as a refused
    // plan.
    for (const char* text : bad)
        EXPECT_THROW(ArchivePlan::fromJson(json::parse(text)), std::runtime_error) << text;
}

TEST(ArchivePlan, KindNamesRoundTrip)
{
    for (RecordKind kind : {RecordKind::Regular, RecordKind::Motion, RecordKind::Alarm, RecordKind::Manual})
        EXPECT_EQ(zsim::recordKindFromName(zsim::recordKindName(kind)), kind);
    // Names are case-sensitive, and an unknown one gives an empty result.
    EXPECT_FALSE(zsim::recordKindFromName("Regular"));
}

} // namespace
