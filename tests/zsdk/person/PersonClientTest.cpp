// The person-database client against the simulator's person service of a face-recognising device:
// the requests byte for byte, the device's reply variants, a stalled device, the cloud relay, and
// the operations on persons with photos and on the attendance list.
#include "Poll.h"
#include "SiteFixture.h"
#include "cloud/LayerCloudClient.h"
#include "person/HhsdkStdClient.h"
#include "zsim/persons/PersonDatabaseService.h"
#include "zsim/persons/PersonStore.h"
#include "zsim/services/SimCloudService.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

using namespace zsdk::person;
using nlohmann::json;
using zsim::net::HttpReply;

namespace {

// The device, the cloud's device list and the relayed logins all use this one address, so the
// three must stay equal.
constexpr const char* kMac = "00:12:41:00:04:01";

// The photo flag decides whether the simulated person has a picture; the page test relies on w1
// having one and w3 having none.
json personEntry(const std::string& id, const std::string& name, bool photo)
{
    return {{"PersonId", id}, {"PersonName", name},       {"Sex", 1},       {"IDCard", "ID-" + id},
            {"Nation", "N"},  {"Birthday", "1990-01-01"}, {"Phone", "555"}, {"Address", "Street 1"},
            {"LimitTime", 0}, {"StartTime", ""},          {"EndTime", ""},  {"Label", "staff"},
            {"photo", photo}};
}

// Holds the people and records that the tests count on. The "white" list is read as person type 2
// and "vip" as type 3, so a fourth white person would break the relay test's count of 3 and the
// second page of the photo test.
json siteDocument()
{
    json device = zsim::testing::smallDevice("face1", 4, "camera", 1, 21);
    device["mac"] = kMac;
    device["persons"] = {
        {"white", json::array({personEntry("w1", "Ada", true), personEntry("w2", "Bo", true),
                               personEntry("w3", "Cy", false)})},
        {"vip", json::array({personEntry("v1", "Dee", true)})},
        {"attendance",
         json::array(
             {{{"UserID", "w1"}, {"Name", "Ada"}, {"Time", "2026-01-05 08:01:02"}, {"PersonType", 2}},
              {{"UserID", "w2"}, {"Name", "Bo"}, {"Time", "2026-01-05 08:30:00"}, {"PersonType", 2}},
              {{"UserID", "w1"}, {"Name", "Ada"}, {"Time", "2026-01-06 08:00:00"}, {"PersonType", 2}},
              {{"UserID", "v1"}, {"Name", "Dee"}, {"Time", "2026-01-05 09:00:00"}, {"PersonType", 3}}})}};
    return {{"devices", json::array({device})},
            {"cloud",
             {{"devices", json::array({{{"mac", kMac}, {"board", "B4"}}})},
              {"clientKeys", json::array({"00"})}}}};
}

// One running site serves the whole suite, so its person database carries over from test to test.
// A test that adds persons must delete them again, or later counts and pages change.
class PersonClient : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The suite owns this raw pointer: it is created once before the first test and deleted in
        // TearDownTestSuite.
        site_ = new zsim::testing::RunningSite(
            siteDocument(), {zsim::services::makeCloudService, zsim::persons::makePersonDatabaseService});
    }
    static void TearDownTestSuite()
    {
        delete site_;
        site_ = nullptr;
    }

    void SetUp() override
    {
        // The request record and the faults outlive a test, so both are cleared here; otherwise
        // request counts would include earlier traffic and a leftover stall could hit the next
        // test.
        service().clearRequests("face1");
        site_->device("face1").faults().clear();
    }

    static zsim::persons::PersonDatabaseService& service()
    {
        // The cast to a reference throws std::bad_cast if the service registered as "persons" has
        // another type, so a wrong setup fails at once.
        return dynamic_cast<zsim::persons::PersonDatabaseService&>(*site_->site().service("persons"));
    }
    static std::string host() { return site_->host("face1"); }

    static std::shared_ptr<ZSDK_LoginInfoInternal> directLogin()
    {
        auto login = std::make_shared<ZSDK_LoginInfoInternal>();
        login->protocol = 4;
        login->connectionKind = ZSDK_LoginInfoInternal::Direct;
        login->host = host();
        // This port is not used for person requests: the expected Host header names port 8011
        // whatever the login says.
        login->port = 36123;
        return login;
    }

    // ioMs bounds a silence on the connection, not the whole exchange; the bound on the whole
    // operation is operationMs, which keeps its default here.
    static PersonClientContext context(int32_t ioMs = 5000)
    {
        PersonClientContext context;
        context.exchange.connectMs = 2000;
        context.exchange.ioMs = ioMs;
        return context;
    }

    // Builds a new client on each call, so nothing a client remembers passes from one use to the
    // next.
    static HhsdkStdClient direct(int32_t ioMs = 5000) { return HhsdkStdClient(directLogin(), context(ioMs)); }

    static std::string lastRequest()
    {
        const auto requests = service().requests("face1");
        // Returns an empty string when nothing was received, so a comparison fails cleanly instead
        // of back() being called on an empty vector.
        return requests.empty() ? std::string() : requests.back();
    }

    static inline zsim::testing::RunningSite* site_ = nullptr;
};

