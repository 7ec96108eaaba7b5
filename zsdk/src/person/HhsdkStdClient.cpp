/*
 * Turns person operations into requests to the device's person database and reads the replies into
 * answers. An operation first sets its deadline and endpoint, then builds a body, posts it and
 * parses what came back. getPerson is the exception: it sets neither and runs on those of the
 * operation around it. Deadline, host and port are plain members shared by all operations, so
 * calls on one client must not overlap.
 */
#include "person/HhsdkStdClient.h"

#include "core/Log.h"
#include "core/Utils.h"

#include <algorithm>

namespace zsdk::person {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kDone = 1;

// Code 1 alone counts as carried out; 0 is the code this client itself gives to a reply it cannot
// use.
bool done(const ZSDK_STD_Reply& reply)
{
    return reply.errorCode == kDone;
}

// A reply of the device's that could not be used as announced: no usable reply (code 0), the
// device's result kept.
ZSDK_STD_Reply unusable(const ZSDK_STD_Reply& reply)
{
    return ZSDK_STD_Reply{0, reply.detailedCode};
}

// The reply of a body and, when the device carried the request out, what `parse` reads of it; a body
// that lacks it makes the reply unusable.
template <typename Parse>
auto readDone(const std::string& body, ZSDK_STD_Reply& reply, Parse parse) -> decltype(parse(body))
{
    // The reply is filled before anything can return, so the caller has the device's codes even
    // when no value comes back.
    reply = parseReply(body);
    if (!done(reply))
        return std::nullopt;
    auto value = parse(body);
    if (!value)
        reply = unusable(reply);
    return value;
}

} // namespace

HhsdkStdClient::HhsdkStdClient(std::shared_ptr<ZSDK_LoginInfoInternal> login, PersonClientContext context)
    : login_(std::move(login)), context_(std::move(context))
{}

// One deadline covers all requests of the operation. A negative operationMs counts as 0, which
// makes the first post give up without sending.
void HhsdkStdClient::begin()
{
    deadline_ = Clock::now() + std::chrono::milliseconds(std::max(context_.operationMs, 0));
}

void HhsdkStdClient::resolveEndpoint()
{
    if (!login_)
        return;
    if (login_->connectionKind != ZSDK_LoginInfoInternal::CloudDevice) {
        host_ = login_->host;
        port_ = kPersonPort;
        return;
    }
    // The relay look-up takes the login's mac as a number, and it is asked again for each
    // operation.
    const auto hardwareId = static_cast<uint64_t>(macToInt64(login_->mac));
    if (hardwareId == 0)
        return;
    std::optional<RelayEndpoint> relay;
    if (context_.relay)
        relay = context_.relay(hardwareId, kPersonPort, context_.relayTimeoutMs);
    // Without a fresh relay address the request fails: an address handed out for an earlier
    // session may by now lead elsewhere.
    host_ = relay ? relay->host : std::string();
    // Port 0 makes postRequest answer BadHost before it opens a socket.
    port_ = relay ? relay->port : 0;
    if (!relay)
        logLine("HhsdkStdClient: no relay address for the person database");
}

// Cuts the exchange's total time to what the operation has left: with 60000 ms allowed and 58000
// spent, a totalMs of 10000 becomes 2000. The connect and silence bounds stay as they are, because
// postRequest trims them against that total itself.
std::string HhsdkStdClient::post(const std::string& body)
{
    ExchangeTimeouts timeouts = context_.exchange;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0) {
        logLine("HhsdkStdClient: the operation ran out of time");
        return {};
    }
    timeouts.totalMs = static_cast<int32_t>(std::min<long long>(timeouts.totalMs, left));
    const ExchangeResult result =
        postRequest(host_, port_, body, timeouts, context_.limits, context_.resolver);
    if (!result.ok())
        logLine(std::string("HhsdkStdClient: request to the person database failed: ") +
                statusText(result.status));
    return result.body;
}

// A failed exchange arrives here as an empty body, so the caller sees whatever parseReply makes of
// empty text; the exchange status goes to the log only.
ZSDK_STD_Reply HhsdkStdClient::simple(const std::string& body)
{
    return parseReply(post(body));
}

