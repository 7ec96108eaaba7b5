/*
 * Builds the HTTP request and JSON bodies sent to a device's person database, and turns the bytes
 * and JSON that come back into structs. On the way out, a body function fills the common
 * "Name"/"Data" frame and formatRequest wraps the result in a POST. On the way in, splitResponse
 * is asked again as bytes arrive until header and body are complete, and the body then goes to the
 * parser that fits the request. The functions share no state. Readers report failure through a
 * return value, an empty optional or an error text.
 */
#include "person/PersonProtocol.h"

#include "core/Json.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

namespace zsdk::person {
namespace {

using Json = nlohmann::json;

// The empty line that ends a header. Its first CR LF also closes the last header line, which
// matters where splitResponse cuts the header off.
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

// The detour through unsigned char is needed because std::tolower is undefined for negative
// values, which a plain char of 0x80 and above can have.
char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The length is compared first, as std::equal reads as many characters of the text as the prefix
// has and would run past the end of a shorter one.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                      [](char a, char b) { return lower(a) == lower(b); });
}

// A JSON string literal of a text; bytes that are not UTF-8 are replaced.
std::string jsonString(std::string_view text)
{
    // The replace handler also keeps dump from throwing, which the strict default does on bytes
    // that are not UTF-8. The result carries its own quotes, so callers put it into a body as it
    // is.
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Uses the same replace handler as jsonString, so a text in a wrong encoding costs some characters
// but raises no exception.
std::string indentedDump(const Json& value)
{
    return value.dump(4, ' ', false, Json::error_handler_t::replace);
}

// Only the name is escaped here. The data is inserted as it stands and must already be complete
// JSON, such as the result of templateData or personToJson.
std::string outerBody(std::string_view name, std::string_view data)
{
    std::string body = "{\n   \"Name\": ";
    body += jsonString(name);
    body += ",\n   \"Data\": ";
    body += data;
    body += "\n}";
    return body;
}

// A "Data" object written from a template: one member per line at `indent` blanks.
std::string templateData(const std::vector<std::pair<std::string, std::string>>& members, int indent)
{
    // The first of each pair is a plain text and gets quoted below; the second must already be
    // JSON. A caller passes numbers through std::to_string and texts through jsonString, otherwise
    // the body is not valid JSON.
    std::string data = "{\n";
    const std::string blanks(static_cast<std::size_t>(indent), ' ');
    for (std::size_t i = 0; i < members.size(); ++i) {
        data += blanks + jsonString(members[i].first) + ": " + members[i].second;
        // The comma stands between members only; JSON allows none after the last one.
        data += i + 1 < members.size() ? ",\n" : "\n";
    }
    // The closing brace stands at three blanks whatever the indent is, in line with the "Data"
    // member that outerBody writes.
    data += "   }";
    return data;
}

// Reads the members of a person in a fixed order; the first failure ends the reading.
class PersonReader
{
public:
    // Keeps a reference, so the PersonRead must outlive the reader. Errors are written straight
    // into it.
    explicit PersonReader(PersonRead& read) : read_(read) {}

    // Takes a string as it is and turns a number or boolean into its text, so an id sent as 17
    // instead of "17" is still read. Null, arrays and objects are refused. The field is left
    // untouched on failure.
    bool text(const Json& object, const char* name, std::string& field)
    {
        const Json* value = json::member(object, name);
        if (!value)
            return missing(name);
        if (value->is_string()) {
            field = value->get<std::string>();
            return true;
        }
        if (value->is_number() || value->is_boolean()) {
            field = json::toText(*value);
            return true;
        }
        return wrongKind(name);
    }

    // Reads into 64 bits first and then checks the range, so that 2147483648 is refused as the
    // wrong kind instead of wrapping to a negative number.
    bool integer(const Json& object, const char* name, int32_t& field)
    {
        const Json* value = json::member(object, name);
        if (!value)
            return missing(name);
        const std::optional<int64_t> number = json::toInteger(*value, json::TextIntegers::Allowed);
        if (!number || *number < std::numeric_limits<int32_t>::min() ||
            *number > std::numeric_limits<int32_t>::max())
            return wrongKind(name);
        field = static_cast<int32_t>(*number);
        return true;
    }

    // Records the error and returns false, so that a reading step can end with "return
    // missing(name)". The same holds for wrongKind. A later call would overwrite the text, which
    // is why readers stop at the first failure.
    bool missing(const char* name)
    {
        read_.error = std::string("missing member \"") + name + "\"";
        return false;
    }

    bool wrongKind(const char* name)
    {
        read_.error = std::string("member \"") + name + "\" is not of its kind";
        return false;
    }

private:
    PersonRead& read_;
};

// The && chain stops at the first member that cannot be read, so the error names that one and the
// members after it keep their former values. Each member listed here is required once the
// extension is present.
bool readExtension(PersonReader& r, const Json& e, ZSDK_STD_PersonExtension& x)
{
    return r.text(e, "PersonCode1", x.PersonCode1) && r.text(e, "PersonCode2", x.PersonCode2) &&
           r.text(e, "PersonCode3", x.PersonCode3) && r.text(e, "PersonReserveName", x.PersonReserveName) &&
           r.integer(e, "PersonParam1", x.PersonParam1) && r.integer(e, "PersonParam2", x.PersonParam2) &&
           r.integer(e, "PersonParam3", x.PersonParam3) && r.integer(e, "PersonParam4", x.PersonParam4) &&
           r.integer(e, "PersonParam5", x.PersonParam5) && r.text(e, "PersonData1", x.PersonData1) &&
           r.text(e, "PersonData2", x.PersonData2) && r.text(e, "PersonData3", x.PersonData3) &&
           r.text(e, "PersonData4", x.PersonData4) && r.text(e, "PersonData5", x.PersonData5);
}

// Fills the person step by step in document order: type, id, the required members, then the
// optional photo and extension. A failure part of the way leaves what was read so far in place, so
// the caller must look at the result before using the person.
bool readPerson(PersonReader& r, const Json& data, ZSDK_STD_Person& person)
{
    int32_t type = 0;
    if (!r.integer(data, "PersonType", type))
        return false;
    person.PersonType = static_cast<ZSDK_STD_PersonType>(type);
    const Json* infoMember = json::member(data, "PersonInfo");
    if (!infoMember)
        return r.missing("PersonInfo");
    if (!infoMember->is_object())
        return r.wrongKind("PersonInfo");
    const Json& o = *infoMember;
    ZSDK_STD_PersonInfo& p = person.PersonInfo;
    if (!r.text(o, "PersonId", person.id))
        return false;
    // The id is read once into person.id and set from there in PersonInfo, so both agree.
    // personToJson writes the one in person.id.
    p.PersonId = person.id;
    if (!(r.text(o, "PersonName", p.PersonName) && r.integer(o, "Sex", p.Sex) &&
          r.text(o, "IDCard", p.IDCard) && r.text(o, "Nation", p.Nation) &&
          r.text(o, "Birthday", p.Birthday) && r.text(o, "Phone", p.Phone) &&
          r.text(o, "Address", p.Address) && r.text(o, "SaveTime", p.SaveTime) &&
          r.integer(o, "LimitTime", p.LimitTime) && r.text(o, "StartTime", p.StartTime) &&
          r.text(o, "EndTime", p.EndTime) && r.text(o, "Label", p.Label)))
        return false;
    // The photo may be absent, since getPersonBody lets the caller choose whether to ask for it.
    // If it is present it must still be readable.
    if (json::member(o, "PersonPhoto") && !r.text(o, "PersonPhoto", p.PersonPhoto))
        return false;
    // A missing extension is accepted and leaves the person's extension as it was; one that is
    // present must be an object with all its members.
    if (const Json* extension = json::member(o, "PersonExtension")) {
        if (!extension->is_object())
            return r.wrongKind("PersonExtension");
        return readExtension(r, *extension, p.PersonExtension);
    }
    return true;
}

// "Data" of a parsed reply, when it is an object.
const Json* dataOf(const std::optional<Json>& document)
{
    // The result points into the document, so each caller keeps the document in a local variable
    // for as long as it uses the pointer.
    if (!document || !document->is_object())
        return nullptr;
    const Json* data = json::member(*document, "Data");
    return data && data->is_object() ? data : nullptr;
}

} // namespace

// A CR or LF in the host would end the "HOST:" line early and let the rest of the text pass as
// further header lines, so formatRequest relies on this check having been made before.
bool isSafeHostText(std::string_view host)
{
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        // Without the cast, a byte such as 0xC3 would be negative where char is signed and would
        // wrongly count as a control character. Bytes from 0x80 up are accepted.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

std::string formatRequest(std::string_view host, int32_t port, std::string_view body)
{
    // The two extra bytes are the CR LF appended after the body below: a body of 100 bytes is
    // announced as 102. Change one only together with the other, or the device waits for bytes
    // that do not come or leaves some unread.
    const std::size_t length = body.size() + 2;
    std::string request = "POST /Request HTTP/1.1\r\nHOST: ";
    request += host;
    request += ":" + std::to_string(port) + "\r\ncontent-type: text/plain;charset=UTF-8\r\ncontent-length: ";
    request += std::to_string(length) + "\r\n\r\n";
    request += body;
    request += "\r\n";
    return request;
}

// Walks the header line by line and lets the first "Content-Length" line decide; a bad value there
// ends the search with no result, even if a later line would be usable.
std::optional<std::size_t> parseContentLength(std::string_view header)
{
    constexpr std::string_view kName = "content-length:";
    std::size_t lineStart = 0;
    while (lineStart < header.size()) {
        std::size_t lineEnd = header.find("\r\n", lineStart);
        // A last line without CR LF runs to the end of the text.
        if (lineEnd == std::string_view::npos)
            lineEnd = header.size();
        const std::string_view line = header.substr(lineStart, lineEnd - lineStart);
        // The first line is the status line; a header name starts its own line.
        if (lineStart > 0 && startsWithIgnoringCase(line, kName)) {
            std::size_t at = kName.size();
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            std::size_t value = 0;
            std::size_t digits = 0;
            for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); ++at, ++digits) {
                const std::size_t digit = static_cast<std::size_t>(line[at] - '0');
                // Tests before multiplying whether value * 10 + digit still fits, because size_t
                // would wrap silently and turn a huge announced length into a small one that
                // passes the limit.
                if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10)
                    return std::nullopt;
                value = value * 10 + digit;
            }
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            // At least one digit is needed and only blanks may follow: "120 " gives 120, while "",
            // "-5" and "12abc" give none.
            if (digits == 0 || at != line.size())
                return std::nullopt;
            return value;
        }
        // Skips the CR LF. After a last line without one this lands beyond the end, which the loop
        // condition handles.
        lineStart = lineEnd + 2;
    }
    return std::nullopt;
}