// --- Requests byte for byte -----------------------------------------------------------------------

struct RequestCase
{
    const char* name;
    std::function<void(HhsdkStdClient&)> call;
    std::string body; // the JSON body the device must receive
};

// Wraps a body the way the client sends it. The line break after the body counts towards the
// length, hence the + 2: a body of 100 bytes is announced as 102. The second HOST is a placeholder
// for the device's address.
std::string framed(const std::string& body)
{
    return "POST /Request HTTP/1.1\r\nHOST: HOST:8011\r\ncontent-type: text/plain;charset=UTF-8\r\n"
           "content-length: " +
           std::to_string(body.size() + 2) + "\r\n\r\n" + body + "\r\n";
}

TEST_F(PersonClient, SendsEachRequestByteForByte)
{
    // The count case asks for page 1 with the largest int32_t, 2147483647, as page size, so a
    // single request covers the whole list. Spaces and line breaks are part of the expected text,
    // including the deeper indent of the attendance request.
    const RequestCase cases[] = {
        {"count", [](HhsdkStdClient& c) { c.getPersonsCount(2); },
         "{\n   \"Name\": \"personListRequest\",\n   \"Data\": {\n      \"Action\": \"getPersonList\",\n"
         "      \"PersonType\": 2,\n      \"PageNo\": 1,\n      \"PageSize\": 2147483647\n   }\n}"},
        {"details", [](HhsdkStdClient& c) { c.getPersonDetails(3, "v1", 1); },
         "{\n   \"Name\": \"personListRequest\",\n   \"Data\": {\n      \"Action\": \"getPerson\",\n"
         "      \"PersonType\": 3,\n      \"PersonId\": \"v1\",\n      \"GetPhoto\": 1\n   }\n}"},
        {"delete unknown",
         [](HhsdkStdClient& c) {
             // No list holds this id, so the shared database stays as it is; only the request
             // matters, and the reply is ignored.
             ZSDK_STD_Person p;
             p.id = "nobody";
             p.PersonType = ZSDK_STD_PERSON_VIP;
             c.deletePerson(p);
         },
         "{\n   \"Name\": \"personListRequest\",\n   \"Data\": {\n      \"Action\": \"deletePerson\",\n"
         "      \"PersonType\": 3,\n      \"PersonId\": \"nobody\"\n   }\n}"},
        {"delete none", [](HhsdkStdClient& c) { c.deletePersons(2, nullptr, 0); },
         "{\n   \"Name\": \"personListRequest\",\n   \"Data\": {\n      \"Action\": "
         "\"deletePersonListPart\",\n"
         "      \"PersonType\": 2,\n      \"PersonInfoList\": []\n   }\n}"},
        {"attendance",
         [](HhsdkStdClient& c) {
             // The fourth field, between day and hour, does not appear in the text: {2021, 3, 5,
             // 0, 7, 8, 9, 0} is sent as "2021-03-05 07:08:09".
             c.requestAttendance(2, 1, 10, ZSDK_DateTime{2021, 3, 5, 0, 7, 8, 9, 0},
                                 ZSDK_DateTime{2021, 3, 6, 0, 0, 0, 0, 0});
         },
         "{\n   \"Name\": \"hisComListRequest\",\n   \"Data\": {\n       \"PageNo\": 1,\n       "
         "\"PageSize\": 10,\n"
         "       \"PersonType\": 2,\n       \"TimeBegin\": \"2021-03-05 07:08:09\",\n"
         "       \"TimeEnd\": \"2021-03-06 00:00:00\"\n   }\n}"},
    };
    for (const RequestCase& c : cases) {
        // Each case starts from an empty record, so the count of one below proves that the call
        // sent no extra request.
        service().clearRequests("face1");
        HhsdkStdClient client = direct();
        c.call(client);
        std::string expected = framed(c.body);
        // Searching for "HOST:8011" skips the header name, which is followed by a colon and a
        // blank. Only the four letters are replaced, so the port stays.
        expected.replace(expected.find("HOST:8011"), 4, host());
        EXPECT_EQ(lastRequest(), expected) << c.name;
        EXPECT_EQ(service().requests("face1").size(), 1u) << c.name;
    }
}

