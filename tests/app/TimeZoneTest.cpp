/*
 * Checks the conversion from a moment and a zone to a UTC offset in minutes, and from that offset
 * to the index in the devices' table. Tests that depend on a zone switch the process-wide TZ
 * variable through a scoped guard, which must be alive while the tested function runs. One table
 * runs both conversions in sequence, another feeds bare offsets to the lookup, and the last two
 * tests go through Utils using the current clock.
 */
#include "platform/TimeZone.h"

#include "Utils.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <zsdk/settings.h>

namespace {

class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The text is copied into m_old because the later setenv may invalidate the pointer getenv
        // returned.
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library caches zone data, and localtime_r need not reread TZ by itself, so tzset
        // follows each change of the variable.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from one set to an empty string, so the destructor knows whether to
    // restore or remove it.
    bool m_had = false;
    std::string m_old;
};

constexpr std::time_t january2024 = 1705320000; // 2024-01-15 12:00 UTC
constexpr std::time_t july2024 = 1721044800;    // 2024-07-15 12:00 UTC

struct ZoneCase
{
    const char* zone;
    std::time_t moment;
    int offset;
    int index;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the failing case.
void PrintTo(const ZoneCase& c, std::ostream* os)
{
    *os << c.zone << " @" << c.moment;
}

class TimeZoneTable : public testing::TestWithParam<ZoneCase>
{};

TEST_P(TimeZoneTable, OffsetAndIndex)
{
    const ZoneCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    const int offset = platform::utcOffsetMinutes(c.moment);
    EXPECT_EQ(offset, c.offset);
    // Looks up the computed offset, not c.offset, so a wrong offset can fail both checks.
    EXPECT_EQ(platform::timeZoneIndexForOffset(offset), c.index);
}

INSTANTIATE_TEST_SUITE_P(
    TimeZone, TimeZoneTable,
    testing::Values(
        ZoneCase{"UTC", july2024, 0, 14}, ZoneCase{"Asia/Kolkata", july2024, 330, 22},
        ZoneCase{"Asia/Kathmandu", january2024, 345, 23}, ZoneCase{"America/Caracas", july2024, -240, 9},
        // Daylight saving is part of the offset.
        ZoneCase{"Europe/Berlin", july2024, 120, 16}, ZoneCase{"Europe/Berlin", january2024, 60, 15},
        ZoneCase{"America/New_York", july2024, -240, 9}, ZoneCase{"America/New_York", january2024, -300, 7},
        ZoneCase{"Australia/Adelaide", january2024, 630, 14}, // not in the devices' table
        ZoneCase{"Pacific/Chatham", july2024, 765, 14}, ZoneCase{"Pacific/Kiritimati", july2024, 840, 14},
        ZoneCase{"America/St_Johns", january2024, -210, 10}, ZoneCase{"Asia/Tokyo", january2024, 540, 28},
        ZoneCase{"Pacific/Auckland", january2024, 780, 33}));

TEST(TimeZone, OffsetTable)
{
    struct Case
    {
        int offset;
        int index;
    };
    // Index 14 is both the entry for offset 0 and the result for offsets without an entry, such as
    // 90 and 1000.
    const Case cases[] = {{-720, 0}, {-270, 8}, {0, 14},   {90, 14},
                          {330, 22}, {345, 23}, {780, 33}, {1000, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::timeZoneIndexForOffset(c.offset), c.index) << c.offset;
}

TEST(TimeZone, CurrentIndexFollowsTZ)
{
    // Zones without daylight saving, so the answer does not depend on the date the test runs.
    const std::pair<const char*, int> zones[] = {
        {"Asia/Kathmandu", 23}, {"Asia/Kolkata", 22}, {"UTC", 14}, {"America/Caracas", 9}};
    for (const auto& [zone, index] : zones) {
        ScopedTimeZone scoped(zone);
        EXPECT_EQ(Utils::currentTimeZoneIndex(), index) << zone;
    }
}

TEST(TimeZone, LocalTimeAndZoneWritesTheLocalClock)
{
    // Kathmandu is UTC+05:45 all year: the written hour and minute differ from UTC's.
    ScopedTimeZone scoped("Asia/Kathmandu");
    ZSDK_SystemTimeInfo info;
    // Nonzero markers set before the call reveal whether it overwrites these fields.
    info.deviceTime.reserved = 7;
    info.deviceTime.lastByte = 9;
    info.ntpServer = 2;
    const std::time_t before = std::time(nullptr);
    const int index = Utils::getLocalTimeAndZone(info);
    const std::time_t after = std::time(nullptr);

    EXPECT_EQ(index, 23);
    EXPECT_EQ(info.timeZone, 23);
    // Read back as UTC wall time, the record lies 5 h 45 min ahead of the clock.
    std::tm written{};
    written.tm_year = info.deviceTime.year - 1900;
    written.tm_mon = info.deviceTime.month - 1;
    written.tm_mday = info.deviceTime.day;
    written.tm_hour = info.deviceTime.hour;
    written.tm_min = info.deviceTime.minute;
    written.tm_sec = info.deviceTime.second;
    // timegm ignores TZ. At 12:00 UTC the record holds 17:45; subtracting 20700 seconds gives
    // 12:00 again, which must lie between before and after.
    const std::time_t asUtc = timegm(&written);
    EXPECT_GE(asUtc - (5 * 3600 + 45 * 60), before);
    EXPECT_LE(asUtc - (5 * 3600 + 45 * 60), after);
    EXPECT_GE(info.deviceTime.month, 1);
    EXPECT_LE(info.deviceTime.month, 12);
    // What the call does not own stays as given.
    EXPECT_EQ(info.deviceTime.reserved, 7);
    EXPECT_EQ(info.deviceTime.lastByte, 9);
    EXPECT_EQ(info.ntpServer, 2);
}

} // namespace