// Keeps nothing between calls: it searches the buffer from its start each time, so the caller
// passes all bytes received so far and not just the newest ones.
ResponseSplit splitResponse(std::string_view received, const ReplyLimits& limits)
{
    ResponseSplit split;
    const std::size_t end = received.find(kHeaderEnd);
    if (end == std::string_view::npos) {
        // While the empty line is missing, the size alone decides. A device that sends header
        // bytes without end is refused once they exceed the limit, instead of being waited for.
        split.status = received.size() > limits.maxHeaderBytes ? ResponseSplit::Status::Malformed
                                                               : ResponseSplit::Status::NeedMore;
        return split;
    }
    split.headerBytes = end + kHeaderEnd.size();
    if (split.headerBytes > limits.maxHeaderBytes) {
        split.status = ResponseSplit::Status::Malformed;
        return split;
    }
    // The "+ 2" keeps the CR LF of the last header line and leaves out the empty line.
    const std::optional<std::size_t> length = parseContentLength(received.substr(0, end + 2));
    // The announced length is checked as soon as the header is in, so an oversized reply is
    // refused before its body has been collected.
    if (!length || *length > limits.maxBodyBytes) {
        split.status = ResponseSplit::Status::Malformed;
        return split;
    }
    split.bodyBytes = *length;
    // The subtraction cannot wrap, because the header end was found inside the received bytes.
    // With a header of 80 bytes and a length of 100, 179 bytes need more and 180 are complete.
    // Bytes beyond that do not change the result, so the body is to be cut to bodyBytes.
    split.status = received.size() - split.headerBytes >= *length ? ResponseSplit::Status::Complete
                                                                  : ResponseSplit::Status::NeedMore;
    return split;
}