TEST_F(PersonClient, WritesAPersonWithTheGivenPhotoOrItsOwn)
{
    ZSDK_STD_Person person;
    person.id = "tmp-photo";
    person.PersonType = ZSDK_STD_PERSON_WHITE_LIST;
    person.PersonInfo.PersonName = "Temp";
    person.PersonInfo.PersonPhoto = "b3du";
    HhsdkStdClient client = direct();
    // With an empty photo argument the person's own PersonPhoto is sent; the edit below passes a
    // photo, and that one wins.
    ASSERT_EQ(client.addPerson(person, "").errorCode, 1);
    const std::string request = lastRequest();
    ASSERT_EQ(request.rfind("POST /Request HTTP/1.1\r\nHOST: " + host() + ":8011\r\n", 0), 0u);
    // The + 4 steps over the blank line's \r\n\r\n. The line break left at the end of the body
    // does no harm to json::parse, which accepts trailing white space.
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(body.substr(body.size() - 2), "\r\n");
    const json sent = json::parse(body);
    EXPECT_EQ(sent.at("Name"), "personListRequest");
    EXPECT_EQ(sent.at("Data").at("Action"), "addPerson");
    EXPECT_EQ(sent.at("Data").at("PersonInfo").at("PersonPhoto"), "b3du");
    // SaveTime is left out of what the client sends, although persons read from the device carry
    // one.
    EXPECT_FALSE(sent.at("Data").at("PersonInfo").contains("SaveTime"));

    ASSERT_EQ(client.editPerson(person, "Z2l2ZW4=").errorCode, 1);
    const std::string edit = lastRequest();
    EXPECT_EQ(
        json::parse(edit.substr(edit.find("\r\n\r\n") + 4)).at("Data").at("PersonInfo").at("PersonPhoto"),
        "Z2l2ZW4=");
    // Takes the person out of the shared database again, so that later counts and pages of list 2
    // still hold.
    EXPECT_EQ(client.deletePerson(person).errorCode, 1);
}

// --- Reply variants -------------------------------------------------------------------------------

// A device that stalls does so for far longer than the client's bounds, and a request that keeps to
// its bounds ends far sooner: a busy machine has seconds between the two, and a client that waits
// for the device still fails.
constexpr int kStallMs = 20000;
// Eight seconds lies well above the bounds of 300, 400 and 1000 ms that the tests set, and well
// below the stall of 20000 ms.
constexpr std::chrono::milliseconds kWithinBounds{8000};

