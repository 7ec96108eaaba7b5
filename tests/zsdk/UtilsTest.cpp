// The layer's small operations: texts, MAC and IPv4 addresses, date-times, formatters,
// the temporary folder.
#include "core/Utils.h"

#include "DateTime.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using zsdk::StringList;

struct MacCase
{
    const char* text;
    bool isMac;
};

class MacAddressTest : public ::testing::TestWithParam<MacCase>
{};

TEST_P(MacAddressTest, IsAnsweredWithoutException)
{
    // Starts as the wrong answer, so only the call itself can make the comparison below succeed.
    bool answer = !GetParam().isMac;
    ASSERT_NO_THROW(answer = zsdk::isMacAddress(GetParam().text));
    EXPECT_EQ(answer, GetParam().isMac) << GetParam().text;
}

// With ":" or "-" every part must be exactly two hex digits, but the number of parts is not fixed
// at six: "ab:cd" passes, while a last part of one digit fails. Without separators, twelve digits
// pass and eleven do not. The row with bytes above 0x7F matters because they are negative where
// char is signed, and they must still give a plain false.
INSTANTIATE_TEST_SUITE_P(Table, MacAddressTest,
                         ::testing::Values(MacCase{"", false}, MacCase{"00:1A:2B:3C:4D:5E ", false},
                                           MacCase{"001A.2B3C.4D5E", false}, MacCase{"001a2b3c4d5e", true},
                                           MacCase{"zz:00:11:22:33:44", false}, MacCase{"my-host", false},
                                           MacCase{"00:1A::2B", false}, MacCase{"ab:cd", true},
                                           MacCase{"0a-1b", true}, MacCase{"cam-01", false},
                                           MacCase{"00:1A:2B:3C:4D:5E", true},
                                           MacCase{"00-1a-2b-3c-4d-5e", true}, MacCase{"10.0.0.1", false},
                                           MacCase{"192.168.1.10:34567", false},
                                           MacCase{"00:1A:2B:3C:4D:5", false}, MacCase{"\xff\xfe:00", false},
                                           MacCase{"0A1B2C3D4E5", false}));

TEST(SplitMac, KeepsEmptyParts)
{
    // The empty part between the two colons stays in the list, so a caller can notice the gap. A
    // text without separators is cut into pairs, and one that fits neither form gives an empty
    // list.
    EXPECT_EQ(zsdk::splitMac("00:1A::2B"), (StringList{"00", "1A", "", "2B"}));
    EXPECT_EQ(zsdk::splitMac("001A2B3C4D5E"), (StringList{"00", "1A", "2B", "3C", "4D", "5E"}));
    EXPECT_TRUE(zsdk::splitMac("a b").empty());
}

// A value of 0 stands both for a number that is zero and for a text that cannot be read, so
// callers cannot tell these apart.
struct MacNumberCase
{
    const char* text;
    int64_t value;
};

class MacToInt64 : public ::testing::TestWithParam<MacNumberCase>
{};

TEST_P(MacToInt64, ReadsTheWholeHexNumberOrZero)
{
    EXPECT_EQ(zsdk::macToInt64(GetParam().text), GetParam().value);
}

// Separators are removed first and the rest must be hex digits to the end: "12 34" gives 0, not
// 0x12. The upper limit is INT64_MAX; one more, 8000000000000000, gives 0 and does not turn
// negative.
INSTANTIATE_TEST_SUITE_P(Table, MacToInt64,
                         ::testing::Values(MacNumberCase{"00:1A:2B:3C:4D:5E", 0x1A2B3C4D5E},
                                           MacNumberCase{"00-1a-2b-3c-4d-5e", 0x1A2B3C4D5E},
                                           MacNumberCase{"00:1A:2B:3C:4D:5G", 0}, MacNumberCase{"", 0},
                                           MacNumberCase{"::", 0}, MacNumberCase{"8000000000000000", 0},
                                           MacNumberCase{"7FFFFFFFFFFFFFFF", INT64_MAX},
                                           MacNumberCase{"-1", 1} /* every "-" is removed */,
                                           MacNumberCase{"12 34", 0}));