// The members go out in the order listed here, unlike those of personToJson, which are sorted by
// name.
std::string personListBody(int32_t personType, int32_t pageNumber, int32_t pageSize)
{
    return outerBody("personListRequest", templateData({{"Action", jsonString("getPersonList")},
                                                        {"PersonType", std::to_string(personType)},
                                                        {"PageNo", std::to_string(pageNumber)},
                                                        {"PageSize", std::to_string(pageSize)}},
                                                       6));
}

// The id comes from the caller and goes through jsonString, so a quote or backslash in it cannot
// break the body. withPhoto is written as the number it is.
std::string getPersonBody(int32_t personType, std::string_view personId, int32_t withPhoto)
{
    return outerBody("personListRequest", templateData({{"Action", jsonString("getPerson")},
                                                        {"PersonType", std::to_string(personType)},
                                                        {"PersonId", jsonString(personId)},
                                                        {"GetPhoto", std::to_string(withPhoto)}},
                                                       6));
}

std::string deletePersonBody(int32_t personType, std::string_view personId)
{
    return outerBody("personListRequest", templateData({{"Action", jsonString("deletePerson")},
                                                        {"PersonType", std::to_string(personType)},
                                                        {"PersonId", jsonString(personId)}},
                                                       6));
}

std::string deletePersonsBody(int32_t personType, const std::vector<std::string>& personIds)
{
    // Starts as an explicit array so that an empty id list is written as [] and not as null.
    Json list = Json::array();
    for (const std::string& id : personIds)
        list.push_back(Json{{"PersonId", id}});
    // The dumped list is already JSON and goes in unquoted. Its lines are indented from their own
    // margin, which changes only the layout.
    return outerBody("personListRequest", templateData({{"Action", jsonString("deletePersonListPart")},
                                                        {"PersonType", std::to_string(personType)},
                                                        {"PersonInfoList", indentedDump(list)}},
                                                       6));
}

