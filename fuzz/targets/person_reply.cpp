// The person database's replies: the HTTP framing of a response (whole and as it arrives in pieces),
// its announced length, and the readers of the JSON body (codes, one person, the id list, attendance).
#include "FuzzSupport.h"
#include "core/Json.h"
#include "core/Log.h"
#include "person/PersonProtocol.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using namespace zsdk::person;
using Status = ResponseSplit::Status;

bool sameSplit(const ResponseSplit& a, const ResponseSplit& b)
{
    return a.status == b.status && a.headerBytes == b.headerBytes && a.bodyBytes == b.bodyBytes;
}

// The framing's promises for one set of limits; returns the split of the whole input.
ResponseSplit checkFraming(std::string_view received, const ReplyLimits& limits)
{
    const ResponseSplit whole = splitResponse(received, limits);
    if (whole.status == Status::Complete) {
        fuzz::require(whole.headerBytes <= limits.maxHeaderBytes && whole.bodyBytes <= limits.maxBodyBytes,
                      "a complete reply is within the limits");
        fuzz::require(whole.headerBytes + whole.bodyBytes <= received.size(), "a complete reply is all in");
        fuzz::require(parseContentLength(received.substr(0, whole.headerBytes - 2)) == whole.bodyBytes,
                      "the body is as long as the header announces");
    }
    // The exchange looks again after every read: a verdict, once given, holds for every longer prefix.
    const std::size_t step = std::max<std::size_t>(1, received.size() / 16);
    ResponseSplit earlier;
    for (std::size_t length = 0; length <= received.size(); length += step) {
        const ResponseSplit split = splitResponse(received.substr(0, length), limits);
        if (earlier.status == Status::Malformed)
            fuzz::require(split.status == Status::Malformed, "a malformed beginning stays malformed");
        if (earlier.status == Status::Complete)
            fuzz::require(sameSplit(split, earlier), "a complete reply stays the same reply");
        if (split.status == Status::Complete || split.status == Status::Malformed)
            fuzz::require(split.status == whole.status, "a verdict on a prefix is the verdict on the whole");
        earlier = split;
    }
    return whole;
}

// What the writer makes of a person read from a reply reads back as the same person.
void checkPersonRoundTrip(const PersonRead& read)
{
    const std::string written = personToJson(read.person, {});
    std::optional<zsdk::json::Value> data = zsdk::json::parse(written);
    fuzz::require(data && data->is_object() && (*data)["PersonInfo"].is_object(), "a written person is JSON");
    // The writer leaves out the time the device saved the person; the device's reply has it.
    (*data)["PersonInfo"]["SaveTime"] = read.person.PersonInfo.SaveTime;
    const zsdk::json::Value reply{{"Code", 1}, {"Data", std::move(*data)}};
    const PersonRead again = personFromJson(zsdk::json::dumpCompact(reply));
    fuzz::require(again.complete, "a written person reads back complete");
    fuzz::require(personToJson(again.person, {}) == written &&
                      again.person.PersonInfo.SaveTime == read.person.PersonInfo.SaveTime,
                  "a written person reads back the same");
}

void checkBody(std::string_view body)
{
    (void)parseReply(body);

    const PersonRead read = personFromJson(body);
    fuzz::require(read.complete == read.error.empty(),
                  "an incomplete person says why, a complete one does not");
    if (read.complete) {
        fuzz::require(read.person.id == read.person.PersonInfo.PersonId, "the id is the person's id");
        checkPersonRoundTrip(read);
    }

    if (const auto ids = personIdsFromReply(body))
        fuzz::require(ids->size() <= body.size(), "no more ids than the reply holds");
    if (const auto records = attendanceFromReply(body))
        fuzz::require(records->size() <= body.size(), "no more records than the reply holds");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zsdk::setLogSink([](const std::string&) {});
    zsdk::setTraceSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string received = fuzz::text(data, size);
    ReplyLimits small;
    small.maxHeaderBytes = 200;
    small.maxBodyBytes = 1000;
    (void)checkFraming(received, small);
    const ResponseSplit split = checkFraming(received, ReplyLimits{});
    // A whole response gives its body to the readers; anything else is read as a body itself, so
    // that the readers see every input.
    if (split.status == Status::Complete)
        checkBody(std::string_view(received).substr(split.headerBytes, split.bodyBytes));
    else
        checkBody(received);
    return 0;
}
