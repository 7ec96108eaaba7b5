// The person database's wire format: framing, request bodies, and the readers of device replies.
#include "person/PersonProtocol.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

using namespace zsdk::person;
using nlohmann::json;

namespace {

// Pairs a whole response header with the length it should yield. An empty expectation means no
// usable length, which differs from 0, the valid length of an empty body.
struct LengthCase
{
    const char* header;
    std::optional<std::size_t> expected;
};

class ContentLength : public ::testing::TestWithParam<LengthCase>
{};

TEST_P(ContentLength, IsReadFromTheHeader)
{
    // The header is streamed into the failure message because the generated test name carries only
    // an index.
    EXPECT_EQ(parseContentLength(GetParam().header), GetParam().expected) << GetParam().header;
}

// The cases fix the rules: the name matches in any letter case, blanks and tabs around the number
// are skipped, and 0 counts as a length. A sign, a trailing letter or a number beyond 64 bits
// gives no length at all, rather than a clamped or partly read one.
INSTANTIATE_TEST_SUITE_P(
    Headers, ContentLength,
    ::testing::Values(LengthCase{"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", 12},
                      LengthCase{"HTTP/1.1 200 OK\r\ncontent-length: 7\r\n\r\n", 7},
                      LengthCase{"HTTP/1.1 200 OK\r\nCONTENT-LENGTH:0\r\n\r\n", 0},
                      LengthCase{"HTTP/1.1 200 OK\r\nX: 1\r\nContent-Length:\t 31 \r\n\r\n", 31},
                      LengthCase{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", std::nullopt},
                      LengthCase{"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", std::nullopt},
                      LengthCase{"HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n", std::nullopt},
                      LengthCase{"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
                                 std::nullopt},
                      // Only a header line names the length, not a text inside another line.
                      LengthCase{"HTTP/1.1 200 OK\r\nX-Note: Content-Length: 3\r\n\r\n", std::nullopt}));

TEST(ResponseSplit, BoundsHeaderAndBody)
{
    // Limits this small let short literals reach both bounds.
    ReplyLimits limits;
    limits.maxHeaderBytes = 64;
    limits.maxBodyBytes = 10;
    // An unfinished header below the limit is not an error: the caller has to read on and split
    // again.
    EXPECT_EQ(splitResponse("HTTP/1.1 200 OK\r\nContent-Len", limits).status,
              ResponseSplit::Status::NeedMore);
    // One byte over the 64 allowed and still no blank line: the reply is refused, so a header that
    // never ends cannot keep the caller reading.
    EXPECT_EQ(splitResponse(std::string(65, 'x'), limits).status, ResponseSplit::Status::Malformed);
    // The announced 11 exceeds the limit of 10, so the header alone decides. No body byte has
    // arrived yet.
    EXPECT_EQ(splitResponse("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n", limits).status,
              ResponseSplit::Status::Malformed);
    const ResponseSplit partial = splitResponse("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab", limits);
    EXPECT_EQ(partial.status, ResponseSplit::Status::NeedMore);
    // The announced length is reported even while the body is short: 4, although only the 2 bytes
    // "ab" are there.
    EXPECT_EQ(partial.bodyBytes, 4u);
    const ResponseSplit whole = splitResponse("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd", limits);
    EXPECT_EQ(whole.status, ResponseSplit::Status::Complete);
    // The header size includes the blank line, so the body starts at this offset: 15 + 2 for the
    // status line, 17 + 2 for the length line and 2 for the blank line make 38.
    EXPECT_EQ(whole.headerBytes, 38u);
}

TEST(Request, FramingCountsTheAppendedLineEnd)
{
    // The body "{}" has 2 bytes and the line end written after it 2 more, so the announced length
    // is 4. Announcing 2 would leave two bytes on the connection outside the request.
    EXPECT_EQ(formatRequest("127.0.0.21", 8011, "{}"),
              "POST /Request HTTP/1.1\r\nHOST: 127.0.0.21:8011\r\ncontent-type: text/plain;charset=UTF-8\r\n"
              "content-length: 4\r\n\r\n{}\r\n");
    EXPECT_TRUE(isSafeHostText("device.local"));
    // The host is written into a header line, so a line break in it would end that line and start
    // another header.
    EXPECT_FALSE(isSafeHostText("a\r\nX-Injected: 1"));
    EXPECT_FALSE(isSafeHostText(""));
}

// Holds a body already built by the function under test beside the exact text expected, so one
// test body serves builders with different parameters.
struct BodyCase
{
    const char* name;
    std::string body;
    std::string expected;
};

class Bodies : public ::testing::TestWithParam<BodyCase>
{};

TEST_P(Bodies, AreWrittenFromTheirTemplates)
{
    // Compares the text byte for byte, so indentation, line breaks and member order are part of
    // what is fixed here, not just the JSON values.
    EXPECT_EQ(GetParam().body, GetParam().expected);
    // Whatever the layout, each body is one JSON object with "Name" and "Data".
    const json parsed = json::parse(GetParam().body);
    EXPECT_TRUE(parsed.contains("Name"));
    EXPECT_TRUE(parsed.at("Data").is_object());
}

// Besides the plain layouts, the cases cover a quote inside an id, which must come out escaped,
// and an empty id list, which is written as [] and not left out. The attendance body indents its
// members by seven blanks where the others use six. Its times pad month, day and clock to two
// digits but leave the year 999 as it is.
INSTANTIATE_TEST_SUITE_P(
    Templates, Bodies,
    ::testing::Values(
        BodyCase{
            "list", personListBody(2, 1, 20),
            "{\n   \"Name\": \"personListRequest\",\n   \"Data\": {\n      \"Action\": \"getPersonList\",\n"
            "      \"PersonType\": 2,\n      \"PageNo\": 1,\n      \"PageSize\": 20\n   }\n}"},
        BodyCase{
            "person", getPersonBody(3, "id\"7", 1),
            "{\n   \"Name\": \"personListRequest\",\n   \"Data\": {\n      \"Action\": \"getPerson\",\n"
            "      \"PersonType\": 3,\n      \"PersonId\": \"id\\\"7\",\n      \"GetPhoto\": 1\n   }\n}"},
        BodyCase{
            "delete", deletePersonBody(2, "p1"),
            "{\n   \"Name\": \"personListRequest\",\n   \"Data\": {\n      \"Action\": \"deletePerson\",\n"
            "      \"PersonType\": 2,\n      \"PersonId\": \"p1\"\n   }\n}"},
        BodyCase{
            "delete none", deletePersonsBody(2, {}),
            "{\n   \"Name\": \"personListRequest\",\n   \"Data\": {\n      \"Action\": "
            "\"deletePersonListPart\",\n      \"PersonType\": 2,\n      \"PersonInfoList\": []\n   }\n}"},
        BodyCase{"attendance",
                 attendanceBody(2, 1, 50, ZSDK_DateTime{2021, 3, 5, 0, 7, 8, 9, 0},
                                ZSDK_DateTime{999, 12, 31, 0, 23, 59, 59, 0}),
                 "{\n   \"Name\": \"hisComListRequest\",\n   \"Data\": {\n       \"PageNo\": 1,\n"
                 "       \"PageSize\": 50,\n       \"PersonType\": 2,\n       \"TimeBegin\": \"2021-03-05 "
                 "07:08:09\",\n"
                 "       \"TimeEnd\": \"999-12-31 23:59:59\"\n   }\n}"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "delete none"
        // has to become "delete_none".
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

// The outer id and the inner PersonId differ, so the output reveals which of them is written.
// SaveTime is filled so that its absence from the output proves it was dropped rather than empty.
ZSDK_STD_Person samplePerson()
{
    ZSDK_STD_Person person;
    person.id = "p-1";
    person.PersonType = ZSDK_STD_PERSON_VIP;
    person.PersonInfo.PersonId = "ignored";
    person.PersonInfo.PersonName = "Ada";
    person.PersonInfo.Sex = 2;
    person.PersonInfo.SaveTime = "2020-01-01 00:00:00";
    person.PersonInfo.LimitTime = 1;
    person.PersonInfo.PersonPhoto = "/9j/";
    person.PersonInfo.PersonExtension.PersonParam3 = -4;
    person.PersonInfo.PersonExtension.PersonData5 = "x";
    return person;
}

TEST(PersonWriter, SortsMembersLeavesOutSaveTimeAndWritesTheLeadingId)
{
    // The extra members passed as the second argument land in the same object as the person's own
    // and are sorted among them.
    const std::string text = personToJson(samplePerson(), {{"Action", "editPerson"}});
    const json data = json::parse(text);
    EXPECT_EQ(data.at("Action"), "editPerson");
    EXPECT_EQ(data.at("PersonType"), 3);
    const json& info = data.at("PersonInfo");
    EXPECT_EQ(info.at("PersonId"), "p-1");
    EXPECT_FALSE(info.contains("SaveTime"));
    EXPECT_EQ(info.at("PersonPhoto"), "/9j/");
    EXPECT_EQ(info.at("PersonExtension").at("PersonParam3"), -4);
    // Only two extension members were set in the sample, yet all 14 are written: unset ones are
    // not skipped.
    EXPECT_EQ(info.at("PersonExtension").size(), 14u);
    // Order has to be checked in the raw text, because the parsed object sorts its keys itself and
    // would hide a wrong order.
    EXPECT_LT(text.find("\"Action\""), text.find("\"PersonInfo\""));
    EXPECT_LT(text.find("\"PersonInfo\""), text.find("\"PersonType\""));
    EXPECT_LT(text.find("\"Address\""), text.find("\"Birthday\""));
}

// Wraps the given info in an otherwise valid reply. PersonType is sent as the text "3", so a
// successful read also shows that numbers in quotes are converted.
json personReply(json info)
{
    return {{"Code", 1}, {"Data", {{"Result", 0}, {"PersonType", "3"}, {"PersonInfo", std::move(info)}}}};
}

// The complete record that the failure cases are derived from. It mixes forms the reader must
// accept, a number as text and a boolean for LimitTime, and has no PersonExtension, which makes
// that member optional.
json fullInfo()
{
    return {{"PersonId", "p-1"},  {"PersonName", "Ada"},  {"Sex", "2"},       {"IDCard", "X1"},
            {"Nation", "N"},      {"Birthday", "1990"},   {"Phone", "1"},     {"Address", "A"},
            {"SaveTime", "2020"}, {"LimitTime", true},    {"StartTime", "s"}, {"EndTime", "e"},
            {"Label", "L"},       {"PersonPhoto", "/9j/"}};
}

TEST(PersonReader, ReadsLenientIntegersAndOptionalMembers)
{
    const PersonRead read = personFromJson(personReply(fullInfo()).dump());
    // Stops here on an incomplete read and prints the reader's own error, as the field checks
    // below would only add noise.
    ASSERT_TRUE(read.complete) << read.error;
    // The single id in the reply fills both the outer id and the inner PersonId.
    EXPECT_EQ(read.person.id, "p-1");
    EXPECT_EQ(read.person.PersonInfo.PersonId, "p-1");
    EXPECT_EQ(read.person.PersonType, 3);
    EXPECT_EQ(read.person.PersonInfo.Sex, 2);
    // The boolean true is read as 1.
    EXPECT_EQ(read.person.PersonInfo.LimitTime, 1);
    EXPECT_EQ(read.person.PersonInfo.PersonPhoto, "/9j/");
    EXPECT_EQ(read.person.PersonInfo.PersonExtension.PersonParam1, 0);
}

// The error is only a fragment to be found in the message, usually the offending member's name, so
// the wording around it may change.
struct BrokenPerson
{
    const char* name;
    std::string body;
    const char* error;
};

class PersonReaderFailures : public ::testing::TestWithParam<BrokenPerson>
{};

TEST_P(PersonReaderFailures, AreNeverComplete)
{
    const PersonRead read = personFromJson(GetParam().body);
    EXPECT_FALSE(read.complete);
    EXPECT_NE(read.error.find(GetParam().error), std::string::npos) << read.error;
}

// Removes one member from the complete record, so its absence is the only possible cause of the
// failure.
json without(const char* member)
{
    json info = fullInfo();
    info.erase(member);
    return personReply(info);
}

// An extension may be missing as a whole but not in part: given PersonCode1 alone, the reader must
// fail and name PersonCode2.
json withExtension(json extension)
{
    json info = fullInfo();
    info["PersonExtension"] = std::move(extension);
    return personReply(info);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PersonReaderFailures,
    ::testing::Values(BrokenPerson{"not_json", "{\"Code\":1,", "not JSON"},
                      BrokenPerson{"no_data", "{\"Code\":1}", "Data"},
                      BrokenPerson{"no_save_time", without("SaveTime").dump(), "SaveTime"},
                      BrokenPerson{"bad_sex",
                                   [] {
                                       json r = personReply(fullInfo());
                                       // Text is accepted for Sex only if it holds a number: "2"
                                       // is read, "two" is an error.
                                       r["Data"]["PersonInfo"]["Sex"] = "two";
                                       return r.dump();
                                   }(),
                                   "Sex"},
                      BrokenPerson{"partial_extension", withExtension({{"PersonCode1", "c"}}).dump(),
                                   "PersonCode2"},
                      BrokenPerson{"info_not_object",
                                   [] {
                                       json r = personReply(fullInfo());
                                       // The member is present but of the wrong kind, which must
                                       // fail just like a missing one.
                                       r["Data"]["PersonInfo"] = json::array();
                                       return r.dump();
                                   }(),
                                   "PersonInfo"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplyCase
{
    const char* body;
    int32_t code;
    int32_t result;
};

class Replies : public ::testing::TestWithParam<ReplyCase>
{};

TEST_P(Replies, GiveCodeAndResult)
{
    const ZSDK_STD_Reply reply = parseReply(GetParam().body);
    EXPECT_EQ(reply.errorCode, GetParam().code) << GetParam().body;
    EXPECT_EQ(reply.detailedCode, GetParam().result) << GetParam().body;
}

// Code and Result are read independently, and whichever cannot be read becomes 0. An array as Data
// therefore keeps Code 1, and a Code too large for 32 bits gives 0 instead of a truncated value.
// Text that is not JSON gives the same pair as a genuine Code 0, so these two fields cannot tell
// them apart.
INSTANTIATE_TEST_SUITE_P(Bodies, Replies,
                         ::testing::Values(ReplyCase{"{\"Code\":1,\"Data\":{\"Result\":0}}", 1, 0},
                                           ReplyCase{"{\"Code\":0}", 0, 0},
                                           ReplyCase{"{\"Data\":{\"Result\":9}}", 0, 9},
                                           ReplyCase{"{\"Code\":\"1\",\"Data\":{\"Result\":\"-7\"}}", 1, -7},
                                           ReplyCase{"{\"Code\":1,\"Data\":[1]}", 1, 0},
                                           ReplyCase{"[1,2]", 0, 0}, ReplyCase{"not json", 0, 0},
                                           ReplyCase{"", 0, 0},
                                           ReplyCase{"{\"Code\":99999999999999}", 0, 0}));

TEST(ListReaders, RefuseListsOfTheWrongKind)
{
    EXPECT_EQ(personIdsFromReply(R"({"Code":1,"Data":{"PersonList":[{"PersonId":"a"},{"PersonId":"b"}]}})"),
              (std::vector<std::string>{"a", "b"}));
    // An object in place of the array, an entry without PersonId and a missing list each give no
    // result, not an empty or shortened list.
    EXPECT_FALSE(personIdsFromReply(R"({"Code":1,"Data":{"PersonList":{}}})"));
    EXPECT_FALSE(personIdsFromReply(R"({"Code":1,"Data":{"PersonList":[{"Id":"a"}]}})"));
    EXPECT_FALSE(personIdsFromReply(R"({"Code":1,"Data":{}})"));

    const auto records = attendanceFromReply(
        R"({"Code":1,"Data":{"list":[{"UserID":"p1","Name":"Ada","Time":"2026-01-05 08:01:02"},{"UserID":7,"Name":"B"}]}})");
    // Both assertions guard the accesses below: the first the optional, the second the indexes 0
    // and 1.
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].userId, "p1");
    EXPECT_EQ((*records)[0].time.year, 2026);
    EXPECT_EQ((*records)[0].time.second, 2);
    // A numeric UserID is turned into text, and the entry's missing Time leaves the date at zero
    // without failing the list.
    EXPECT_EQ((*records)[1].userId, "7");
    EXPECT_EQ((*records)[1].time.year, 0);
    // Time may be missing, as shown above, so it is the missing Name that refuses this whole list.
    EXPECT_FALSE(attendanceFromReply(R"({"Code":1,"Data":{"list":[{"UserID":"p1"}]}})"));
}

TEST(Times, RoundTripAndKeepShortYears)
{
    // The fourth and last values do not appear in the text: 3, 4, 5 after the first 0 are hour,
    // minute and second.
    const ZSDK_DateTime time{42, 1, 2, 0, 3, 4, 5, 0};
    EXPECT_EQ(formatTime(time), "42-01-02 03:04:05");
    const ZSDK_DateTime back = parseTime("42-01-02 03:04:05");
    EXPECT_EQ(back.year, 42);
    EXPECT_EQ(back.day, 2);
    EXPECT_EQ(back.second, 5);
    // A text that ends early keeps the fields read so far and leaves the rest at 0.
    EXPECT_EQ(parseTime("2021-03").month, 3);
    EXPECT_EQ(parseTime("2021-03").hour, 0);
}

struct TimeCase
{
    const char* text;
    // A 0 here stands for a field the reading never reached or could not take.
    int year, month, day, hour, minute, second;
};

class TimeTexts : public ::testing::TestWithParam<TimeCase>
{};

// Fields are filled from left to right until one does not fit, and nothing after that point is
// read. In "2026-01-05T08:01:02" the T ends the reading after day 5, so the clock stays 0. An
// oversized month also loses the day and clock behind it, while an oversized second loses only
// itself.
TEST_P(TimeTexts, GiveTheFieldsTheyHold)
{
    const TimeCase& c = GetParam();
    const ZSDK_DateTime time = parseTime(c.text);
    EXPECT_EQ(time.year, c.year);
    EXPECT_EQ(time.month, c.month);
    EXPECT_EQ(time.day, c.day);
    EXPECT_EQ(time.hour, c.hour);
    EXPECT_EQ(time.minute, c.minute);
    EXPECT_EQ(time.second, c.second);
}

// A device's attendance times are read as they come: blanks and signs as scanf takes them, and a
// number too large for any field (once undefined behaviour) ends the reading.
INSTANTIATE_TEST_SUITE_P(Attendance, TimeTexts,
                         ::testing::Values(TimeCase{"2026-01-05 08:01:02", 2026, 1, 5, 8, 1, 2},
                                           TimeCase{" 2026-1-5   8:1:2", 2026, 1, 5, 8, 1, 2},
                                           TimeCase{"2026-01-05T08:01:02", 2026, 1, 5, 0, 0, 0},
                                           TimeCase{"+2026-01-x5 08:01:02", 2026, 1, 0, 0, 0, 0},
                                           TimeCase{"2026-/01-05", 2026, 0, 0, 0, 0, 0},
                                           TimeCase{"2026-99999999999-05 08:01:02", 2026, 0, 0, 0, 0, 0},
                                           TimeCase{"2026-01-05 08:01:99999999999999999999", 2026, 1, 5, 8, 1,
                                                    0},
                                           TimeCase{"", 0, 0, 0, 0, 0, 0}));

} // namespace