// The bytes form the whole reply, status line and headers included, so a test can send a wrong
// length or none at all.
HttpReply raw(const std::string& bytes, int stallMs = 0)
{
    HttpReply reply;
    reply.delivery = HttpReply::Delivery::Raw;
    reply.body = bytes;
    reply.stallMs = stallMs;
    return reply;
}

// code is the expected errorCode and result the expected detailedCode.
struct VariantCase
{
    const char* name;
    HttpReply reply;
    int32_t code;
    int32_t result;
};

TEST_F(PersonClient, ReadsOrRefusesEachReplyVariant)
{
    const std::string ok = R"({"Code":1,"Data":{"Result":0}})";
    // Two kinds of failure are told apart. When the reply is readable JSON, the device's Result is
    // passed on even if Code is 0 or missing (5 and 3 below). When the reply itself is unusable,
    // both values are 0. The text in ok is valid JSON of 30 bytes, so "body cut short" must be
    // refused for its announced length of 80, not for its content.
    const VariantCase cases[] = {
        {"as announced",
         raw("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(ok.size()) + "\r\n\r\n" + ok), 1, 0},
        {"lower-case length, no blank",
         raw("HTTP/1.1 200 OK\r\ncontent-length:" + std::to_string(ok.size()) + "\r\n\r\n" + ok), 1, 0},
        {"device refuses", HttpReply::json(R"({"Code":0,"Data":{"Result":5}})"), 0, 5},
        {"no code", HttpReply::json(R"({"Data":{"Result":3}})"), 0, 3},
        {"no length", raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + ok), 0, 0},
        {"body cut short", raw("HTTP/1.1 200 OK\r\nContent-Length: 80\r\n\r\n" + ok), 0, 0},
        {"not JSON", raw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"), 0, 0},
        {"closed at once", HttpReply{200, {}, {}, HttpReply::Delivery::CloseWithoutReply, 0}, 0, 0},
        {"header beyond bound",
         raw("HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'a') + "\r\nContent-Length: 2\r\n\r\n{}"), 0, 0},
        {"body beyond bound", raw("HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n" + ok, kStallMs), 0,
         0},
    };
    for (const VariantCase& c : cases) {
        // One queued reply serves one request, and deletePerson sends exactly one, so replies and
        // cases stay in step.
        service().queueReply("face1", c.reply);
        ZSDK_STD_Person person;
        person.id = "nobody";
        const auto started = std::chrono::steady_clock::now();
        const ZSDK_STD_Reply reply = direct(1000).deletePerson(person);
        EXPECT_EQ(reply.errorCode, c.code) << c.name;
        EXPECT_EQ(reply.detailedCode, c.result) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, kWithinBounds) << c.name;
    }
}

TEST_F(PersonClient, AStalledDeviceEndsTheRequestWithinTheSilenceBound)
{
    zsim::OperationFault stall;
    stall.delayMs = kStallMs;
    // The fault applies to a single request, so the second half of the test meets only its queued
    // reply.
    stall.count = 1;
    site_->device("face1").faults().setOperation("persons", stall);
    auto started = std::chrono::steady_clock::now();
    StdCountAnswer count = direct(300).getPersonsCount(2);
    EXPECT_EQ(count.reply.errorCode, 0);
    // A failed request leaves the count at 0, so a caller must look at errorCode to tell it from
    // an empty list.
    EXPECT_EQ(count.count, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kWithinBounds);

    // Silent in the middle of the body.
    service().queueReply("face1",
                         raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"Code\":1,", kStallMs));
    // The clock is restarted, so the second request is measured on its own.
    started = std::chrono::steady_clock::now();
    count = direct(300).getPersonsCount(2);
    EXPECT_EQ(count.reply.errorCode, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kWithinBounds);
}

TEST_F(PersonClient, ADeviceThatTricklesIsCutOffByTheOperationBound)
{
    // Each byte comes well within the silence bound, but the whole reply never does.
    service().queueReply("face1", raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{", kStallMs));
    // The silence bound is raised to the length of the stall, so only the 400 ms operation bound
    // can end the request in time.
    PersonClientContext bounded = context(kStallMs);
    bounded.operationMs = 400;
    HhsdkStdClient client(directLogin(), bounded);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.getPersonsCount(2).reply.errorCode, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kWithinBounds);
}

// --- Persons and attendance -----------------------------------------------------------------------

TEST_F(PersonClient, AHostNameThatResolvesSlowlyIsBoundByTheConnectTimeOut)
{
    // A relay's host name whose name server does not answer: the request gives up within the
    // connect time-out instead of waiting for the resolver (under the layer's lock).
    struct Resolution
    {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        std::atomic<bool> returned{false};
    };
    // Shared ownership matters here: the request gives up while the resolver is still waiting, so
    // the resolver may go on using this state after the test function has returned. The lambda's
    // own copy of the pointer keeps it alive.
    auto resolution = std::make_shared<Resolution>();
    PersonClientContext slow = context();
    slow.exchange.connectMs = 200;
    slow.resolver = [resolution](const std::string&, in_addr&) {
        std::unique_lock lock(resolution->mutex);
        // Waits far longer than the 200 ms connect time-out, yet ends after 10 seconds even if it
        // is never released. The predicate guards against spurious wake-ups and against a release
        // that came before the wait began.
        resolution->released.wait_for(lock, std::chrono::seconds(10), [&] { return resolution->release; });
        resolution->returned = true;
        return false;
    };
    auto login = directLogin();
    // Names under .invalid are reserved and never exist, so no real host can be reached by
    // accident.
    login->host = "person-db.invalid";
    HhsdkStdClient client(login, slow);
    const StdCountAnswer count = client.getPersonsCount(2);
    EXPECT_EQ(count.reply.errorCode, 0);
    // Must be read before the release below: a resolver that has not returned by now proves that
    // the request did not wait for it.
    EXPECT_FALSE(resolution->returned.load()) << "the request waited for the resolver";
    {
        // The flag is set under the mutex, so the change cannot slip in between the resolver's
        // check of the predicate and its going to sleep.
        std::lock_guard lock(resolution->mutex);
        resolution->release = true;
    }
    resolution->released.notify_all();
}

TEST_F(PersonClient, ReadsAPageOfPersonsWithPhotos)
{
    // The arguments are list 2, page 1, two persons per page, with photos.
    const StdPersonsAnswer page = direct().getPersons(2, 1, 2, 1);
    ASSERT_EQ(page.reply.errorCode, 1);
    ASSERT_EQ(page.persons.size(), 2u);
    EXPECT_EQ(page.persons[0].id, "w1");
    EXPECT_EQ(page.persons[0].PersonInfo.PersonName, "Ada");
    EXPECT_EQ(page.persons[0].PersonInfo.PersonPhoto.rfind("/9j/", 0), 0u) << "a Base64 JPEG picture";
    EXPECT_FALSE(page.persons[0].PersonInfo.SaveTime.empty());
    EXPECT_EQ(page.persons[1].id, "w2");
    // One list request and one request per person.
    EXPECT_EQ(service().requests("face1").size(), 3u);

    // The list has three persons, so page 2 at two per page holds only w3. The last argument, 0,
    // asks for no photos.
    const StdPersonsAnswer second = direct().getPersons(2, 2, 2, 0);
    ASSERT_EQ(second.reply.errorCode, 1);
    ASSERT_EQ(second.persons.size(), 1u);
    EXPECT_EQ(second.persons[0].id, "w3");
    EXPECT_TRUE(second.persons[0].PersonInfo.PersonPhoto.empty());
}

TEST_F(PersonClient, APersonThatCannotBeReadWhollyFailsThePage)
{
    json info = {{"PersonId", "a"}, {"PersonName", "A"}, {"Sex", 1},        {"IDCard", ""},
                 {"Nation", ""},    {"Birthday", ""},    {"Phone", ""},     {"Address", ""},
                 {"SaveTime", "x"}, {"LimitTime", 0},    {"StartTime", ""}, {"EndTime", ""},
                 {"Label", "staff"}};
    // Differs from the complete person in its id and in the missing SaveTime, which alone makes it
    // unreadable.
    json broken = info;
    broken["PersonId"] = "b";
    broken.erase("SaveTime");
    // Replies are used in the order they are queued, so they must follow the client's requests:
    // the list first, then the details of "a", then those of "b".
    service().queueReply(
        "face1", HttpReply::json(
                     R"({"Code":1,"Data":{"Result":0,"PersonList":[{"PersonId":"a"},{"PersonId":"b"}]}})"));
    service().queueReply(
        "face1",
        HttpReply::json(
            json{{"Code", 1}, {"Data", {{"Result", 0}, {"PersonType", 2}, {"PersonInfo", info}}}}.dump()));
    service().queueReply(
        "face1",
        HttpReply::json(
            json{{"Code", 1}, {"Data", {{"Result", 0}, {"PersonType", 2}, {"PersonInfo", broken}}}}.dump()));
    const StdPersonsAnswer page = direct().getPersons(2, 1, 20, 1);
    EXPECT_NE(page.reply.errorCode, 1);
    // Person "a" was read in full but is dropped as well: a page is either complete or empty.
    EXPECT_TRUE(page.persons.empty());

    service().queueReply(
        "face1",
        HttpReply::json(
            json{{"Code", 1}, {"Data", {{"Result", 0}, {"PersonType", 2}, {"PersonInfo", broken}}}}.dump()));
    // Every queued reply says Code 1 and Result 0, so the failure comes from the client's own
    // check of the person, not from the device.
    const StdPersonAnswer one = direct().getPersonDetails(2, "b", 1);
    EXPECT_NE(one.reply.errorCode, 1);
    EXPECT_TRUE(one.person.id.empty());
    EXPECT_TRUE(one.person.PersonInfo.PersonName.empty()) << "no half-read person is handed out";
}

TEST_F(PersonClient, AddsEditsSearchesAndDeletesPersonsWithPhotos)
{
    HhsdkStdClient client = direct();
    // The count is taken from the device, and later checks are relative to it, so the test does
    // not depend on how many persons list 3 holds at the start.
    const int32_t before = client.getPersonsCount(3).count;
    ZSDK_STD_Person person;
    person.PersonType = ZSDK_STD_PERSON_VIP;
    person.id = "vip-new";
    person.PersonInfo.PersonName = "Eve";
    person.PersonInfo.Sex = 2;
    person.PersonInfo.Label = "guest";
    person.PersonInfo.PersonExtension.PersonParam2 = 7;
    ASSERT_EQ(client.addPerson(person, "/9j/cGhvdG8=").errorCode, 1);
    // A second add with the same id is refused, and the reason arrives in detailedCode. The count
    // on the next line has therefore grown by one, not two.
    EXPECT_EQ(client.addPerson(person, "").detailedCode, zsim::persons::kResultExists);
    EXPECT_EQ(client.getPersonsCount(3).count, before + 1);

    StdPersonAnswer read = client.getPersonDetails(3, "vip-new", 1);
    ASSERT_EQ(read.reply.errorCode, 1);
    EXPECT_EQ(read.person.PersonInfo.PersonName, "Eve");
    EXPECT_EQ(read.person.PersonInfo.PersonPhoto, "/9j/cGhvdG8=");
    EXPECT_EQ(read.person.PersonInfo.PersonExtension.PersonParam2, 7);
    EXPECT_FALSE(read.person.PersonInfo.SaveTime.empty());

    // The edit form sends what it read back, with a name changed and no new photo.
    ZSDK_STD_Person edited = read.person;
    // The person read back still carries its photo, and an empty photo argument sends that one, so
    // the picture survives a change of name.
    edited.PersonInfo.PersonName = "Eve Two";
    ASSERT_EQ(client.editPerson(edited, "").errorCode, 1);
    read = client.getPersonDetails(3, "vip-new", 1);
    EXPECT_EQ(read.person.PersonInfo.PersonName, "Eve Two");
    EXPECT_EQ(read.person.PersonInfo.PersonPhoto, "/9j/cGhvdG8=");

    // The copy keeps the VIP type, so both persons are in list 3 and one deletePersons call for
    // that list removes them.
    ZSDK_STD_Person second = person;
    second.id = "vip-new-2";
    ASSERT_EQ(client.addPerson(second, "").errorCode, 1);
    const ZSDK_STD_Person both[] = {person, second};
    ASSERT_EQ(client.deletePersons(3, both, 2).errorCode, 1);
    EXPECT_EQ(client.getPersonsCount(3).count, before);
    // The deleted person is reported by its own detailed code, which tells a missing person from a
    // failed exchange.
    EXPECT_EQ(client.getPersonDetails(3, "vip-new", 1).reply.detailedCode,
              zsim::persons::kResultNoSuchPerson);
    // The database is the device's state.
    EXPECT_TRUE(site_->device("face1").section("persons").at("lists").contains("3"));
}

TEST_F(PersonClient, ListsAttendanceInTheRangeOfTheList)
{
    // Of the four records, the one of 6 January is out of range and that of v1 belongs to type 3,
    // which leaves w1 and w2.
    const StdAttendanceAnswer day = direct().requestAttendance(
        2, 1, 10, ZSDK_DateTime{2026, 1, 5, 0, 0, 0, 0, 0}, ZSDK_DateTime{2026, 1, 5, 0, 23, 59, 59, 0});
    ASSERT_EQ(day.reply.errorCode, 1);
    ASSERT_EQ(day.records.size(), 2u);
    EXPECT_EQ(day.records[0].userId, "w1");
    EXPECT_EQ(day.records[0].name, "Ada");
    EXPECT_EQ(day.records[0].time.hour, 8);
    EXPECT_EQ(day.records[0].time.second, 2);
    EXPECT_EQ(day.records[1].userId, "w2");

    // Over the whole month, list 2 has three records in the order w1, w2, w1. With one record per
    // page, page 2 is the one of w2.
    const StdAttendanceAnswer page2 = direct().requestAttendance(
        2, 2, 1, ZSDK_DateTime{2026, 1, 1, 0, 0, 0, 0, 0}, ZSDK_DateTime{2026, 2, 1, 0, 0, 0, 0, 0});
    ASSERT_EQ(page2.records.size(), 1u);
    EXPECT_EQ(page2.records[0].userId, "w2");
}

// --- Cloud relay ----------------------------------------------------------------------------------

TEST_F(PersonClient, ReachesACloudDeviceThroughTheRelay)
{
    // The base addresses are read from the running cloud service, so the settings always match
    // where it listens.
    const json cloud = site_->site().service("cloud")->stateJson();
    zsdk::cloud::CloudSettings settings;
    settings.cloudLoginBaseUrl = cloud.at("accountBaseUrl");
    settings.deviceManagementBaseUrl = cloud.at("deviceManagementBaseUrl");
    settings.requestTimeout = std::chrono::seconds(5);

    // No host is set: the client has only the MAC address and must get the endpoint from the relay
    // callback.
    auto login = std::make_shared<ZSDK_LoginInfoInternal>();
    login->protocol = 4;
    login->connectionKind = ZSDK_LoginInfoInternal::CloudDevice;
    login->mac = kMac;
    PersonClientContext relayed = context();
    // The settings are captured by value, so the callback holds no reference to a local variable.
    // It returns nullopt when no address is given, which the client treats as a failed request.
    relayed.relay = [settings](uint64_t hwid, uint16_t port,
                               int32_t timeoutMs) -> std::optional<RelayEndpoint> {
        RelayEndpoint endpoint;
        zsdk::cloud::LayerCloudClient client(settings);
        if (!client.requestRelayFor(hwid, port, timeoutMs, endpoint.host, endpoint.port))
            return std::nullopt;
        return endpoint;
    };
    HhsdkStdClient client(login, relayed);
    const StdCountAnswer count = client.getPersonsCount(2);
    ASSERT_EQ(count.reply.errorCode, 1);
    EXPECT_EQ(count.count, 3);
    EXPECT_EQ(client.host(), "127.0.0.1");
    // The port differs from the device's own 8011, which shows that the request went through the
    // relay; the Host header must name this relay port too.
    EXPECT_NE(client.port(), 8011);
    EXPECT_NE(lastRequest().find("HOST: 127.0.0.1:" + std::to_string(client.port()) + "\r\n"),
              std::string::npos);
}

TEST_F(PersonClient, AFailedRelayLookupSendsNothing)
{
    auto login = std::make_shared<ZSDK_LoginInfoInternal>();
    login->connectionKind = ZSDK_LoginInfoInternal::CloudDevice;
    login->mac = kMac;
    int lookups = 0;
    PersonClientContext relayed = context();
    // The first lookup returns the device's own address, so the first request succeeds; each later
    // one finds nothing. Capturing by reference is fine because lookups is declared before the
    // client and so outlives it.
    relayed.relay = [&](uint64_t, uint16_t port, int32_t) -> std::optional<RelayEndpoint> {
        ++lookups;
        EXPECT_EQ(port, 8011);
        if (lookups == 1)
            return RelayEndpoint{host(), 8011};
        return std::nullopt;
    };
    HhsdkStdClient client(login, relayed);
    EXPECT_EQ(client.getPersonsCount(2).reply.errorCode, 1);
    // Clears the successful first request, so that an empty record below speaks for the second one
    // alone.
    service().clearRequests("face1");
    // The earlier relay address is not reused once the service has no address for the device.
    EXPECT_EQ(client.getPersonsCount(2).reply.errorCode, 0);
    EXPECT_TRUE(service().requests("face1").empty());
    // Two requests made two lookups, so the client asks the relay anew for each request.
    EXPECT_EQ(lookups, 2);
}

} // namespace

namespace {

TEST(PersonDatabaseOfAMovedDevice, FollowsTheDeviceToItsNewAddress)
{
    json device = zsim::testing::smallDevice("mover", 4, "camera", 1, 30);
    device["persons"] = {{"white", json::array({personEntry("m1", "Mo", false)})}};
    // This test runs its own site, because moving a device of the shared one would break the tests
    // that use its address.
    zsim::testing::RunningSite site({{"devices", json::array({device})}},
                                    {zsim::persons::makePersonDatabaseService});
    const std::string before = site.host("mover");
    // Keeps everything up to and including the last dot and puts 200 in place of the final number,
    // so the new address stays in the same network.
    const std::string after = before.substr(0, before.rfind('.') + 1) + "200";
    site.device("mover").setNetworkSettings({{"address", after}});

    auto login = std::make_shared<ZSDK_LoginInfoInternal>();
    login->connectionKind = ZSDK_LoginInfoInternal::Direct;
    login->host = after;
    PersonClientContext context;
    // Short bounds keep a failed attempt from using up the three seconds allowed for the polling
    // below.
    context.exchange.connectMs = 500;
    context.exchange.ioMs = 1000;
    HhsdkStdClient client(login, context);
    StdCountAnswer count;
    // The service may need a moment to listen at the new address, so the request is repeated every
    // 50 ms until it succeeds. The last answer stays in count for the checks that follow.
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            count = client.getPersonsCount(2);
            return count.reply.errorCode == 1;
        },
        std::chrono::seconds(3), std::chrono::milliseconds(50)));
    EXPECT_EQ(count.reply.errorCode, 1);
    EXPECT_EQ(count.count, 1);
    // The service must also report the new address as its endpoint, not merely answer there.
    EXPECT_EQ(site.site().service("persons")->endpoints().at(0).address, after);
}

} // namespace
