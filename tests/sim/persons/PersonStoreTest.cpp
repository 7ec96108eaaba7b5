// The simulated person database of a face-recognising device: what it answers to each request,
// refusals included, and how its state changes.
#include "zsim/persons/PersonStore.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using nlohmann::json;
using namespace zsim::persons;

// Builds a complete person whose values follow from id: "a" gives the name "Na" and the photo
// "/9j/a". Sex is text here on purpose of the state test below, which expects it to be stored as
// the integer 1. Callers blank or change single fields for the case they need.
json person(const std::string& id)
{
    return {{"PersonId", id},
            {"PersonName", "N" + id},
            {"Sex", "1"},
            {"IDCard", ""},
            {"Nation", ""},
            {"Birthday", ""},
            {"Phone", ""},
            {"Address", ""},
            {"LimitTime", 0},
            {"StartTime", ""},
            {"EndTime", ""},
            {"Label", ""},
            {"PersonPhoto", "/9j/" + id}};
}

// Requests name a list by number, and the tests find "white" under "2" and "vip" under "3", while
// the key "7" is kept as it is. The second entry of "7" has only an id, so that list starts with
// one person instead of two. There is no "generated" section, so the photo maker is null.
json state()
{
    return initialPersonState(
        {{"white", json::array({person("a"), person("b"), person("c")})},
         {"vip", json::array({person("v")})},
         {"7", json::array({person("x"), {{"PersonId", "broken"}}})},
         {"attendance", json::array({{{"UserID", "a"}, {"Name", "Na"}, {"Time", "2026-01-05 08:00:00"}}})}},
        nullptr);
}

// Returns text, not JSON, because answerPersonRequest takes the body unparsed; that also lets the
// table pass bodies that are not valid JSON.
std::string request(const std::string& name, json data)
{
    return json{{"Name", name}, {"Data", std::move(data)}}.dump();
}

// One row of the table. A request that succeeds has code 1 and result 0; a refused one has code 0
// and one of the kResult constants. The text in what also becomes the name of the test.
struct Case
{
    const char* what;
    std::string body;
    int code;
    int result;
};

class PersonStore : public ::testing::TestWithParam<Case>
{};

TEST_P(PersonStore, AnswersWithCodeAndResult)
{
    // Each row gets its own state, because answerPersonRequest may change the one it is given;
    // rows therefore don't depend on their order.
    json s = state();
    const json answer = answerPersonRequest(s, GetParam().body, "2026-02-01 10:00:00");
    EXPECT_EQ(answer.at("Code"), GetParam().code) << answer;
    EXPECT_EQ(answer.at("Data").at("Result"), GetParam().result) << answer;
}