TEST(Texts, SplitReplaceAndCase)
{
    EXPECT_TRUE(zsdk::splitToList("", ",").empty());
    // An empty separator splits nothing and returns the text as one part.
    EXPECT_EQ(zsdk::splitToList("a", ""), (StringList{"a"}));
    EXPECT_EQ(zsdk::splitToList("1.2.3", "."), (StringList{"1", "2", "3"}));
    // Empty parts are kept, also the one behind a trailing separator. The stream variant below
    // drops that last one: "a::b:" gives three parts, not four.
    EXPECT_EQ(zsdk::splitToList("a,,b,", ","), (StringList{"a", "", "b", ""}));
    EXPECT_EQ(zsdk::splitToList("a<>b", "<>"), (StringList{"a", "b"}));
    EXPECT_TRUE(zsdk::splitByStream("", ':').empty());
    EXPECT_EQ(zsdk::splitByStream("a::b:", ':'), (StringList{"a", "", "b"}));
    // Inserted text is not searched again. Otherwise replacing "a" by "aa" would never end.
    EXPECT_EQ(zsdk::replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(zsdk::replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(zsdk::replaceAll("a.b.c", ".", ""), "abc");
    // Only ASCII letters change. The byte 0xC4 passes through untouched, so text in other
    // encodings is not damaged.
    EXPECT_EQ(zsdk::toLower("AbC-\xC4"), "abc-\xC4");
    EXPECT_EQ(zsdk::toUpper("aBc1"), "ABC1");
    std::string text = "a-b-c";
    zsdk::removeChar('-', text);
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(zsdk::containsWhitespace("a\vb"));
    EXPECT_FALSE(zsdk::containsWhitespace("ab"));
    // The second argument is a set of characters, not a substring: "xc" matches through its "c"
    // alone.
    EXPECT_TRUE(zsdk::containsAnyOf("abc", "xc"));
    EXPECT_FALSE(zsdk::containsChar("abc", 'd'));
}

TEST(Formatters, Table)
{
    EXPECT_EQ(zsdk::twoDigits(0), "00");
    EXPECT_EQ(zsdk::twoDigits(7), "07");
    EXPECT_EQ(zsdk::twoDigits(12), "12");
    EXPECT_EQ(zsdk::exportFormatName(0), "");
    EXPECT_EQ(zsdk::exportFormatName(1), "h264");
    EXPECT_EQ(zsdk::exportFormatName(2), "avi");
    EXPECT_EQ(zsdk::exportFormatName(3), "mp4");
    EXPECT_EQ(zsdk::exportFormatName(4), "");
    // Case is ignored but the name must match whole, so a trailing blank already gives 0, the
    // answer for an unknown codec.
    EXPECT_EQ(zsdk::codecFromName("H264"), 27);
    EXPECT_EQ(zsdk::codecFromName("h265"), 173);
    EXPECT_EQ(zsdk::codecFromName("JPEG"), 7);
    EXPECT_EQ(zsdk::codecFromName("h264 "), 0);
    EXPECT_EQ(zsdk::codecFromName(""), 0);
    // Eight digits are a minimum width, padded with zeros; longer values keep all their digits.
    EXPECT_EQ(zsdk::handleToString(static_cast<const void*>(nullptr)), "0x00000000");
    EXPECT_EQ(zsdk::handleToString(uint64_t{0xABCDEF}), "0x00ABCDEF");
    EXPECT_EQ(zsdk::handleToString(uint64_t{0x123456789AULL}), "0x123456789A") << "wide ids are not cut";
    // Only the code and the vendor code are printed; the third member, 1 here, is left out.
    EXPECT_EQ(zsdk::resultToString(ZSDK_Result{6, 0, 1}), "6 0");
    EXPECT_EQ(zsdk::resultToString(ZSDK_Result{17, -203, 0}), "17 -203");
}

TEST(ParseIpv4, FourPiecesOrZeros)
{
    // Filled with a value that none of the expected results contains, so bytes the call left
    // unwritten would show.
    uint8_t out[4] = {9, 9, 9, 9};
    std::string text = "192.168.1.10";
    EXPECT_TRUE(zsdk::parseIpv4(text, out));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{192, 168, 1, 10}));
    std::string shortText = "10.0.1";
    EXPECT_FALSE(zsdk::parseIpv4(shortText, out));
    // A failed parse clears the output, so the address from the call before does not survive in
    // it.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    std::string wide = "256.1.2.3";
    // Range is not checked: 256 keeps its low byte, 0, and the call still answers true. A true
    // answer therefore does not prove that every piece was below 256.
    EXPECT_TRUE(zsdk::parseIpv4(wide, out));
    EXPECT_EQ(out[0], 0) << "each piece is truncated to a byte";
}

using testsupport::dateTime;