// Fetches the ids of the page, then each person by id. A page of 20 ids takes 21 exchanges, one
// after another, all under the single deadline set here.
StdPersonsAnswer HhsdkStdClient::getPersons(int32_t personType, int32_t pageNumber, int32_t pageSize,
                                            int32_t withPhoto)
{
    begin();
    resolveEndpoint();
    StdPersonsAnswer answer;
    const std::optional<std::vector<std::string>> ids =
        readDone(post(personListBody(personType, pageNumber, pageSize)), answer.reply, personIdsFromReply);
    if (!ids)
        return answer;
    answer.persons.reserve(ids->size());
    for (const std::string& id : *ids) {
        StdPersonAnswer fetched = getPerson(personType, id, withPhoto);
        // A person that could not be read fails the page: an empty row would look like a person
        // and an edit of it would wipe the device's record.
        if (!done(fetched.reply)) {
            // Persons already read are dropped too. The answer then carries code 0 with the
            // detailed code of the person that failed, not that of the list request.
            answer.persons.clear();
            answer.reply = unusable(fetched.reply);
            return answer;
        }
        answer.persons.push_back(std::move(fetched.person));
    }
    return answer;
}

// Must not call begin itself: within getPersons that would give every person a fresh time
// allowance and leave the page unbounded. Callers from outside go through getPersonDetails, which
// sets deadline and endpoint first.
StdPersonAnswer HhsdkStdClient::getPerson(int32_t personType, const std::string& personId, int32_t withPhoto)
{
    StdPersonAnswer answer;
    const std::string body = post(getPersonBody(personType, personId, withPhoto));
    answer.reply = parseReply(body);
    if (!done(answer.reply))
        return answer;
    PersonRead read = personFromJson(body);
    if (!read.complete) {
        // A partly read person is no person: saving it back would wipe what was not read.
        traceLine("fromString error " + read.error);
        answer.reply = unusable(answer.reply);
        return answer;
    }
    answer.person = std::move(read.person);
    return answer;
}

StdPersonAnswer HhsdkStdClient::getPersonDetails(int32_t personType, const std::string& personId,
                                                 int32_t withPhoto)
{
    begin();
    resolveEndpoint();
    return getPerson(personType, personId, withPhoto);
}

// Counts by asking for page 1 with the largest int32 page size and taking the number of ids
// returned. When the request fails the count is left at its initial value, so the reply code has
// to be checked before the count is used.
StdCountAnswer HhsdkStdClient::getPersonsCount(int32_t personType)
{
    begin();
    resolveEndpoint();
    StdCountAnswer answer;
    const std::optional<std::vector<std::string>> ids =
        readDone(post(personListBody(personType, 1, 2147483647)), answer.reply, personIdsFromReply);
    if (!ids)
        return answer;
    // The clamp comes before the cast, so the narrowing cannot turn a huge size negative.
    answer.count = static_cast<int32_t>(std::min<std::size_t>(ids->size(), 2147483647));
    return answer;
}

// Shared by add and edit, which differ only in the action name. The person is taken by value so
// that the photo can be put into the copy; an empty photo argument keeps the one already in the
// record.
ZSDK_STD_Reply HhsdkStdClient::writePerson(ZSDK_STD_Person person, const std::string& photo,
                                           const char* action)
{
    begin();
    resolveEndpoint();
    if (!photo.empty())
        person.PersonInfo.PersonPhoto = photo;
    return simple(writePersonBody(person, action));
}

ZSDK_STD_Reply HhsdkStdClient::addPerson(ZSDK_STD_Person person, const std::string& photo)
{
    return writePerson(std::move(person), photo, "addPerson");
}

ZSDK_STD_Reply HhsdkStdClient::editPerson(ZSDK_STD_Person person, const std::string& photo)
{
    return writePerson(std::move(person), photo, "editPerson");
}

ZSDK_STD_Reply HhsdkStdClient::deletePerson(const ZSDK_STD_Person& person)
{
    begin();
    resolveEndpoint();
    return simple(deletePersonBody(person.PersonType, person.id));
}

// The type sent is the personType argument; the PersonType of the single records is not read. A
// null array or a count of 0 or less gives an empty id list.
ZSDK_STD_Reply HhsdkStdClient::deletePersons(int32_t personType, const ZSDK_STD_Person* persons,
                                             int32_t count)
{
    std::vector<std::string> ids;
    if (persons && count > 0) {
        ids.reserve(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            ids.push_back(persons[i].id);
    }
    begin();
    resolveEndpoint();
    return simple(deletePersonsBody(personType, ids));
}

// The underscore in begin_ matters: a parameter named begin would hide the method that starts the
// operation.
StdAttendanceAnswer HhsdkStdClient::requestAttendance(int32_t personType, int32_t pageNumber,
                                                      int32_t pageSize, const ZSDK_DateTime& begin_,
                                                      const ZSDK_DateTime& end)
{
    begin();
    resolveEndpoint();
    StdAttendanceAnswer answer;
    std::optional<std::vector<ZSDK_STD_AttendanceRecord>> records =
        readDone(post(attendanceBody(personType, pageNumber, pageSize, begin_, end)), answer.reply,
                 attendanceFromReply);
    if (!records)
        return answer;
    answer.records = std::move(*records);
    return answer;
}

} // namespace zsdk::person