// The action is a plain text here, without quotes: personToJson turns the values of extra into
// JSON strings itself, in contrast to the values given to templateData.
std::string writePersonBody(const ZSDK_STD_Person& person, std::string_view action)
{
    const std::vector<std::pair<std::string, std::string>> extra{{"Action", std::string(action)}};
    return outerBody("personListRequest", personToJson(person, extra));
}

// Uses another request name than the person requests, and an indent of seven blanks instead of
// six. Both times go out as quoted texts in the form formatTime gives them.
std::string attendanceBody(int32_t personType, int32_t pageNumber, int32_t pageSize,
                           const ZSDK_DateTime& begin, const ZSDK_DateTime& end)
{
    return outerBody("hisComListRequest", templateData({{"PageNo", std::to_string(pageNumber)},
                                                        {"PageSize", std::to_string(pageSize)},
                                                        {"PersonType", std::to_string(personType)},
                                                        {"TimeBegin", jsonString(formatTime(begin))},
                                                        {"TimeEnd", jsonString(formatTime(end))}},
                                                       7));
}

// The widths are minimums that pad with zeros: year 2024, month 3, day 5, 7:08:09 gives
// "2024-03-05 07:08:09". The fields are not checked for being a real date.
std::string formatTime(const ZSDK_DateTime& time)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", static_cast<int>(time.year),
                  static_cast<int>(time.month), static_cast<int>(time.day), static_cast<int>(time.hour),
                  static_cast<int>(time.minute), static_cast<int>(time.second));
    return text;
}