TEST(DateTimes, ConvertedAsUtcWhateverTheTimeZone)
{
    const char* saved = std::getenv("TZ");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    // New York is four hours behind UTC on this date, so reading the fields as local time would
    // give a value 14400 higher.
    EXPECT_EQ(zsdk::netTimeToTime(dateTime(2021, 3, 21, 9, 5, 0)), 1616317500);
    EXPECT_EQ(zsdk::netTimeToTime(dateTime(1970, 1, 1, 0, 0, 0)), 0);
    // Month 13 is carried over into January of the next year and not refused.
    EXPECT_EQ(zsdk::netTimeToTime(dateTime(2020, 13, 1, 0, 0, 0)),
              zsdk::netTimeToTime(dateTime(2021, 1, 1, 0, 0, 0)));
    // Dates before 1970 give -1 and not their true negative count, which would be -86400 here.
    EXPECT_EQ(zsdk::netTimeToTime(dateTime(1969, 12, 31, 0, 0, 0)), -1);
    // A variable that was not set is removed again, since an empty TZ is not the same as none. The
    // tzset that follows makes the C library read the restored value for later tests.
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(DateTimes, ZeroTestSkipsTheReservedByteOnly)
{
    ZSDK_DateTime t;
    EXPECT_TRUE(zsdk::isZeroDateTime(t));
    // The reserved byte may hold anything without making the date-time count as set, but lastByte
    // does count.
    t.reserved = 5;
    EXPECT_TRUE(zsdk::isZeroDateTime(t));
    t.lastByte = 1;
    EXPECT_FALSE(zsdk::isZeroDateTime(t));
    EXPECT_FALSE(zsdk::isZeroDateTime(dateTime(0, 0, 0, 0, 0, 1)));
}

struct MinuteCase
{
    ZSDK_DateTime time;
    // A day of the month without month or year, so the function must work out from the time itself
    // on which side of that day it lies.
    int searchedDay;
    int32_t minute;
};

class MinuteOfDay : public ::testing::TestWithParam<MinuteCase>
{};

TEST_P(MinuteOfDay, ClipsToTheSearchedDay)
{
    // The time passes through netTimeToTime first, so the minute is counted in UTC.
    EXPECT_EQ(zsdk::minuteOfDay(zsdk::netTimeToTime(GetParam().time), GetParam().searchedDay),
              GetParam().minute);
}

// On the day itself the result is hour * 60 + minute, so 23:59 gives 1439. Anything earlier gives
// 0 and anything later 1440, one past the last minute. Comparing day numbers alone would fail at a
// month's edge: the 31st against a searched 1st is earlier, although 31 is greater than 1, and the
// 1st against a searched 31st is later.
INSTANTIATE_TEST_SUITE_P(
    Table, MinuteOfDay,
    ::testing::Values(MinuteCase{dateTime(2021, 3, 5, 23, 59, 0), 5, 1439}, // on the day
                      MinuteCase{dateTime(2021, 3, 5, 0, 0, 0), 5, 0},      // its first minute
                      MinuteCase{dateTime(2021, 3, 6, 0, 10, 0), 5, 1440},  // the next day
                      MinuteCase{dateTime(2021, 3, 4, 23, 0, 0), 5, 0},     // the day before
                      MinuteCase{dateTime(2021, 3, 31, 23, 0, 0), 1, 0},    // end of the month before
                      MinuteCase{dateTime(2021, 3, 1, 0, 30, 0), 31, 1440}, // start of the next month
                      MinuteCase{dateTime(2021, 2, 28, 22, 0, 0), 1, 0},    // February into March
                      MinuteCase{dateTime(2021, 3, 1, 0, 30, 0), 28, 1440}, // after February 28
                      MinuteCase{dateTime(2020, 12, 31, 23, 0, 0), 1, 0},   // year wrap
                      MinuteCase{dateTime(2021, 1, 1, 0, 5, 0), 31, 1440},  // year wrap
                      // A recording that starts at 23:00 on the 1st and runs into the 2nd
                      // begins before the searched 2nd: minute 0, not 1440.
                      MinuteCase{dateTime(2021, 3, 1, 23, 0, 0), 2, 0},
                      MinuteCase{dateTime(2021, 3, 1, 12, 0, 0), 3, 0}));

TEST(TempFolder, IsPrivateToTheUser)
{
    const std::string folder = zsdk::createSdkTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder, zsdk::sdkTempFolder());
    // The path ends in a slash, so the first parent_path only removes that and the second reaches
    // the directory above.
    const std::filesystem::path parent = std::filesystem::path(folder).parent_path().parent_path();
    struct stat info
    {};
    // lstat does not follow a symbolic link, so a link in place of the directory fails the check
    // below.
    ASSERT_EQ(lstat(parent.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());

    const std::string file = folder + "packet.bin";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const char bytes[] = "0123456789";
    // The array has eleven bytes with its terminating zero; ten are written, which is the size
    // expected later.
    EXPECT_TRUE(zsdk::writePacketDump(bytes, 10, out));
    EXPECT_FALSE(zsdk::writePacketDump(nullptr, 3, out));
    // Closing flushes the buffered bytes. Before that the size on disk could still be less than
    // 10.
    std::fclose(out);
    EXPECT_EQ(zsdk::fileSize(file), 10);
    zsdk::removeSdkTempFolder();
    // A missing file has size -1, which keeps it apart from an empty one.
    EXPECT_EQ(zsdk::fileSize(file), -1);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(TempFolder, ShortWriteIsAFailure)
{
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) {
        GTEST_SKIP() << "/dev/full is missing";
    }
    // Without a buffer the write reaches the device at once and fails there. Buffered, 64 bytes
    // would fit in memory and the error could surface only at a later flush. The call must come
    // before any other operation on the stream.
    std::setvbuf(full, nullptr, _IONBF, 0);
    const char bytes[64] = {};
    EXPECT_FALSE(zsdk::writePacketDump(bytes, sizeof bytes, full));
    std::fclose(full);
}

} // namespace