// Persons are looked up within the list that PersonType names. That is why person("a") serves two
// refusals: it is already in list 2, so adding it there fails with kResultExists, but it is not in
// list 3, so editing it there fails with kResultNoSuchPerson. Numbers sent as text, such as "3"
// and "1", are accepted like numbers.
INSTANTIATE_TEST_SUITE_P(
    Requests, PersonStore,
    ::testing::Values(
        Case{"list",
             request("personListRequest",
                     {{"Action", "getPersonList"}, {"PersonType", 2}, {"PageNo", 1}, {"PageSize", 2}}),
             1, 0},
        Case{"list, kind as text",
             request("personListRequest",
                     {{"Action", "getPersonList"}, {"PersonType", "3"}, {"PageNo", "1"}, {"PageSize", 9}}),
             1, 0},
        Case{"list without page",
             request("personListRequest", {{"Action", "getPersonList"}, {"PersonType", 2}}), 0,
             kResultBadRequest},
        Case{"unknown person",
             request("personListRequest", {{"Action", "getPerson"}, {"PersonType", 2}, {"PersonId", "zz"}}),
             0, kResultNoSuchPerson},
        Case{"add twice",
             request("personListRequest",
                     {{"Action", "addPerson"}, {"PersonType", 2}, {"PersonInfo", person("a")}}),
             0, kResultExists},
        Case{"add incomplete",
             request("personListRequest",
                     {{"Action", "addPerson"}, {"PersonType", 2}, {"PersonInfo", {{"PersonId", "q"}}}}),
             0, kResultBadPerson},
        Case{"add without id",
             request("personListRequest",
                     {{"Action", "addPerson"}, {"PersonType", 2}, {"PersonInfo", person("")}}),
             0, kResultBadPerson},
        Case{"edit unknown",
             request("personListRequest",
                     {{"Action", "editPerson"}, {"PersonType", 3}, {"PersonInfo", person("a")}}),
             0, kResultNoSuchPerson},
        Case{"delete list not array",
             request("personListRequest",
                     {{"Action", "deletePersonListPart"}, {"PersonType", 2}, {"PersonInfoList", "a"}}),
             0, kResultBadRequest},
        Case{"unknown action", request("personListRequest", {{"Action", "dropAll"}, {"PersonType", 2}}), 0,
             kResultBadRequest},
        Case{"unknown request", request("other", json::object()), 0, kResultBadRequest},
        Case{"attendance without times",
             request("hisComListRequest", {{"PageNo", 1}, {"PageSize", 5}, {"PersonType", 2}}), 0,
             kResultBadRequest},
        Case{"not JSON", "{\"Name\":", 0, kResultBadRequest},
        Case{"no Data", "{\"Name\":\"personListRequest\"}", 0, kResultBadRequest}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "list, kind
        // as text" becomes "list__kind_as_text". Two rows whose texts differ only in punctuation
        // would collide, so keep them distinct after the replacement.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The steps share one state and build on each other: list 2 starts as a, b, c, then n is added, a
// is edited, page 2 is read and a is deleted. Moving a step changes the sizes and positions
// expected after it.
TEST(PersonStoreState, StartsFromTheSiteAndKeepsChanges)
{
    json s = state();
    EXPECT_EQ(s["lists"]["2"].size(), 3u);
    EXPECT_EQ(s["lists"]["7"].size(), 1u) << "an incomplete person of the site file is left out";
    EXPECT_EQ(s["lists"]["2"][0]["Sex"], 1) << "integers as the device keeps them";

    json added = person("n");
    // A new person may come with an empty photo, provided the key is there; the table shows that
    // an object with missing keys is refused.
    added["PersonPhoto"] = "";
    ASSERT_EQ(
        answerPersonRequest(
            s,
            request("personListRequest", {{"Action", "addPerson"}, {"PersonType", 2}, {"PersonInfo", added}}),
            "2026-02-01 10:00:00")["Code"],
        1);
    // The time comes in as an argument and not from a clock, so the stored value can be compared
    // exactly. The new person goes to the end of the list.
    EXPECT_EQ(s["lists"]["2"].back()["SaveTime"], "2026-02-01 10:00:00");

    // An edit without a photo keeps the device's; one with a photo replaces it.
    json edit = person("a");
    edit["PersonPhoto"] = "";
    edit["PersonName"] = "Renamed";
    answerPersonRequest(
        s, request("personListRequest", {{"Action", "editPerson"}, {"PersonType", 2}, {"PersonInfo", edit}}),
        "t");
    EXPECT_EQ(s["lists"]["2"][0]["PersonName"], "Renamed");
    EXPECT_EQ(s["lists"]["2"][0]["PersonPhoto"], "/9j/a");

    // The list now holds a, b, c, n. Pages count from 1, so page 2 of size 2 starts at the third
    // person, c, and also holds n.
    const json page = answerPersonRequest(
        s,
        request("personListRequest",
                {{"Action", "getPersonList"}, {"PersonType", 2}, {"PageNo", 2}, {"PageSize", 2}}),
        "t");
    ASSERT_EQ(page["Data"]["PersonList"].size(), 2u);
    EXPECT_EQ(page["Data"]["PersonList"][0]["PersonId"], "c");

    // With GetPhoto 0 the key is left out altogether, not sent with an empty value.
    const json noPhoto = answerPersonRequest(
        s,
        request("personListRequest",
                {{"Action", "getPerson"}, {"PersonType", 2}, {"PersonId", "b"}, {"GetPhoto", 0}}),
        "t");
    EXPECT_FALSE(noPhoto["Data"]["PersonInfo"].contains("PersonPhoto"));

    // The id "zz" is not in the list. It must not stop the deletion of a in the same request, so
    // four persons become three.
    answerPersonRequest(
        s,
        request("personListRequest",
                {{"Action", "deletePersonListPart"},
                 {"PersonType", 2},
                 {"PersonInfoList", json::array({{{"PersonId", "a"}}, {{"PersonId", "zz"}}})}}),
        "t");
    EXPECT_EQ(s["lists"]["2"].size(), 3u) << "a, b, c, n less a";
}

// Inputs of one, two and three bytes cover the padding cases: two, one and no equals signs. The
// last input has bytes above 127, which a signed char would turn negative; its bits split into 63,
// 63 and 56, giving "//4".
TEST(PersonStoreState, Base64)
{
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64(std::string("\xff\xfe", 2)), "//4=");
}

TEST(PersonStoreState, GeneratedPersonsLengthenAListEachWithItsOwnIdAndPhoto)
{
    // The 44 generated persons come on top of the one listed, hence 45. A count of zero and a key
    // that names no list used here must not keep the state from being built.
    const json site{{"vip", json::array({person("v")})}, {"generated", {{"vip", 44}, {"2", 0}, {"bad", 3}}}};
    json s = initialPersonState(site, [](const std::string& label) { return "JPEG:" + label; });
    const json& vip = s["lists"]["3"];
    ASSERT_EQ(vip.size(), 45u);
    std::set<std::string> ids;
    for (const json& entry : vip) {
        ids.insert(entry["PersonId"].get<std::string>());
        if (entry["PersonId"] != "v") {
            EXPECT_EQ(entry["PersonPhoto"], "JPEG:" + entry["PersonName"].get<std::string>());
        }
    }
    // A set drops duplicates, so 45 entries mean that no generated id repeats another or the
    // listed "v".
    EXPECT_EQ(ids.size(), 45u);
    // Three pages of 20.
    const json third = answerPersonRequest(
        s,
        request("personListRequest",
                {{"Action", "getPersonList"}, {"PersonType", 3}, {"PageNo", 3}, {"PageSize", 20}}),
        "t");
    // Pages 1 and 2 take 40 of the 45 persons, so the last page is short and holds the remaining
    // 5.
    EXPECT_EQ(third["Data"]["PersonList"].size(), 5u) << third.dump().substr(0, 300);
}

} // namespace