// Reads up to six numbers and stops at the first thing that does not fit, keeping the fields
// before it. "2024-3-5 7:08" gives 2024, 3, 5, 7, 8 and second 0; "2024-03-05T07:08:09" stops at
// the T and gives the date only.
ZSDK_DateTime parseTime(std::string_view text)
{
    // Read as scanf reads "%d-%d-%d %d:%d:%d" (blanks before a number, a sign, digits; a blank
    // matches any run of blanks), except that a number too large for an int ends the reading
    // instead of being undefined: that field and the ones after it stay 0.
    constexpr char kSeparators[6] = {'\0', '-', '-', ' ', ':', ':'};
    // Only the first 64 bytes count, which bounds the work on an overlong text.
    const std::string_view input = text.substr(0, 64);
    const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    int fields[6] = {0, 0, 0, 0, 0, 0};
    std::size_t at = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        if (kSeparators[i] == ' ') {
            while (at < input.size() && isBlank(input[at]))
                ++at;
        } else if (i > 0) {
            // The separator must follow the number directly: "2024 -3" ends after the year. Blanks
            // are skipped only after the separator.
            if (at >= input.size() || input[at] != kSeparators[i])
                break;
            ++at;
        }
        while (at < input.size() && isBlank(input[at]))
            ++at;
        // The sign is taken by hand because std::from_chars accepts no plus. A digit must follow
        // it, so "--5" ends the reading.
        const bool negative = at < input.size() && input[at] == '-';
        if (at < input.size() && (input[at] == '-' || input[at] == '+'))
            ++at;
        if (at >= input.size() || !std::isdigit(static_cast<unsigned char>(input[at])))
            break;
        int value = 0;
        const char* first = input.data() + at;
        const auto [end, error] = std::from_chars(first, input.data() + input.size(), value);
        if (error != std::errc())
            break;
        at += static_cast<std::size_t>(end - first);
        // The value was read without its sign and is never negative, so negating it cannot
        // overflow.
        fields[i] = negative ? -value : value;
    }
    ZSDK_DateTime time{};
    time.year = static_cast<decltype(time.year)>(fields[0]);
    time.month = static_cast<decltype(time.month)>(fields[1]);
    time.day = static_cast<decltype(time.day)>(fields[2]);
    time.hour = static_cast<decltype(time.hour)>(fields[3]);
    time.minute = static_cast<decltype(time.minute)>(fields[4]);
    time.second = static_cast<decltype(time.second)>(fields[5]);
    return time;
}

// Builds the whole object in memory and dumps it at the end. The json type keeps its members in a
// sorted map, so the order of the lists below has no effect on the output.
std::string personToJson(const ZSDK_STD_Person& person,
                         const std::vector<std::pair<std::string, std::string>>& extra)
{
    const ZSDK_STD_PersonInfo& p = person.PersonInfo;
    const ZSDK_STD_PersonExtension& x = p.PersonExtension;
    Json info{{"PersonId", person.id},
              {"PersonName", p.PersonName},
              {"Sex", p.Sex},
              {"IDCard", p.IDCard},
              {"Nation", p.Nation},
              {"Birthday", p.Birthday},
              {"Phone", p.Phone},
              {"Address", p.Address},
              {"LimitTime", p.LimitTime},
              {"StartTime", p.StartTime},
              {"EndTime", p.EndTime},
              {"Label", p.Label},
              {"PersonPhoto", p.PersonPhoto},
              {"PersonExtension",
               {{"PersonCode1", x.PersonCode1},
                {"PersonCode2", x.PersonCode2},
                {"PersonCode3", x.PersonCode3},
                {"PersonReserveName", x.PersonReserveName},
                {"PersonParam1", x.PersonParam1},
                {"PersonParam2", x.PersonParam2},
                {"PersonParam3", x.PersonParam3},
                {"PersonParam4", x.PersonParam4},
                {"PersonParam5", x.PersonParam5},
                {"PersonData1", x.PersonData1},
                {"PersonData2", x.PersonData2},
                {"PersonData3", x.PersonData3},
                {"PersonData4", x.PersonData4},
                {"PersonData5", x.PersonData5}}}};
    Json data{{"PersonType", static_cast<int32_t>(person.PersonType)}, {"PersonInfo", std::move(info)}};
    // The values become JSON strings, so a number given here is sent in quotes. A name that
    // already exists, such as "PersonType", would replace that member.
    for (const auto& [name, value] : extra)
        data[name] = value;
    return indentedDump(data);
}

