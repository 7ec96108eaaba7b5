// The wire format of the person database of face-recognising devices: one JSON request per HTTP
// POST, one JSON reply. Everything here works on texts and byte buffers only (no socket), so that
// tests and fuzz targets can call each parser on any input; none of them throws.
#pragma once

#include "core/InternalApi.h"
#include "zsdk/person.h"
#include "zsdk/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zsdk::person {

// The device's port of the person database.
inline constexpr uint16_t kPersonPort = 8011;

// Bounds on what a device may send back: a reply larger than these is refused, never buffered.
struct ReplyLimits
{
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxBodyBytes = 32 * 1024 * 1024; // photos are Base64 JPEG pictures of a few MB at most
};

// --- HTTP framing ------------------------------------------------------------------------------

// True when the host text can stand in the request's "HOST:" line (no control characters, no
// blanks, not empty).
ZSDK_INTERNAL bool isSafeHostText(std::string_view host);
// The whole request: header lines and the body followed by CR LF (which the announced length counts).
ZSDK_INTERNAL std::string formatRequest(std::string_view host, int32_t port, std::string_view body);
// The announced body length of a response header: the "Content-Length" line, its name in any letter
// case, white space after the colon optional. None when missing or not a decimal number that fits.
ZSDK_INTERNAL std::optional<std::size_t> parseContentLength(std::string_view header);

// A whole response as received: header up to its empty line, then the body.
struct ResponseSplit
{
    enum class Status
    {
        Complete,  // header and announced body are in
        NeedMore,  // a correct beginning; more bytes are wanted
        Malformed, // no usable length, or a header or body beyond the limits
    };
    Status status = Status::NeedMore;
    std::size_t headerBytes = 0; // including the empty line
    std::size_t bodyBytes = 0;   // announced
};
// Looks at the bytes received so far of a response.
ZSDK_INTERNAL ResponseSplit splitResponse(std::string_view received, const ReplyLimits& limits = {});

// --- Request bodies ----------------------------------------------------------------------------

ZSDK_INTERNAL std::string personListBody(int32_t personType, int32_t pageNumber, int32_t pageSize);
ZSDK_INTERNAL std::string getPersonBody(int32_t personType, std::string_view personId, int32_t withPhoto);
ZSDK_INTERNAL std::string deletePersonBody(int32_t personType, std::string_view personId);
ZSDK_INTERNAL std::string deletePersonsBody(int32_t personType, const std::vector<std::string>& personIds);
// "addPerson" or "editPerson" with the person as personToJson writes it.
ZSDK_INTERNAL std::string writePersonBody(const ZSDK_STD_Person& person, std::string_view action);
ZSDK_INTERNAL std::string attendanceBody(int32_t personType, int32_t pageNumber, int32_t pageSize,
                                         const ZSDK_DateTime& begin, const ZSDK_DateTime& end);

// "Y-MM-DD hh:mm:ss", the year without leading zeros.
ZSDK_INTERNAL std::string formatTime(const ZSDK_DateTime& time);
// The fields a time text supplies (the rest 0).
ZSDK_INTERNAL ZSDK_DateTime parseTime(std::string_view text);

// The "Data" object of a person: "PersonType", "PersonInfo" (without "SaveTime") and the extra
// members; members sorted by name, indented.
ZSDK_INTERNAL std::string personToJson(const ZSDK_STD_Person& person,
                                       const std::vector<std::pair<std::string, std::string>>& extra);

// --- Replies -----------------------------------------------------------------------------------

// {"Code", "Data"."Result"}: 0 for a missing or unreadable member; an empty or non-JSON body gives 0, 0.
ZSDK_INTERNAL ZSDK_STD_Reply parseReply(std::string_view body);

// A person read from a "getPerson" reply. complete is false when any required member was missing
// or unreadable; error then says which.
struct PersonRead
{
    ZSDK_STD_Person person;
    bool complete = false;
    std::string error;
};
ZSDK_INTERNAL PersonRead personFromJson(std::string_view body);

// The ids of "Data"."PersonList"; none when the list or an id is missing or of another kind.
ZSDK_INTERNAL std::optional<std::vector<std::string>> personIdsFromReply(std::string_view body);
// The entries of "Data"."list"; none when the list or an entry's "UserID" or "Name" is missing.
ZSDK_INTERNAL std::optional<std::vector<ZSDK_STD_AttendanceRecord>>
attendanceFromReply(std::string_view body);

} // namespace zsdk::person