ZSDK_STD_Reply parseReply(std::string_view body)
{
    ZSDK_STD_Reply reply{};
    if (body.empty())
        return reply;
    const std::optional<Json> document = json::parse(body);
    if (!document || !document->is_object())
        return reply;
    // Missing, unreadable and out-of-range values all become 0, so the caller cannot tell them
    // from a 0 the device sent.
    auto int32Of = [](const Json* value) -> int32_t {
        if (!value)
            return 0;
        const std::optional<int64_t> number = json::toInteger(*value, json::TextIntegers::Allowed);
        if (!number || *number < std::numeric_limits<int32_t>::min() ||
            *number > std::numeric_limits<int32_t>::max())
            return 0;
        return static_cast<int32_t>(*number);
    };
    reply.errorCode = int32Of(json::member(*document, "Code"));
    // "Result" is looked up only when "Data" is an object; otherwise detailedCode keeps its 0
    // while errorCode still holds "Code".
    if (const Json* data = dataOf(document))
        reply.detailedCode = int32Of(json::member(*data, "Result"));
    return reply;
}

PersonRead personFromJson(std::string_view body)
{
    PersonRead read;
    const std::optional<Json> document = json::parse(body);
    if (!document) {
        read.error = "the reply is not JSON";
        return read;
    }
    // The reader writes its errors into read.error, the same object that is returned.
    PersonReader reader(read);
    const Json* data = dataOf(document);
    if (!data) {
        read.error = "missing object \"Data\"";
        return read;
    }
    // On failure the person may be partly filled; complete is the member that tells whether it can
    // be used.
    read.complete = readPerson(reader, *data, read.person);
    return read;
}

// One entry without a string id discards the whole list, so a caller never takes a partial list
// for the full one. An empty list gives an empty vector, which is different from none.
std::optional<std::vector<std::string>> personIdsFromReply(std::string_view body)
{
    const std::optional<Json> document = json::parse(body);
    // Each lookup passes a null pointer on, so a body that is not JSON, a missing "Data" and a
    // missing list end in the same check below.
    const Json* data = dataOf(document);
    const Json* list = data ? json::member(*data, "PersonList") : nullptr;
    if (!list || !list->is_array())
        return std::nullopt;
    std::vector<std::string> ids;
    ids.reserve(list->size());
    for (const Json& entry : *list) {
        const Json* id = json::member(entry, "PersonId");
        if (!id || !id->is_string())
            return std::nullopt;
        ids.push_back(id->get<std::string>());
    }
    return ids;
}

std::optional<std::vector<ZSDK_STD_AttendanceRecord>> attendanceFromReply(std::string_view body)
{
    const std::optional<Json> document = json::parse(body);
    const Json* data = dataOf(document);
    const Json* list = data ? json::member(*data, "list") : nullptr;
    if (!list || !list->is_array())
        return std::nullopt;
    std::vector<ZSDK_STD_AttendanceRecord> records;
    records.reserve(list->size());
    for (const Json& entry : *list) {
        const Json* user = json::member(entry, "UserID");
        const Json* name = json::member(entry, "Name");
        // Only objects and arrays are refused. Numbers and other plain values are accepted and
        // turned into text below, so a "UserID" of 42 becomes "42".
        if (!user || !name || name->is_object() || name->is_array() || user->is_object() || user->is_array())
            return std::nullopt;
        ZSDK_STD_AttendanceRecord record;
        record.userId = user->is_string() ? user->get<std::string>() : json::toText(*user);
        record.name = name->is_string() ? name->get<std::string>() : json::toText(*name);
        // The time is optional: when it is missing or not a string, the record stays in the list
        // with the time it was created with.
        if (const Json* time = json::member(entry, "Time"); time && time->is_string())
            record.time = parseTime(time->get<std::string>());
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace zsdk::person
